#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

// What the panel should show after each received byte, worked out straight from the frame layout
// and the bar graphs' bands, sharing no code with the handler, so that a fault in either shows
// up as a disagreement.
class ReceiveModel {
 public:
  void Take(std::uint8_t byte) {
    const auto at = static_cast<std::size_t>(position_);
    frame_[at] = byte;
    slots_[at] = std::to_string(byte);
    position_ = (position_ + 1) % 4;
    if (position_ == 0) ShowFrame();
  }

  int Position() const { return position_; }
  const std::array<std::string, 4>& Slots() const { return slots_; }
  const std::string& SonarText() const { return sonar_text_; }
  const std::string& InfraredText() const { return infrared_text_; }
  const std::string& PulseText() const { return pulse_text_; }
  int SonarLit() const { return sonar_lit_; }
  int InfraredLit() const { return infrared_lit_; }
  int Outline() const { return outline_; }
  // Set on every byte from the last whole frame; an empty pulse slot reads as 0.
  int Fill() const { return pulse_ * 300; }

 private:
  void ShowFrame() {
    const int sonar = frame_[0] + 256 * frame_[1];
    const int infrared = frame_[2];
    pulse_ = frame_[3];
    slots_[0] = std::to_string(sonar);
    slots_[1] = "0";
    sonar_text_ = slots_[0];
    infrared_text_ = slots_[2];
    pulse_text_ = slots_[3];
    // One bar per 20, the first from 0 to 20, all 20 from 381 up.
    sonar_lit_ = std::clamp((sonar + 19) / 20, 1, 20);
    if (const auto lit = InfraredBarsFor(infrared)) infrared_lit_ = *lit;
    outline_ = static_cast<int>(std::nearbyint(pulse_ / 52.0));
  }

  // The nearer the reading, the more bars; 0 lights nothing new and 9 bars never show.
  static std::optional<int> InfraredBarsFor(int v) {
    constexpr std::pair<int, int> kUpToBars[] = {
        {1, 19},  {7, 18}, {13, 17}, {19, 16}, {25, 15}, {31, 14}, {39, 13}, {49, 12}, {58, 11},
        {69, 10}, {79, 8}, {89, 7},  {99, 6},  {109, 5}, {119, 4}, {134, 3}, {150, 2}, {255, 1},
    };
    if (v == 0) return std::nullopt;
    for (const auto& [up_to, bars] : kUpToBars)
      if (v <= up_to) return bars;
    return std::nullopt;
  }

  std::array<std::uint8_t, 4> frame_{};
  std::array<std::string, 4> slots_{};
  int position_ = 0;
  int pulse_ = 0;
  // Until the first whole frame: the design's texts and outline, and no bars, as Load leaves them.
  std::string sonar_text_ = "000";
  std::string infrared_text_ = "00";
  std::string pulse_text_ = "00";
  int sonar_lit_ = 0;
  int infrared_lit_ = 0;
  int outline_ = 5;
};
