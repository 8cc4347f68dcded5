#include "panel/text_readings.h"

#include <algorithm>
#include <array>
#include <charconv>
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

// Weights of the first, middle and last character of a text of one to three digits.
struct ShortDigitWeights {
  std::uint32_t first, middle, last;
};
constexpr std::array<ShortDigitWeights, 4> kShortDigitWeights = {
    {{0, 0, 0}, {1, 0, 0}, {10, 0, 1}, {100, 10, 1}}};

// The text of every stored byte, one to three plain digits, read without a branch on its
// length: a loop over a random byte's digits mispredicts its end every other time. A text
// of one or two characters reads its first or last character twice, with no weight.
bool ReadShortDigits(std::string_view text, LeadingNumber& number) {
  const std::size_t length = text.size();
  if (length - 1 >= 3) return false;  // empty, or four characters or more
  const auto digit = [&text](std::size_t i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(text[i])) - '0';
  };
  const std::uint32_t first = digit(0);
  const std::uint32_t middle = digit(length / 2);
  const std::uint32_t last = digit(length - 1);
  if (std::max({first, middle, last}) > 9) return false;
  const ShortDigitWeights& weights = kShortDigitWeights[length];
  number.value = first * weights.first + middle * weights.middle + last * weights.last;
  number.length = length;
  return true;
}

LeadingNumber ReadLeadingNumber(std::string_view text) {
  LeadingNumber short_number;
  if (ReadShortDigits(text, short_number)) return short_number;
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

std::string DecimalText(std::uint32_t value) {
  char digits[10];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  return std::string(digits, end);
}

NotANumberError::NotANumberError(std::string_view text)
    : std::invalid_argument("\"" + std::string(text) + "\" is not a number") {}

double ParseNumberStrict(std::string_view text) {
  const LeadingNumber number = ReadLeadingNumber(text);
  if (number.length == 0 || number.length != text.size()) throw NotANumberError(text);
  return number.value;
}

double ParseLeadingNumber(std::string_view text) {
  return ReadLeadingNumber(text).value;
}
