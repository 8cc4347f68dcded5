// Cost of the receive handler per byte when it writes to the real window (QtPanelView,
// offscreen) rather than to a view that does nothing; the event loop does not run, so this is
// the cost of the property writes alone, without any painting. Then the cost of showing a new
// pulse reading in the pulse indicator: painted, and blended from its kept pixels.

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/telemetry_frames.h"
#include "form/form1_design.h"
#include "panel/form_context.h"
#include "panel/receive_handler.h"
#include "panel/serial_port.h"
#include "platform/qt_window/design_drawing.h"
#include "platform/qt_window/qt_panel_view.h"
#include "platform/qt_window/shape_pixels.h"
#include "test_support/buffer_serial_port.h"

namespace {

void BM_ReceiveRandomFramesIntoTheWindow(benchmark::State& state) {
  QtPanelView view(Form1Design());
  BufferSerialPort MSComm1(RandomFrames(4096));
  FormContext form{view, MSComm1};
  for (auto _ : state) {
    ReceiveTelemetryByte(form);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReceiveRandomFramesIntoTheWindow);

// The pulse indicator as the window has it, on a surface of its size at a pixel ratio.
struct PulseIndicatorScene {
  explicit PulseIndicatorScene(double pixel_ratio) : ratio(pixel_ratio) {
    for (const ShapeDesign& shape : Form1Design().shapes)
      if (shape.name == ShapeName::Shape61) box = PixelRect(shape.box);
    area = box.toAlignedRect().adjusted(-1, -1, 1, 1);
    surface = QImage((QSizeF(area.right() + 1, area.bottom() + 1) * ratio).toSize(),
                     QImage::Format_RGB32);
    surface.setDevicePixelRatio(ratio);
  }
  // The next reading's outline and fill, as the pulse handler writes them.
  std::pair<OutlineKind, QColor> Reading(int p) const {
    return {static_cast<OutlineKind>(std::nearbyint((p % 256) / 52.0)), ToQColor(p % 256 * 300)};
  }
  double ratio;
  QRectF box;
  QRect area;
  QImage surface;
};

void BM_PaintPulseIndicator(benchmark::State& state) {
  PulseIndicatorScene scene(static_cast<double>(state.range(0)));
  QPainter painter(&scene.surface);
  int p = 0;
  for (auto _ : state) {
    const auto [kind, fill] = scene.Reading(p += 7);
    painter.fillRect(scene.area, ToQColor(Form1Design().window.back_colour));
    PaintShape(painter, scene.box, kind, fill, true, scene.ratio);
  }
}
BENCHMARK(BM_PaintPulseIndicator)->Arg(1)->Arg(2);

void BM_BlendPulseIndicator(benchmark::State& state) {
  PulseIndicatorScene scene(static_cast<double>(state.range(0)));
  ShapePixels pixels(scene.area, scene.box, true, ToQColor(Form1Design().window.back_colour));
  QPainter painter(&scene.surface);
  int p = 0;
  for (auto _ : state) {
    const auto [kind, fill] = scene.Reading(p += 7);
    painter.fillRect(scene.area, ToQColor(Form1Design().window.back_colour));
    if (!pixels.Draw(painter, kind, fill, scene.ratio)) state.SkipWithError("painted directly");
  }
}
BENCHMARK(BM_BlendPulseIndicator)->Arg(1)->Arg(2);

}  // namespace
