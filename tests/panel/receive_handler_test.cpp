/*
 * Feeds telemetry bytes to the receive handler and follows them through the frame slots to the
 * boxes, bar graphs and pulse indicator. Four bytes make a frame: each is stored as text at
 * FramePosition, and the fourth joins the two sonar bytes, shows the readings and returns the
 * position to 0. The fill is set again after each byte that arrives, complete frame or not. The
 * fixture calls the handler directly, while the last two tests go through Form1, where pauses
 * between frames can also correct the position.
 */
#include "panel/receive_handler.h"
#include "panel/form_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string>
#include <vector>

#include "form/form1.h"
#include "panel/control_roles.h"
#include "test_support/faked_form1.h"
#include "test_support/recording_notice.h"
#include "test_support/recording_panel_view.h"
#include "test_support/recording_serial_port.h"
#include "tests/panel/bar_writes.h"

namespace {

using Frame = std::array<int, 4>;  // sonar low, sonar high, infrared distance, infrared pulse

// The handler's state lives in form and carries over from one Receive to the next, so a test can
// stop in the middle of a frame and go on later.
struct ReceiveFixture : ::testing::Test {
  // One OnComm per byte, as the port raises them.
  void Receive(std::initializer_list<int> bytes) {
    for (int b : bytes) {
      MSComm1.input.push_back(static_cast<char>(b));
      ReceiveTelemetryByte(form);
    }
  }
  void Receive(const Frame& f) { Receive({f[0], f[1], f[2], f[3]}); }
  std::string Shown(TextBoxName box) const { return view.text[TextBoxIndex(box)]; }
  std::int16_t Outline() const { return view.kind[ShapeIndex(kPulseIndicator)]; }
  std::int32_t Fill() const { return view.fill[ShapeIndex(kPulseIndicator)]; }

  // The order of these members matters: the view and the port write to log, form is built from
  // both, and the two references below point into form's state.
  CallLog log;
  RecordingPanelView view{log};
  RecordingSerialPort MSComm1{log};
  FormContext form{view, MSComm1};
  FrameSlotTexts& FrameSlots = form.state.FrameSlots;
  std::int16_t& FramePosition = form.state.FramePosition;
};

}  // namespace

TEST_F(ReceiveFixture, AFrameLeavesTheJoinedSonarDistanceZeroAndTheTwoInfraredReadings) {
  // The sonar distance is low + 256 * high, so 52 and 1 give 308, which lies in the band 301 to
  // 320 and lights 16 bars. The joined text replaces the low byte in slot 0, and slot 1 is left as
  // "0".
  const struct {
    Frame bytes;
    FrameSlotTexts slots;
    int sonar_bars;
  } cases[] = {
      {{52, 1, 7, 100}, {"308", "0", "7", "100"}, 16},
      {{44, 1, 7, 100}, {"300", "0", "7", "100"}, 15},
      {{0, 1, 7, 100}, {"256", "0", "7", "100"}, 13},
      {{16, 0, 7, 100}, {"16", "0", "7", "100"}, 1},
      {{255, 255, 7, 100}, {"65535", "0", "7", "100"}, 20},
      {{10, 1, 7, 100}, {"266", "0", "7", "100"}, 14},
      {{0, 0, 0, 0}, {"0", "0", "0", "0"}, 1},
      {{255, 0, 255, 255}, {"255", "0", "255", "255"}, 13},
  };
  // The cases run on one fixture without a reset, so each also relies on the frame before it
  // having brought the position back to 0.
  for (const auto& c : cases) {
    Receive(c.bytes);
    EXPECT_EQ(FrameSlots, c.slots) << "sonar " << c.bytes[0] << "/" << c.bytes[1];
    EXPECT_EQ(FramePosition, 0);
    EXPECT_EQ(Shown(TextBoxName::Text3), c.slots[0].View());
    EXPECT_EQ(Shown(TextBoxName::Text4), c.slots[2].View());
    EXPECT_EQ(Shown(TextBoxName::Text1), c.slots[3].View());
    EXPECT_EQ(view.LitCount(kSonarBars), c.sonar_bars) << "sonar " << c.slots[0];
  }
}

