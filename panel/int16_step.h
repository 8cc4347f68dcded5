#pragma once

#include <cstdint>
#include <limits>
#include <stdexcept>

// Adds 1 to a 16-bit counter, failing rather than wrapping on overflow.
constexpr std::int16_t AddOne(std::int16_t counter) {
  if (counter == std::numeric_limits<std::int16_t>::max())
    throw std::overflow_error("16-bit counter overflow");
  return static_cast<std::int16_t>(counter + 1);
}
