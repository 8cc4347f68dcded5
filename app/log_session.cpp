/*
 * Feeds a log with the frames a form shows and says at the end how many were lost. A realignment's
 * shift is kept until the next shown frame, which carries it into the log with the time. The
 * destructor detaches from the form, closes the log and builds its messages from the summary that
 * Close() returns.
 */
#include "app/log_session.h"

#include <QMetaObject>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <utility>

#include "form/form1.h"
#include "platform/qt_window/qt_panel_view.h"

void ReportAsNotice(FrameLogFile& log, QtPanelView& view) {
  // Reports come on the log's thread; the notice belongs to the window's.
  QWidget* window = &view.Window();
  QtPanelView* shown_on = &view;
  log.SetOnReport([window, shown_on](const std::string& message) {
    // The message is copied because the call runs later, on the window's thread. With the window
    // as context, Qt drops a queued call if the window is destroyed first.
    QMetaObject::invokeMethod(
        window, [shown_on, message] { shown_on->ShowNotice(message); }, Qt::QueuedConnection);
  });
}

LogSession::LogSession(std::string program, std::unique_ptr<FrameLogFile> log, Form1& form,
                       QtPanelView& view)
    : program_(std::move(program)), log_(std::move(log)), form_(form) {
  FrameLogFile& file = *log_;
  ReportAsNotice(file, view);
  form_.SetOnRealigned([this](std::int16_t shift) { realigned_by_ = shift; });
  shown_frames_ = form_.SubscribeToShownFrames([this, &file](const ShownFrame& frame) {
    file.Add({std::chrono::system_clock::now(), frame, std::exchange(realigned_by_, 0)});
  });
}

LogSession::~LogSession() {
  // Detach first: both callbacks use this session, and no frame may be added once the log is
  // closed.
  shown_frames_ = {};
  form_.SetOnRealigned({});
  const FrameLogFile::Summary summary = log_->Close();
  if (!summary.failure.empty())
    std::fprintf(stderr, "%s: %s\n", program_.c_str(), summary.failure.c_str());
  const char* named = log_->Path() == "-" ? "on standard output" : log_->Path().c_str();
  // With 3 dropped, 95 written and 2 unwritten the total is 100, and the messages say 3 of 100 and
  // the last 2 of 100.
  const auto total =
      static_cast<unsigned long long>(summary.dropped + summary.written + summary.unwritten);
  if (summary.dropped > 0) {
    std::fprintf(stderr, "%s: the log %s left out %llu of %llu frames: the disk did not keep up\n",
                 program_.c_str(), named, static_cast<unsigned long long>(summary.dropped), total);
  }
  if (summary.unwritten > 0) {
    std::fprintf(stderr, "%s: the log %s could not take the last %llu of %llu frames%s\n",
                 program_.c_str(), named, static_cast<unsigned long long>(summary.unwritten), total,
                 summary.failure.empty() ? ": its reader took nothing" : "");
  }
}
