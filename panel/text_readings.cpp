#include "panel/text_readings.h"

#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <system_error>

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// A number begins with a digit, or with a minus sign or decimal point right before one.
// Checked first because from_chars also takes "inf" and "nan", which are not readings.
bool BeginsWithNumber(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && text[i] == '-') ++i;
  if (i < text.size() && text[i] == '.') ++i;
  return i < text.size() && IsDigit(text[i]);
}

// A character after leading digits that may still belong to the number: more digits, a
// fraction or an exponent.
bool CouldGoOn(char c) {
  return IsDigit(c) || c == '.' || c == 'e' || c == 'E';
}

struct LeadingNumber {
  double value = 0;
  std::size_t length = 0;  // characters read; 0 when the text does not begin with a number
};

LeadingNumber ReadLeadingNumber(std::string_view text) {
  // Every reading the panel stores is a few plain digits; take those without from_chars.
  constexpr std::size_t kExactDigits = 15;  // all such integers are exact in a double
  std::size_t digits = 0;
  std::uint64_t whole = 0;
  while (digits < text.size() && digits < kExactDigits && IsDigit(text[digits]))
    whole = whole * 10 + static_cast<std::uint64_t>(text[digits++] - '0');
  if (digits > 0 && (digits == text.size() || !CouldGoOn(text[digits])))
    return {static_cast<double>(whole), digits};

  if (!BeginsWithNumber(text)) return {};
  LeadingNumber number;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number.value);
  if (error != std::errc{}) return {};
  number.length = static_cast<std::size_t>(end - text.data());
  return number;
}

struct ByteDigits {
  char digits[3];
  std::uint8_t length;
};

constexpr std::array<ByteDigits, 256> kByteTexts = [] {
  std::array<ByteDigits, 256> texts{};
  for (std::size_t value = 0; value < texts.size(); ++value) {
    ByteDigits& text = texts[value];
    if (value >= 100) text.digits[text.length++] = static_cast<char>('0' + value / 100);
    if (value >= 10) text.digits[text.length++] = static_cast<char>('0' + value / 10 % 10);
    text.digits[text.length++] = static_cast<char>('0' + value % 10);
  }
  return texts;
}();

}  // namespace

std::string_view ByteText(std::uint8_t value) {
  const ByteDigits& text = kByteTexts[value];
  return {text.digits, text.length};
}

// Up to five digits, every joined sonar distance, are put in place all at once: to_chars takes
// them two at a time in a loop whose end a random reading's length decides.
DecimalDigits::DecimalDigits(std::uint32_t value) {
  if constexpr (std::endian::native == std::endian::little) {
    if (value < 100000) {
      length_ = 1 + std::size_t{value >= 10} + std::size_t{value >= 100} +
                std::size_t{value >= 1000} + std::size_t{value >= 10000};
      // All five, leading zeros too, in memory order; then the zeros shifted out.
      const std::uint64_t five =
          std::uint64_t{value / 10000} | std::uint64_t{value / 1000 % 10} << 8 |
          std::uint64_t{value / 100 % 10} << 16 | std::uint64_t{value / 10 % 10} << 24 |
          std::uint64_t{value % 10} << 32;
      const std::uint64_t digits = (five + 0x3030303030) >> (8 * (5 - length_));
      std::memcpy(digits_, &digits, sizeof digits);
      return;
    }
  }
  length_ = static_cast<std::size_t>(std::to_chars(digits_, digits_ + sizeof digits_, value).ptr -
                                     digits_);
}

std::string DecimalText(std::uint32_t value) {
  return std::string(DecimalDigits(value).Text());
}

NotANumberError::NotANumberError(std::string_view text)
    : std::invalid_argument("\"" + std::string(text) + "\" is not a number") {}

double text_readings_detail::ParseNumberStrictInFull(std::string_view text) {
  const LeadingNumber number = ReadLeadingNumber(text);
  if (number.length == 0 || number.length != text.size()) throw NotANumberError(text);
  return number.value;
}

double text_readings_detail::ParseLeadingNumberInFull(std::string_view text) {
  return ReadLeadingNumber(text).value;
}
