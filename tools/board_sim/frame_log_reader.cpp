/*
 * Reads a log line by line from a descriptor or a stream and hands out its frames one at a time.
 * Advance looks for a newline in the unread bytes, buffer_ from begin_ to end_, calls FillBuffer
 * when it needs more and passes each line to TakeLine, which skips it, notes it as malformed or
 * keeps its frame. A descriptor with nothing to read yet gives kWait, and Advance can be called
 * again later. Once stop_ is set, Advance gives only kEnd and Rewind refuses. ReadFrameLog runs
 * this over a whole stream and gathers the result.
 */
#include "tools/board_sim/frame_log_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

namespace {

// Many rows a read, while a line can never outgrow it.
constexpr std::size_t kBufferBytes = 64 * 1024;
// An unfinished line must leave room behind it: a read into no room would return 0, which
// FillBuffer takes for the end.
static_assert(kBufferBytes > 2 * (kLongestLine + 1));

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string SystemReason(int error) {
  return error != 0 ? std::strerror(error) : "the reason is unknown";
}

}  // namespace

// Without O_NONBLOCK a read on an idle pipe would hold up the caller instead of letting Advance
// return kWait. The flag belongs to the open file, so duplicates of this descriptor see it too.
FrameLogReader::FrameLogReader(UniqueFd fd) : fd_(std::move(fd)), buffer_(kBufferBytes) {
  const int flags = ::fcntl(fd_.Get(), F_GETFL);
  if (flags >= 0) ::fcntl(fd_.Get(), F_SETFL, flags | O_NONBLOCK);
}

FrameLogReader::FrameLogReader(std::istream& in) : in_(&in), buffer_(kBufferBytes) {}

// in_ must be declared before owned_ in the class: once the pointer has been moved from, in.get()
// is null.
FrameLogReader::FrameLogReader(std::unique_ptr<std::istream> in)
    : in_(in.get()), owned_(std::move(in)), buffer_(kBufferBytes) {}

FrameLogReader::FrameLogReader(FrameLogReader&&) noexcept = default;
FrameLogReader& FrameLogReader::operator=(FrameLogReader&&) noexcept = default;
FrameLogReader::~FrameLogReader() = default;

FrameLogReader::Step FrameLogReader::Advance() {
  has_frame_ = false;
  if (stop_) return Step::kEnd;
  for (;;) {
    const std::string_view unread(buffer_.data() + begin_, end_ - begin_);
    // A long line stops the reading whether its end has come in the same read or not (it may
    // never come: /dev/zero), so that what a file gives does not depend on how it is read.
    const std::size_t newline = unread.substr(0, kLongestLine + 1).find('\n');
    // The limit leaves out the newline: 512 characters with the newline at index 512 still pass, a
    // 513th character stops the reading. line_ counts finished lines, hence the + 1.
    if (newline == std::string_view::npos && unread.size() > kLongestLine) {
      StopAt(LogNote::Kind::kStopped, line_ + 1,
             "longer than " + std::to_string(kLongestLine) + " characters: not a log");
      return Step::kEnd;
    }
    if (newline != std::string_view::npos) {
      // begin_ moves on first, but the row still points into the buffer, whose bytes stay put
      // until the next FillBuffer.
      begin_ += newline + 1;
      if (TakeLine(unread.substr(0, newline))) return Step::kFrame;
      if (stop_) return Step::kEnd;
      continue;
    }
    if (at_end_) {
      if (unread.empty()) return Step::kEnd;
      begin_ = end_;  // the last line, without its newline
      if (TakeLine(unread)) return Step::kFrame;
      return Step::kEnd;
    }
    switch (FillBuffer()) {
      case Fill::kMore:
        break;
      case Fill::kNone:
        return Step::kWait;
      case Fill::kEnd:
        // Goes round once more, since a last line without a newline may still be waiting.
        at_end_ = true;
        break;
      case Fill::kFailed:
        return Step::kEnd;
    }
  }
}

FrameLogReader::Fill FrameLogReader::FillBuffer() {
  // What is left is part of one line, so it is short: moved to the front to make room.
  std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
  end_ -= begin_;
  begin_ = 0;
  char* const into = buffer_.data() + end_;
  const std::size_t room = buffer_.size() - end_;
  if (in_ != nullptr) {
    // A stream need not set errno when it fails, so an old value is cleared lest it be given as
    // the reason.
    errno = 0;
    in_->read(into, static_cast<std::streamsize>(room));
    const auto got = static_cast<std::size_t>(in_->gcount());
    end_ += got;
    if (in_->bad()) {
      StopAt(LogNote::Kind::kUnreadable, line_ + 1, SystemReason(errno));
      return Fill::kFailed;
    }
    // The read that runs into the end may still bring bytes, and these count as kMore; the next
    // one brings none and gives kEnd.
    return got > 0 ? Fill::kMore : Fill::kEnd;
  }
  for (;;) {
    const ssize_t got = ::read(fd_.Get(), into, room);
    if (got > 0) {
      end_ += static_cast<std::size_t>(got);
      return Fill::kMore;
    }
    if (got == 0) return Fill::kEnd;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return Fill::kNone;
    StopAt(LogNote::Kind::kUnreadable, line_ + 1, SystemReason(errno));
    return Fill::kFailed;
  }
}

