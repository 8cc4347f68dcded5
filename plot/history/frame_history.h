#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "panel/shown_frame.h"

// The four readings the history keeps, each drawn on its own scale.
enum class Reading : std::uint8_t { kSonar, kInfrared, kPulse, kServo };
inline constexpr std::size_t kReadingCount = 4;
inline constexpr std::array<Reading, kReadingCount> kReadings = {
    Reading::kSonar, Reading::kInfrared, Reading::kPulse, Reading::kServo};

inline std::uint16_t ValueOf(const ShownFrame& frame, Reading reading) {
  switch (reading) {
    case Reading::kSonar:
      return frame.sonar;
    case Reading::kInfrared:
      return frame.infrared;
    case Reading::kPulse:
      return frame.pulse;
    case Reading::kServo:
      break;
  }
  return static_cast<std::uint16_t>(frame.servo);
}

// The lowest and highest value of each reading over a run of frames.
struct Extremes {
  std::array<std::uint16_t, kReadingCount> low{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  std::array<std::uint16_t, kReadingCount> high{};

  void Add(const ShownFrame& frame);
  void Add(const Extremes& other);
};

// Every frame shown since the port first opened, oldest first, in a bounded ring: once it holds
// kChunkLimit chunks of kChunkFrames, the oldest chunk goes to make room. A frame takes 8 bytes:
// the three readings in one word, the servo position and the time in another (in 100 µs steps
// from its chunk's first frame, rounded down to a whole step of the clock, so a chunk ends early
// after a gap of some 55 minutes). Each run of kBlockFrames frames keeps its extremes, so that the
// extremes of a long span cost a walk over blocks rather than over frames. Memory grows with the
// frames held, a chunk at a time.
class FrameHistory {
 public:
  using Time = std::chrono::system_clock::time_point;

  static constexpr std::size_t kChunkFrames = 4096;
  static constexpr std::size_t kBlockFrames = 64;
  static constexpr std::size_t kChunkLimit = 256;
  // 1 048 576 frames: 72 minutes at the line's 240 frames a second.
  static constexpr std::size_t kFrameLimit = kChunkFrames * kChunkLimit;
  static constexpr std::chrono::microseconds kTick{100};

  FrameHistory();
  ~FrameHistory();
  FrameHistory(const FrameHistory&) = delete;
  FrameHistory& operator=(const FrameHistory&) = delete;

  // A frame earlier than the last one held (the system clock set back) is held at the time of
  // the last one, so that the history stays in order of time. A servo position beyond 127 is
  // held as 127.
  void Append(const TimedFrame& frame);
  void Clear();

  std::size_t Size() const { return size_; }
  bool Empty() const { return size_ == 0; }
  // The i-th frame held, 0 the oldest; its time is the one appended, to 100 µs.
  TimedFrame At(std::size_t i) const;
  Time TimeAt(std::size_t i) const;
  // The first frame at or after `time` (Size() when there is none).
  std::size_t FirstAtOrAfter(Time time) const;
  // The extremes of frames [first, last); nothing held there leaves them empty.
  Extremes ExtremesOf(std::size_t first, std::size_t last) const;
  // Calls visit(time, frame) for each frame of [first, last) in order, walking the chunks
  // rather than finding each frame anew.
  template <typename Visit>
  void ForEach(std::size_t first, std::size_t last, Visit visit) const;
  // Every frame appended since the history was made or cleared, including those that went.
  std::uint64_t Appended() const { return appended_; }
  // What the frames held take, chunks and their index together.
  std::size_t BytesHeld() const;

 private:
  struct Chunk;
  // A chunk's frames as ForEach hands them on; defined beside Chunk.
  static std::size_t CountOf(const Chunk& chunk);
  static TimedFrame FrameOf(const Chunk& chunk, std::size_t i);
  struct Located {
    const Chunk* chunk;
    std::size_t offset;
  };
  Located Locate(std::size_t i) const;
  std::size_t ChunkIndexOf(std::size_t i) const;
  Chunk& ChunkFor(std::int64_t ticks_since_epoch);

  std::deque<std::unique_ptr<Chunk>> chunks_;
  // Global index of each chunk's first frame, counted from the oldest chunk held.
  std::deque<std::size_t> chunk_starts_;
  std::unique_ptr<Chunk> spare_;  // the oldest chunk's storage, kept for the next one
  std::size_t size_ = 0;
  std::uint64_t appended_ = 0;
  std::int64_t last_nanos_ = 0;
};

template <typename Visit>
void FrameHistory::ForEach(std::size_t first, std::size_t last, Visit visit) const {
  if (last > size_) last = size_;
  if (first >= last) return;
  for (std::size_t c = ChunkIndexOf(first); c < chunks_.size() && chunk_starts_[c] < last; ++c) {
    const Chunk& chunk = *chunks_[c];
    const std::size_t start = chunk_starts_[c];
    const std::size_t to = last - start < CountOf(chunk) ? last - start : CountOf(chunk);
    for (std::size_t i = first > start ? first - start : 0; i < to; ++i) visit(FrameOf(chunk, i));
  }
}
