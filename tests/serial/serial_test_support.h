#pragma once

#include <unistd.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/qt_serial/com_port_map.h"
#include "platform/qt_serial/qt_serial_port.h"
#include "tests/serial/pty_pair.h"

// A device path that no test ever creates, its own for each test process (Qt takes a lock
// file named after the path even for a device that is not there).
inline std::string MissingDevice(std::int16_t port) {
  return "/dev/servo-panel-test-missing-" + std::to_string(::getpid()) + "-com" +
         std::to_string(port);
}

// COM n goes wherever the test says, to a missing device unless told otherwise.
struct TestComPorts {
  ComPortMap Map() {
    return [this](std::int16_t port) {
      const auto found = devices.find(port);
      return ComPortDevice{found == devices.end() ? MissingDevice(port) : found->second, {}};
    };
  }
  std::map<std::int16_t, std::string> devices;
};

// The settings that start-up writes, in its order.
inline void ConfigureAsAtStartUp(SerialPort& port) {
  port.SetCommPort(2);
  port.SetSettings("9600,n,8,1");
  port.SetRThreshold(1);
  port.SetInBufferSize(1);
  port.SetInputLen(1);
}

// The real QtSerialPort configured as at start-up, COM 2 mapped to a pseudo-terminal whose
// master plays the board, and an OnComm handler that keeps what each Input gave.
struct SerialOnPty {
  SerialOnPty() {
    ports.devices[2] = board.SlavePath();
    ConfigureAsAtStartUp(MSComm1);
    MSComm1.SetOnComm([this] { inputs.push_back(MSComm1.Input()); });
    MSComm1.SetOnLineFailure([this](const std::string& message) { failures.push_back(message); });
  }
  // What the Inputs gave, joined.
  std::string Received() const {
    std::string all;
    for (const auto& input : inputs) all += input;
    return all;
  }

  PtyPair board;
  TestComPorts ports;
  QtSerialPort MSComm1{ports.Map()};
  std::vector<std::string> inputs;
  std::vector<std::string> failures;
};

inline bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}
