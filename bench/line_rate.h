#pragma once

#include <cstdint>
#include <vector>

class BenchPty;

// The board's line rate: 9600 baud, 10 bits a byte.
inline constexpr double kLineBytesPerSecond = 960;

// Sends numbered frames 1 to `frames` one byte at a time, paced at the line rate, and gives
// the monotonic time at which each frame's fourth byte was written (index k - 1).
std::vector<std::int64_t> SendNumberedFramesAtLineRate(BenchPty& line, std::uint32_t frames);

// The same, each frame written whole (one write of its four bytes), one every 4 / 960 s, as a
// board that sends a frame at a time does.
std::vector<std::int64_t> SendNumberedFramesWholeAtLineRate(BenchPty& line, std::uint32_t frames);
