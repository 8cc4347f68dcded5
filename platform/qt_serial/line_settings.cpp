/*
 * Turns a text such as "9600,n,8,1" into LineSettings, or throws with a sentence on what is wrong.
 * SplitFields cuts the text into exactly four views, and one reader per field checks its view
 * against a table or range. The readers also receive the whole text, only to quote it in the
 * message. Refuse does not return, which is why readers may end with it and no return value.
 */
#include "platform/qt_serial/line_settings.h"

#include <array>
#include <charconv>
#include <string>

#include "panel/serial_port.h"

namespace {

// The rates that the serial component has always offered.
constexpr std::array<std::int32_t, 16> kBaudRates{110,   300,    600,    1200,  2400,  4800,
                                                  9600,  14400,  19200,  28800, 38400, 56000,
                                                  57600, 115200, 128000, 256000};

struct ParityLetter {
  char letter;
  Parity parity;
};
constexpr std::array<ParityLetter, 5> kParityLetters{{{'n', Parity::None},
                                                      {'e', Parity::Even},
                                                      {'o', Parity::Odd},
                                                      {'m', Parity::Mark},
                                                      {'s', Parity::Space}}};

struct StopBitsText {
  std::string_view text;
  StopBits stop_bits;
};
constexpr std::array<StopBitsText, 3> kStopBitsTexts{
    {{"1", StopBits::One}, {"1.5", StopBits::OneAndHalf}, {"2", StopBits::Two}}};

constexpr std::int8_t kFewestDataBits = 5;
constexpr std::int8_t kMostDataBits = 8;
constexpr std::size_t kFieldCount = 4;

[[noreturn]] void Refuse(std::string_view text, std::string_view why) {
  throw SerialPortError("The line settings \"" + std::string(text) +
                        "\" are refused: " + std::string(why) + ".");
}

// A whole decimal number of digits only, no sign or blank.
bool ReadWholeNumber(std::string_view field, std::int32_t& number) {
  if (field.empty()) return false;
  const auto* end = field.data() + field.size();
  const auto [stop, failure] = std::from_chars(field.data(), end, number);
  // from_chars itself stops at the first character that is no digit, so "8x" fails the end test,
  // and a number too large for 32 bits sets failure. It does accept a leading minus, hence the
  // test for the sign.
  return failure == std::errc{} && stop == end && field.front() != '-' && field.front() != '+';
}

std::array<std::string_view, kFieldCount> SplitFields(std::string_view text) {
  std::array<std::string_view, kFieldCount> fields{};
  std::string_view rest = text;
  for (std::size_t i = 0; i < kFieldCount; ++i) {
    const auto comma = rest.find(',');
    const bool last = i + 1 == kFieldCount;
    // A comma must follow each field but the last. "9600,n,8" fails at the third field for want of
    // one, and "9600,n,8,1,x" at the fourth for having one.
    if (last != (comma == std::string_view::npos))
      Refuse(text, "they must be four fields separated by commas, as in \"9600,n,8,1\"");
    // The fields are views into the caller's text, not copies. An empty field, as in "9600,,8,1",
    // passes here and is refused by its reader.
    fields[i] = rest.substr(0, comma);
    if (!last) rest.remove_prefix(comma + 1);
  }
  return fields;
}

std::int32_t ReadBaud(std::string_view text, std::string_view field) {
  std::int32_t baud = 0;
  if (ReadWholeNumber(field, baud))
    for (const auto rate : kBaudRates)
      if (rate == baud) return baud;
  Refuse(text,
         "the baud rate must be one of 110, 300, 600, 1200, 2400, 4800, 9600, 14400, "
         "19200, 28800, 38400, 56000, 57600, 115200, 128000 or 256000");
}

Parity ReadParity(std::string_view text, std::string_view field) {
  if (field.size() == 1) {
    // Folds only A to Z, so the result does not depend on the locale.
    const char letter = field.front() >= 'A' && field.front() <= 'Z'
                            ? static_cast<char>(field.front() - 'A' + 'a')
                            : field.front();
    for (const auto& entry : kParityLetters)
      if (entry.letter == letter) return entry.parity;
  }
  Refuse(text, "the parity must be n, e, o, m or s");
}

std::int8_t ReadDataBits(std::string_view text, std::string_view field) {
  std::int32_t bits = 0;
  // The range is tested while the number is still 32 bits wide: 264 narrowed first would become 8
  // and be accepted.
  if (!ReadWholeNumber(field, bits) || bits < kFewestDataBits || bits > kMostDataBits)
    Refuse(text, "the data bits must be 5, 6, 7 or 8");
  return static_cast<std::int8_t>(bits);
}

StopBits ReadStopBits(std::string_view text, std::string_view field) {
  // Compared as text, not as a number, so "1.0" and "02" are refused.
  for (const auto& entry : kStopBitsTexts)
    if (entry.text == field) return entry.stop_bits;
  Refuse(text, "the stop bits must be 1, 1.5 or 2");
}

}  // namespace

LineSettings ParseLineSettings(std::string_view text) {
  const auto fields = SplitFields(text);
  // Braces evaluate their entries from left to right, so with several wrong fields the message is
  // about the first one.
  return LineSettings{ReadBaud(text, fields[0]), ReadParity(text, fields[1]),
                      ReadDataBits(text, fields[2]), ReadStopBits(text, fields[3])};
}
