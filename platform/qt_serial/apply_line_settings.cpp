/*
 * Translates parsed line settings into QSerialPort's own enumerations and sets them on the port.
 * Each of the three tables pairs one of the program's values with Qt's, and a lookup scans its
 * table from the front until a value matches.
 */
#include "platform/qt_serial/apply_line_settings.h"

#include <array>

namespace {

struct QtParity {
  Parity parity;
  QSerialPort::Parity qt;
};
constexpr std::array<QtParity, 5> kQtParities{{{Parity::None, QSerialPort::NoParity},
                                               {Parity::Even, QSerialPort::EvenParity},
                                               {Parity::Odd, QSerialPort::OddParity},
                                               {Parity::Mark, QSerialPort::MarkParity},
                                               {Parity::Space, QSerialPort::SpaceParity}}};

struct QtStopBits {
  StopBits stop_bits;
  QSerialPort::StopBits qt;
};
constexpr std::array<QtStopBits, 3> kQtStopBits{
    {{StopBits::One, QSerialPort::OneStop},
     {StopBits::OneAndHalf, QSerialPort::OneAndHalfStop},
     {StopBits::Two, QSerialPort::TwoStop}}};

struct QtDataBits {
  std::int8_t bits;
  QSerialPort::DataBits qt;
};
constexpr std::array<QtDataBits, 4> kQtDataBits{{{5, QSerialPort::Data5},
                                                 {6, QSerialPort::Data6},
                                                 {7, QSerialPort::Data7},
                                                 {8, QSerialPort::Data8}}};

QSerialPort::Parity ToQt(Parity parity) {
  for (const auto& entry : kQtParities)
    if (entry.parity == parity) return entry.qt;
  // Every enumerator of Parity has an entry, so only a value cast from some other number gets
  // here.
  return QSerialPort::NoParity;
}

QSerialPort::StopBits ToQt(StopBits stop_bits) {
  for (const auto& entry : kQtStopBits)
    if (entry.stop_bits == stop_bits) return entry.qt;
  return QSerialPort::OneStop;
}

QSerialPort::DataBits DataBitsToQt(std::int8_t bits) {
  for (const auto& entry : kQtDataBits)
    if (entry.bits == bits) return entry.qt;
  // The count is a plain integer, so one outside the table, such as 9, can reach this line and
  // becomes 8 data bits.
  return QSerialPort::Data8;
}

}  // namespace

void ApplyLineSettings(QSerialPort& port, const LineSettings& settings) {
  // Qt takes the rate as a number, so rates it has no named constant for, such as 14400 or 128000,
  // pass through unchanged.
  port.setBaudRate(settings.baud);
  port.setDataBits(DataBitsToQt(settings.data_bits));
  port.setParity(ToQt(settings.parity));
  port.setStopBits(ToQt(settings.stop_bits));
  port.setFlowControl(QSerialPort::NoFlowControl);
}
