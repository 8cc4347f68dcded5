#include "tools/board_sim/board_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

constexpr double kFrameSeconds = 4.0 / 960;

// Frames taken at the line's pace from `from` to `to` seconds, the servo held at one command.
std::vector<TelemetryFrame> Frames(BoardModel& model, double from, double to,
                                   std::uint8_t servo_position) {
  std::vector<TelemetryFrame> frames;
  for (double t = from; t < to; t += kFrameSeconds) frames.push_back(model.Next(t, servo_position));
  return frames;
}

double MedianSonar(const std::vector<TelemetryFrame>& frames) {
  std::vector<std::uint16_t> sonar;
  sonar.reserve(frames.size());
  for (const TelemetryFrame& f : frames) sonar.push_back(f.Sonar());
  const auto middle = sonar.begin() + static_cast<std::ptrdiff_t>(sonar.size() / 2);
  std::nth_element(sonar.begin(), middle, sonar.end());
  return sonar[sonar.size() / 2];
}

// A sweep of the servo, as a user dragging the scroll bar about would send it.
std::vector<TelemetryFrame> Sweep(std::uint64_t seed) {
  constexpr std::array<std::uint8_t, 6> kCommands = {50, 0, 100, 30, 70, 100};
  BoardModel model(seed);
  std::vector<TelemetryFrame> frames;
  double t = 0;
  for (const std::uint8_t servo : kCommands) {
    const auto part = Frames(model, t, t + 2, servo);
    frames.insert(frames.end(), part.begin(), part.end());
    t += 2;
  }
  return frames;
}

}  // namespace

TEST(BoardModel, SameSeedGivesTheSameFrames) {
  EXPECT_EQ(Sweep(7), Sweep(7));
}

TEST(BoardModel, DifferentSeedsGiveDifferentFrames) {
  const auto a = Sweep(1);
  const auto b = Sweep(2);
  ASSERT_EQ(a.size(), b.size());
  std::size_t same = 0;
  for (std::size_t i = 0; i < a.size(); ++i) same += a[i] == b[i] ? 1U : 0U;
  EXPECT_LT(same, a.size() / 4);
}

// A minute of frames at each servo position: every reading stays in its range, the sonar only
// rarely reads beyond the room (a lost echo), the infrared distance tells the same distance as the
// sonar, and the pulse drifts over most of its range without jumping.
class BoardModelRanges : public testing::TestWithParam<std::uint8_t> {};

TEST_P(BoardModelRanges, EveryFrameIsInRange) {
  BoardModel model(3);
  const auto frames = Frames(model, 0, 60, GetParam());
  std::size_t lost_echoes = 0;
  int pulse_min = 255;
  int pulse_max = 0;
  int previous_pulse = frames.front().infrared_pulse;
  for (const TelemetryFrame& f : frames) {
    const int sonar = f.Sonar();
    ASSERT_LE(sonar, BoardModel::kLostEchoMax);
    if (sonar > 600) {
      ASSERT_GE(sonar, BoardModel::kLostEchoMin);
      ++lost_echoes;
    } else {
      const double expected_infrared = std::min(255.0, sonar * BoardModel::kInfraredPerDistance);
      ASSERT_NEAR(f.infrared_distance, expected_infrared, 10) << "sonar " << sonar;
    }
    ASSERT_LE(std::abs(f.infrared_pulse - previous_pulse), 6);
    previous_pulse = f.infrared_pulse;
    pulse_min = std::min<int>(pulse_min, f.infrared_pulse);
    pulse_max = std::max<int>(pulse_max, f.infrared_pulse);
  }
  EXPECT_GT(lost_echoes, 0u);
  EXPECT_LT(lost_echoes, frames.size() / 33);
  EXPECT_GE(pulse_max - pulse_min, 150);
}

INSTANTIATE_TEST_SUITE_P(ServoPositions, BoardModelRanges,
                         testing::Values<std::uint8_t>(0, 20, 50, 80, 100, 255));

// Where the servo points decides what the sonar sees: near wall at 0, the far end at 80 to 100.
struct SonarCase {
  std::uint8_t servo;
  double median_at_least;
  double median_at_most;
};

constexpr std::array<SonarCase, 7> kSonarCases = {{
    {0, 52, 64},
    {20, 65, 80},
    {40, 125, 155},
    {50, 190, 235},
    {70, 370, 450},
    {80, 490, 590},
    {100, 390, 470},
}};

TEST(BoardModel, SonarFollowsTheServo) {
  for (const SonarCase& c : kSonarCases) {
    BoardModel model(5);
    Frames(model, 0, 1, c.servo);  // let the head turn there
    const double median = MedianSonar(Frames(model, 1, 11, c.servo));
    EXPECT_GE(median, c.median_at_least) << "servo " << int(c.servo);
    EXPECT_LE(median, c.median_at_most) << "servo " << int(c.servo);
  }
}

// The head turns at a servo's speed, and the readings come from where it points, not from where it
// was told to go.
TEST(BoardModel, HeadTurnsTowardTheCommandAtServoSpeed) {
  struct Step {
    double seconds;
    std::uint8_t command;
    double heading;
  };
  // Each command is taken to have held since the frame before.
  constexpr std::array<Step, 7> kSteps = {{
      {0.0, 50, 50},
      {1.0, 50, 50},
      {1.1, 0, 30},
      {1.2, 0, 10},
      {1.3, 0, 0},
      {1.4, 100, 20},
      {2.0, 100, 100},
  }};
  BoardModel model(1);
  for (const Step& s : kSteps) {
    model.Next(s.seconds, s.command);
    EXPECT_NEAR(model.Heading(), s.heading, 1e-6) << "at " << s.seconds << " s";
  }
}

TEST(BoardModel, ReadingsComeFromWhereTheHeadPoints) {
  BoardModel model(1);
  Frames(model, 0, 1, 0);
  // Told to face the far end, the head is still near the wall for the first few frames.
  const auto turning = Frames(model, 1, 1 + 5 * kFrameSeconds, 100);
  EXPECT_LT(MedianSonar(turning), 80);
  const auto arrived = Frames(model, 2, 3, 100);
  EXPECT_GT(MedianSonar(arrived), 350);
}

TEST(BoardModel, TimeGoingBackwardsCountsAsNoTime) {
  BoardModel model(1);
  model.Next(5.0, 50);
  model.Next(4.0, 0);
  EXPECT_DOUBLE_EQ(model.Heading(), 50);
  model.Next(5.1, 0);
  EXPECT_NEAR(model.Heading(), 30, 1e-6);
}

TEST(BoardModel, FramesPutTheSonarLowByteFirst) {
  const TelemetryFrame frame = TelemetryFrame::Make(308, 7, 100);
  EXPECT_EQ(frame.Bytes(), (std::array<std::uint8_t, 4>{52, 1, 7, 100}));
  EXPECT_EQ(TelemetryFrame::FromBytes({255, 255, 0, 0}).Sonar(), 65535);
}
