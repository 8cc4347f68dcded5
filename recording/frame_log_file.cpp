#include "recording/frame_log_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#ifndef _WIN32
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

std::string Named(const std::string& path) {
  return path == "-" ? std::string("standard output") : path;
}

std::string ErrorText(int error) {
  return std::strerror(error);
}

// What must go first so that the rows start on a line of their own under the header.
std::string Lead(const std::string& path, std::FILE* file) {
#ifndef _WIN32
  struct stat status {};
  if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size == 0) {
    return std::string(kLogHeader);
  }
#else
  std::error_code error;
  if (path == "-" || std::filesystem::file_size(path, error) == 0 || error) {
    return std::string(kLogHeader);
  }
#endif
  // A log cut off in the middle of a row (a crash, a full disk) gets its line ended first.
  std::ifstream in(path, std::ios::binary);
  in.seekg(-1, std::ios::end);
  char last = '\n';
  if (path == "-" || !in.get(last)) return {};
  return last == '\n' ? std::string() : std::string("\n");
}

bool IsRegularFile(std::FILE* file) {
#ifndef _WIN32
  struct stat status {};
  return fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode);
#else
  (void)file;
  return false;
#endif
}

}  // namespace

FrameLogFile::Opened FrameLogFile::Open(const std::string& path) {
  const bool to_stdout = path == "-";
  std::FILE* file = to_stdout ? stdout : std::fopen(path.c_str(), "ab");
  if (!file) return {nullptr, "cannot write the log " + path + ": " + ErrorText(errno)};
  // Unbuffered: each write of a batch of rows goes straight to the file, whole.
  std::setvbuf(file, nullptr, _IONBF, 0);
  const std::string lead = Lead(path, file);
  errno = 0;
  if (!lead.empty() && std::fwrite(lead.data(), 1, lead.size(), file) != lead.size()) {
    const int error = errno != 0 ? errno : EIO;
    if (!to_stdout) std::fclose(file);
    return {nullptr, "cannot write the log " + Named(path) + ": " + ErrorText(error)};
  }
  return {
      std::unique_ptr<FrameLogFile>(new FrameLogFile(path, file, !to_stdout, IsRegularFile(file))),
      {}};
}

FrameLogFile::FrameLogFile(std::string path, std::FILE* file, bool owns_file, bool syncs)
    : path_(std::move(path)), file_(file), owns_file_(owns_file), syncs_(syncs) {
  thread_ = std::thread([this] { Run(); });
  if (syncs_) syncer_ = std::thread([this] { SyncEverySecond(); });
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
    }
    wake_.notify_all();
    thread_.join();
    if (syncer_.joinable()) syncer_.join();
    {
      std::lock_guard lock(mutex_);
      report_ = nullptr;  // whoever listened may be gone once Close() returns
    }
    if (!failed_) Sync();
    if (owns_file_ && std::fclose(file_) != 0) Fail(errno);
    file_ = nullptr;
  }
  std::lock_guard lock(mutex_);
  return {written_, dropped_, failure_};
}

void FrameLogFile::Run() {
#ifndef _WIN32
  // Signals belong to the main thread; a reader gone from a pipe shows as EPIPE, not SIGPIPE.
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, nullptr);
#endif
  std::vector<TimedFrame> batch;
  for (;;) {
    bool stop = false;
    {
      std::unique_lock lock(mutex_);
      wake_.wait_for(lock, kWritePeriod, [this] { return stopping_; });
      batch.swap(queue_);
      stop = stopping_;
    }
    if (!failed_) {
      text_.clear();
      for (const TimedFrame& frame : batch) format_.Append(frame, text_);
      if (WriteOut(text_)) written_ += batch.size();
      ReportDrops(Clock::now(), stop);
    }
    batch.clear();
    if (stop) return;
  }
}

void FrameLogFile::SyncEverySecond() {
#ifndef _WIN32
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, nullptr);
#endif
  std::unique_lock lock(mutex_);
  while (!wake_.wait_for(lock, kFlushPeriod, [this] { return stopping_; })) {
    if (failed_ || !unsynced_) continue;
    lock.unlock();
    Sync();
    lock.lock();
  }
}

bool FrameLogFile::WriteOut(const std::string& text) {
  if (text.empty()) return true;
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), file_) == text.size()) {
    unsynced_ = true;
    return true;
  }
  Fail(errno != 0 ? errno : EIO);
  return false;
}

void FrameLogFile::Sync() {
  unsynced_ = false;
  if (std::fflush(file_) != 0) return Fail(errno);
#ifndef _WIN32
  if (syncs_ && fdatasync(fileno(file_)) != 0) Fail(errno);
#endif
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
