#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "form/shown_frame_subscribers.h"
#include "recording/frame_log_file.h"

class Form1;
class QtPanelView;

// The log's reports (a write that failed, frames left out) shown as the window's notice.
void ReportAsNotice(FrameLogFile& log, QtPanelView& view);

// The log of a running panel: every frame the window shows goes to it, and its reports (a write
// that failed, frames left out) show as the window's notice. Ending the session flushes and closes
// the log and says on stderr what went wrong, if anything did; it must end before the panel does.
class LogSession {
 public:
  LogSession(std::string program, std::unique_ptr<FrameLogFile> log, Form1& form,
             QtPanelView& view);
  ~LogSession();
  LogSession(const LogSession&) = delete;
  LogSession& operator=(const LogSession&) = delete;

 private:
  std::string program_;
  std::unique_ptr<FrameLogFile> log_;
  ShownFrameSubscribers::Subscription shown_frames_;
  Form1& form_;
  // How far the frame count moved since the last frame logged, for the next one's mark.
  std::int16_t realigned_by_ = 0;
};
