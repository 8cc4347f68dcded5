#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The received bytes not yet taken by Input, in order of arrival. Whatever one read of the
// line brings is appended whole, however many bytes it holds, so nothing is ever dropped;
// the storage is kept between reads, so taking and appending do not allocate once it has
// grown to the size of the largest read.
class SerialReceiveQueue {
 public:
  // Room for up to `count` bytes after the waiting ones; Commit says how many were written.
  char* Reserve(std::size_t count);
  void Commit(std::size_t written);

  // Up to `most` of the oldest waiting bytes (all of them when `most` is 0); valid until the
  // next Reserve or Clear.
  std::string_view Take(std::size_t most);

  std::size_t Waiting() const { return committed_ - taken_; }
  void Clear();

 private:
  std::string bytes_;
  std::size_t taken_ = 0;
  std::size_t committed_ = 0;
};
