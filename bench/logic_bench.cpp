// Cost of the receive handler per byte, with a view that draws nothing.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "panel/control_roles.h"
#include "panel/form_context.h"
#include "panel/receive_handler.h"
#include "panel/serial_port.h"
#include "test_support/buffer_serial_port.h"
#include "test_support/no_op_panel_view.h"

namespace {

constexpr std::size_t kFrames = 4096;

// Whole frames, so the buffer starts over on a frame boundary.
std::string RandomFrames() {
  std::mt19937 random(20240501);
  std::uniform_int_distribution<int> byte(0, 255);
  std::string bytes(4 * kFrames, '\0');
  for (char& b : bytes) b = static_cast<char>(byte(random));
  return bytes;
}

std::string FramesWithSonarHigh255() {
  std::string bytes = RandomFrames();
  for (std::size_t i = 1; i < bytes.size(); i += 4) bytes[i] = static_cast<char>(255);
  return bytes;
}

// Reference: only pulling each byte through Input, as the handler's first step does.
void BM_InputOnly(benchmark::State& state) {
  BufferSerialPort port(RandomFrames());
  SerialPort* MSComm1 = &port;
  benchmark::DoNotOptimize(MSComm1);  // keep the call virtual, as the handler's is
  for (auto _ : state) {
    std::string received = MSComm1->Input();
    benchmark::DoNotOptimize(received);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InputOnly);

// Reference: the facade calls that one frame makes, and nothing else (4 Input, 39 Visible,
// 3 Text writes, 2 Text reads, 1 Shape, 4 FillColor). Counted per byte, like the handler.
void BM_FacadeCallsOfAFrame(benchmark::State& state) {
  BufferSerialPort port(RandomFrames());
  NoOpPanelView no_op_view;
  SerialPort* MSComm1 = &port;
  PanelView* view = &no_op_view;
  benchmark::DoNotOptimize(MSComm1);
  benchmark::DoNotOptimize(view);
  const std::string reading = "255";
  for (auto _ : state) {
    for (int byte = 0; byte < 4; ++byte) benchmark::DoNotOptimize(MSComm1->Input());
    for (ShapeName bar : kSonarBars) view->SetVisible(bar, true);
    for (ShapeName bar : kInfraredBars) view->SetVisible(bar, false);
    for (TextBoxName box : {TextBoxName::Text3, TextBoxName::Text4, TextBoxName::Text1})
      view->SetText(box, reading);
    benchmark::DoNotOptimize(view->Text(TextBoxName::Text3));
    benchmark::DoNotOptimize(view->Text(TextBoxName::Text4));
    view->SetShape(ShapeName::Shape61, 4);
    for (int byte = 0; byte < 4; ++byte) view->SetFillColor(ShapeName::Shape61, 76500);
  }
  state.SetItemsProcessed(4 * state.iterations());
}
BENCHMARK(BM_FacadeCallsOfAFrame);

// One received byte per iteration.
void BM_ReceiveRandomFrames(benchmark::State& state) {
  BufferSerialPort MSComm1(RandomFrames());
  NoOpPanelView view;
  FormContext form{view, MSComm1};
  for (auto _ : state) {
    ReceiveTelemetryByte(form);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReceiveRandomFrames);

// One whole frame per iteration, each with the largest sonar high byte.
void BM_ReceiveFrameSonarHigh255(benchmark::State& state) {
  BufferSerialPort MSComm1(FramesWithSonarHigh255());
  NoOpPanelView view;
  FormContext form{view, MSComm1};
  for (auto _ : state) {
    for (int byte = 0; byte < 4; ++byte) ReceiveTelemetryByte(form);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReceiveFrameSonarHigh255);

}  // namespace

BENCHMARK_MAIN();
