#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

// A text of a frame slot or a box, kept in place while it is short, as every reading is; longer
// texts, such as what a user may type into a box, are kept in a std::string. A std::string for
// every text costs a flood two fifths more CPU a byte: its assign checks capacity and aliasing
// and calls memmove for each reading (ingest_bench, 12 alternating pairs, all 12 slower).
class ShortText {
 public:
  ShortText() = default;
  // Implicit, as the texts it holds are written: FrameSlotTexts{"16", "0", "77", "150"}.
  ShortText(std::string_view text) { Assign(text); }
  ShortText(const char* text) : ShortText(std::string_view(text)) {}

  // `text` may not view this text itself.
  void Assign(std::string_view text) {
    if (text.size() > kInPlace) {
      long_.assign(text);
      length_ = kLong;
      return;
    }
    std::copy(text.begin(), text.end(), in_place_);
    length_ = static_cast<std::uint8_t>(text.size());
  }

  std::string_view View() const {
    if (length_ == kLong) return long_;
    return {in_place_, length_};
  }
  std::string ToString() const { return std::string(View()); }

  friend bool operator==(const ShortText& a, const ShortText& b) { return a.View() == b.View(); }
  friend std::ostream& operator<<(std::ostream& out, const ShortText& text) {
    return out << text.View();
  }

 private:
  static constexpr std::size_t kInPlace = 15;
  static constexpr std::uint8_t kLong = 0xff;  // length_ when the text is in long_

  char in_place_[kInPlace] = {};
  std::uint8_t length_ = 0;
  std::string long_;
};
