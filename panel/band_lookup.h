#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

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

// The number of the first band that holds v, or N. A number rather than a pointer: GCC 12 with
// -fsanitize=undefined cannot compare a table's address with null in a constant expression.
template <typename Row, std::size_t N, typename Value>
constexpr std::size_t FindBandNumber(const BandTable<Row, N>& table, Value v) {
  std::size_t number = 0;
  while (number < N && !table[number].holds.Holds(v)) ++number;
  return number;
}

// The first band that holds v, or nullptr.
template <typename Row, std::size_t N, typename Value>
constexpr const Row* FindBand(const BandTable<Row, N>& table, Value v) {
  const std::size_t number = FindBandNumber(table, v);
  return number == N ? nullptr : &table[number];
}

// FindBand for a table of double bounds, with the band of each whole value below `Whole`
// looked up rather than tried band by band: a random reading tried every band in turn, one
// branch-free test each, the dearest step of a frame. Past every bound each test answers the
// same for every value, so one entry stands for all of them; fractions and values below zero
// are tried as FindBand tries them.
template <typename Row, std::size_t N, std::size_t Whole>
class BandIndex {
 public:
  // A `Whole` that is not past every bound does not compile.
  explicit constexpr BandIndex(const BandTable<Row, N>& table) : table_(table) {
    static_assert(N < 128, "band numbers are kept in a signed byte");
    constexpr auto kPast = static_cast<double>(Whole);
    for (const Row& band : table)
      if (!(band.holds.low < kPast && band.holds.high < kPast))
        throw std::logic_error("the whole values looked up must reach past every bound");
    for (std::size_t v = 0; v < Whole; ++v) whole_[v] = Number(static_cast<double>(v));
    past_bounds_ = Number(static_cast<double>(Whole));
  }

  constexpr const Row* Find(double v) const {
    if (v >= static_cast<double>(Whole)) return At(past_bounds_);
    if (v >= 0) {
      const auto whole = static_cast<std::size_t>(v);
      if (static_cast<double>(whole) == v) return At(whole_[whole]);
    }
    return FindBand(table_, v);
  }

 private:
  static constexpr std::int8_t kNoBand = -1;

  constexpr std::int8_t Number(double v) const {
    const std::size_t number = FindBandNumber(table_, v);
    return number == N ? kNoBand : static_cast<std::int8_t>(number);
  }
  constexpr const Row* At(std::int8_t number) const {
    return number == kNoBand ? nullptr : &table_[static_cast<std::size_t>(number)];
  }

  const BandTable<Row, N>& table_;
  std::array<std::int8_t, Whole> whole_{};
  std::int8_t past_bounds_ = kNoBand;
};
