#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "panel/control_roles.h"

// A bar graph's design: bands tried in order, the first that holds the value deciding how many
// bars are lit. A value that no band holds leaves the bars as they were.

enum class BandTest : std::uint8_t {
  kClosedRange,  // low <= v <= high
  kSingleValue,  // v == low
  kFromBound,    // v >= low
  kAbove,        // v > low
};

template <typename Value>
struct BandBounds {
  BandTest test;
  Value low;
  Value high{};  // only a closed range has one

  // Both sides are worked out without branching on the kind: a chain of jumps per band made
  // the look-up the dearest step of a frame.
  constexpr bool Holds(Value v) const {
    const bool over_low = test == BandTest::kAbove ? v > low : v >= low;
    const bool under_high = test == BandTest::kClosedRange   ? v <= high
                            : test == BandTest::kSingleValue ? v <= low
                                                             : true;
    return over_low & under_high;
  }
};

// A band of a bar graph with one group: how many of its bars are lit.
struct BarBand {
  BandBounds<double> holds;
  int bars;
};

// How many bars of one group a band lights; every shape of the group is written.
struct GroupWrite {
  BarGroup group;
  int lit = 0;
};

// A band that writes several groups, in the order given; unused entries write nothing.
struct MultiGroupBand {
  BandBounds<std::int16_t> holds;
  std::array<GroupWrite, 3> writes;
};

template <typename Row, std::size_t N>
using BandTable = std::array<Row, N>;

// The first band that holds v, or nullptr.
template <typename Row, std::size_t N, typename Value>
constexpr const Row* FindBand(const BandTable<Row, N>& table, Value v) {
  for (const Row& band : table)
    if (band.holds.Holds(v)) return &band;
  return nullptr;
}
