#pragma once

#include <cstdint>
#include <string>

// Keeps the frame count in step with the board by the one evidence the line gives: a board that
// pauses between frames starts each frame after a quiet spell. One quiet spell proves nothing (a
// USB adapter hands bytes on whenever its latency timer runs out, so a frame can come in two reads
// with a spell between), so the count moves only when several spells in a row agree that it is
// off by the same number of bytes; a spell where the count says a frame begins clears what had
// been gathered. A spell longer than any adapter's timer (16 ms at most by default) is strong
// evidence; a shorter one, which a fast adapter's timer can make too, needs twice as many to
// agree. A line that is never quiet (a board that streams back to back) gives no evidence, and the
// count runs on as it is. The figures come from bench/alignment_model_bench.
class FrameAligner {
 public:
  // Spells at least `quiet_ms` long, and how many of them in a row must agree.
  struct Evidence {
    std::int32_t quiet_ms;
    int agreeing;
  };
  struct Rule {
    // Longer than the gap between two bytes of one frame as a UART or a pseudo-terminal hands
    // them on (1 ms at 9600 baud), and than a fast adapter's timer of 1 to 4 ms.
    Evidence short_spell{5, 8};
    // Longer than a latency timer of 16 ms that runs out a millisecond late.
    Evidence long_spell{18, 4};
  };

  FrameAligner() = default;
  explicit FrameAligner(Rule rule) : rule_(rule) {}

  // Told for each received byte before it is stored, with the line's quiet before it and the slot
  // the count gives it; returns the slot it goes to: 0 once the spells agree the count is off,
  // `position` otherwise.
  std::int16_t Place(std::int32_t quiet_ms, std::int16_t position);

  // How many bytes the count was out by when it last moved, once; 0 when it has not moved since.
  std::int16_t TakeShift();

  // A new line: what was gathered on the old one says nothing about it.
  void Forget();

 private:
  // Spells in a row that fell on the same slot.
  struct Run {
    std::int16_t slot = 0;
    int length = 0;
    // Adds a spell on `position`; true once `needed` agree.
    bool Add(std::int16_t position, int needed);
  };

  Rule rule_{};
  Run short_run_;  // every spell at least as long as a short one
  Run long_run_;   // long ones alone, so that an adapter's short spells do not break them up
  std::int16_t shift_ = 0;
};

// What the user is told when the count moved by `shift` bytes.
std::string RealignmentMessage(std::int16_t shift);
