// How the frame aligner's rule fares against the line as the simulated board and a USB adapter
// put it on the port, and as the panel reads it: for every rule tried, the false realignments
// over a million frames that start in step, and the time from an opening mid-frame until the
// count is in step, at 40 frames a second. The line is the board simulator's own LineSchedule
// (byte times at 9600 baud, the chosen pause, the adapter's latency timer with its random
// lateness); the reader is either prompt (each delivery read as it comes, what the serial facade
// does without a window) or paced as in the window (the first bytes after a quiet spell read at
// once, the rest taken at refreshes 16 ms apart; only a read the line woke tells its quiet, less
// the line time of the read's other bytes).
//
//   alignment_model_bench [frames]   (default 1000000)
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "panel/frame_aligner.h"
#include "tools/board_sim/line_schedule.h"

namespace {

using std::chrono::nanoseconds;
constexpr double kBytesPerSecond = 960;
constexpr nanoseconds kRefresh = std::chrono::milliseconds(16);
constexpr nanoseconds kByteTime{static_cast<std::int64_t>(1e9 / kBytesPerSecond)};

struct Arrival {
  nanoseconds at;
  std::int16_t index;  // the byte's place in its board frame
};

std::vector<Arrival> Line(LineTiming timing, std::uint64_t frames, std::uint64_t seed,
                          std::uint64_t skip_bytes) {
  LineSchedule line(kBytesPerSecond, timing, seed);
  std::vector<Arrival> bytes;
  bytes.reserve(frames * 4);
  std::uint64_t skipped = 0;
  for (std::uint64_t f = 0; f < frames; ++f) {
    for (std::int16_t i = 0; i < 4; ++i) {
      const auto at = line.Arrival(f, static_cast<std::size_t>(i));
      if (at && skipped++ >= skip_bytes) bytes.push_back({*at, i});
    }
  }
  return bytes;
}

// The quiet the facade reports for each byte, as the reader sees the deliveries.
std::vector<std::int32_t> Quiet(const std::vector<Arrival>& bytes, bool paced) {
  std::vector<std::int32_t> quiet(bytes.size(), 0);
  std::optional<nanoseconds> last_read;
  std::optional<nanoseconds> last_refresh;
  bool held = false;
  std::size_t next = 0;
  auto ms = [](nanoseconds d) { return static_cast<std::int32_t>(d.count() / 1'000'000); };
  while (next < bytes.size()) {
    nanoseconds read_at;
    bool woken = true;
    if (!held) {
      read_at = bytes[next].at;  // the notifier wakes the reader as the bytes come
    } else {
      // The refresh: served at once after a quiet spell, else a refresh interval after the last.
      read_at = std::max(*last_read, last_refresh ? *last_refresh + kRefresh : *last_read);
      last_refresh = read_at;
      woken = false;
      if (bytes[next].at > read_at) {
        held = false;  // the refresh found the line quiet: the notifier is on again
        continue;
      }
    }
    const std::size_t first = next;
    while (next < bytes.size() && bytes[next].at <= read_at) ++next;
    // Less the time the line took to carry the read's other bytes, as the facade reckons it.
    const auto carried = kByteTime * static_cast<std::int64_t>(next - first - 1);
    if (woken && last_read) quiet[first] = std::max(0, ms(read_at - *last_read - carried));
    last_read = read_at;
    held = paced;
  }
  return quiet;
}

struct Tally {
  std::uint64_t false_moves = 0;
  std::vector<double> realign_s;  // per opening
};

// Feeds one rule; `in_step_from`: the count starts in step when true (false moves counted),
// otherwise the time until it is in step is noted.
void Feed(FrameAligner::Rule rule, const std::vector<Arrival>& bytes,
          const std::vector<std::int32_t>& quiet, Tally& tally, bool count_false) {
  FrameAligner aligner(rule);
  std::int16_t position = count_false ? bytes.front().index : 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const bool in_step = position == bytes[i].index;
    position = aligner.Place(quiet[i], position);
    if (aligner.TakeShift() != 0 && count_false && in_step) ++tally.false_moves;
    if (!count_false && position == bytes[i].index && i > 0) {
      // In step from here on only if the next byte agrees as well; a chance match is rare and
      // short, so the first byte in step after a move is taken.
      tally.realign_s.push_back(static_cast<double>((bytes[i].at - bytes.front().at).count()) /
                                1e9);
      return;
    }
    if (!count_false && in_step && i == 0) {
      tally.realign_s.push_back(0);
      return;
    }
    position = static_cast<std::int16_t>((position + 1) % 4);
  }
  if (!count_false) tally.realign_s.push_back(1e9);  // never
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : std::min(v[v.size() / 2], 99.0);
}
double Worst(const std::vector<double>& v) {
  return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t frames = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1'000'000;
  // Short spells of 4 or 5 ms, each with 6 or 8 to agree; long ones of 16 or 18 ms with 3 or 4.
  // A rule whose short spells can never agree tries the long ones alone.
  constexpr int kNever = 1 << 30;
  std::vector<FrameAligner::Rule> rules;
  for (const FrameAligner::Evidence brief :
       {FrameAligner::Evidence{4, 8}, {5, 6}, {5, 8}, {16, kNever}})
    for (const FrameAligner::Evidence long_spell :
         {FrameAligner::Evidence{16, 4}, {18, 3}, {18, 4}})
      rules.push_back({brief, long_spell});
  const auto name = [&](const FrameAligner::Rule& r) {
    const std::string brief =
        r.short_spell.agreeing == kNever
            ? "-"
            : std::to_string(r.short_spell.quiet_ms) + "x" + std::to_string(r.short_spell.agreeing);
    return brief + "," + std::to_string(r.long_spell.quiet_ms) + "x" +
           std::to_string(r.long_spell.agreeing);
  };

  struct Scenario {
    const char* name;
    double pause_ms;
    double latency_ms;
  };
  const Scenario splitting[] = {
      {"back to back, direct", 0, 0}, {"back to back, 1 ms", 0, 1},
      {"back to back, 2 ms", 0, 2},   {"back to back, 4 ms", 0, 4},
      {"back to back, 8 ms", 0, 8},   {"back to back, 12 ms", 0, 12},
      {"back to back, 16 ms", 0, 16}, {"5 ms pauses, 2 ms", 5, 2},
      {"5 ms pauses, 4 ms", 5, 4},    {"5 ms pauses, 8 ms", 5, 8},
      {"5 ms pauses, 16 ms", 5, 16},  {"25 ms pauses, 16 ms", 25, 16},
      {"25 ms pauses, 8 ms", 25, 8},  {"100 ms pauses, 16 ms", 100, 16},
  };
  const auto ns = [](double ms) { return nanoseconds(static_cast<std::int64_t>(ms * 1e6)); };

  std::printf("false realignments over %llu frames that start in step (prompt / paced reader)\n",
              static_cast<unsigned long long>(frames));
  std::printf("%-30s", "pauses, adapter   rule: short,long");
  for (const auto& r : rules) std::printf(" %9s", name(r).c_str());
  std::printf("\n");
  for (const Scenario& s : splitting) {
    const auto bytes = Line({ns(s.pause_ms), ns(s.latency_ms), 0}, frames, 7, 0);
    for (const bool paced : {false, true}) {
      const auto quiet = Quiet(bytes, paced);
      std::printf("%-24s %5s", s.name, paced ? "paced" : "prompt");
      for (const auto& r : rules) {
        Tally t;
        Feed(r, bytes, quiet, t, true);
        std::printf(" %9llu", static_cast<unsigned long long>(t.false_moves));
      }
      std::printf("\n");
    }
  }

  // 40 frames a second: 4.17 ms of bytes and a pause of 20.83 ms.
  constexpr int kOpenings = 400;
  std::printf("\ntime to realign at 40 frames/s, median / worst of %d openings mid-frame, s\n",
              kOpenings);
  for (const double latency : {0.0, 16.0}) {
    for (const bool paced : {false, true}) {
      std::printf("adapter %4.0f ms %13s", latency, paced ? "paced" : "prompt");
      for (const auto& r : rules) {
        Tally t;
        for (int k = 0; k < kOpenings; ++k) {
          const auto bytes =
              Line({ns(25 - 4000.0 / kBytesPerSecond), ns(latency), 0}, 400,
                   static_cast<std::uint64_t>(k), 1 + static_cast<std::uint64_t>(k % 3));
          Feed(r, bytes, Quiet(bytes, paced), t, false);
        }
        std::printf(" %4.2f/%4.2f", Median(t.realign_s), std::min(Worst(t.realign_s), 99.0));
      }
      std::printf("\n");
    }
  }
  return 0;
}
