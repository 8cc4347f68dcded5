#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Telemetry as the board sends it, four bytes a frame, and what the panel shows for a frame.

// Random frames from a fixed seed, so every run sends the same bytes.
std::string RandomFrames(std::size_t frames);

// Frame k of a numbered run: its sonar distance is k (mod 65536) and its infrared distance
// and pulse change from each frame to the next, so each frame shows differently.
std::string NumberedFrame(std::uint32_t k);

// The texts of Text3, Text4 and Text1 once the frame starting at `frame` is shown.
struct ShownTexts {
  std::string sonar;
  std::string infrared;
  std::string pulse;
  bool operator==(const ShownTexts&) const = default;
};
ShownTexts TextsOf(const char* frame);
