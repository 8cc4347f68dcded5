/*
 * Stores timed frames in fixed-size chunks, two 32-bit words a frame, and answers lookups by
 * index, by time and by range. Append keeps the stored times from going backwards, which is what
 * lets FirstAtOrAfter search by halves. ChunkFor picks or opens the chunk to write to and, at the
 * limit, drops the oldest, which moves the index of each remaining frame down. Reads turn a global
 * index into a chunk and an offset through chunk_starts_.
 */
#include "plot/history/frame_history.h"

#include <algorithm>

namespace {

using std::chrono::nanoseconds;

constexpr std::int64_t kTickNanos = nanoseconds(FrameHistory::kTick).count();
constexpr int kTickBits = 25;  // 2^25 steps of 100 µs: 55.9 minutes
constexpr std::uint32_t kTickMask = (1u << kTickBits) - 1;
constexpr std::int64_t kTicksPerChunk = std::int64_t{1} << kTickBits;
constexpr std::uint16_t kServoMost = 127;  // the seven bits above the ticks

// Sonar 300, infrared 5 and pulse 2 pack to 0x0205012C; Chunk::Frame takes them apart with the
// same shifts.
constexpr std::uint32_t PackReadings(const ShownFrame& frame) {
  return static_cast<std::uint32_t>(frame.sonar) |
         static_cast<std::uint32_t>(frame.infrared) << 16 |
         static_cast<std::uint32_t>(frame.pulse) << 24;
}

}  // namespace

// Empty extremes have low 0xFFFF and high 0, so the first value added sets both.
void Extremes::Add(const ShownFrame& frame) {
  for (const Reading reading : kReadings) {
    const auto i = static_cast<std::size_t>(reading);
    const std::uint16_t value = ValueOf(frame, reading);
    low[i] = std::min(low[i], value);
    high[i] = std::max(high[i], value);
  }
}

void Extremes::Add(const Extremes& other) {
  for (std::size_t i = 0; i < kReadingCount; ++i) {
    low[i] = std::min(low[i], other.low[i]);
    high[i] = std::max(high[i], other.high[i]);
  }
}

struct FrameHistory::Chunk {
  std::int64_t base_nanos = 0;  // the time of its first frame
  std::size_t count = 0;
  std::array<std::uint32_t, kChunkFrames> readings;
  std::array<std::uint32_t, kChunkFrames> stamps;  // servo << 25 | ticks since base_nanos
  std::array<Extremes, kChunkFrames / kBlockFrames> blocks;

  ShownFrame Frame(std::size_t i) const {
    const std::uint32_t r = readings[i];
    return {static_cast<std::uint16_t>(r & 0xFFFF), static_cast<std::uint8_t>(r >> 16 & 0xFF),
            static_cast<std::uint8_t>(r >> 24), static_cast<std::int16_t>(stamps[i] >> kTickBits)};
  }
  std::int64_t Nanos(std::size_t i) const {
    return base_nanos + static_cast<std::int64_t>(stamps[i] & kTickMask) * kTickNanos;
  }
};

// Defined here because destroying the unique_ptrs needs the complete Chunk.
FrameHistory::FrameHistory() = default;
FrameHistory::~FrameHistory() = default;

std::size_t FrameHistory::CountOf(const Chunk& chunk) {
  return chunk.count;
}

TimedFrame FrameHistory::FrameOf(const Chunk& chunk, std::size_t i) {
  return {Time(std::chrono::duration_cast<Time::duration>(nanoseconds(chunk.Nanos(i)))),
          chunk.Frame(i)};
}

void FrameHistory::Append(const TimedFrame& frame) {
  std::int64_t nanos =
      std::chrono::duration_cast<nanoseconds>(frame.time.time_since_epoch()).count();
  // Also keeps the ticks below from going negative, since last_nanos_ is never before the last
  // chunk's base.
  if (size_ > 0) nanos = std::max(nanos, last_nanos_);
  Chunk& chunk = ChunkFor(nanos);
  const std::int64_t ticks = (nanos - chunk.base_nanos) / kTickNanos;
  ShownFrame held = frame.frame;
  // Clamped before both packing and the block's extremes, so that the two agree; a negative
  // position becomes 0.
  held.servo = std::clamp<std::int16_t>(held.servo, 0, kServoMost);
  const std::size_t i = chunk.count++;
  chunk.readings[i] = PackReadings(held);
  chunk.stamps[i] =
      static_cast<std::uint32_t>(held.servo) << kTickBits | static_cast<std::uint32_t>(ticks);
  Extremes& block = chunk.blocks[i / kBlockFrames];
  // A reused chunk still has its former extremes, so each block is reset at its first frame.
  if (i % kBlockFrames == 0) block = Extremes{};
  block.Add(held);
  // The rounded time as stored, not the one passed in, so that it matches what TimeAt returns.
  last_nanos_ = chunk.Nanos(i);
  ++size_;
  ++appended_;
}

