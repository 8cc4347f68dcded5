/*
 * Builds four-byte frames, random or numbered, and the decimal texts expected for them.
 */
#include "bench/telemetry_frames.h"

#include <random>

std::string RandomFrames(std::size_t frames) {
  std::mt19937 random(20240501);
  std::uniform_int_distribution<int> byte(0, 255);
  std::string bytes(4 * frames, '\0');
  for (char& b : bytes) b = static_cast<char>(byte(random));
  return bytes;
}

std::string NumberedFrame(std::uint32_t k) {
  // Frame 300 becomes the bytes 44, 1, 44, 55, and TextsOf reads its sonar back as 44 + 256 * 1.
  const char frame[4] = {static_cast<char>(k & 0xff), static_cast<char>((k >> 8) & 0xff),
                         static_cast<char>(k % 256), static_cast<char>((k * 7 + 3) % 256)};
  // The explicit length keeps zero bytes.
  return std::string(frame, 4);
}

ShownTexts TextsOf(const char* frame) {
  const auto byte = [frame](int i) {
    return static_cast<unsigned>(static_cast<unsigned char>(frame[i]));
  };
  return {std::to_string(byte(0) + 256 * byte(1)), std::to_string(byte(2)),
          std::to_string(byte(3))};
}
