/*
 * Maps COM 2 to the given device, applies the start-up settings and tries the opening, turning a
 * SerialPortError into printed text and a result of 0.
 */
#include "tests/serial/unprivileged_open.h"

#include <iostream>

#include "tests/serial/serial_test_support.h"

int OpenAsChild(const char* device) {
  TestComPorts ports;
  ports.devices[2] = device;
  QtSerialPort MSComm1(ports.Map());
  ConfigureAsAtStartUp(MSComm1);
  try {
    MSComm1.SetPortOpen(true);
  } catch (const SerialPortError& refusal) {
    std::cout << refusal.what() << std::endl;
    return 0;
  }
  std::cout << "opened" << std::endl;
  return 1;
}