bool FrameLogReader::TakeLine(std::string_view row) {
  // Counted before anything is skipped, so that line numbers match the file, with its header,
  // comments and empty lines.
  ++line_;
  if (line_ == 1 && row.starts_with(kByteOrderMark)) row.remove_prefix(kByteOrderMark.size());
  if (row.ends_with('\r')) row.remove_suffix(1);  // saved again with CRLF line ends
  // A comment, such as the panel's mark where it realigned its frame count, is skipped.
  if (row.empty() || row == kFrameLogHeader || row.starts_with('#')) return false;
  std::string reason;
  std::optional<LoggedFrame> frame = ParseFrameLogRow(row, line_, reason);
  if (!frame) {
    // Ten malformed lines are noted and passed over; the eleventh ends the reading.
    if (++malformed_ > kMostMalformedLines) {
      StopAt(LogNote::Kind::kStopped, line_, "one malformed line too many (" + reason + ")");
    } else {
      Note(LogNote::Kind::kSkipped, line_, reason);
    }
    return false;
  }
  // A time earlier than the one before gives a negative difference and no note, and the next line
  // is then measured from it.
  if (previous_time_ && frame->time - *previous_time_ > kLongPause) {
    const auto pause =
        std::chrono::duration_cast<std::chrono::seconds>(frame->time - *previous_time_);
    Note(LogNote::Kind::kLongPause, line_,
         "comes " + std::to_string(pause.count()) + " s after the line before");
  }
  previous_time_ = frame->time;
  frame_ = *frame;
  has_frame_ = true;
  ++frames_in_pass_;
  return true;
}

void FrameLogReader::Note(LogNote::Kind kind, std::size_t line, std::string text) {
  // A later pass reads the same lines again: they were told the first time.
  if (pass_ == 0 && on_note_) on_note_(LogNote{kind, line, std::move(text)});
}

// Told on any pass, unlike Note, yet at most once, because Advance reads no further when stop_ is
// set.
void FrameLogReader::StopAt(LogNote::Kind kind, std::size_t line, std::string text) {
  stop_ = LogNote{kind, line, std::move(text)};
  if (on_note_) on_note_(*stop_);
}

bool FrameLogReader::CanRewind() const {
  if (in_ != nullptr) return in_->tellg() != std::streampos(-1);
  // Moving by 0 leaves the position alone, but fails on a pipe, which cannot go back.
  return ::lseek(fd_.Get(), 0, SEEK_CUR) >= 0;
}

bool FrameLogReader::Rewind() {
  if (stop_) return false;
  if (in_ != nullptr) {
    // Reading to the end leaves the stream in a failed state, in which seekg would do nothing.
    in_->clear();
    if (!in_->seekg(0)) return false;
  } else if (::lseek(fd_.Get(), 0, SEEK_SET) != 0) {
    return false;
  }
  begin_ = end_ = 0;
  at_end_ = false;
  // Back at 0 so that TakeLine looks for the byte order mark on the first line again.
  line_ = 0;
  malformed_ = 0;
  frames_in_pass_ = 0;
  previous_time_.reset();
  has_frame_ = false;
  ++pass_;
  return true;
}

// A stream never gives kWait, as only a descriptor makes FillBuffer return kNone, so the loop runs
// until the end or a stop.
FrameLog ReadFrameLog(std::istream& in) {
  FrameLog log;
  FrameLogReader reader(in);
  reader.SetOnNote([&](const LogNote& note) {
    // Notes of long pauses are dropped here, and a stop is picked up from Stop() after the loop.
    if (note.kind == LogNote::Kind::kSkipped) log.malformed.push_back({note.line, note.text});
  });
  while (reader.Advance() == FrameLogReader::Step::kFrame) log.frames.push_back(reader.Frame());
  if (reader.Stop() && reader.Stop()->kind == LogNote::Kind::kStopped) {
    log.stopped = MalformedLine{reader.Stop()->line, reader.Stop()->text};
  }
  return log;
}
