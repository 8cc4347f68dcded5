#include "recording/frame_log_file.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

namespace {

using Clock = std::chrono::steady_clock;

// How long opening waits for a reader to take the header.
constexpr std::chrono::milliseconds kOpenStall{1000};

std::string Named(const std::string& path) {
  return path == "-" ? std::string("standard output") : path;
}

std::string ErrorText(int error) {
  return std::strerror(error);
}

bool IsRegular(int fd) {
  struct stat status {};
  return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

// What must go first so that the rows start on a line of their own under the header.
std::string Lead(const std::string& path, int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size == 0)
    return std::string(kLogHeader);
  // A log cut off in the middle of a row (a crash) gets its line ended first.
  std::ifstream in(path, std::ios::binary);
  in.seekg(-1, std::ios::end);
  char last = '\n';
  if (path == "-" || !in.get(last)) return {};
  return last == '\n' ? std::string() : std::string("\n");
}

std::size_t RowsIn(std::string_view text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The longest run of whole rows at the front of `text` that fits in `limit` bytes: a write of
// up to PIPE_BUF bytes to a pipe goes in whole or not at all, so a reader never gets half a row.
std::size_t WholeRowsWithin(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text.size();
  const std::size_t last = text.rfind('\n', limit - 1);
  return last == std::string_view::npos ? limit : last + 1;
}

// Writes the header as the program starts, on the main thread: a reader gone already is an
// error to report rather than a SIGPIPE that ends the program.
int WriteLead(int fd, std::string_view lead) {
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  sigset_t before;
  ::pthread_sigmask(SIG_BLOCK, &pipe_signal, &before);
  int error = 0;
  const Clock::time_point give_up = Clock::now() + kOpenStall;
  while (!lead.empty() && error == 0) {
    const ssize_t n = ::write(fd, lead.data(), lead.size());
    if (n > 0) {
      lead.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(give_up - Clock::now());
      pollfd out{fd, POLLOUT, 0};
      if (left.count() <= 0 || ::poll(&out, 1, static_cast<int>(left.count())) == 0)
        error = ETIMEDOUT;
    } else {
      error = n < 0 ? errno : EIO;
    }
  }
  if (error == EPIPE) {
    const timespec now{0, 0};
    ::sigtimedwait(&pipe_signal, nullptr, &now);
  }
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return error;
}

void BlockAllSignals() {
  // Signals belong to the main thread; a reader gone from a pipe shows as EPIPE, not SIGPIPE.
  sigset_t all;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, nullptr);
}

}  // namespace

struct FrameLogFile::Target {
  int fd = -1;
  bool owned = false;
  bool regular = false;
  int restore_flags = -1;
};

