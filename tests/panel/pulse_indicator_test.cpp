/*
 * Checks how a pulse text becomes the outline and fill colour of Shape61. The outline is the pulse
 * divided by 52 and the fill the pulse times 300, each rounded to the nearest whole number. The
 * outline fails unless the whole text is a number, while the fill takes the number at the start of
 * the text, or zero. The tests hand texts to both steps and look at the call log, the value the
 * view kept or the exception.
 */
#include "panel/pulse_indicator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "panel/text_readings.h"
#include "test_support/recording_panel_view.h"

namespace {

struct PulseFixture : ::testing::Test {
  CallLog log;
  RecordingPanelView view{log};
};

}  // namespace

TEST_F(PulseFixture, TheOutlineStepsEveryFiftyTwoWithHalfwayPulsesGoingToEven) {
  // 26 / 52 is 0.5 and goes down to 0, 78 / 52 is 1.5 and goes up to 2, and 130 / 52 is 2.5 and
  // goes down to 2, so 131 is the first pulse that gives 3.
  const struct {
    const char* pulse;
    std::int16_t kind;
  } cases[] = {{"0", 0},   {"26", 0},  {"27", 1},  {"52", 1},  {"77", 1},  {"78", 2}, {"130", 2},
               {"131", 3}, {"181", 3}, {"182", 4}, {"234", 4}, {"235", 5}, {"255", 5}};
  for (const auto& c : cases) {
    log.clear();
    ShowPulseOutline(view, c.pulse);
    EXPECT_EQ(log, CallLog{"Shape Shape61 " + std::to_string(c.kind)}) << "p = " << c.pulse;
  }
}

TEST_F(PulseFixture, TheOutlineNeedsTheWholeTextToBeANumber) {
  for (const char* pulse : {"", "12x"}) {
    EXPECT_THROW(ShowPulseOutline(view, pulse), NotANumberError) << '"' << pulse << '"';
  }
  EXPECT_EQ(log, CallLog{});
}

TEST_F(PulseFixture, TheFillIsThePulseTimesThreeHundredAsBlueGreenRed) {
  // Red is the low byte: 100 * 300 = 30000 = 117 * 256 + 48. At 219 the product is 65700, past
  // 65535, so blue becomes 1 and green starts again at 0.
  const struct {
    const char* pulse;
    int red, green, blue;
  } cases[] = {
      {"", 0, 0, 0},        {"0", 0, 0, 0},     {"1", 44, 1, 0},     {"100", 48, 117, 0},
      {"218", 120, 255, 0}, {"219", 164, 0, 1}, {"255", 212, 42, 1}, {"100 and more", 48, 117, 0}};
  for (const auto& c : cases) {
    log.clear();
    ShowPulseFill(view, c.pulse);
    ASSERT_EQ(log.size(), 1u) << "p = " << c.pulse;
    EXPECT_EQ(log[0].rfind("FillColor Shape61 ", 0), 0u) << log[0];
    const std::int32_t colour = view.fill[ShapeIndex(ShapeName::Shape61)];
    EXPECT_EQ(colour & 0xFF, c.red) << "p = " << c.pulse;
    EXPECT_EQ((colour >> 8) & 0xFF, c.green) << "p = " << c.pulse;
    EXPECT_EQ(colour >> 16, c.blue) << "p = " << c.pulse;
  }
}

TEST_F(PulseFixture, AFillBeyondAThirtyTwoBitColourFailsWithoutWriting) {
  EXPECT_THROW(ShowPulseFill(view, "1e10"), std::overflow_error);
  EXPECT_THROW(ShowPulseOutline(view, "1e10"), std::overflow_error);
  EXPECT_EQ(log, CallLog{});
}

// Halfway cases of both steps, fractions, signs and the edges of each range, against the
// maths library's rounding in the default mode: the nearest whole number, halves to even.
TEST_F(PulseFixture, OutlineAndFillRoundAsTheDefaultRoundingModeDoes) {
  std::vector<double> pulses;
  // Eighths survive the six decimals of std::to_string exactly, and each odd one times 300 ends in
  // a half: 1/8 gives 37.5, which goes to 38, and 3/8 gives 112.5, which goes to 112.
  for (int eighths = -4000; eighths <= 4000; ++eighths) pulses.push_back(eighths / 8.0);
  for (double p : {-0.0, 5000000.125, 5000000.375, -5000000.375, 7158278.8125, 7158278.83,
                   -7158278.83, 7158279.0, 4503599627370496.0, 4503599627370497.0, 1e300})
    pulses.push_back(p);
  const auto expect_rounded = [this](const char* step, double exact, double p, auto write,
                                     auto written, auto limits) {
    log.clear();
    const double nearest = std::nearbyint(exact);
    const std::string text = std::to_string(p);
    // The limits apply to the rounded value: 7158278.8125 * 300 = 2147483643.75 still fits 32
    // bits, while 7158278.83 * 300 = 2147483649 must throw and write nothing.
    if (nearest >= static_cast<double>(limits.min()) &&
        nearest <= static_cast<double>(limits.max())) {
      write(text);
      ASSERT_EQ(log.size(), 1u) << step << ", p = " << text;
      EXPECT_EQ(written(), static_cast<decltype(limits.max())>(nearest))
          << step << ", p = " << text;
    } else {
      EXPECT_THROW(write(text), std::overflow_error) << step << ", p = " << text;
      EXPECT_EQ(log, CallLog{}) << step << ", p = " << text;
    }
  };
  for (double p : pulses) {
    // The texts are what the steps read, so the numbers are read back from them.
    const double read = ParseNumberStrict(std::to_string(p));
    expect_rounded(
        "outline", read / 52, p, [this](const std::string& t) { ShowPulseOutline(view, t); },
        [this] { return view.kind[ShapeIndex(ShapeName::Shape61)]; },
        std::numeric_limits<std::int16_t>{});
    expect_rounded(
        "fill", read * 300, p, [this](const std::string& t) { ShowPulseFill(view, t); },
        [this] { return view.fill[ShapeIndex(ShapeName::Shape61)]; },
        std::numeric_limits<std::int32_t>{});
  }
}
