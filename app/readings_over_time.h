#pragma once

#include <QString>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "panel/shown_frame.h"
#include "platform/qt_window/text_box_menu.h"
#include "plot/history/frame_history.h"
#include "plot/window/readings_window.h"
#include "recording/frame_log_file.h"

class QtPanelView;

// The readings over time beside the panel. Every frame the window shows goes into the history
// from the first one on (an append of 8 bytes, and nothing else while the window is closed), so
// that the window, opened later, shows all of them. The window opens from the context menu of the
// panel's background or with Ctrl+T; the same menu starts and stops a recording to a CSV file,
// in the rows of --log, through the same log writer.
class ReadingsOverTime {
 public:
  static constexpr const char* kShortcut = "Ctrl+T";

  // `panel` is the window the menu and the shortcut go on; reports go to `view`'s notice.
  explicit ReadingsOverTime(QtPanelView& view);
  ~ReadingsOverTime();
  ReadingsOverTime(const ReadingsOverTime&) = delete;
  ReadingsOverTime& operator=(const ReadingsOverTime&) = delete;

  // What Form1 tells of each frame it showed.
  void Add(const ShownFrame& frame);

  void OpenWindow();
  // Null until the window is first opened.
  ReadingsWindow* Window() { return window_.get(); }
  const FrameHistory& History() const { return history_; }

  // The entries the background's menu shows now.
  std::vector<MenuEntry> MenuEntriesNow();
  // Starts recording to `path` (appended to, as --log does); an error naming the file, or empty.
  std::string StartRecording(const std::string& path);
  // Stops a recording and says what went wrong, if anything did, as the window's notice.
  void StopRecording();
  bool Recording() const { return recording_ != nullptr; }
  // Where the recording entry asks for its file (a file dialog by default).
  void SetChooseFile(ReadingsWindow::ChooseFile choose) { choose_file_ = std::move(choose); }

 private:
  void ShowRecordingInWindow();

  QtPanelView& view_;
  FrameHistory history_;
  std::unique_ptr<ReadingsWindow> window_;
  std::unique_ptr<FrameLogFile> recording_;
  ReadingsWindow::ChooseFile choose_file_;
};
