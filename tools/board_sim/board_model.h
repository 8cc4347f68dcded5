#pragma once

#include <cstdint>

#include "tools/board_sim/telemetry_frame.h"

// What the simulated board measures, frame by frame: a sensor head on the servo in a room (see
// room.h) with someone walking about in it, and an infrared pulse that drifts. No clock and no I/O:
// the caller says when each frame is taken and where the servo was last told to go, so the same
// seed and the same calls give the same frames.
class BoardModel {
 public:
  // Servo units a second: a hobby servo needs about half a second for its whole travel.
  static constexpr double kServoSpeed = 200;
  // A lost echo reads as somewhere beyond the room, in this range.
  static constexpr std::uint16_t kLostEchoMin = 900;
  static constexpr std::uint16_t kLostEchoMax = 1400;
  static constexpr double kLostEchoChance = 0.01;
  // The infrared reading grows with distance and saturates at 255 (about 5 m).
  static constexpr double kInfraredPerDistance = 0.5;

  explicit BoardModel(std::uint64_t seed);

  // The frame taken at `seconds` since the board started, the servo having been commanded to
  // `servo_position` (0 to 100; more is taken as 100) since the frame before. Times that go
  // backwards count as no time.
  TelemetryFrame Next(double seconds, std::uint8_t servo_position);

  // Where the sensor head points now, in servo units: it follows the command at kServoSpeed.
  double Heading() const { return heading_; }

 private:
  double Uniform();     // [0, 1)
  double Triangular();  // (-1, 1), peaked at 0
  void TurnHead(double dt, std::uint8_t servo_position);
  double TrueDistance(double seconds) const;
  std::uint16_t SonarReading(double distance);
  std::uint8_t InfraredDistanceReading(double distance);
  std::uint8_t PulseReading(double seconds);

  std::uint64_t rng_state_;
  double walker_phase_;
  double walker_depth_phase_;
  double pulse_phase_;
  double pulse_ripple_phase_;
  double last_seconds_ = 0;
  double heading_ = 50;  // the servo starts centred, like the panel's scroll bar
};
