/*
 * Checks ParseLineSettings against two constant tables. Texts in the first must give exactly the
 * LineSettings beside them. Texts in the second must be refused with a SerialPortError whose
 * message holds both the text and the name of the faulty field. Both tests loop over their table,
 * so a new case needs only a new row.
 */
#include <gtest/gtest.h>

#include <string>

#include "panel/serial_port.h"
#include "platform/qt_serial/line_settings.h"

namespace {

struct GoodSettings {
  const char* text;
  LineSettings settings;
};

constexpr GoodSettings kGoodSettings[] = {
    {"9600,n,8,1", {9600, Parity::None, 8, StopBits::One}},
    {"9600,N,8,1", {9600, Parity::None, 8, StopBits::One}},
    {"19200,e,7,2", {19200, Parity::Even, 7, StopBits::Two}},
    {"110,o,5,1.5", {110, Parity::Odd, 5, StopBits::OneAndHalf}},
    {"115200,m,6,1", {115200, Parity::Mark, 6, StopBits::One}},
    {"256000,S,8,2", {256000, Parity::Space, 8, StopBits::Two}},
    {"14400,n,8,1", {14400, Parity::None, 8, StopBits::One}},
};

// Each with the field it gets wrong, which the refusal must name.
struct BadSettings {
  const char* text;
  const char* complaint;
};

// From "9601,n,8,1" down, each row has four fields and exactly one wrong, so the expected
// complaint does not depend on the order in which the fields are checked.
constexpr BadSettings kBadSettings[] = {
    {"", "four fields"},
    {"9600", "four fields"},
    {"9600,n,8", "four fields"},
    {"9600,n,8,1,", "four fields"},
    {"9600;n;8;1", "four fields"},
    {"9601,n,8,1", "baud rate"},
    {"0,n,8,1", "baud rate"},
    {"-9600,n,8,1", "baud rate"},
    {"+9600,n,8,1", "baud rate"},
    {" 9600,n,8,1", "baud rate"},
    {"9600x,n,8,1", "baud rate"},
    {",n,8,1", "baud rate"},
    {"99999999999,n,8,1", "baud rate"},
    {"9600,x,8,1", "parity"},
    {"9600,,8,1", "parity"},
    {"9600,no,8,1", "parity"},
    {"9600,n,4,1", "data bits"},
    {"9600,n,9,1", "data bits"},
    {"9600,n,,1", "data bits"},
    {"9600,n,8 ,1", "data bits"},
    {"9600,n,8,0", "stop bits"},
    {"9600,n,8,3", "stop bits"},
    {"9600,n,8,1.2", "stop bits"},
    {"9600,n,8,1 ", "stop bits"},
    {"9600,n,8,", "stop bits"},
};

}  // namespace

TEST(ParseLineSettings, ReadsEveryFieldOfAWellFormedText) {
  for (const auto& good : kGoodSettings)
    EXPECT_EQ(ParseLineSettings(good.text), good.settings) << good.text;
}

TEST(ParseLineSettings, RefusesAMalformedTextNamingTheTextAndTheWrongField) {
  for (const auto& bad : kBadSettings) {
    try {
      ParseLineSettings(bad.text);
      // Reached only when nothing was thrown. It records the failure without leaving the loop, so
      // the remaining rows still run.
      ADD_FAILURE() << "accepted \"" << bad.text << "\"";
    } catch (const SerialPortError& refusal) {
      const std::string message = refusal.what();
      // The quotes are part of what is searched for. Without them the empty text would be found in
      // any message; with them the message must really contain "".
      EXPECT_NE(message.find("\"" + std::string(bad.text) + "\""), std::string::npos) << message;
      EXPECT_NE(message.find(bad.complaint), std::string::npos) << message;
    }
  }
}
