#include "panel/short_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

// Every length written over every length, shorter and longer, in place and beyond it, through
// both ways out, and for a copy: the result is the text and only the text.
TEST(ShortText, HoldsExactlyTheTextWhateverWasThereBefore) {
  const std::string source = "0123456789abcdefghijklmnopqrstuvwxyz";
  for (std::size_t before = 0; before <= 24; ++before) {
    for (std::size_t length = 0; length <= 24; ++length) {
      ShortText to(std::string(before, '#'));
      const std::string text = source.substr(length % 5, length);
      to.Assign(text);
      const ShortText copy = to;
      EXPECT_EQ(to.View(), text) << before << " characters before, " << length << " written";
      EXPECT_EQ(to.ToString(), text) << before << " characters before, " << length << " written";
      EXPECT_EQ(copy, ShortText(text)) << before << " before, " << length << " written";
    }
  }
}
