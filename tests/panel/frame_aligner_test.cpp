#include "panel/frame_aligner.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// A byte the line told about: the quiet before it and the slot the count gave it.
struct Told {
  std::int32_t quiet_ms;
  std::int16_t position;
};

}  // namespace

TEST(FrameAligner, MovesTheCountOnlyWhenEnoughPausesInARowAgreeItIsOff) {
  const FrameAligner::Rule rule{.quiet_ms = 10, .agreeing = 3};
  const struct {
    const char* what;
    std::vector<Told> bytes;
    std::int16_t last_goes_to;  // the slot Place gives the last byte
    std::int16_t shift;
  } cases[] = {
      {"three pauses agree", {{20, 2}, {20, 2}, {20, 2}}, 0, 2},
      {"two are not enough", {{20, 2}, {20, 2}}, 2, 0},
      {"a pause where the count agrees clears them", {{20, 3}, {20, 3}, {20, 0}, {20, 3}}, 3, 0},
      {"one that disagrees starts again", {{20, 1}, {20, 2}, {20, 1}, {20, 1}}, 1, 0},
      {"... and three after it move", {{20, 2}, {20, 1}, {20, 1}, {20, 1}}, 0, 1},
      {"spells shorter than a pause are no evidence", {{20, 1}, {9, 1}, {9, 3}, {20, 1}}, 1, 0},
      {"nor do they break a run", {{20, 1}, {20, 1}, {9, 0}, {20, 1}}, 0, 1},
      {"a spell exactly as long counts", {{10, 3}, {10, 3}, {10, 3}}, 0, 3},
      {"a line never quiet never moves", {{0, 1}, {0, 1}, {0, 1}, {0, 1}}, 1, 0},
  };
  for (const auto& c : cases) {
    FrameAligner aligner(rule);
    std::int16_t goes_to = -1;
    for (const Told& t : c.bytes) goes_to = aligner.Place(t.quiet_ms, t.position);
    EXPECT_EQ(goes_to, c.last_goes_to) << c.what;
    EXPECT_EQ(aligner.TakeShift(), c.shift) << c.what;
    EXPECT_EQ(aligner.TakeShift(), 0) << c.what << ": told once";
  }
}

TEST(FrameAligner, ANewLineForgetsWhatTheOldOneGathered) {
  FrameAligner aligner({.quiet_ms = 10, .agreeing = 2});
  aligner.Place(20, 1);
  aligner.Forget();
  EXPECT_EQ(aligner.Place(20, 1), 1);
  EXPECT_EQ(aligner.Place(20, 1), 0);
}

TEST(FrameAligner, TheMessageSaysByHowMuch) {
  EXPECT_EQ(RealignmentMessage(1), "readings were out of step by 1 byte: realigned");
  EXPECT_EQ(RealignmentMessage(3), "readings were out of step by 3 bytes: realigned");
}
