#include "panel/frame_aligner.h"

std::int16_t FrameAligner::Place(std::int32_t quiet_ms, std::int16_t position) {
  if (quiet_ms < rule_.quiet_ms) return position;
  if (position == 0) {
    candidate_ = 0;
    agreeing_ = 0;
    return position;
  }
  agreeing_ = position == candidate_ ? agreeing_ + 1 : 1;
  candidate_ = position;
  if (agreeing_ < rule_.agreeing) return position;
  shift_ = position;
  candidate_ = 0;
  agreeing_ = 0;
  return 0;
}

std::int16_t FrameAligner::TakeShift() {
  const std::int16_t shift = shift_;
  shift_ = 0;
  return shift;
}

void FrameAligner::Forget() {
  candidate_ = 0;
  agreeing_ = 0;
  shift_ = 0;
}

std::string RealignmentMessage(std::int16_t shift) {
  return "readings were out of step by " + std::to_string(shift) +
         (shift == 1 ? " byte" : " bytes") + ": realigned";
}
