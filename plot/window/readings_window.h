#pragma once

#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>

#include "plot/history/frame_history.h"
#include "plot/window/readings_chart.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

// "Readings over time": the strip chart of the history with its controls. It repaints a few
// times a second while shown and running (less often for a span whose columns stand for longer),
// and not at all while hidden or paused; frames go on into the history either way. Space pauses and
// runs; the chart's context menu exports the shown span as CSV or PNG and copies the values under
// the crosshair.
class ReadingsWindow final : public QWidget {
 public:
  // Five times a second: a refresh costs about a millisecond, the most of what an open
  // window costs at the line rate.
  static constexpr int kRefreshMs = 200;
  // Asks where to save: the chosen path, or empty when the user cancelled.
  using ChooseFile = std::function<QString(QWidget* parent, const QString& title,
                                           const QString& suggested, const QString& filter)>;

  explicit ReadingsWindow(const FrameHistory& history, QWidget* parent = nullptr);

  ReadingsChart& Chart() { return *chart_; }
  void SetPaused(bool paused);
  void TogglePaused() { SetPaused(!chart_->Paused()); }
  // The shown span in the log's rows, and the chart as a picture at the screen's pixel ratio.
  // Each gives an error naming the file and the cause, or an empty text.
  QString ExportCsv(const QString& path) const;
  QString ExportPng(const QString& path) const;
  // The row of the frame under the crosshair, as the log writes it, to the clipboard.
  void CopyUnderCursor() const;
  // Where the dialogs of the menu's entries get their file from (a file dialog by default).
  void SetChooseFile(ChooseFile choose) { choose_file_ = std::move(choose); }
  // The path the panel records to, shown above the chart; empty when it does not.
  void ShowRecording(const QString& path);
  QString RecordingShown() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void ExportChosen(const QString& title, const QString& suggested, const QString& filter,
                    QString (ReadingsWindow::*write)(const QString&) const);
  void ShowError(const QString& error);

  const FrameHistory& history_;
  ReadingsChart* chart_;
  QPushButton* pause_;
  QComboBox* span_;
  std::array<QCheckBox*, kReadingCount> automatic_{};
  QLabel* recording_;
  QLabel* readout_;
  QLabel* error_;
  QTimer refresh_;
  ChooseFile choose_file_;
};
