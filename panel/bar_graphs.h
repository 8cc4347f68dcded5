#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "panel/bar_graph_bands.h"
#include "panel/control_roles.h"

class PanelView;

// The three bar graphs. Each looks its value up in its band table (bar_graph_bands.h) and lights
// that many bars; a value that no band holds leaves the bars as they were.

// The sonar distance of a completed frame on SonarBars.
void ShowSonarDistance(PanelView& view, double value);
// The infrared distance of a completed frame on InfraredBars.
void ShowInfraredDistance(PanelView& view, double value);
// The servo position as a V of bars around the centre marker.
void ShowServoPosition(PanelView& view, std::int16_t p);

// Lights the first n bars of the group and hides the rest, writing every bar in list order
// whether or not it changes.
void LightBars(PanelView& view, BarGroup group, int n);

// The look-up of a value in a band table.

// Whether the band's bounds hold v. Both sides are worked out without branching on the kind: a
// chain of jumps per band made the look-up the dearest step of a frame.
template <typename Value>
constexpr bool Holds(const BandBounds<Value>& band, Value v) {
  const bool over_low = band.test == BandTest::kAbove ? v > band.low : v >= band.low;
  const bool under_high = band.test == BandTest::kClosedRange   ? v <= band.high
                          : band.test == BandTest::kSingleValue ? v <= band.low
                                                                : true;
  return over_low & under_high;
}

// The number of the first band that holds v, or N. A number rather than a pointer: GCC 12 with
// -fsanitize=undefined cannot compare a table's address with null in a constant expression.
template <typename Row, std::size_t N, typename Value>
constexpr std::size_t FindBandNumber(const BandTable<Row, N>& table, Value v) {
  std::size_t number = 0;
  while (number < N && !Holds(table[number].holds, v)) ++number;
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
