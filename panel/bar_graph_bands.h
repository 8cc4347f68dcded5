#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "panel/control_roles.h"

// A bar graph's design, as data: bands tried in order, the first that holds the value deciding
// how many bars are lit. A value that no band holds leaves the bars as they were. The look-up is
// in bar_graphs.h.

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

// The bands of the three bar graphs, one row per band in the order they are tried.

// The larger the sonar distance, the more bars.
inline constexpr BandTable<BarBand, 20> SonarBandTable = {{
    {{BandTest::kClosedRange, 0, 20}, 1},     {{BandTest::kClosedRange, 21, 40}, 2},
    {{BandTest::kClosedRange, 41, 60}, 3},    {{BandTest::kClosedRange, 61, 80}, 4},
    {{BandTest::kClosedRange, 81, 100}, 5},   {{BandTest::kClosedRange, 101, 120}, 6},
    {{BandTest::kClosedRange, 121, 140}, 7},  {{BandTest::kClosedRange, 141, 160}, 8},
    {{BandTest::kClosedRange, 161, 180}, 9},  {{BandTest::kClosedRange, 181, 200}, 10},
    {{BandTest::kClosedRange, 201, 220}, 11}, {{BandTest::kClosedRange, 221, 240}, 12},
    {{BandTest::kClosedRange, 241, 260}, 13}, {{BandTest::kClosedRange, 261, 280}, 14},
    {{BandTest::kClosedRange, 281, 300}, 15}, {{BandTest::kClosedRange, 301, 320}, 16},
    {{BandTest::kClosedRange, 321, 340}, 17}, {{BandTest::kClosedRange, 341, 360}, 18},
    {{BandTest::kClosedRange, 361, 380}, 19}, {{BandTest::kFromBound, 381}, 20},
}};

// The larger the infrared reading, the fewer bars. 0 is in no band, and no band lights 9.
inline constexpr BandTable<BarBand, 18> InfraredBandTable = {{
    {{BandTest::kSingleValue, 1}, 19},
    {{BandTest::kClosedRange, 2, 7}, 18},
    {{BandTest::kClosedRange, 8, 13}, 17},
    {{BandTest::kClosedRange, 14, 19}, 16},
    {{BandTest::kClosedRange, 20, 25}, 15},
    {{BandTest::kClosedRange, 24, 31}, 14},  // 24 and 25 are taken by the band above
    {{BandTest::kClosedRange, 32, 39}, 13},
    {{BandTest::kClosedRange, 40, 49}, 12},
    {{BandTest::kClosedRange, 50, 58}, 11},
    {{BandTest::kClosedRange, 59, 69}, 10},
    {{BandTest::kClosedRange, 70, 79}, 8},
    {{BandTest::kClosedRange, 80, 89}, 7},
    {{BandTest::kClosedRange, 90, 99}, 6},
    {{BandTest::kClosedRange, 100, 109}, 5},
    {{BandTest::kClosedRange, 110, 119}, 4},
    {{BandTest::kClosedRange, 120, 134}, 3},
    {{BandTest::kClosedRange, 135, 150}, 2},
    {{BandTest::kAbove, 150}, 1},
}};

inline constexpr GroupWrite kServoCentreShown{BarGroup(&kServoCentreMarker, 1), 1};

constexpr GroupWrite ServoLeftBarsLit(int n) {
  return {kServoLeftBars, n};
}

constexpr GroupWrite ServoRightBarsLit(int n) {
  return {kServoRightBars, n};
}

// A V around the centre marker: each side is rewritten only by its own bands and by 50.
inline constexpr BandTable<MultiGroupBand, 21> ServoBandTable = {{
    {{BandTest::kClosedRange, 0, 5}, {ServoLeftBarsLit(10)}},
    {{BandTest::kClosedRange, 6, 10}, {ServoLeftBarsLit(9)}},
    {{BandTest::kClosedRange, 11, 15}, {ServoLeftBarsLit(8)}},
    {{BandTest::kClosedRange, 16, 20}, {ServoLeftBarsLit(7)}},
    {{BandTest::kClosedRange, 21, 25}, {ServoLeftBarsLit(6)}},
    {{BandTest::kClosedRange, 26, 30}, {ServoLeftBarsLit(5)}},
    {{BandTest::kClosedRange, 31, 35}, {ServoLeftBarsLit(4)}},
    {{BandTest::kClosedRange, 36, 40}, {ServoLeftBarsLit(3)}},
    {{BandTest::kClosedRange, 41, 45}, {ServoLeftBarsLit(2)}},
    {{BandTest::kClosedRange, 46, 49}, {ServoLeftBarsLit(1)}},
    {{BandTest::kSingleValue, 50}, {kServoCentreShown, ServoRightBarsLit(0), ServoLeftBarsLit(0)}},
    {{BandTest::kClosedRange, 51, 55}, {ServoRightBarsLit(1)}},
    {{BandTest::kClosedRange, 56, 60}, {ServoRightBarsLit(2)}},
    {{BandTest::kClosedRange, 61, 65}, {ServoRightBarsLit(3)}},
    {{BandTest::kClosedRange, 66, 70}, {ServoRightBarsLit(4)}},
    {{BandTest::kClosedRange, 71, 75}, {ServoRightBarsLit(5)}},
    {{BandTest::kClosedRange, 76, 80}, {ServoRightBarsLit(6)}},
    {{BandTest::kClosedRange, 81, 85}, {ServoRightBarsLit(7)}},
    {{BandTest::kClosedRange, 86, 90}, {ServoRightBarsLit(8)}},
    {{BandTest::kClosedRange, 91, 95}, {ServoRightBarsLit(9)}},
    {{BandTest::kClosedRange, 96, 100}, {ServoRightBarsLit(10)}},
}};
