#pragma once

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/board_sim/telemetry_frame.h"

// The panel's end of the simulated board's line: the slave opened raw, as a serial port would be.
class SlaveLine {
 public:
  using Clock = std::chrono::steady_clock;

  explicit SlaveLine(const std::string& path)
      : fd_(open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {
    if (fd_ < 0) return;
    termios settings{};
    tcgetattr(fd_, &settings);
    cfmakeraw(&settings);
    tcsetattr(fd_, TCSANOW, &settings);
    // As a serial port's open does: what came before the open is not ours.
    tcflush(fd_, TCIFLUSH);
  }
  ~SlaveLine() { Close(); }
  SlaveLine(const SlaveLine&) = delete;
  SlaveLine& operator=(const SlaveLine&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  int Fd() const { return fd_; }

  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

  void Flush() const { tcflush(fd_, TCIFLUSH); }

  // Everything that arrives within `span`.
  std::vector<std::uint8_t> ReadFor(Clock::duration span) const {
    std::vector<std::uint8_t> bytes;
    const Clock::time_point end = Clock::now() + span;
    for (Clock::time_point now = Clock::now(); now < end; now = Clock::now()) {
      pollfd pfd{fd_, POLLIN, 0};
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - now);
      if (poll(&pfd, 1, static_cast<int>(left.count())) <= 0) continue;
      std::uint8_t buffer[4096];
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return bytes;
  }

  // Reads until `count` bytes have come or the (generous) limit has passed.
  std::vector<std::uint8_t> ReadBytes(std::size_t count,
                                      Clock::duration limit = std::chrono::seconds(20)) const {
    std::vector<std::uint8_t> got;
    const Clock::time_point end = Clock::now() + limit;
    while (got.size() < count && Clock::now() < end) {
      const auto more = ReadFor(std::chrono::milliseconds(20));
      got.insert(got.end(), more.begin(), more.end());
    }
    return got;
  }

  bool Write(const std::vector<std::uint8_t>& bytes) const {
    return write(fd_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  }

 private:
  int fd_;
};

// The whole frames in a stream read from the start of a frame.
inline std::vector<TelemetryFrame> WholeFrames(const std::vector<std::uint8_t>& bytes) {
  std::vector<TelemetryFrame> frames;
  for (std::size_t i = 0; i + TelemetryFrame::kSize <= bytes.size(); i += TelemetryFrame::kSize) {
    frames.push_back(
        TelemetryFrame::FromBytes({bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]}));
  }
  return frames;
}
