#include "tools/board_sim/board_loop.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <thread>

namespace {

bool Transient(int error) {
  return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

timespec ToTimespec(std::chrono::nanoseconds d) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(d);
  return {static_cast<time_t>(seconds.count()), static_cast<long>((d - seconds).count())};
}

}  // namespace

BoardLoop::BoardLoop(Wiring wiring, double bytes_per_second, std::uint8_t servo_position)
    : wiring_(std::move(wiring)), clock_(bytes_per_second), servo_position_(servo_position) {
  pending_.reserve(kChunkBytes);
}

BoardLoop::BoardLoop(Wiring wiring, LineSchedule line, std::uint8_t servo_position)
    : BoardLoop(std::move(wiring), 1, servo_position) {
  line_.emplace(std::move(line));
}

void BoardLoop::Run() {
  start_ = Clock::now();
  next_frame_ = 0;
  pending_.clear();
  resume_at_ = {};
  for (;;) {
    Clock::time_point now = Clock::now();
    if (line_) QueueDueBytes(now);
    if (!Resting(now)) {
      if (!line_) QueueDueFrames(now);
      WritePending(now);
    }
    const bool watch_master = !Resting(now);
    std::array<pollfd, 2> fds{{
        {wiring_.wake, POLLIN, 0},
        {wiring_.master, static_cast<short>(POLLIN | (pending_.empty() ? 0 : POLLOUT)), 0},
    }};
    const std::optional<Clock::duration> timeout = PollTimeout(now);
    const timespec ts = timeout ? ToTimespec(*timeout) : timespec{};
    // ppoll rather than poll: frames are due every few milliseconds, finer than poll's timeout.
    const int ready = ppoll(fds.data(), watch_master ? 2 : 1, timeout ? &ts : nullptr, nullptr);
    if (ready < 0) {
      if (errno != EINTR) std::this_thread::sleep_for(kRetryPause);
      continue;
    }
    if (fds[0].revents != 0) return;
    if (watch_master) HandleMasterEvents(fds[1].revents, Clock::now());
  }
}

void BoardLoop::Rest(Clock::time_point now) {
  resume_at_ = now + kRetryPause;
  // Nobody holds the line: what was queued has nowhere to go.
  pending_.clear();
  on_the_way_.clear();
}

void BoardLoop::QueueDueFrames(Clock::time_point now) {
  // The rest of a chunk goes out first, so that frames stay whole and in order.
  if (!pending_.empty()) return;
  const std::uint64_t due = clock_.FramesDueBy(now - start_);
  const std::uint64_t max_lag = clock_.FramesIn(kMaxLag);
  if (due > next_frame_ + max_lag) next_frame_ = due - max_lag;
  while (next_frame_ < due && pending_.size() + TelemetryFrame::kSize <= kChunkBytes) {
    const auto bytes = NextFrameBytes(start_ + clock_.DueTime(next_frame_));
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    ++next_frame_;
  }
}

// The line runs on while nobody listens, so what is due is queued whether or not the master
// rests; what reaches the port is written when the last chunk has gone.
void BoardLoop::QueueDueBytes(Clock::time_point now) {
  const std::uint64_t begun = line_->FramesBegunBy(now - start_);
  while (next_frame_ < begun) {
    const Clock::time_point taken = start_ + line_->FrameStart(next_frame_);
    const auto bytes = NextFrameBytes(taken);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (const auto at = line_->Arrival(next_frame_, i))
        on_the_way_.push_back({start_ + *at, bytes[i]});
    }
    ++next_frame_;
  }
  // What was due while nobody held the line went nowhere.
  while (!on_the_way_.empty() && on_the_way_.front().at < resume_at_) on_the_way_.pop_front();
  if (Resting(now)) return;
  while (!on_the_way_.empty() && on_the_way_.front().at <= now && pending_.size() < kChunkBytes) {
    pending_.push_back(on_the_way_.front().byte);
    on_the_way_.pop_front();
  }
}

std::array<std::uint8_t, TelemetryFrame::kSize> BoardLoop::NextFrameBytes(Clock::time_point taken) {
  const double seconds = std::chrono::duration<double>(taken - wiring_.model_epoch).count();
  const TelemetryFrame frame = wiring_.model.Next(seconds, servo_position_);
  if (on_frame_) on_frame_(frame);
  return frame.Bytes();
}

void BoardLoop::WritePending(Clock::time_point now) {
  if (pending_.empty()) return;
  const ssize_t n = write(wiring_.master, pending_.data(), pending_.size());
  if (n > 0) {
    pending_.erase(pending_.begin(), pending_.begin() + n);
    wiring_.bytes_sent += static_cast<std::uint64_t>(n);
  } else if (n < 0 && !Transient(errno)) {
    Rest(now);
  }
  // EAGAIN: the slave's buffer is full because nobody reads it; poll waits for room.
}

void BoardLoop::ReadServoBytes(Clock::time_point now) {
  std::array<std::uint8_t, 64> buffer{};
  const ssize_t n = read(wiring_.master, buffer.data(), buffer.size());
  if (n > 0) {
    servo_position_ = buffer[static_cast<std::size_t>(n) - 1];
    wiring_.on_servo_bytes(std::span(buffer.data(), static_cast<std::size_t>(n)));
  } else if (n == 0 || !Transient(errno)) {
    Rest(now);
  }
}

void BoardLoop::HandleMasterEvents(short revents, Clock::time_point now) {
  if (revents & POLLIN) {
    ReadServoBytes(now);
  } else if (revents & (POLLHUP | POLLERR | POLLNVAL)) {
    // A hang-up stays reported on every poll; watching it would spin.
    Rest(now);
  }
}

std::optional<BoardLoop::Clock::duration> BoardLoop::PollTimeout(Clock::time_point now) const {
  if (Resting(now)) return resume_at_ - now;
  // Queued bytes wait for POLLOUT; frames due meanwhile are caught up (or skipped) afterwards.
  if (!pending_.empty()) return std::nullopt;
  if (line_) {
    Clock::time_point next = start_ + line_->FrameStart(next_frame_);
    if (!on_the_way_.empty()) next = std::min(next, on_the_way_.front().at);
    return std::max(next - now, Clock::duration::zero());
  }
  const Clock::duration until_due = start_ + clock_.DueTime(next_frame_) - now;
  if (until_due <= Clock::duration::zero()) return Clock::duration::zero();
  return std::max(until_due, kShortestSleep);
}
