#pragma once

#include <array>
#include <cstdint>

// One telemetry frame as the board puts it on the line: sonar distance low byte first, then the
// infrared distance and the infrared pulse. No header, no checksum: the reader counts bytes.
struct TelemetryFrame {
  std::uint8_t sonar_low = 0;
  std::uint8_t sonar_high = 0;
  std::uint8_t infrared_distance = 0;
  std::uint8_t infrared_pulse = 0;

  static constexpr std::size_t kSize = 4;

  static constexpr TelemetryFrame Make(std::uint16_t sonar, std::uint8_t infrared_distance,
                                       std::uint8_t infrared_pulse) {
    return {static_cast<std::uint8_t>(sonar & 0xFF), static_cast<std::uint8_t>(sonar >> 8),
            infrared_distance, infrared_pulse};
  }

  static constexpr TelemetryFrame FromBytes(const std::array<std::uint8_t, kSize>& bytes) {
    return {bytes[0], bytes[1], bytes[2], bytes[3]};
  }

  constexpr std::uint16_t Sonar() const {
    return static_cast<std::uint16_t>(sonar_low + 256 * sonar_high);
  }

  constexpr std::array<std::uint8_t, kSize> Bytes() const {
    return {sonar_low, sonar_high, infrared_distance, infrared_pulse};
  }

  friend constexpr bool operator==(const TelemetryFrame&, const TelemetryFrame&) = default;
};
