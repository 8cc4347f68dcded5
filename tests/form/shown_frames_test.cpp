#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "test_support/faked_form1.h"

// Who follows the shown frames: every subscriber gets every frame the window showed, in order,
// however others come, go or fail beside it.

namespace {

using Frames = std::vector<ShownFrame>;
using Subscription = ShownFrameSubscribers::Subscription;

struct ShownFrames : ::testing::Test, FakedForm1 {
  ShownFrames() { form.Load(); }

  Subscription Collect(Frames& into) {
    return form.SubscribeToShownFrames([&into](const ShownFrame& frame) { into.push_back(frame); });
  }
};

// Two whole frames, one split across reads, then the start of a third that is not shown.
const std::string kBytes(
    "\x2c\x01\x4d\x96"
    "\x10\x00\x07\x1a"
    "\x05",
    9);
const Frames kShown = {{300, 77, 150, 50}, {16, 7, 26, 50}};

TEST_F(ShownFrames, EverySubscriberGetsEveryShownFrameInOrder) {
  Frames first, second;
  const Subscription a = Collect(first);
  const Subscription b = Collect(second);
  MSComm1.Receive(kBytes.substr(0, 6));
  MSComm1.Receive(kBytes.substr(6));
  EXPECT_EQ(first, kShown);
  EXPECT_EQ(second, kShown);
}

// A frame's readings are the numbers the window shows, of one to five digits.
TEST_F(ShownFrames, AFrameIsToldTheNumbersItsBoxesShowAtEveryWidth) {
  Frames told;
  const Subscription a = Collect(told);
  MSComm1.Receive(
      std::string("\x00\x00\x00\x00"
                  "\x09\x00\x0a\x63"
                  "\x64\x00\xff\xfe"
                  "\x0f\x27\x01\x02"
                  "\x10\x27\x00\x01"
                  "\xff\xff\xff\xff",
                  24));
  EXPECT_EQ(told, (Frames{{0, 0, 0, 50},
                          {9, 10, 99, 50},
                          {100, 255, 254, 50},
                          {9999, 1, 2, 50},
                          {10000, 0, 1, 50},
                          {65535, 255, 255, 50}}));
}

TEST_F(ShownFrames, ADroppedSubscriberIsToldNoMore) {
  Frames kept, dropped;
  const Subscription a = Collect(kept);
  std::optional<Subscription> b = Collect(dropped);
  MSComm1.Receive(kBytes.substr(0, 4));
  b.reset();
  MSComm1.Receive(kBytes.substr(4));
  EXPECT_EQ(kept, kShown);
  EXPECT_EQ(dropped, Frames{kShown[0]});
}

// From inside a call, one subscriber drops itself and the next in line, and subscribes a new
// one, which starts with the following frame.
TEST_F(ShownFrames, SubscribersComeAndGoFromInsideACall) {
  Frames late, skipped, last;
  std::optional<Subscription> self, next, newcomer;
  int calls = 0;
  self = form.SubscribeToShownFrames([&](const ShownFrame&) {
    ++calls;
    self.reset();
    next.reset();
    newcomer = Collect(late);
  });
  next = Collect(skipped);
  const Subscription after = Collect(last);
  MSComm1.Receive(kBytes);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(skipped.empty());
  EXPECT_EQ(late, Frames{kShown[1]});
  EXPECT_EQ(last, kShown);
}

// A failing subscriber shows its failure as the notice and keeps the others from no frame.
TEST_F(ShownFrames, ASubscriberThatFailsKeepsNoOtherFromAFrame) {
  Frames told;
  const Subscription failing = form.SubscribeToShownFrames(
      [](const ShownFrame&) { throw std::runtime_error("the plot could not draw"); });
  const Subscription a = Collect(told);
  MSComm1.Receive(kBytes);
  EXPECT_EQ(notice.notices, (std::vector<std::string>(2, "the plot could not draw")));
  EXPECT_EQ(told, kShown);
}

}  // namespace
