// Cost of the readings a refresh writes to the three reading boxes (Text3, Text4, Text1) of the
// real window, offscreen: each iteration shows the next numbered frame's texts, those of the
// 2,400 frames of line_rate_bench's ten seconds over and over, and lets the window paint them. The
// reference is a plain QLineEdit of the same box, font and colours on a bare window, given the same
// texts with setText.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QWindow>
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "bench/telemetry_frames.h"
#include "form/form1_design.h"
#include "panel/form_events.h"
#include "platform/qt_window/form_text_box.h"
#include "platform/qt_window/qt_panel_view.h"

namespace {

struct NoEvents final : FormEvents {
  void Load() override {}
  void Click(CommandName) override {}
  void Change(ScrollBarName) override {}
  void Closed() override {}
};

constexpr std::uint32_t kLineRateFrames = 2400;

std::array<QString, 3> Texts(std::uint32_t k) {
  const ShownTexts shown = TextsOf(NumberedFrame(1 + k % kLineRateFrames).data());
  return {QString::fromStdString(shown.sonar), QString::fromStdString(shown.infrared),
          QString::fromStdString(shown.pulse)};
}

bool Exposed(QWidget& window) {
  QElapsedTimer waited;
  waited.start();
  while (!(window.windowHandle() != nullptr && window.windowHandle()->isExposed()) &&
         waited.elapsed() < 10000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  QCoreApplication::processEvents();
  return waited.elapsed() < 10000;
}

// Handles what the writes posted, as the event loop would next: the repaint among it.
void Paint() {
  QCoreApplication::sendPostedEvents();
}

void BM_ReadingsShownAndPainted(benchmark::State& state) {
  QtPanelView view(Form1Design());
  NoEvents events;
  view.Start(events);
  QWidget& window = view.Window();
  if (!Exposed(window)) state.SkipWithError("the window never showed");
  const std::array<FormTextBox*, 3> boxes = {window.findChild<FormTextBox*>("Text3"),
                                             window.findChild<FormTextBox*>("Text4"),
                                             window.findChild<FormTextBox*>("Text1")};
  std::uint32_t k = 1;
  for (auto _ : state) {
    const std::array<QString, 3> texts = Texts(k++);
    for (std::size_t i = 0; i < boxes.size(); ++i) boxes[i]->Show(texts[i]);
    Paint();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadingsShownAndPainted);

void BM_PlainLineEditsSetTextAndPainted(benchmark::State& state) {
  QtPanelView design_window(Form1Design());
  QWidget window;
  window.setFont(design_window.Window().font());
  window.resize(design_window.Window().size());
  std::array<std::unique_ptr<QLineEdit>, 3> boxes;
  const char* names[] = {"Text3", "Text4", "Text1"};
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const QLineEdit* like = design_window.Window().findChild<QLineEdit*>(names[i]);
    boxes[i] = std::make_unique<QLineEdit>(like->text(), &window);
    boxes[i]->setGeometry(like->geometry());
    boxes[i]->setAlignment(like->alignment());
    boxes[i]->setPalette(like->palette());
  }
  window.show();
  if (!Exposed(window)) state.SkipWithError("the window never showed");
  std::uint32_t k = 1;
  for (auto _ : state) {
    const std::array<QString, 3> texts = Texts(k++);
    for (std::size_t i = 0; i < boxes.size(); ++i) boxes[i]->setText(texts[i]);
    Paint();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainLineEditsSetTextAndPainted);

}  // namespace
