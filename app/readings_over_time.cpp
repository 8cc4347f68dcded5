/*
 * Keeps a timed history of the frames shown, displays it in a window built on demand and can copy
 * the same frames to a log file. Add feeds the history and, while one is open, the recording. The
 * background menu and the shortcut lead to OpenWindow, StartRecording and StopRecording. Each
 * change of the recording is passed on to the window through ShowRecordingInWindow, and failures
 * go to the view as notices.
 */
#include "app/readings_over_time.h"

#include <QFileDialog>
#include <QMenu>
#include <QShortcut>
#include <chrono>

#include "app/log_session.h"
#include "platform/qt_window/qt_panel_view.h"

ReadingsOverTime::ReadingsOverTime(QtPanelView& view)
    : view_(view),
      choose_file_([](QWidget* parent, const QString& title, const QString& suggested,
                      const QString& filter) {
        // No overwrite question, since a recording is appended to the chosen file.
        return QFileDialog::getSaveFileName(parent, title, suggested, filter, nullptr,
                                            QFileDialog::DontConfirmOverwrite);
      }) {
  QWidget& panel = view_.Window();
  // The controls with menus of their own keep them; a right-click anywhere else comes here.
  panel.setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(&panel, &QWidget::customContextMenuRequested, &panel,
                   [this, &panel](const QPoint& where) {
                     auto* menu = new QMenu(&panel);
                     menu->setObjectName("BackgroundMenu");
                     // A new menu is built per click; without this they would pile up as children
                     // of the panel.
                     menu->setAttribute(Qt::WA_DeleteOnClose);
                     InsertMenuEntries(*menu, MenuEntriesNow());
                     menu->popup(panel.mapToGlobal(where));
                   });
  auto* open = new QShortcut(QKeySequence(kShortcut), &panel);
  QObject::connect(open, &QShortcut::activated, &panel, [this] { OpenWindow(); });
}

ReadingsOverTime::~ReadingsOverTime() {
  if (recording_) recording_->Close();
}

void ReadingsOverTime::Add(const ShownFrame& frame) {
  // The time is taken once, so history and recording carry the same stamp for a frame.
  const TimedFrame timed{std::chrono::system_clock::now(), frame};
  history_.Append(timed);
  if (recording_) recording_->Add(timed);
}

void ReadingsOverTime::OpenWindow() {
  if (!window_) {
    window_ = std::make_unique<ReadingsWindow>(history_);
    window_->SetChooseFile(choose_file_);
    // A recording may have started before the window existed, when this call had nothing to tell.
    ShowRecordingInWindow();
  }
  window_->show();
  window_->raise();
  window_->activateWindow();
}

std::vector<MenuEntry> ReadingsOverTime::MenuEntriesNow() {
  std::vector<MenuEntry> entries;
  entries.push_back(
      {std::string("Readings over time\t") + kShortcut, true, false, [this] { OpenWindow(); }});
  if (recording_) {
    entries.push_back(
        {"Recording to " + recording_->Path() + ": stop", true, true, [this] { StopRecording(); }});
  } else {
    entries.push_back({"Record the readings to a CSV file\u2026", true, false, [this] {
                         const QString path =
                             choose_file_(&view_.Window(), "Record the readings to a CSV file",
                                          "readings.csv", "CSV files (*.csv)");
                         // An empty path means the dialog was cancelled.
                         if (path.isEmpty()) return;
                         const std::string error = StartRecording(path.toStdString());
                         if (!error.empty()) view_.ShowNotice(error);
                       }});
  }
  return entries;
}

std::string ReadingsOverTime::StartRecording(const std::string& path) {
  // The running recording ends before the new file is opened, so a failed open leaves none
  // running.
  StopRecording();
  FrameLogFile::Opened opened = FrameLogFile::Open(path);
  if (!opened.log) return opened.error;
  ReportAsNotice(*opened.log, view_);
  recording_ = std::move(opened.log);
  ShowRecordingInWindow();
  return {};
}

void ReadingsOverTime::StopRecording() {
  if (!recording_) return;
  // The summary must be taken before reset destroys the log.
  const FrameLogFile::Summary summary = recording_->Close();
  recording_.reset();
  ShowRecordingInWindow();
  if (!summary.failure.empty()) view_.ShowNotice(summary.failure);
  // With 3 frames dropped and 97 written, the notice says 3 of 100.
  if (summary.dropped > 0) {
    view_.ShowNotice("The recording left out " + std::to_string(summary.dropped) + " of " +
                     std::to_string(summary.dropped + summary.written) +
                     " frames: the disk did not keep up.");
  }
}

void ReadingsOverTime::ShowRecordingInWindow() {
  if (window_)
    window_->ShowRecording(recording_ ? QString::fromStdString(recording_->Path()) : QString());
}
