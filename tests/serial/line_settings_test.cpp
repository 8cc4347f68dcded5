/*
 * Checks that a Settings text such as "9600,n,8,1" reaches the line, and that bad values are
 * refused without disturbing good ones. The pseudo-terminal tests set the text, open the port and
 * read the termios back from the board's side. The fields it cannot show are checked on a
 * QSerialPort that is never opened. A new text is looked for on the line only after the next
 * opening.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/qt_serial/apply_line_settings.h"
#include "platform/qt_serial/line_settings.h"
#include "tests/serial/serial_test_support.h"

namespace {

// What the termios of the panel's side must show for a Settings text. A pseudo-terminal
// keeps the speed and the stop bits but always reads back CS8 without parity, so the data
// bits and parity are checked where they are handed to QSerialPort.
struct LineCase {
  const char* text;
  speed_t speed;
  bool two_stop;
};

// Tests also pick rows by index: row 0 must stay the start-up settings and row 1 the 19200,e,7,2
// that the malformed-text test sets, so add new rows at the end.
constexpr LineCase kLineCases[] = {
    {"9600,n,8,1", B9600, false},
    {"19200,e,7,2", B19200, true},
    {"4800,o,5,1", B4800, false},
    {"115200,n,6,2", B115200, true},
};

void ExpectLine(const termios& line, const LineCase& expected) {
  EXPECT_EQ(cfgetospeed(&line), expected.speed) << expected.text;
  EXPECT_EQ(cfgetispeed(&line), expected.speed) << expected.text;
  EXPECT_EQ((line.c_cflag & CSTOPB) != 0, expected.two_stop) << expected.text;
}

struct QtLineCase {
  const char* text;
  qint32 baud;
  QSerialPort::DataBits data_bits;
  QSerialPort::Parity parity;
  QSerialPort::StopBits stop_bits;
};

// Between them the rows use each data size from 5 to 8, each of the five parities and each of the
// three stop-bit lengths.
constexpr QtLineCase kQtLineCases[] = {
    {"9600,n,8,1", 9600, QSerialPort::Data8, QSerialPort::NoParity, QSerialPort::OneStop},
    {"19200,e,7,2", 19200, QSerialPort::Data7, QSerialPort::EvenParity, QSerialPort::TwoStop},
    {"4800,o,5,1.5", 4800, QSerialPort::Data5, QSerialPort::OddParity, QSerialPort::OneAndHalfStop},
    {"300,m,6,1", 300, QSerialPort::Data6, QSerialPort::MarkParity, QSerialPort::OneStop},
    {"110,s,8,2", 110, QSerialPort::Data8, QSerialPort::SpaceParity, QSerialPort::TwoStop},
};

struct LineSettingsOnPty : ::testing::Test, SerialOnPty {};

}  // namespace

TEST_F(LineSettingsOnPty, TheStartUpSettingsAreOnTheLineOnceOpen) {
  MSComm1.SetPortOpen(true);
  ASSERT_TRUE(MSComm1.PortOpen());
  const termios line = board.SlaveSettings();
  ExpectLine(line, kLineCases[0]);
  EXPECT_EQ(line.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(line.c_cflag & PARENB, 0u);
  EXPECT_EQ(line.c_cflag & CRTSCTS, 0u) << "no hardware handshake";
  EXPECT_EQ(line.c_iflag & (IXON | IXOFF), 0u) << "no software handshake";
  EXPECT_EQ(line.c_lflag & (ICANON | ECHO), 0u) << "raw bytes, no echo";
}

TEST_F(LineSettingsOnPty, EachSettingsTextTakesEffectAtTheNextOpening) {
  for (const auto& line_case : kLineCases) {
    MSComm1.SetSettings(line_case.text);
    MSComm1.SetPortOpen(true);
    ExpectLine(board.SlaveSettings(), line_case);
    // Closed again so that the next pass opens the port anew, which is when its text takes effect.
    MSComm1.SetPortOpen(false);
  }
}

TEST(ApplyLineSettings, HandsEveryFieldToQSerialPort) {
  for (const auto& line_case : kQtLineCases) {
    // Left closed: QSerialPort keeps the values it is given until an opening, so combinations that
    // a device might refuse can be read back here.
    QSerialPort port;
    ApplyLineSettings(port, ParseLineSettings(line_case.text));
    EXPECT_EQ(port.baudRate(), line_case.baud) << line_case.text;
    EXPECT_EQ(port.dataBits(), line_case.data_bits) << line_case.text;
    EXPECT_EQ(port.parity(), line_case.parity) << line_case.text;
    EXPECT_EQ(port.stopBits(), line_case.stop_bits) << line_case.text;
    EXPECT_EQ(port.flowControl(), QSerialPort::NoFlowControl) << line_case.text;
  }
}

TEST_F(LineSettingsOnPty, AMalformedTextIsRefusedAndLeavesTheLastSettingsInPlace) {
  MSComm1.SetSettings("19200,e,7,2");
  // Each text breaks one rule: unknown parity letter, nine data bits, no stop bits given, a speed
  // that is not a standard one, three stop bits.
  for (const char* bad : {"9600,x,8,1", "9600,n,9,1", "9600,n,8", "9601,n,8,1", "9600,n,8,3"})
    EXPECT_THROW(MSComm1.SetSettings(bad), SerialPortError) << bad;
  MSComm1.SetPortOpen(true);
  ExpectLine(board.SlaveSettings(), kLineCases[1]);
}

TEST_F(LineSettingsOnPty, ImpossibleCountsAreRefusedAndSensibleOnesKept) {
  struct Count {
    void (QtSerialPort::*set)(std::int16_t);
    std::int16_t refused;
    std::int16_t kept;
  };
  // The kept values mark the edges: 0 is fine for RThreshold and InputLen, while a buffer size or
  // port number must be at least 1.
  const Count counts[] = {
      {&QtSerialPort::SetRThreshold, -1, 0},      {&QtSerialPort::SetInBufferSize, 0, 1},
      {&QtSerialPort::SetInBufferSize, -5, 1024}, {&QtSerialPort::SetInputLen, -1, 0},
      {&QtSerialPort::SetCommPort, 0, 4},         {&QtSerialPort::SetCommPort, -2, 1}};
  for (const auto& count : counts) {
    EXPECT_THROW((MSComm1.*count.set)(count.refused), SerialPortError) << count.refused;
    EXPECT_NO_THROW((MSComm1.*count.set)(count.kept)) << count.kept;
  }
  // The last row's refused -2 left COM 4 chosen, then its kept 1 replaced it.
  EXPECT_EQ(MSComm1.CommPort(), 1);
}
