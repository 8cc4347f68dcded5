// Cost of the receive handler per byte when it writes to the real window (QtPanelView,
// offscreen) rather than to a view that does nothing; the event loop does not run, so this is
// the cost of the property writes alone, without any painting.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/telemetry_frames.h"
#include "panel/form_context.h"
#include "panel/receive_handler.h"
#include "platform/interfaces/serial_port.h"
#include "platform/qt_window/qt_panel_view.h"
#include "test_support/buffer_serial_port.h"
#include "window/form1_design.h"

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

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
