// The reference at the line rate: a bare QSerialPort on the line named on the command line,
// 9600 baud 8N1, that reads whatever comes and only counts it, under the commands of a harness:
//   usage    CPU time, context switches and resident memory of this process
//   count    "count <bytes read so far>"

#include <QCoreApplication>
#include <QSerialPort>
#include <cstdint>
#include <string>

#include "bench/probe_commands.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 2) return 2;
  QSerialPort port(QString::fromLocal8Bit(argv[1]));
  port.setBaudRate(QSerialPort::Baud9600);
  port.setDataBits(QSerialPort::Data8);
  port.setParity(QSerialPort::NoParity);
  port.setStopBits(QSerialPort::OneStop);
  port.setFlowControl(QSerialPort::NoFlowControl);
  std::int64_t count = 0;
  QObject::connect(&port, &QSerialPort::readyRead,
                   [&] { count += static_cast<std::int64_t>(port.readAll().size()); });

  ProbeCommands commands;
  commands.On("usage", [] { ProbeCommands::ReplyUsage(); });
  commands.On("count", [&] { ProbeCommands::Reply("count " + std::to_string(count)); });
  ProbeCommands::Reply(port.open(QIODevice::ReadOnly) ? "ready" : "failed");
  return app.exec();
}
