#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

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
  char* out = to.data();
  if (length < 4) {  // the first, middle and last character cover one to three
    out[0] = text[0];
    out[length / 2] = text[length / 2];
    out[length - 1] = text[length - 1];
  } else {  // two groups of four, overlapping for fewer than eight
    std::memcpy(out, text.data(), 4);
    std::memcpy(out + length - 4, text.data() + length - 4, 4);
  }
}
