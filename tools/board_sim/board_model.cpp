/*
 * Turns a time and a servo command into one telemetry frame. Next first swings the head towards
 * the command for the time that has passed, then finds the distance straight ahead from the wall
 * and the walker, and last lays noise on the readings taken from it and on a pulse wave. Walker
 * and pulse follow sines of the time, while the heading, the latest time and the random state
 * carry over between calls. All randomness comes from that one state, so an added or moved draw
 * changes the frames a seed gives.
 */
#include "tools/board_sim/board_model.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tools/board_sim/room.h"

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// Someone walking to and fro across the room: where they stand (in servo units), how far away,
// and how wide they look to the sonar.
constexpr double kWalkerCentre = 50;
constexpr double kWalkerSwing = 45;
constexpr double kWalkerPeriod = 20;
constexpr double kWalkerDepth = 120;
constexpr double kWalkerDepthSwing = 50;
constexpr double kWalkerDepthPeriod = 13;
constexpr double kWalkerHalfWidth = 7;

constexpr double kSonarNoise = 0.02;  // relative
constexpr double kInfraredNoise = 2;

// The pulse wanders slowly over most of its range, with a faster ripple on top.
constexpr double kPulseCentre = 128;
constexpr double kPulseSwing = 90;
constexpr double kPulsePeriod = 27;
constexpr double kPulseRipple = 25;
constexpr double kPulseRipplePeriod = 6.1;
constexpr double kPulseNoise = 2;

// Clamped before the cast, which would otherwise wrap: 260 would come out as 4.
std::uint8_t ClampToByte(double v) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 255.0)));
}

}  // namespace

// The phases draw from rng_state_, so it must stay declared before them in the class: members are
// initialised in the order of their declaration.
BoardModel::BoardModel(std::uint64_t seed)
    : rng_state_(seed),
      walker_phase_(kTwoPi * Uniform()),
      walker_depth_phase_(kTwoPi * Uniform()),
      pulse_phase_(kTwoPi * Uniform()),
      pulse_ripple_phase_(kTwoPi * Uniform()) {}

TelemetryFrame BoardModel::Next(double seconds, std::uint8_t servo_position) {
  TurnHead(std::max(0.0, seconds - last_seconds_), servo_position);
  last_seconds_ = std::max(last_seconds_, seconds);
  const double distance = TrueDistance(last_seconds_);
  // Drawn in a fixed order so that a seed always gives the same frames.
  const std::uint16_t sonar = SonarReading(distance);
  const std::uint8_t infrared = InfraredDistanceReading(distance);
  const std::uint8_t pulse = PulseReading(last_seconds_);
  return TelemetryFrame::Make(sonar, infrared, pulse);
}

// SplitMix64: small, fast and the same on every platform, unlike the standard distributions.
double BoardModel::Uniform() {
  std::uint64_t z = (rng_state_ += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  z ^= z >> 31;
  // The top 53 bits fit a double exactly, so the largest result is just below 1.
  return static_cast<double>(z >> 11) * 0x1.0p-53;
}

double BoardModel::Triangular() {
  return Uniform() - Uniform();
}

void BoardModel::TurnHead(double dt, std::uint8_t servo_position) {
  const double target = std::min<double>(servo_position, 100);
  const double step = kServoSpeed * dt;
  // At 200 units a second, 0.1 s moves the head by 20: from 50 towards 100 it gets to 70, towards
  // 60 it stops at 60.
  heading_ =
      heading_ < target ? std::min(target, heading_ + step) : std::max(target, heading_ - step);
}

double BoardModel::TrueDistance(double seconds) const {
  const double wall = WallDistanceAt(heading_);
  const double walker_at =
      kWalkerCentre + kWalkerSwing * std::sin(kTwoPi * seconds / kWalkerPeriod + walker_phase_);
  const double walker_depth =
      kWalkerDepth +
      kWalkerDepthSwing * std::sin(kTwoPi * seconds / kWalkerDepthPeriod + walker_depth_phase_);
  // A walker at 50 is met by headings from 43 to 57. The nearer surface returns the echo, so a
  // walker deeper than the wall does not show.
  const bool walker_in_beam = std::abs(heading_ - walker_at) <= kWalkerHalfWidth;
  return walker_in_beam ? std::min(wall, walker_depth) : wall;
}

std::uint16_t BoardModel::SonarReading(double distance) {
  const double noisy = distance * (1 + kSonarNoise * Triangular());
  // Both numbers are drawn even when the echo is not lost, so that each frame uses up equally many
  // and a lost echo does not shift the readings after it.
  const double lost = Uniform();
  const double far = Uniform();
  if (lost < kLostEchoChance) {
    return static_cast<std::uint16_t>(kLostEchoMin + far * (kLostEchoMax - kLostEchoMin));
  }
  return static_cast<std::uint16_t>(std::lround(std::max(0.0, noisy)));
}

std::uint8_t BoardModel::InfraredDistanceReading(double distance) {
  return ClampToByte(distance * kInfraredPerDistance + kInfraredNoise * Triangular());
}

std::uint8_t BoardModel::PulseReading(double seconds) {
  const double slow = kPulseSwing * std::sin(kTwoPi * seconds / kPulsePeriod + pulse_phase_);
  const double ripple =
      kPulseRipple * std::sin(kTwoPi * seconds / kPulseRipplePeriod + pulse_ripple_phase_);
  // The swings add up to at most 90 + 25 + 2 = 117 around 128, so the result stays within 11 to
  // 245.
  return ClampToByte(kPulseCentre + slow + ripple + kPulseNoise * Triangular());
}
