/*
 * Surrounds the chart with its controls and ties button, keys, menu and timer to it. All ways to
 * pause end in SetPaused(), which keeps the chart, the button's caption and the refresh timer in
 * step. The timer drives Follow() and runs only while the window is shown and the chart is not
 * paused, so showing and hiding have to start and stop it too. Exports take the span or picture
 * from the chart and return an error text, which ExportChosen() passes to the label below.
 */
#include "plot/window/readings_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>

#include "plot/history/span_csv.h"
#include "recording/log_row_format.h"

namespace {

using std::chrono::seconds;

struct SpanChoice {
  const char* text;
  std::optional<seconds> span;  // nullopt: the whole history
};
// The combo box is filled in this order, and its index is used directly as the index here.
constexpr std::array<SpanChoice, 9> kSpans = {{
    {"5 s", seconds(5)},
    {"10 s", seconds(10)},
    {"30 s", seconds(30)},
    {"1 min", seconds(60)},
    {"5 min", seconds(300)},
    {"10 min", seconds(600)},
    {"30 min", seconds(1800)},
    {"1 h", seconds(3600)},
    {"All", std::nullopt},
}};
constexpr int kFirstSpan = 3;  // a minute
// Indexed by the value of Reading, so the order must match the enum.
constexpr std::array<const char*, kReadingCount> kReadingNames = {"sonar", "infrared", "pulse",
                                                                  "servo"};

QString DefaultChooseFile(QWidget* parent, const QString& title, const QString& suggested,
                          const QString& filter) {
  return QFileDialog::getSaveFileName(parent, title, suggested, filter);
}

}  // namespace

// Qt::Window makes this a window of its own even with a parent. The widgets are children of it, so
// Qt deletes them along with it.
ReadingsWindow::ReadingsWindow(const FrameHistory& history, QWidget* parent)
    : QWidget(parent, Qt::Window),
      history_(history),
      chart_(new ReadingsChart(history, this)),
      pause_(new QPushButton("Pause", this)),
      span_(new QComboBox(this)),
      recording_(new QLabel(this)),
      readout_(new QLabel(this)),
      error_(new QLabel(this)),
      choose_file_(DefaultChooseFile) {
  setWindowTitle("Readings over time");
  resize(900, 620);

  // The chart keeps the keyboard, so that Space is always the pause key.
  pause_->setFocusPolicy(Qt::NoFocus);
  span_->setFocusPolicy(Qt::NoFocus);
  for (const SpanChoice& choice : kSpans) span_->addItem(choice.text);
  span_->setCurrentIndex(kFirstSpan);
  // The combo box is not connected yet, so its first choice has to be passed on by hand.
  chart_->SetSpan(kSpans[kFirstSpan].span);

  auto* controls = new QHBoxLayout;
  controls->addWidget(pause_);
  controls->addWidget(new QLabel("Span:", this));
  controls->addWidget(span_);
  controls->addSpacing(12);
  controls->addWidget(new QLabel("Automatic scale:", this));
  for (const Reading reading : kReadings) {
    const auto i = static_cast<std::size_t>(reading);
    QCheckBox* box = automatic_[i] = new QCheckBox(kReadingNames[i], this);
    box->setFocusPolicy(Qt::NoFocus);
    // Set before connecting, so no toggle reaches the chart; its scales start out automatic
    // anyway.
    box->setChecked(true);
    connect(box, &QCheckBox::toggled, this,
            [this, reading](bool on) { chart_->SetAutomatic(reading, on); });
    controls->addWidget(box);
  }
  controls->addStretch();
  controls->addWidget(recording_);

  readout_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // Room for both lines the readout can have, so that the chart does not change its height when
  // marks or crosshair come and go.
  readout_->setMinimumHeight(readout_->fontMetrics().lineSpacing() * 2);
  error_->setWordWrap(true);
  error_->hide();
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(controls);
  layout->addWidget(chart_, 1);
  layout->addWidget(readout_);
  layout->addWidget(error_);

  connect(pause_, &QPushButton::clicked, this, [this] { TogglePaused(); });
  connect(span_, &QComboBox::currentIndexChanged, this, [this](int index) {
    // Qt gives -1 when nothing is selected, which would become a huge index in the cast.
    if (index >= 0) chart_->SetSpan(kSpans[static_cast<std::size_t>(index)].span);
  });
  chart_->OnReadoutChanged([this] { readout_->setText(chart_->Readout()); });

  refresh_.setInterval(kRefreshMs);
  // Only connected here; showEvent() starts the timer.
  connect(&refresh_, &QTimer::timeout, this, [this] { chart_->Follow(); });
  chart_->setFocus();
}

