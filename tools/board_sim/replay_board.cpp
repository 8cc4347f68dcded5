#include "tools/board_sim/replay_board.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <span>
#include <stdexcept>

namespace {

bool Transient(int error) {
  return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

timespec ToTimespec(std::chrono::nanoseconds d) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(d);
  return {static_cast<time_t>(seconds.count()), static_cast<long>((d - seconds).count())};
}

}  // namespace

ReplayBoard::ReplayBoard(FrameLogReader log, ReplayPace pace)
    : log_(std::move(log)), schedule_(pace.speed), pace_(pace), started_(pace.now) {
  if (pace.loop && !log_.CanRewind()) {
    throw std::invalid_argument("a looping replay needs a log that can be read again");
  }
  pending_.reserve(kChunkBytes);
  if (log_.HasFrame()) {
    reading_ = FrameLogReader::Step::kFrame;
    next_due_ = schedule_.Due(log_.Frame().time);
  } else {
    ReadNextFrame();
  }
}

ReplayBoard::~ReplayBoard() {
  Stop();
}

void ReplayBoard::Start() {
  if (thread_.joinable()) return;
  wake_.Drain();
  thread_ = StartWithSignalsBlocked([this] { Run(); });
}

void ReplayBoard::Stop() {
  if (!thread_.joinable()) return;
  wake_.Wake();
  thread_.join();
}

void ReplayBoard::SetOnServoByte(std::function<void(std::uint8_t)> on_servo_byte) {
  std::lock_guard lock(mutex_);
  on_servo_byte_ = std::move(on_servo_byte);
}

void ReplayBoard::SetOnFinished(std::function<void(std::uint64_t)> on_finished) {
  std::lock_guard lock(mutex_);
  on_finished_ = std::move(on_finished);
}

void ReplayBoard::Run() {
  if (started_ && begin_ == Clock::time_point{}) begin_ = Clock::now();
  for (;;) {
    const Clock::time_point now = Clock::now();
    const bool resting = now < resume_at_;
    if (started_ && !resting) {
      QueueDueFrames(now);
      WritePending();
    }
    if (Finished() && !told_finished_) {
      told_finished_ = true;
      std::function<void(std::uint64_t)> notify;
      {
        std::lock_guard lock(mutex_);
        notify = on_finished_;
      }
      if (notify) notify(FramesSent());
    }
    // The log is watched only while it has no whole line ready (a FIFO whose writer is slow).
    const bool log_pending = reading_ == FrameLogReader::Step::kWait;
    std::array<pollfd, 3> fds{{
        {wake_.ReadEnd(), POLLIN, 0},
        {pty_.Master(), static_cast<short>(POLLIN | (pending_.empty() ? 0 : POLLOUT)), 0},
        {log_pending ? log_.Fd() : -1, POLLIN, 0},
    }};
    const std::optional<Clock::duration> timeout = PollTimeout(now);
    const timespec ts = timeout ? ToTimespec(*timeout) : timespec{};
    const int ready = ppoll(fds.data(), resting ? 1 : 3, timeout ? &ts : nullptr, nullptr);
    if (ready < 0) {
      if (errno != EINTR) resume_at_ = Clock::now() + kRetryPause;
      continue;
    }
    if (fds[0].revents != 0) return;
    if (resting) continue;
    if (fds[2].revents != 0) ReadNextFrame();  // a hang-up of the writer reads as the end
    if (fds[1].revents & POLLIN) {
      ReadServoBytes(Clock::now());
    } else if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      // A hang-up stays reported on every poll; watching it would spin.
      resume_at_ = Clock::now() + kRetryPause;
    }
  }
}

bool ReplayBoard::Finished() const {
  return reading_ == FrameLogReader::Step::kEnd && pending_.empty();
}

void ReplayBoard::QueueDueFrames(Clock::time_point now) {
  // The rest of a chunk goes out first, so that frames stay whole and in order.
  if (!pending_.empty()) return;
  while (reading_ == FrameLogReader::Step::kFrame &&
         pending_.size() + TelemetryFrame::kSize <= kChunkBytes && begin_ + next_due_ <= now) {
    const auto bytes = log_.Frame().frame.Bytes();
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    ReadNextFrame();
  }
}

void ReplayBoard::ReadNextFrame() {
  reading_ = log_.Advance();
  if (reading_ == FrameLogReader::Step::kEnd && pace_.loop && log_.FramesInPass() > 0 &&
      log_.Rewind()) {
    schedule_.StartPass();
    reading_ = log_.Advance();
  }
  if (reading_ == FrameLogReader::Step::kFrame) next_due_ = schedule_.Due(log_.Frame().time);
}

void ReplayBoard::WritePending() {
  if (pending_.empty()) return;
  const ssize_t n = write(pty_.Master(), pending_.data(), pending_.size());
  if (n > 0) {
    pending_.erase(pending_.begin(), pending_.begin() + n);
    bytes_sent_ += static_cast<std::uint64_t>(n);
  }
  // EAGAIN: nobody reads the slave and its buffer is full; poll waits for room. The frames are
  // kept: a replay shows every frame of the log.
}

void ReplayBoard::ReadServoBytes(Clock::time_point now) {
  std::array<std::uint8_t, 64> buffer{};
  const ssize_t n = read(pty_.Master(), buffer.data(), buffer.size());
  if (n <= 0) {
    if (n == 0 || !Transient(errno)) resume_at_ = now + kRetryPause;
    return;
  }
  if (!started_) {
    started_ = true;
    begin_ = now;
  }
  std::function<void(std::uint8_t)> notify;
  {
    std::lock_guard lock(mutex_);
    notify = on_servo_byte_;
  }
  if (notify) {
    for (const std::uint8_t b : std::span(buffer.data(), static_cast<std::size_t>(n))) notify(b);
  }
}

std::optional<ReplayBoard::Clock::duration> ReplayBoard::PollTimeout(Clock::time_point now) const {
  if (now < resume_at_) return resume_at_ - now;
  // Queued bytes wait for POLLOUT, a slow FIFO for its next line; before the start and after the
  // end only servo bytes come.
  if (!pending_.empty() || !started_ || reading_ != FrameLogReader::Step::kFrame) {
    return std::nullopt;
  }
  const Clock::duration until_due = begin_ + next_due_ - now;
  if (until_due <= Clock::duration::zero()) return Clock::duration::zero();
  return std::max(until_due, kShortestSleep);
}
