/*
 * Paces numbered frames onto the line, by the byte or by the frame, and notes when each frame's
 * last write returned. Both loops sleep until times counted from one start, not from the previous
 * write, so a late wake-up does not add up over the run.
 */
#include "bench/line_rate.h"

#include <string>

#include "bench/bench_clock.h"
#include "bench/bench_pty.h"
#include "bench/telemetry_frames.h"

std::vector<std::int64_t> SendNumberedFramesAtLineRate(BenchPty& line, std::uint32_t frames) {
  constexpr double kByteNs = 1e9 / kLineBytesPerSecond;
  std::vector<std::int64_t> written;
  written.reserve(frames);
  const std::int64_t start = MonotonicNs();
  std::int64_t byte = 0;
  for (std::uint32_t k = 1; k <= frames; ++k) {
    const std::string frame = NumberedFrame(k);
    for (char b : frame) {
      // The count runs on across frames: frame 2 starts at byte 4, due 4.17 ms after the start.
      SleepUntilNs(start + static_cast<std::int64_t>(kByteNs * static_cast<double>(byte++)));
      line.WriteAll(std::string_view(&b, 1));
    }
    written.push_back(MonotonicNs());
  }
  return written;
}

std::vector<std::int64_t> SendNumberedFramesWholeAtLineRate(BenchPty& line, std::uint32_t frames) {
  constexpr double kFrameNs = 4 * 1e9 / kLineBytesPerSecond;
  std::vector<std::int64_t> written;
  written.reserve(frames);
  const std::int64_t start = MonotonicNs();
  for (std::uint32_t k = 1; k <= frames; ++k) {
    SleepUntilNs(start + static_cast<std::int64_t>(kFrameNs * static_cast<double>(k - 1)));
    line.WriteAll(NumberedFrame(k));
    written.push_back(MonotonicNs());
  }
  return written;
}
