#pragma once

#include <chrono>
#include <cstdint>

// One completed frame as the window showed it, with the servo position of that moment.
struct ShownFrame {
  std::uint16_t sonar = 0;
  std::uint8_t infrared = 0;
  std::uint8_t pulse = 0;
  std::int16_t servo = 0;

  friend bool operator==(const ShownFrame&, const ShownFrame&) = default;
};

struct TimedFrame {
  std::chrono::system_clock::time_point time;
  ShownFrame frame;
  // Bytes the frame count moved by, to follow the line, since the frame before; 0 mostly.
  std::int16_t realigned_by = 0;
};