FrameLogFile::Opened FrameLogFile::Open(const std::string& path) {
  Target target;
  if (path == "-") {
    std::fflush(stdout);
    target.fd = STDOUT_FILENO;
    target.regular = IsRegular(STDOUT_FILENO);
    if (!target.regular) {
      // A description of its own, so that writing without blocking leaves the one that the
      // shell shares with others as it was.
      const int own = ::open("/proc/self/fd/1", O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
      if (own >= 0) {
        target = {own, true, false, -1};
      } else {
        target.restore_flags = ::fcntl(STDOUT_FILENO, F_GETFL);
        if (target.restore_flags >= 0)
          ::fcntl(STDOUT_FILENO, F_SETFL, target.restore_flags | O_NONBLOCK);
      }
    }
  } else {
    // Without blocking: a FIFO that no one reads fails at once instead of waiting for a reader.
    target.fd = ::open(path.c_str(),
                       O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    if (target.fd < 0) {
      if (errno == ENXIO)
        return {nullptr, "cannot write the log " + path +
                             ": it is a FIFO that no process reads; start its reader first"};
      return {nullptr, "cannot write the log " + path + ": " + ErrorText(errno)};
    }
    target.owned = true;
    target.regular = IsRegular(target.fd);
  }
  const int error = WriteLead(target.fd, Lead(path, target.fd));
  if (error != 0) {
    if (target.owned) ::close(target.fd);
    if (target.restore_flags >= 0) ::fcntl(target.fd, F_SETFL, target.restore_flags);
    const std::string cause = error == ETIMEDOUT ? "its reader takes nothing" : ErrorText(error);
    return {nullptr, "cannot write the log " + Named(path) + ": " + cause};
  }
  return {std::unique_ptr<FrameLogFile>(new FrameLogFile(path, target)), {}};
}

std::string FrameLogFile::WhyNotCreated(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder =
      slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
  if (::access(folder.c_str(), W_OK | X_OK) == 0) return {};
  return "cannot write the log " + path + ": " + ErrorText(errno);
}

FrameLogFile::FrameLogFile(std::string path, Target target)
    : path_(std::move(path)),
      fd_(target.fd),
      owns_fd_(target.owned),
      regular_(target.regular),
      restore_flags_(target.restore_flags) {
  if (::pipe2(wake_pipe_, O_CLOEXEC | O_NONBLOCK) != 0) wake_pipe_[0] = wake_pipe_[1] = -1;
  thread_ = std::thread([this] { Run(); });
  if (regular_) syncer_ = std::thread([this] { SyncEverySecond(); });
}

FrameLogFile::~FrameLogFile() {
  Close();
}

void FrameLogFile::SetOnReport(Report report) {
  std::lock_guard lock(mutex_);
  report_ = std::move(report);
}

void FrameLogFile::Add(const TimedFrame& frame) {
  if (failed_.load(std::memory_order_relaxed)) return;
  std::lock_guard lock(mutex_);
  if (stopping_) return;
  if (queue_.size() >= kQueueLimit) {
    ++dropped_;
    return;
  }
  queue_.push_back(frame);
}

FrameLogFile::Summary FrameLogFile::Close() {
  if (thread_.joinable()) {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      stop_at_ = Clock::now();
    }
    wake_.notify_all();
    const char wake = 1;
    if (wake_pipe_[1] >= 0) {
      [[maybe_unused]] const ssize_t n = ::write(wake_pipe_[1], &wake, 1);
    }
    thread_.join();
    if (syncer_.joinable()) syncer_.join();
    {
      std::lock_guard lock(mutex_);
      report_ = nullptr;  // whoever listened may be gone once Close() returns
    }
    if (!failed_) Sync();
    if (owns_fd_ && ::close(fd_) != 0 && regular_) Fail(errno);
    if (restore_flags_ >= 0) ::fcntl(fd_, F_SETFL, restore_flags_);
    fd_ = -1;
    for (int& end : wake_pipe_)
      if (end >= 0) ::close(end);
  }
  std::lock_guard lock(mutex_);
  return {written_, dropped_, unwritten_, failure_};
}

void FrameLogFile::Run() {
  BlockAllSignals();
  std::vector<TimedFrame> batch;
  for (;;) {
    bool stop = false;
    {
      std::unique_lock lock(mutex_);
      wake_.wait_for(lock, kWritePeriod, [this] { return stopping_; });
      batch.swap(queue_);
      stop = stopping_;
    }
    if (failed_ || reader_gone_) {
      unwritten_ += batch.size();
    } else {
      text_.clear();
      for (const TimedFrame& frame : batch) format_.Append(frame, text_);
      WriteOut(text_);
      ReportDrops(Clock::now(), stop);
    }
    batch.clear();
    if (stop) return;
  }
}

void FrameLogFile::SyncEverySecond() {
  BlockAllSignals();
  std::unique_lock lock(mutex_);
  while (!wake_.wait_for(lock, kFlushPeriod, [this] { return stopping_; })) {
    if (failed_ || !unsynced_) continue;
    lock.unlock();
    Sync();
    lock.lock();
  }
}

bool FrameLogFile::WriteOut(std::string_view text) {
  // Where the last whole row ends in a file, to cut a failed write back to.
  off_t at = 0;
  if (regular_) {
    const int flags = ::fcntl(fd_, F_GETFL);
    at = ::lseek(fd_, 0, (flags >= 0 && (flags & O_APPEND)) ? SEEK_END : SEEK_CUR);
  }
  off_t row_end = at;
  Clock::time_point last_progress = Clock::now();
  while (!text.empty()) {
    const std::size_t chunk = regular_ ? text.size() : WholeRowsWithin(text, PIPE_BUF);
    const ssize_t n = ::write(fd_, text.data(), chunk);
    if (n > 0) {
      const std::string_view taken = text.substr(0, static_cast<std::size_t>(n));
      written_ += RowsIn(taken);
      const std::size_t last_row_end = taken.rfind('\n');
      if (last_row_end != std::string_view::npos)
        row_end = at + static_cast<off_t>(last_row_end + 1);
      at += static_cast<off_t>(n);
      text.remove_prefix(static_cast<std::size_t>(n));
      last_progress = Clock::now();
      unsynced_ = true;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      if (WaitToWrite(last_progress)) continue;
      reader_gone_ = true;
      unwritten_ += RowsIn(text);
      return false;
    }
    const int error = n < 0 ? errno : EIO;
    if (regular_ && ::ftruncate(fd_, row_end) == 0) ::lseek(fd_, row_end, SEEK_SET);
    unwritten_ += RowsIn(text);
    Fail(error);
    return false;
  }
  return true;
}

bool FrameLogFile::WaitToWrite(Clock::time_point last_progress) {
  for (;;) {
    bool stopping = false;
    Clock::time_point give_up{};
    {
      std::lock_guard lock(mutex_);
      stopping = stopping_;
      give_up = std::min(std::max(last_progress, stop_at_) + kEndStall, stop_at_ + kEndGrace);
    }
    int timeout = -1;
    if (stopping) {
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(give_up - Clock::now()).count();
      if (left <= 0) return false;
      timeout = static_cast<int>(left);
    }
    // Once stopping, the wake pipe stays readable; only the reader matters then.
    pollfd ends[2] = {{fd_, POLLOUT, 0}, {wake_pipe_[0], POLLIN, 0}};
    const int ready = ::poll(ends, stopping || wake_pipe_[0] < 0 ? 1 : 2, timeout);
    if (ready < 0 && errno != EINTR) return false;
    // The write that follows tells a reader gone (EPIPE) from room to write.
    if (ready > 0 && ends[0].revents != 0) return true;
  }
}

void FrameLogFile::Sync() {
  unsynced_ = false;
  if (regular_ && ::fdatasync(fd_) != 0) Fail(errno);
}

void FrameLogFile::Fail(int error) {
  if (failed_.exchange(true)) return;  // reported once: the log has stopped
  const std::string message = "Logging to " + Named(path_) + " stopped: " + ErrorText(error) +
                              ". The panel goes on without it.";
  Report report;
  {
    std::lock_guard lock(mutex_);
    failure_ = message;
    report = report_;
  }
  if (report) report(message);
}

void FrameLogFile::ReportDrops(Clock::time_point now, bool force) {
  std::uint64_t dropped = 0;
  Report report;
  {
    std::lock_guard lock(mutex_);
    dropped = dropped_;
    report = report_;
  }
  if (dropped == dropped_reported_) return;
  if (!force && dropped_reported_ != 0 && now - last_drop_report_ < kDropReportPeriod) return;
  dropped_reported_ = dropped;
  last_drop_report_ = now;
  if (report) {
    report("The log " + Named(path_) + " falls behind: " + std::to_string(dropped) +
           " frames left out of it so far. The window shows every frame.");
  }
}