TEST_F(ReceiveFixture, TheFirstThreeBytesOnlyStoreTheirTextAndSetTheFillFromTheEmptyPulse) {
  const auto shown_before = view.text;
  const auto visible_before = view.visible;
  Receive({10, 1, 7});
  EXPECT_EQ(FrameSlots, (FrameSlotTexts{"10", "1", "7", ""}));
  EXPECT_EQ(FramePosition, 3);
  // Slot 3 is still empty here, and the fill reads an empty text as 0.
  EXPECT_EQ(log, Calls({{"Input", "InputQuietMs", "FillColor Shape61 0"},
                        {"Input", "InputQuietMs", "FillColor Shape61 0"},
                        {"Input", "InputQuietMs", "FillColor Shape61 0"}}));
  EXPECT_EQ(view.text, shown_before);
  EXPECT_EQ(view.visible, visible_before);
}

TEST_F(ReceiveFixture, TheFourthByteShowsSonarThenInfraredThenPulseAndEndsWithTheFill) {
  Receive({52, 1, 7});
  log.clear();
  Receive({100});
  // Text3 and Text4 are written and then read back for their bars, while the pulse steps never
  // read Text1. The pulse 100 gives the outline 100 / 52, rounded to 2, and the fill 100 * 300 =
  // 30000.
  EXPECT_EQ(log, Calls({{"Input", "InputQuietMs", "Text Text3 308", "Text? Text3"},
                        BarWrites(kSonarBars, 16),
                        {"Text Text4 7", "Text? Text4"},
                        BarWrites(kInfraredBars, 18),
                        {"Text Text1 100", "Shape Shape61 2", "FillColor Shape61 30000"}}));
}

TEST_F(ReceiveFixture, TheBytesAfterAFrameRepeatItsFillAndLeaveTheOutlineAlone) {
  Receive(Frame{10, 1, 7, 255});
  log.clear();
  Receive({20, 2, 30});
  // Slot 3 keeps the last pulse until the next fourth byte, so the fill stays 255 * 300 = 76500.
  // The outline is written only when a frame completes.
  EXPECT_EQ(log, Calls({{"Input", "InputQuietMs", "FillColor Shape61 76500"},
                        {"Input", "InputQuietMs", "FillColor Shape61 76500"},
                        {"Input", "InputQuietMs", "FillColor Shape61 76500"}}));
  EXPECT_EQ(FrameSlots, (FrameSlotTexts{"20", "2", "30", "255"}));
  EXPECT_EQ(FramePosition, 3);
}

TEST_F(ReceiveFixture, AnEventWithoutACharacterChangesNothing) {
  Receive({10, 1});
  const FrameSlotTexts slots_before = FrameSlots;
  const auto shown_before = view.text;
  const auto fill_before = view.fill;
  log.clear();
  ReceiveTelemetryByte(form);
  // With no character to take, the handler stops after reading the input: it neither asks for the
  // quiet time nor sets the fill.
  EXPECT_EQ(log, CallLog{"Input"});
  EXPECT_EQ(FrameSlots, slots_before);
  EXPECT_EQ(FramePosition, 2);
  EXPECT_EQ(view.text, shown_before);
  EXPECT_EQ(view.fill, fill_before);

  // These two bytes complete the frame begun with 10 and 1, giving 10 + 256 = 266; had the empty
  // event moved the position, they would have landed in the wrong slots.
  Receive({7, 100});
  EXPECT_EQ(Shown(TextBoxName::Text3), "266");
}

TEST_F(ReceiveFixture, TextTypedIntoTheReadingBoxesNeverReachesABarGraph) {
  Receive(Frame{10, 1, 200, 0});
  // The user types over all three readings before the next frame completes.
  view.text[TextBoxIndex(TextBoxName::Text3)] = "10";
  view.text[TextBoxIndex(TextBoxName::Text4)] = "1";
  view.text[TextBoxIndex(TextBoxName::Text1)] = "0";
  // Three bytes do not complete a frame, so the typed texts survive until the fourth, which
  // overwrites each box before its bars read it.
  Receive({44, 1, 60});
  view.text[TextBoxIndex(TextBoxName::Text3)] = "10";
  view.text[TextBoxIndex(TextBoxName::Text4)] = "1";
  Receive({255});
  EXPECT_EQ(view.LitCount(kSonarBars), 15);     // 300, not 10
  EXPECT_EQ(view.LitCount(kInfraredBars), 10);  // 60, not 1
  EXPECT_EQ(Outline(), 5);                      // 255, not 0
  EXPECT_EQ(std::count(log.begin(), log.end(), "Text? Text1"), 0);
}

