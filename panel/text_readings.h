#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

// Readings travel as text: each received byte is kept as its decimal text, and the displays
// read the texts back as numbers.

// Digits only, without sign, blank or leading zero; zero is "0". Short enough to stay in the
// string's own buffer, so no allocation.
std::string DecimalText(std::uint32_t value);

// The same text for a byte, looked up rather than worked out: one is stored per received byte.
std::string_view ByteText(std::uint8_t value);

// A text that had to be a number and is not.
class NotANumberError : public std::invalid_argument {
 public:
  explicit NotANumberError(std::string_view text);
};

// The number that the whole text spells; throws NotANumberError for an empty text or one with
// anything else in it.
double ParseNumberStrict(std::string_view text);

// The number at the start of the text, ignoring whatever follows; 0 when the text does not
// begin with a number.
double ParseLeadingNumber(std::string_view text);
