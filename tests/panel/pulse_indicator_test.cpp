#include "panel/pulse_indicator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "panel/text_readings.h"
#include "test_support/recording_panel_view.h"

namespace {

struct PulseFixture : ::testing::Test {
  CallLog log;
  RecordingPanelView view{log};
};

}  // namespace

TEST_F(PulseFixture, TheOutlineStepsEveryFiftyTwoWithHalfwayPulsesGoingToEven) {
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