TEST_F(ReceiveFixture, ALostSonarLowByteShiftsEveryLaterFrameByOne) {
  const std::vector<Frame> board = {
      {10, 1, 7, 100}, {20, 2, 200, 50}, {30, 0, 40, 140}, {40, 3, 90, 230}};
  Receive({board[0][1], board[0][2], board[0][3]});  // board[0]'s sonar low byte was lost
  for (std::size_t k = 0; k + 1 < board.size(); ++k) {
    const Frame& now = board[k];
    const Frame& next = board[k + 1];
    // Three bytes are already waiting, so the next frame's first byte completes this one. For k =
    // 0 the slots receive 1, 7, 100 and 20: sonar 1 + 256 * 7 = 1793, infrared 100 and pulse 20.
    Receive({next[0]});
    SCOPED_TRACE("assembled frame " + std::to_string(k));
    EXPECT_EQ(Shown(TextBoxName::Text3), std::to_string(now[1] + 256 * now[2]));
    EXPECT_EQ(Shown(TextBoxName::Text4), std::to_string(now[3]));
    EXPECT_EQ(Shown(TextBoxName::Text1), std::to_string(next[0]));
    EXPECT_EQ(Fill(), next[0] * 300);
    Receive({next[1], next[2], next[3]});
  }
}

TEST(ReceiveThroughForm1, AnEventWithoutACharacterIsNoFailureAndTheNextBytesGoOn) {
  FakedForm1 faked;
  auto& [log, view, MSComm1, notice, form] = faked;
  form.Load();
  MSComm1.Receive(std::string("\x34\x01\x07", 3));
  // Raises the event with the input already used up, between the third and fourth byte of a frame.
  form.OnComm();
  MSComm1.Receive("\x64");
  EXPECT_EQ(notice.notices, std::vector<std::string>{});
  EXPECT_EQ(view.text[TextBoxIndex(TextBoxName::Text3)], "308");
  EXPECT_EQ(view.text[TextBoxIndex(TextBoxName::Text1)], "100");
  EXPECT_TRUE(form.Running());
}

// The board pauses between frames; the port opened on a frame's last two bytes.
TEST(ReceiveThroughForm1, PausesThatAgreeBringTheCountInStepAndTheUserIsToldOnce) {
  FakedForm1 faked;
  auto& [log, view, MSComm1, notice, form] = faked;
  form.Load();
  std::vector<std::int16_t> told;
  form.SetOnRealigned([&](std::int16_t shift) { told.push_back(shift); });
  MSComm1.QueueAfterQuiet(0, {7, 100});
  // With the two stray bytes, 26 arrive in all. Counting in fours alone would end at position 2,
  // so the 0 expected below shows that the pauses moved the count.
  for (int frame = 0; frame < 6; ++frame) MSComm1.QueueAfterQuiet(25, {10, 1, 7, 100});
  while (!MSComm1.input.empty()) form.OnComm();
  EXPECT_EQ(view.text[TextBoxIndex(TextBoxName::Text3)], "266");
  EXPECT_EQ(view.text[TextBoxIndex(TextBoxName::Text4)], "7");
  EXPECT_EQ(view.text[TextBoxIndex(TextBoxName::Text1)], "100");
  EXPECT_EQ(form.State().FramePosition, 0);
  // The shift is reported once, although the pauses go on after the count is in step.
  EXPECT_EQ(told, std::vector<std::int16_t>{2});
  EXPECT_EQ(notice.notices,
            std::vector<std::string>{"readings were out of step by 2 bytes: realigned"});
}
