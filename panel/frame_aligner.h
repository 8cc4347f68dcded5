#pragma once

#include <cstdint>
#include <string>

// Keeps the frame count in step with the board by the one evidence the line gives: a board that
// pauses between frames starts each frame after a quiet spell. One quiet spell proves nothing (an
// adapter can split a frame across two reads with a pause between), so the count moves only when
// several in a row agree that it is off by the same number of bytes; a quiet spell where the
// count says a frame begins clears whatever had been gathered. A line that is never quiet (a
// board that streams frames back to back) gives no evidence, and the count runs on as it is.
class FrameAligner {
 public:
  struct Rule {
    // A spell at least this quiet marks the byte after it as the first of a frame. Longer than
    // the gaps between the bytes of one frame as a pseudo-terminal or a UART delivers them.
    std::int32_t quiet_ms = 4;
    // Marks in a row that must agree before the count moves.
    int agreeing = 3;
  };

  FrameAligner() = default;
  explicit FrameAligner(Rule rule) : rule_(rule) {}

  // Told for each received byte before it is stored, with the line's quiet before it and the slot
  // the count gives it; returns the slot it goes to: 0 once the marks agree the count is off,
  // `position` otherwise.
  std::int16_t Place(std::int32_t quiet_ms, std::int16_t position);

  // How many bytes the count was out by when it last moved, once; 0 when it has not moved since.
  std::int16_t TakeShift();

  // A new line: what was gathered on the old one says nothing about it.
  void Forget();

 private:
  Rule rule_{};
  std::int16_t candidate_ = 0;  // the slot the last marks fell on, 0 for none
  int agreeing_ = 0;
  std::int16_t shift_ = 0;
};

// What the user is told when the count moved by `shift` bytes.
std::string RealignmentMessage(std::int16_t shift);