FrameHistory::Chunk& FrameHistory::ChunkFor(std::int64_t nanos) {
  if (!chunks_.empty()) {
    Chunk& last = *chunks_.back();
    if (last.count < kChunkFrames && (nanos - last.base_nanos) / kTickNanos < kTicksPerChunk)
      return last;
  }
  if (chunks_.size() == kChunkLimit) {
    spare_ = std::move(chunks_.front());
    chunks_.pop_front();
    chunk_starts_.pop_front();
    size_ -= spare_->count;
    // Starts count from the oldest chunk held: after a full chunk goes, 4096 and 8192 become 0 and
    // 4096.
    for (std::size_t& start : chunk_starts_) start -= spare_->count;
  }
  std::unique_ptr<Chunk> chunk = spare_ ? std::move(spare_) : std::make_unique<Chunk>();
  // Puts the base on a whole step: 1,234,567 ns gives 1,200,000, and a frame at 1,310,000 is then
  // tick 1, read back as 1,300,000.
  chunk->base_nanos = nanos - nanos % kTickNanos;
  chunk->count = 0;
  chunk_starts_.push_back(size_);
  chunks_.push_back(std::move(chunk));
  return *chunks_.back();
}

void FrameHistory::Clear() {
  chunks_.clear();
  chunk_starts_.clear();
  spare_.reset();
  size_ = 0;
  appended_ = 0;
  last_nanos_ = 0;
}

std::size_t FrameHistory::ChunkIndexOf(std::size_t i) const {
  // Finds the last chunk starting at or before i: with starts 0, 4096 and 8000, frame 4096 is in
  // chunk 1. At least one chunk must be held.
  const auto after = std::upper_bound(chunk_starts_.begin(), chunk_starts_.end(), i);
  return static_cast<std::size_t>(after - chunk_starts_.begin()) - 1;
}

FrameHistory::Located FrameHistory::Locate(std::size_t i) const {
  const std::size_t c = ChunkIndexOf(i);
  return {chunks_[c].get(), i - chunk_starts_[c]};
}

TimedFrame FrameHistory::At(std::size_t i) const {
  const Located at = Locate(i);
  return {TimeAt(i), at.chunk->Frame(at.offset)};
}

FrameHistory::Time FrameHistory::TimeAt(std::size_t i) const {
  const Located at = Locate(i);
  return Time(std::chrono::duration_cast<Time::duration>(nanoseconds(at.chunk->Nanos(at.offset))));
}

std::size_t FrameHistory::FirstAtOrAfter(Time time) const {
  std::size_t low = 0;
  std::size_t high = size_;
  // Frames below low are earlier than time, those from high on are not, so among equal times the
  // first is found.
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (TimeAt(middle) < time)
      low = middle + 1;
    else
      high = middle;
  }
  return low;
}

Extremes FrameHistory::ExtremesOf(std::size_t first, std::size_t last) const {
  Extremes extremes;
  last = std::min(last, size_);
  if (first >= last) return extremes;
  for (std::size_t c = ChunkIndexOf(first); c < chunks_.size() && chunk_starts_[c] < last; ++c) {
    const Chunk& chunk = *chunks_[c];
    std::size_t from = std::max(first, chunk_starts_[c]) - chunk_starts_[c];
    const std::size_t to = std::min(last - chunk_starts_[c], chunk.count);
    while (from < to) {
      const std::size_t block_end = (from / kBlockFrames + 1) * kBlockFrames;
      // Whole blocks are merged and the ragged ends read frame by frame: in one chunk, [60, 200)
      // takes frames 60 to 63, two blocks, then 192 to 199.
      if (from % kBlockFrames == 0 && block_end <= to) {
        extremes.Add(chunk.blocks[from / kBlockFrames]);
        from = block_end;
      } else {
        extremes.Add(chunk.Frame(from++));
      }
    }
  }
  return extremes;
}

// Includes the spare chunk; what the deques allocate beyond their elements is not counted.
std::size_t FrameHistory::BytesHeld() const {
  return (chunks_.size() + (spare_ ? 1 : 0)) * sizeof(Chunk) +
         chunk_starts_.size() * (sizeof(std::size_t) + sizeof(std::unique_ptr<Chunk>));
}
