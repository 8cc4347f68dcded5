// The floor at the line rate: the least a Qt Widgets window can do to show each refresh's
// readings, to weigh the panel's own cost against. A bare QSerialPort on the line named on the
// command line, read as the panel reads it (the read notifier held from the first byte until a
// refresh finds the line quiet, the line polled once before each refresh), and a bare window
// the panel's size, on the same X settings as the panel, that repaints at most once a refresh
// only the four areas a numbered frame changes in the panel whatever else it does: the three
// reading boxes (filled, and the reading drawn in the boxes' font) and the pulse indicator's
// box (filled with a colour from the pulse byte). No bars, no handler, no design. Under the
// commands of a harness:
//   usage    CPU time, context switches and resident memory of this process
//   count    "count <bytes read so far>"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QSerialPort>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <string>

#include "app/start_toolkit.h"
#include "bench/probe_commands.h"
#include "form/form1_design.h"
#include "panel/window_design.h"
#include "platform/qt_serial/apply_line_settings.h"
#include "platform/qt_serial/read_notifier.h"
#include "platform/qt_window/design_drawing.h"

namespace {

constexpr int kRefreshMs = 16;

QRect BoxOf(TextBoxName name) {
  for (const TextBoxDesign& box : Form1Design().text_boxes)
    if (box.name == name) return WidgetRect(box.box);
  return {};
}

QRect PulseIndicatorBox() {
  return WidgetRect(Form1Design().shapes.back().box);
}

// The three readings of the last whole frame: sonar, infrared distance, pulse.
struct Readings {
  QString sonar = QStringLiteral("000");
  QString infrared = QStringLiteral("00");
  QString pulse = QStringLiteral("00");
  std::uint8_t pulse_byte = 0;
};

class RefreshWindow final : public QWidget {
 public:
  RefreshWindow() {
    const WindowProperties& form = Form1Design().window;
    resize(TwipsToWholePixels(form.inner_width), TwipsToWholePixels(form.inner_height));
    font_ = QFont(QStringLiteral("Courier New"), form.font.points, QFont::Bold);
    boxes_ = {BoxOf(TextBoxName::Text3), BoxOf(TextBoxName::Text4), BoxOf(TextBoxName::Text1)};
    areas_ = QRegion(pulse_box_);
    for (const QRect& box : boxes_) areas_ += box;
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

  void Show(const Readings& readings) {
    readings_ = readings;
    update(areas_);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    if (!event->region().subtracted(areas_).isEmpty()) painter.fillRect(event->rect(), Qt::white);
    painter.fillRect(pulse_box_, QColor(readings_.pulse_byte, 255 - readings_.pulse_byte, 0));
    painter.setFont(font_);
    painter.setPen(Qt::blue);
    const std::array<const QString*, 3> texts = {&readings_.sonar, &readings_.infrared,
                                                 &readings_.pulse};
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
      painter.fillRect(boxes_[i], QColor(0xFF, 0xC0, 0xC0));
      painter.drawText(boxes_[i], Qt::AlignCenter, *texts[i]);
    }
  }

 private:
  QFont font_;
  std::array<QRect, 3> boxes_;
  QRect pulse_box_ = PulseIndicatorBox();
  QRegion areas_;
  Readings readings_;
};

}  // namespace

int main(int argc, char** argv) {
  // Started as the panel is, so that it sends its pictures the same way.
  const auto app = StartToolkit(argc, argv);
  if (argc < 2) return 2;
  QSerialPort port(QString::fromLocal8Bit(argv[1]));
  ApplyLineSettings(port, ParseLineSettings("9600,n,8,1"));

  RefreshWindow window;
  window.show();

  std::int64_t count = 0;
  std::array<std::uint8_t, 4> frame{};
  std::size_t in_frame = 0;
  Readings readings;
  QSocketNotifier* notifier = nullptr;
  bool holding = false;
  bool read_since_refresh = false;
  QTimer refresh;
  refresh.setInterval(kRefreshMs);
  refresh.setTimerType(Qt::PreciseTimer);

  QObject::connect(&port, &QSerialPort::readyRead, [&] {
    const QByteArray bytes = port.readAll();
    count += bytes.size();
    read_since_refresh = true;
    for (const char byte : bytes) {
      frame[in_frame++] = static_cast<std::uint8_t>(byte);
      if (in_frame < frame.size()) continue;
      in_frame = 0;
      readings.sonar = QString::number(frame[0] * 256 + frame[1]);
      readings.infrared = QString::number(frame[2]);
      readings.pulse = QString::number(frame[3]);
      readings.pulse_byte = frame[3];
    }
    if (!notifier) return;
    // Qt enables the notifier again after each read it makes.
    notifier->setEnabled(false);
    if (holding) return;
    holding = true;
    refresh.start();
  });
  QObject::connect(&refresh, &QTimer::timeout, [&] {
    read_since_refresh = false;
    port.waitForReadyRead(0);
    if (port.error() == QSerialPort::TimeoutError) port.clearError();
    window.Show(readings);
    if (read_since_refresh) return;
    refresh.stop();
    holding = false;
    notifier->setEnabled(true);
  });

  ProbeCommands commands;
  commands.On("usage", [] { ProbeCommands::ReplyUsage(); });
  commands.On("count", [&] { ProbeCommands::Reply("count " + std::to_string(count)); });
  const bool opened = port.open(QIODevice::ReadOnly);
  notifier = opened ? ReadNotifierOf(port) : nullptr;
  ProbeCommands::Reply(opened && notifier ? "ready" : "failed");
  return app->exec();
}
