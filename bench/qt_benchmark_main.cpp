// The entry of the Google Benchmark harnesses that need a QApplication, started as the panel's
// is, offscreen unless the caller chose a platform.

#include <benchmark/benchmark.h>

#include "app/start_toolkit.h"

int main(int argc, char** argv) {
  const auto app = StartToolkit(argc, argv, {.display = ToolkitDisplay::kOffscreenUnlessChosen});
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
