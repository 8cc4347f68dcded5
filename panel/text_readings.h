#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

// Readings travel as text: each received byte is kept as its decimal text, and the displays
// read the texts back as numbers.

// Digits only, without sign, blank or leading zero; zero is "0". Short enough to stay in the
// string's own buffer, so no allocation.
std::string DecimalText(std::uint32_t value);

// The same digits, kept here rather than in a string of their own.
class DecimalDigits {
 public:
  explicit DecimalDigits(std::uint32_t value);
  std::string_view Text() const { return {digits_, length_}; }

 private:
  char digits_[10];
  std::size_t length_;
};

// The same text for a byte, looked up rather than worked out: one is stored per received byte.
std::string_view ByteText(std::uint8_t value);

// A text that had to be a number and is not.
class NotANumberError : public std::invalid_argument {
 public:
  explicit NotANumberError(std::string_view text);
};

namespace text_readings_detail {

// Weights of the first, middle and last character of a text of one to three digits, by length.
struct DigitWeights {
  std::uint32_t first, middle, last;
};
inline constexpr DigitWeights kDigitWeights[] = {{0, 0, 0}, {1, 0, 0}, {10, 0, 1}, {100, 10, 1}};

// The texts the panel stores, plain digits of a byte or of a joined sonar distance, read
// here, inline and without a branch on their length: a loop over a random reading's digits
// mispredicts its end every other time. A text of one or two characters reads its first or
// last character twice, with no weight; one of four its last twice. Always inlined, with the
// two readers below: a frame reads nine texts, and as calls each number went through memory.
[[gnu::always_inline]] inline bool ReadStoredDigits(std::string_view text, double& value) {
  const std::size_t length = text.size();
  const auto digit = [&text](std::size_t i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(text[i])) - '0';
  };
  if (length - 1 < 3) {
    const std::uint32_t first = digit(0);
    const std::uint32_t middle = digit(length / 2);
    const std::uint32_t last = digit(length - 1);
    if (first > 9 || middle > 9 || last > 9) return false;
    const DigitWeights& weights = kDigitWeights[length];
    value = first * weights.first + middle * weights.middle + last * weights.last;
    return true;
  }
  if (length - 4 < 2) {
    const std::uint32_t a = digit(0), b = digit(1), c = digit(2), d = digit(3);
    const std::uint32_t last = digit(length - 1);
    if (a > 9 || b > 9 || c > 9 || d > 9 || last > 9) return false;
    const std::uint32_t four = ((a * 10 + b) * 10 + c) * 10 + d;
    value = length == 4 ? four : four * 10 + last;
    return true;
  }
  return false;
}

// Any other text.
double ParseNumberStrictInFull(std::string_view text);
double ParseLeadingNumberInFull(std::string_view text);

}  // namespace text_readings_detail

// The number that the whole text spells; throws NotANumberError for an empty text or one with
// anything else in it.
[[gnu::always_inline]] inline double ParseNumberStrict(std::string_view text) {
  double value;
  if (text_readings_detail::ReadStoredDigits(text, value)) return value;
  return text_readings_detail::ParseNumberStrictInFull(text);
}

// The number at the start of the text, ignoring whatever follows; 0 when the text does not
// begin with a number.
[[gnu::always_inline]] inline double ParseLeadingNumber(std::string_view text) {
  double value;
  if (text_readings_detail::ReadStoredDigits(text, value)) return value;
  return text_readings_detail::ParseLeadingNumberInFull(text);
}
