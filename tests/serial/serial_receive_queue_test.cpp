/*
 * Exercises the receive buffer without a port: Reserve hands out room, the caller fills it, Commit
 * makes the bytes count as waiting, and Take removes them from the front.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/qt_serial/qt_serial_port.h"

namespace {

void Arrive(SerialReceiveQueue& queue, const std::string& bytes) {
  char* room = queue.Reserve(bytes.size());
  std::copy(bytes.begin(), bytes.end(), room);
  queue.Commit(bytes.size());
}

}  // namespace

TEST(SerialReceiveQueue, HandsOverEveryByteInOrderAcrossReads) {
  SerialReceiveQueue queue;
  // The explicit length is needed because the first byte is zero, which would otherwise end the
  // literal and give an empty string.
  Arrive(queue, std::string("\x00\x01\xff", 3));
  EXPECT_EQ(queue.Take(1), std::string(1, '\x00'));
  Arrive(queue, "ab");  // arrives while bytes of the last read still wait
  // Two of the first three bytes are left, and "ab" makes it four.
  EXPECT_EQ(queue.Waiting(), 4u);
  EXPECT_EQ(queue.Take(1), "\x01");
  EXPECT_EQ(queue.Take(1), "\xff");
  EXPECT_EQ(queue.Take(1), "a");
  EXPECT_EQ(queue.Take(1), "b");
  EXPECT_EQ(queue.Take(1), "");
}

TEST(SerialReceiveQueue, TakesAtMostTheLengthAskedAndEverythingForZero) {
  SerialReceiveQueue queue;
  Arrive(queue, "abcdef");
  EXPECT_EQ(queue.Take(4), "abcd");
  EXPECT_EQ(queue.Take(4), "ef");
  Arrive(queue, "xyz");
  EXPECT_EQ(queue.Take(0), "xyz");
  EXPECT_EQ(queue.Waiting(), 0u);
}

TEST(SerialReceiveQueue, CommitsOnlyWhatWasWritten) {
  SerialReceiveQueue queue;
  char* room = queue.Reserve(10);
  room[0] = 'q';
  queue.Commit(1);
  EXPECT_EQ(queue.Take(0), "q");
}

TEST(SerialReceiveQueue, ClearDropsWhatWaits) {
  SerialReceiveQueue queue;
  Arrive(queue, "old");
  queue.Clear();
  Arrive(queue, "new");
  EXPECT_EQ(queue.Take(0), "new");
}

TEST(SerialReceiveQueue, StorageStaysTheSizeOfOneReadWhenEachReadIsTaken) {
  SerialReceiveQueue queue;
  const std::string read(4096, 'r');
  Arrive(queue, read);
  // Reserve(0) is used only for its pointer. Each round drains all 4096 bytes before the next 4096
  // arrive, so the pointer should come out the same after every refill.
  const char* first = queue.Reserve(0);
  for (int i = 0; i < 1000; ++i) {
    while (!queue.Take(1).empty()) {
    }
    Arrive(queue, read);
  }
  EXPECT_EQ(queue.Reserve(0), first) << "the storage moved, so it was reallocated";
}