void ReadingsWindow::SetPaused(bool paused) {
  chart_->SetPaused(paused);
  // The caption names what a click will do, not the present state.
  pause_->setText(paused ? "Run" : "Pause");
  // When set running while hidden, the timer stays off until showEvent() starts it.
  if (paused)
    refresh_.stop();
  else if (isVisible())
    refresh_.start();
}

QString ReadingsWindow::ExportCsv(const QString& path) const {
  // The span is taken at the time of the call: while running, it ends just after the newest frame
  // of that moment.
  const ReadingsChart::Shown shown = chart_->ShownSpan();
  const std::string csv = SpanCsv(history_, shown.start, shown.end);
  QFile file(path);
  // A short write counts as a failure too. QFile buffers what it is given, so an error such as a
  // full disk may show only in the flush.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      file.write(csv.data(), static_cast<qint64>(csv.size())) != static_cast<qint64>(csv.size()) ||
      !file.flush()) {
    return "Cannot write " + path + ": " + file.errorString();
  }
  return {};
}

QString ReadingsWindow::ExportPng(const QString& path) const {
  QImageWriter writer(path, "png");
  // The picture is painted anew by the code that draws the screen, so the crosshair and marks on
  // show are in it.
  if (!writer.write(chart_->Picture(chart_->devicePixelRatioF())))
    return "Cannot write " + path + ": " + writer.errorString();
  return {};
}

void ReadingsWindow::CopyUnderCursor() const {
  const auto under = chart_->UnderCursor();
  // Without a frame under the crosshair the clipboard keeps what it had.
  if (!under) return;
  std::string row;
  LogRowFormat().Append(*under, row);
  // The row ends with a line break, which trimmed() takes off.
  QApplication::clipboard()->setText(QString::fromStdString(row).trimmed());
}

void ReadingsWindow::ShowRecording(const QString& path) {
  recording_->setText(path.isEmpty() ? QString() : "\u25CF Recording to " + path);
}

QString ReadingsWindow::RecordingShown() const {
  return recording_->text();
}

// The chart has the focus and leaves keys to the window: Space and Copy work wherever the
// focus is in it.
void ReadingsWindow::keyPressEvent(QKeyEvent* event) {
  // Space with a modifier, such as Ctrl, is not the pause key and goes on to the base class.
  if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
    TogglePaused();
  } else if (event->matches(QKeySequence::Copy)) {
    CopyUnderCursor();
  } else {
    QWidget::keyPressEvent(event);
  }
}

void ReadingsWindow::showEvent(QShowEvent* event) {
  // A chart that was paused before it was hidden stays paused when it is shown again.
  if (!chart_->Paused()) refresh_.start();
  QWidget::showEvent(event);
}

void ReadingsWindow::hideEvent(QHideEvent* event) {
  refresh_.stop();
  QWidget::hideEvent(event);
}

void ReadingsWindow::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  menu.addAction(chart_->Paused() ? "Run" : "Pause", QKeySequence(Qt::Key_Space),
                 [this] { TogglePaused(); });
  QAction* copy = menu.addAction("Copy the values under the crosshair", QKeySequence::Copy,
                                 [this] { CopyUnderCursor(); });
  // CopyUnderCursor() would do nothing without a frame, so the entry is greyed out instead.
  copy->setEnabled(chart_->UnderCursor().has_value());
  menu.addSeparator();
  menu.addAction("Export the shown span as CSV\u2026", [this] {
    ExportChosen("Export the shown span as CSV", "readings.csv", "CSV files (*.csv)",
                 &ReadingsWindow::ExportCsv);
  });
  menu.addAction("Export the chart as PNG\u2026", [this] {
    ExportChosen("Export the chart as PNG", "readings.png", "PNG pictures (*.png)",
                 &ReadingsWindow::ExportPng);
  });
  // exec() returns only once the menu has closed, so the menu can live on the stack. The event
  // loop runs on meanwhile, and so does the refresh timer.
  menu.exec(event->globalPos());
}

// Both exports share this path; write is the member function that does the actual writing.
void ReadingsWindow::ExportChosen(const QString& title, const QString& suggested,
                                  const QString& filter,
                                  QString (ReadingsWindow::*write)(const QString&) const) {
  const QString path = choose_file_(this, title, suggested, filter);
  // Cancelling writes nothing and leaves an error from an earlier export in view.
  if (path.isEmpty()) return;
  // A success returns an empty text, which hides the error of an earlier try.
  ShowError((this->*write)(path));
}

void ReadingsWindow::ShowError(const QString& error) {
  error_->setText(error);
  // A hidden label takes no room in the layout, so the chart gets the height back.
  error_->setVisible(!error.isEmpty());
}
