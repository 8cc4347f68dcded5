#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/board_sim/frame_log.h"
#include "tools/pseudo_terminal/unique_fd.h"

// What a reader tells of the log as it goes, named by line.
struct LogNote {
  enum class Kind {
    kSkipped,     // a malformed line, passed over
    kLongPause,   // a frame that comes long after the one before; the replay waits too
    kStopped,     // reading gave up here: the file is no log
    kUnreadable,  // reading failed with a system error
  };
  Kind kind;
  std::size_t line;  // counted from 1
  std::string text;
};

// A log read row by row as it is played, through a buffer of fixed size, so that memory stays the
// same whatever the file's size. Header, comment and empty lines are passed over. Reading stops
// at a line longer than kLongestLine, at the malformed line after kMostMalformedLines, or at a
// failed read. A file can be read again from its start for another pass.
class FrameLogReader {
 public:
  enum class Step {
    kFrame,  // Frame() is the next frame
    kWait,   // a pipe has no whole line yet: poll Fd() for input and ask again
    kEnd,    // the end of the file, or reading stopped (see Stop())
  };

  // A frame this long after the one before is pointed out.
  static constexpr std::chrono::seconds kLongPause{60};

  // Reads `fd`, which it makes non-blocking, so that a FIFO without a whole line gives kWait.
  explicit FrameLogReader(UniqueFd fd);
  // Reads `in`, which the caller keeps alive; a stream never gives kWait.
  explicit FrameLogReader(std::istream& in);
  // Reads `in`, kept by the reader.
  explicit FrameLogReader(std::unique_ptr<std::istream> in);

  FrameLogReader(FrameLogReader&&) noexcept;
  FrameLogReader& operator=(FrameLogReader&&) noexcept;
  ~FrameLogReader();

  // Called for each note of the first pass as it is found, on the thread that calls Advance().
  void SetOnNote(std::function<void(const LogNote&)> on_note) { on_note_ = std::move(on_note); }

  Step Advance();
  const LoggedFrame& Frame() const { return frame_; }
  bool HasFrame() const { return has_frame_; }
  // Why reading ended before the end of the file, if it did.
  const std::optional<LogNote>& Stop() const { return stop_; }
  // The descriptor to poll after kWait, or -1 for a stream.
  int Fd() const { return fd_.Get(); }

  // Whether the source can be read again from its start (a pipe or FIFO cannot).
  bool CanRewind() const;
  // Starts the next pass at the first line; false if the source cannot go back.
  bool Rewind();
  // Frames found in this pass so far.
  std::size_t FramesInPass() const { return frames_in_pass_; }

 private:
  enum class Fill { kMore, kNone, kEnd, kFailed };

  Fill FillBuffer();
  // Takes one line: true when it made a frame of it.
  bool TakeLine(std::string_view row);
  void Note(LogNote::Kind kind, std::size_t line, std::string text);
  void StopAt(LogNote::Kind kind, std::size_t line, std::string text);

  UniqueFd fd_;
  std::istream* in_ = nullptr;
  std::unique_ptr<std::istream> owned_;
  std::function<void(const LogNote&)> on_note_;

  std::vector<char> buffer_;
  std::size_t begin_ = 0;  // the unread bytes are [begin_, end_)
  std::size_t end_ = 0;
  bool at_end_ = false;  // nothing more will come in this pass

  std::size_t line_ = 0;  // lines taken in this pass
  std::size_t pass_ = 0;
  std::size_t malformed_ = 0;
  std::size_t frames_in_pass_ = 0;
  std::optional<LogTime> previous_time_;
  LoggedFrame frame_{};
  bool has_frame_ = false;
  std::optional<LogNote> stop_;
};

// A whole log at once, for what fits in memory (tests, small tools): every frame in the order of
// the file and the malformed lines; reading stops as FrameLogReader's does.
FrameLog ReadFrameLog(std::istream& in);
