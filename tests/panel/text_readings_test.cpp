/*
 * Checks the conversions between numbers and the texts shown on the panel. DecimalText and
 * ByteText write whole numbers as plain digits and must agree for every byte. ParseNumberStrict
 * accepts a text only if all of it is a number and throws otherwise, whereas ParseLeadingNumber
 * reads as far as the number goes and gives 0 if there is none.
 */
#include "panel/text_readings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

struct Reading {
  const char* text;
  double number;
};

}  // namespace

TEST(DecimalText, IsThePlainDigitsOfTheNumber) {
  const struct {
    std::uint32_t value;
    const char* text;
  } cases[] = {{0, "0"},     {7, "7"},         {10, "10"},
               {255, "255"}, {65535, "65535"}, {4294967295u, "4294967295"}};
  for (const auto& c : cases) EXPECT_EQ(DecimalText(c.value), c.text) << c.value;
}

// Every joined sonar distance and past it, where the digits are put in place all at once, and
// the first values that take the general way.
TEST(DecimalText, IsThePlainDigitsOfEveryNumberUpToAMillion) {
  // ASSERT stops at the first wrong value, where EXPECT could print up to a million failures.
  for (std::uint32_t value = 0; value <= 1'000'000; ++value)
    ASSERT_EQ(DecimalText(value), std::to_string(value)) << value;
}

TEST(ByteText, IsTheDecimalTextOfEveryByte) {
  // The counter is wider than a byte because a std::uint8_t would wrap from 255 to 0 and the loop
  // would never end.
  for (std::uint32_t value = 0; value <= 255; ++value)
    EXPECT_EQ(ByteText(static_cast<std::uint8_t>(value)), DecimalText(value)) << value;
}

TEST(ParseNumberStrict, ReadsATextThatIsWhollyANumber) {
  const Reading cases[] = {{"0", 0},
                           {"7", 7},
                           {"255", 255},
                           {"65535", 65535},
                           {"007", 7},
                           {"-1", -1},
                           {"2.5", 2.5},
                           {".5", 0.5},
                           {"1e3", 1000},
                           {"-0.25", -0.25},
                           {"12345678901234567890", 12345678901234567890.0}};
  for (const auto& c : cases) EXPECT_EQ(ParseNumberStrict(c.text), c.number) << c.text;
}

TEST(ParseNumberStrict, FailsOnAnEmptyOrNonNumericText) {
  // Spaces on either side, a leading plus, hexadecimal and the words inf and nan all count as
  // failures, as does an exponent without digits.
  for (const char* text :
       {"", "abc", "12abc", "1 ", " 1", "-", ".", "1e", "inf", "nan", "+1", "0x10", "1,5"}) {
    EXPECT_THROW(ParseNumberStrict(text), NotANumberError) << '"' << text << '"';
  }
}

TEST(ParseNumberStrict, NamesTheTextItCouldNotRead) {
  try {
    ParseNumberStrict("12abc");
    FAIL() << "no failure";
  } catch (const std::exception& failure) {
    EXPECT_EQ(std::string(failure.what()), "\"12abc\" is not a number");
  }
}

TEST(ParseLeadingNumber, ReadsTheNumberAtTheStartAndIgnoresTheRest) {
  // An exponent counts only when digits follow it: "1e2" is 100, but "12e" stops before the e and
  // gives 12.
  const Reading cases[] = {
      {"0", 0},        {"255", 255},   {"65535", 65535},
      {"12abc", 12},   {"3.5kg", 3.5}, {"-4x", -4},
      {"1e2", 100},    {"12e", 12},    {"7 8", 7},
      {"000123", 123}, {"1.", 1},      {"12345678901234567890", 12345678901234567890.0}};
  for (const auto& c : cases) EXPECT_EQ(ParseLeadingNumber(c.text), c.number) << c.text;
}

TEST(ParseLeadingNumber, GivesZeroForATextThatDoesNotBeginWithANumber) {
  // A 0 from here can mean either the number 0 or no number at all; a caller that must tell them
  // apart needs ParseNumberStrict.
  for (const char* text : {"", "abc", " 5", "-", ".", "x12", "inf", "nan", "+1"})
    EXPECT_EQ(ParseLeadingNumber(text), 0) << '"' << text << '"';
}
