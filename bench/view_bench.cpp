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
#include "panel/receive_handler.h"
#include "platform/qt_panel_view.h"
#include "platform/serial_port.h"
#include "window/form1_design.h"

namespace {

// Hands out a prepared buffer one character per Input read, starting over at its end.
class BufferSerialPort : public SerialPort {
 public:
  explicit BufferSerialPort(std::string bytes) : bytes_(std::move(bytes)) {}

  void SetCommPort(std::int16_t) override {}
  std::int16_t CommPort() const override { return 2; }
  void SetSettings(std::string_view) override {}
  void SetRThreshold(std::int16_t) override {}
  void SetInBufferSize(std::int16_t) override {}
  void SetInputLen(std::int16_t) override {}
  bool PortOpen() const override { return true; }
  void SetPortOpen(bool) override {}
  void SetOutput(std::string_view) override {}
  std::string Input() override {
    const char byte = bytes_[next_];
    if (++next_ == bytes_.size()) next_ = 0;
    return std::string(1, byte);
  }
  void SetOnComm(std::function<void()>) override {}

 private:
  std::string bytes_;
  std::size_t next_ = 0;
};

void BM_ReceiveRandomFramesIntoTheWindow(benchmark::State& state) {
  QtPanelView view(Form1Design());
  BufferSerialPort MSComm1(RandomFrames(4096));
  FrameSlotTexts FrameSlots{};
  std::int16_t FramePosition = 0;
  for (auto _ : state) {
    ReceiveTelemetryByte(MSComm1, view, FrameSlots, FramePosition);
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
