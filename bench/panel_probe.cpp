// The panel as the program runs it, with COM 2 on the line named on the command line (or, with
// --bound, as this user's bindings have it), under
// the commands of a harness (latency_bench, idle_bench, startup_memory_bench):
//   open     moves SERVO one step, which opens COM 2 as the user's first move does
//   watch    starts timing numbered frames
//   report   the timings: "held <k> <ns>", "painted <k> <ns>", "paints <n>", then "end"
//   usage    CPU time, context switches and resident memory of this process
//   plot     opens the "Readings over time" window; unplot closes it
//   history  how many frames the readings over time hold: "history <n>"
// Nothing here runs unless a command or the panel's own events wake the process.

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/panel_app.h"
#include "app/start_toolkit.h"
#include "bench/bench_clock.h"
#include "bench/bench_panel.h"
#include "bench/probe_commands.h"
#include "bench/telemetry_frames.h"

namespace {

// Times each numbered frame from the harness: when the view holds it (Text of the three
// reading boxes reads it back, checked after each OnComm) and when the sonar box, or the face
// that shows its readings, has finished a paint that shows it or a newer frame.
class FrameTimer final : public QObject {
 public:
  explicit FrameTimer(PanelApp& panel)
      : panel_(panel), sonar_box_(panel.View().Window().findChild<QLineEdit*>("Text3")) {
    held_.reserve(1 << 16);
    painted_.reserve(1 << 16);
    panel_.MSComm1().SetOnComm([this] {
      panel_.Form().OnComm();
      AfterOnComm();
    });
    sonar_box_->installEventFilter(this);
    if (auto* face = panel.View().Window().findChild<QWidget*>("Text3Face"))
      face->installEventFilter(this);
  }

  void Report() const {
    for (const auto& [k, ns] : held_)
      ProbeCommands::Reply("held " + std::to_string(k) + " " + std::to_string(ns));
    for (const auto& [k, ns] : painted_)
      ProbeCommands::Reply("painted " + std::to_string(k) + " " + std::to_string(ns));
    ProbeCommands::Reply("paints " + std::to_string(paints_));
    ProbeCommands::Reply("end");
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint) return false;
    // Paint first, so the time is that of the finished paint.
    watched->event(event);
    const std::int64_t now = MonotonicNs();
    ++paints_;
    const unsigned shown = sonar_box_->text().toUInt();
    while (next_to_paint_ < held_.size() && held_[next_to_paint_].first <= shown)
      painted_.emplace_back(held_[next_to_paint_++].first, now);
    return true;
  }

 private:
  void AfterOnComm() {
    const std::string sonar = panel_.View().Text(TextBoxName::Text3);
    if (sonar == last_sonar_) return;
    last_sonar_ = sonar;
    const unsigned long k = std::stoul(sonar);
    const ShownTexts expected = TextsOf(NumberedFrame(static_cast<std::uint32_t>(k)).data());
    const ShownTexts held{sonar, panel_.View().Text(TextBoxName::Text4),
                          panel_.View().Text(TextBoxName::Text1)};
    if (held == expected) held_.emplace_back(static_cast<unsigned>(k), MonotonicNs());
  }

  PanelApp& panel_;
  QLineEdit* sonar_box_;
  std::string last_sonar_;
  std::vector<std::pair<unsigned, std::int64_t>> held_;
  std::vector<std::pair<unsigned, std::int64_t>> painted_;
  std::size_t next_to_paint_ = 0;
  int paints_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const auto app = StartToolkit(argc, argv, {.display = ToolkitDisplay::kOffscreenUnlessChosen});
  if (argc < 2) return 2;
  const std::string line = argv[1];

  FirstPaintReport first_paint;
  ProbeCommands commands;
  // "--bound": COM n as the program finds it, through this user's bindings.
  PanelApp panel(line == "--bound" ? SystemComPortMap() : ComTwoOn(line));
  std::unique_ptr<FrameTimer> frames;

  commands.On("open", [&] { ProbeCommands::Reply(MoveServoOnce(panel) ? "open" : "closed"); });
  commands.On("watch", [&] {
    frames = std::make_unique<FrameTimer>(panel);
    ProbeCommands::Reply("watching");
  });
  commands.On("report", [&] {
    if (frames) frames->Report();
  });
  commands.On("usage", [] { ProbeCommands::ReplyUsage(); });
  commands.On("plot", [&] {
    panel.Readings().OpenWindow();
    ProbeCommands::Reply("plot");
  });
  commands.On("unplot", [&] {
    if (panel.Readings().Window()) panel.Readings().Window()->close();
    ProbeCommands::Reply("unplot");
  });
  commands.On("history", [&] {
    ProbeCommands::Reply("history " + std::to_string(panel.Readings().History().Size()));
  });

  panel.Start();
  return app->exec();
}
