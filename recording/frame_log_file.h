#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "panel/shown_frame.h"
#include "recording/log_row_format.h"

// The log of shown frames, one CSV row each, written on a thread of its own so that the thread
// that shows the frames never waits on the disk: Add() only queues. When the disk falls behind
// by more than kQueueLimit frames, later frames are left out of the log (never out of the
// window) and counted. Rows reach the file every kWritePeriod; a regular file is also synced to
// its disk once a second, on a thread of its own so that a slow disk holds up no row, and on
// Close().
// A write that fails stops the log for good; the panel goes on without it, and a file is cut back
// to its last whole row (a full disk). The log's thread never waits on a reader for longer than
// it takes to notice the end: a pipe, FIFO or terminal is written without blocking, and at
// Close() rows that its reader does not take within kEndGrace are given up and counted.
class FrameLogFile {
 public:
  // About a second of frames at 1 MB/s of telemetry.
  static constexpr std::size_t kQueueLimit = 1 << 18;
  static constexpr std::chrono::milliseconds kWritePeriod{50};
  static constexpr std::chrono::milliseconds kFlushPeriod{1000};
  // How often the count of left-out frames is told again while it keeps growing.
  static constexpr std::chrono::seconds kDropReportPeriod{2};
  // How long Close() waits for a reader that takes nothing, and for one that takes rows too
  // slowly: the program's end must come within a second whatever the reader does.
  static constexpr std::chrono::milliseconds kEndStall{300};
  static constexpr std::chrono::milliseconds kEndGrace{700};

  // Told on the log's thread: why the log stopped, or that frames are being left out.
  using Report = std::function<void(const std::string& message)>;

  struct Opened {
    std::unique_ptr<FrameLogFile> log;  // null when the file could not be opened
    std::string error;
  };
  // Appends to `path` ("-": standard output), with the header line first when the file is new
  // or empty. Fails when the file cannot be created or written, and at once for a FIFO that no
  // process reads.
  static Opened Open(const std::string& path);
  // For a file that does not exist yet: why Open() would fail to create it (its folder is
  // missing or not writable), without creating it; empty when it would not.
  static std::string WhyNotCreated(const std::string& path);

  ~FrameLogFile();
  FrameLogFile(const FrameLogFile&) = delete;
  FrameLogFile& operator=(const FrameLogFile&) = delete;

  // Set before the first Add().
  void SetOnReport(Report report);

  // Queues one frame; cheap, and never waits for the disk.
  void Add(const TimedFrame& frame);

  struct Summary {
    std::uint64_t written = 0;
    std::uint64_t dropped = 0;
    // Rows given up at the end because the reader took nothing, or a write failed.
    std::uint64_t unwritten = 0;
    std::string failure;  // empty unless a write failed
  };
  // Writes what is queued, flushes and closes; later Add() calls are ignored.
  Summary Close();

  const std::string& Path() const { return path_; }

 private:
  struct Target;
  FrameLogFile(std::string path, Target target);
  void Run();
  void SyncEverySecond();
  // Writes whole rows; false when the log failed or, at the end, its reader took nothing.
  bool WriteOut(std::string_view text);
  // Until the reader has room; false once Close() has waited long enough for it.
  bool WaitToWrite(std::chrono::steady_clock::time_point last_progress);
  void Sync();
  void Fail(int error);
  void ReportDrops(std::chrono::steady_clock::time_point now, bool force);

  const std::string path_;
  int fd_;
  const bool owns_fd_;
  const bool regular_;           // a file on a disk: synced, and cut back to a whole row on failure
  const int restore_flags_;      // the flags to give back to a descriptor not ours, or -1
  int wake_pipe_[2] = {-1, -1};  // Close() wakes a log's thread that waits for its reader
  std::chrono::steady_clock::time_point stop_at_{};  // guarded by mutex_, set by Close()
  Report report_;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<TimedFrame> queue_;
  bool stopping_ = false;
  std::atomic<bool> failed_ = false;
  std::atomic<bool> unsynced_ = false;  // written since the last sync
  std::uint64_t dropped_ = 0;           // guarded by mutex_
  std::string failure_;                 // guarded by mutex_

  // The log's thread alone uses these.
  LogRowFormat format_;
  std::string text_;
  std::uint64_t written_ = 0;
  std::uint64_t unwritten_ = 0;
  bool reader_gone_ = false;  // the end came while the reader took nothing
  std::uint64_t dropped_reported_ = 0;
  std::chrono::steady_clock::time_point last_drop_report_{};

  std::thread thread_;
  std::thread syncer_;
};
