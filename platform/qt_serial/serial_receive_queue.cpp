#include "platform/qt_serial/serial_receive_queue.h"

#include <algorithm>
#include <cstring>

char* SerialReceiveQueue::Reserve(std::size_t count) {
  // Move the waiting bytes to the front first, so the storage never grows past the largest
  // backlog plus one read.
  if (taken_ > 0) {
    std::memmove(bytes_.data(), bytes_.data() + taken_, Waiting());
    committed_ -= taken_;
    taken_ = 0;
  }
  if (bytes_.size() < committed_ + count) bytes_.resize(committed_ + count);
  return bytes_.data() + committed_;
}

void SerialReceiveQueue::Commit(std::size_t written) {
  committed_ = std::min(committed_ + written, bytes_.size());
}

std::string_view SerialReceiveQueue::Take(std::size_t most) {
  const std::size_t count = most == 0 ? Waiting() : std::min(most, Waiting());
  const std::string_view taken(bytes_.data() + taken_, count);
  taken_ += count;
  return taken;
}

void SerialReceiveQueue::Clear() {
  taken_ = 0;
  committed_ = 0;
}
