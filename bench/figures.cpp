/*
 * Prints results in a fixed line format, and holds the small statistics and command-line helpers
 * the harnesses share.
 */
#include "bench/figures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

void PrintFigure(std::string_view name, double value, std::string_view unit, std::string_view aim) {
  std::printf("figure %-28.*s %14.4f %-10.*s %.*s\n", static_cast<int>(name.size()), name.data(),
              value, static_cast<int>(unit.size()), unit.data(), static_cast<int>(aim.size()),
              aim.data());
  std::fflush(stdout);
}

double Percentile(std::vector<double> samples, double p) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  // With 7 samples and p = 50, 3.5 rounds up to rank 4, the middle sample at index 3.
  const auto rank =
      static_cast<std::size_t>(std::ceil(p / 100 * static_cast<double>(samples.size())));
  // Ranks count from 1; p = 0 gives rank 0, which the clamp raises to the smallest sample.
  return samples[std::clamp<std::size_t>(rank, 1, samples.size()) - 1];
}

bool HasFlag(int argc, char** argv, std::string_view flag) {
  for (int i = 1; i < argc; ++i)
    if (argv[i] == flag) return true;
  return false;
}
