#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>

namespace short_text_detail {

// Copies a text of one to eight characters to `out` by a few fixed-size moves, with no call of
// memmove, whose size classes branch on the length.
inline void CopyOneToEight(char* out, std::string_view text) {
  const std::size_t length = text.size();
  if (length < 4) {  // the first, middle and last character cover one to three
    out[0] = text[0];
    out[length / 2] = text[length / 2];
    out[length - 1] = text[length - 1];
  } else {  // two groups of four, overlapping for fewer than eight
    std::memcpy(out, text.data(), 4);
    std::memcpy(out + length - 4, text.data() + length - 4, 4);
  }
}

}  // namespace short_text_detail

// Writes `text` over `to` (`text` must not view `to` itself). The texts that the handlers
// store and pass through the facades for every received byte are a few digits; those are
// copied here by overlapping fixed-size moves, without the general replace of std::string
// and its call of memmove, which together cost more than the rest of the copy.
inline void AssignText(std::string& to, std::string_view text) {
  const std::size_t length = text.size();
  if (length == 0 || length > 8) {
    to.assign(text);
    return;
  }
  to.resize(length);
  short_text_detail::CopyOneToEight(to.data(), text);
}

// A text kept in place while it is short, as every reading is. Readings of random length follow
// each other in a fast stream, and std::string branches on the length at each write (its resize
// grows or shrinks) and copy (its memmove). Here a text of up to eight characters is written as
// one word and read out as one: the same size both ways, so that a read right after the write
// takes the word from the store still on its way to memory, where a wider or shifted read waits
// for it. Up to fifteen characters stay in place; longer texts, such as what a user may type
// into a box, are kept in a std::string.
class ShortText {
 public:
  ShortText() = default;
  // Implicit, as the texts it holds are written: FrameSlotTexts{"16", "0", "77", "150"}.
  ShortText(std::string_view text) { Assign(text); }
  ShortText(const char* text) : ShortText(std::string_view(text)) {}

  // `text` may not view this text itself.
  void Assign(std::string_view text) {
    const std::size_t length = text.size();
    if (length - 1 < kWord) {
      StoreWord(text);
      length_ = static_cast<std::uint8_t>(length);
      return;
    }
    AssignAnyLength(text);
  }

  std::string_view View() const {
    if (length_ != kLong) return {in_place_, length_};
    return long_;
  }

  std::string ToString() const {
    if (length_ <= kWord) return WordString();
    if (length_ != kLong) return std::string(in_place_, length_);
    return long_;
  }

  friend bool operator==(const ShortText& a, const ShortText& b) { return a.View() == b.View(); }
  friend std::ostream& operator<<(std::ostream& out, const ShortText& text) {
    return out << text.View();
  }

 private:
  static constexpr std::size_t kWord = 8;
  static constexpr std::size_t kInPlace = 15;
  static constexpr std::uint8_t kLong = 0xff;  // length_ when the text is in long_

  // One to eight characters, in the order they have in memory, as one word: first, middle and
  // last character for up to three, two overlapping groups of four for more. Where two of them
  // overlap, both hold the same character.
  void StoreWord(std::string_view text) {
    if constexpr (std::endian::native == std::endian::little) {
      const std::size_t length = text.size();
      const auto byte = [&text](std::size_t i) {
        return std::uint64_t{static_cast<unsigned char>(text[i])};
      };
      std::uint64_t word;
      if (length < 4) {
        word = byte(0) | byte(length / 2) << (8 * (length / 2)) |
               byte(length - 1) << (8 * (length - 1));
      } else {
        std::uint32_t low, high;
        std::memcpy(&low, text.data(), 4);
        std::memcpy(&high, text.data() + length - 4, 4);
        word = low | std::uint64_t{high} << (8 * (length - 4));
      }
      std::memcpy(in_place_, &word, kWord);
    } else {
      short_text_detail::CopyOneToEight(in_place_, text);
    }
  }

  // The whole word, a copy of fixed size, then cut at the length: no branch on the length, and
  // no call (a resize would take one, to grow, and std::string's copy one to memcpy).
  [[gnu::flatten]] std::string WordString() const {
    std::string text(in_place_, kWord);
    text.erase(length_);
    return text;
  }

  void AssignAnyLength(std::string_view text) {
    if (text.size() <= kInPlace) {
      if (!text.empty()) std::memmove(in_place_, text.data(), text.size());
      length_ = static_cast<std::uint8_t>(text.size());
      return;
    }
    long_.assign(text);
    length_ = kLong;
  }

  char in_place_[kInPlace] = {};
  std::uint8_t length_ = 0;
  std::string long_;
};
