/*
 * Quiet spells feed one or both runs; once either has enough on the same nonzero slot, the byte
 * goes to slot 0 and its old slot is kept as the shift until TakeShift or Forget clears it.
 */
#include "panel/frame_aligner.h"

bool FrameAligner::Run::Add(std::int16_t position, int needed) {
  length = position == slot ? length + 1 : 1;
  slot = position;
  return slot != 0 && length >= needed;
}

std::int16_t FrameAligner::Place(std::int32_t quiet_ms, std::int16_t position) {
  if (quiet_ms < rule_.short_spell.quiet_ms) return position;
  bool agreed = short_run_.Add(position, rule_.short_spell.agreeing);
  // Add stands before the or, so the long run counts this spell even when the short run has
  // already agreed.
  if (quiet_ms >= rule_.long_spell.quiet_ms)
    agreed = long_run_.Add(position, rule_.long_spell.agreeing) || agreed;
  if (!agreed) return position;
  shift_ = position;
  short_run_ = {};
  long_run_ = {};
  return 0;
}

std::int16_t FrameAligner::TakeShift() {
  const std::int16_t shift = shift_;
  shift_ = 0;
  return shift;
}

void FrameAligner::Forget() {
  short_run_ = {};
  long_run_ = {};
  shift_ = 0;
}

std::string RealignmentMessage(std::int16_t shift) {
  return "readings were out of step by " + std::to_string(shift) +
         (shift == 1 ? " byte" : " bytes") + ": realigned";
}
