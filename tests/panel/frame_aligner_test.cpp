/*
 * Feeds FrameAligner the quiet time and counted slot of one byte after another and checks when the
 * evidence is enough to move the count. Place then gives slot 0 instead of the counted one, and
 * TakeShift tells how far off the count was. The later tests check that a move or Forget drops the
 * evidence gathered so far, and how the message words the shift.
 */
#include "panel/frame_aligner.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// A byte the line told about: the quiet before it and the slot the count gave it.
struct Told {
  std::int32_t quiet_ms;
  // Slot 0 after a quiet spell means the count agrees that a frame starts here; any other slot is
  // how far it is off.
  std::int16_t position;
};

}  // namespace

TEST(FrameAligner, MovesTheCountOnlyWhenEnoughSpellsInARowAgreeItIsOff) {
  // Short spells of 5 ms need three to agree, long ones of 20 ms two.
  const FrameAligner::Rule rule{.short_spell = {5, 3}, .long_spell = {20, 2}};
  const struct {
    const char* what;
    std::vector<Told> bytes;
    std::int16_t last_goes_to;  // the slot Place gives the last byte
    std::int16_t shift;
  } cases[] = {
      {"three short spells agree", {{6, 2}, {6, 2}, {6, 2}}, 0, 2},
      {"two are not enough", {{6, 2}, {6, 2}}, 2, 0},
      {"two long ones are", {{20, 3}, {25, 3}}, 0, 3},
      {"a long one counts as a short one too", {{6, 1}, {20, 1}, {6, 1}}, 0, 1},
      {"a spell where the count agrees clears them", {{6, 3}, {6, 3}, {6, 0}, {6, 3}}, 3, 0},
      {"... long ones as well", {{20, 3}, {20, 0}, {20, 3}}, 3, 0},
      {"one that disagrees starts again", {{6, 1}, {6, 2}, {6, 1}, {6, 1}}, 1, 0},
      {"... and three after it move", {{6, 2}, {6, 1}, {6, 1}, {6, 1}}, 0, 1},
      {"a short spell elsewhere leaves the long ones alone", {{20, 2}, {6, 1}, {20, 2}}, 0, 2},
      {"spells under 5 ms are no evidence", {{6, 1}, {4, 1}, {4, 3}, {6, 1}}, 1, 0},
      {"nor do they break a run", {{6, 1}, {6, 1}, {4, 0}, {6, 1}}, 0, 1},
      {"a line never quiet never moves", {{0, 1}, {0, 1}, {0, 1}, {0, 1}}, 1, 0},
  };
  for (const auto& c : cases) {
    // A fresh aligner for each case, so that no spells carry over from the one before.
    FrameAligner aligner(rule);
    std::int16_t goes_to = -1;
    for (const Told& t : c.bytes) goes_to = aligner.Place(t.quiet_ms, t.position);
    EXPECT_EQ(goes_to, c.last_goes_to) << c.what;
    // For {20, 3}, {25, 3} the second long spell completes the pair, so the byte goes to 0 and the
    // shift is 3.
    EXPECT_EQ(aligner.TakeShift(), c.shift) << c.what;
    EXPECT_EQ(aligner.TakeShift(), 0) << c.what << ": told once";
  }
}

TEST(FrameAligner, AMoveStartsTheGatheringAfresh) {
  FrameAligner aligner({.short_spell = {5, 2}, .long_spell = {20, 2}});
  aligner.Place(6, 1);
  EXPECT_EQ(aligner.Place(6, 1), 0);
  EXPECT_EQ(aligner.Place(6, 1), 1) << "the spell before the move does not count again";
}

TEST(FrameAligner, ANewLineForgetsWhatTheOldOneGathered) {
  FrameAligner aligner({.short_spell = {5, 2}, .long_spell = {20, 2}});
  aligner.Place(20, 1);
  aligner.Forget();
  // Without Forget this would be the second long spell in agreement and would give 0 already.
  EXPECT_EQ(aligner.Place(20, 1), 1);
  EXPECT_EQ(aligner.Place(20, 1), 0);
}

TEST(FrameAligner, TheMessageSaysByHowMuch) {
  EXPECT_EQ(RealignmentMessage(1), "readings were out of step by 1 byte: realigned");
  EXPECT_EQ(RealignmentMessage(3), "readings were out of step by 3 bytes: realigned");
}
