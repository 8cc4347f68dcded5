#include "tools/cli/sim_options.h"

#include <getopt.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace {

constexpr double kMaxRate = 1e7;

constexpr std::array<option, 5> kLongOptions = {{
    {"rate", required_argument, nullptr, 'r'},
    {"seed", required_argument, nullptr, 's'},
    {"quiet", no_argument, nullptr, 'q'},
    {"link", required_argument, nullptr, 'l'},
    {"help", no_argument, nullptr, 'h'},
}};

std::optional<double> ParseRate(const char* text) {
  char* end = nullptr;
  errno = 0;
  const double rate = std::strtod(text, &end);
  if (end == text || *end != '\0' || errno != 0 || !std::isfinite(rate) || rate <= 0 ||
      rate > kMaxRate) {
    return std::nullopt;
  }
  return rate;
}

std::optional<std::uint64_t> ParseSeed(const char* text) {
  // strtoull would take "-1" as a huge number.
  if (*text < '0' || *text > '9') return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const unsigned long long seed = std::strtoull(text, &end, 10);
  if (*end != '\0' || errno != 0) return std::nullopt;
  return seed;
}

// What getopt_long last stumbled on, as it was typed.
std::string LastWord(int argc, char* const* argv) {
  return argv[std::min(optind, argc) - 1];
}

std::string Unrecognised(int argc, char* const* argv) {
  // A short option inside a cluster ("-qx") is named on its own.
  const bool short_option = optopt != 0 && LastWord(argc, argv).rfind("--", 0) != 0;
  return "unrecognised option: " +
         (short_option ? std::string("-") + static_cast<char>(optopt) : LastWord(argc, argv));
}

}  // namespace

ParsedSimOptions ParseSimOptions(int argc, char* const* argv) {
  // The null entry that getopt_long wants at the end of the table.
  std::array<option, kLongOptions.size() + 1> long_options{};
  std::copy(kLongOptions.begin(), kLongOptions.end(), long_options.begin());

  ParsedSimOptions parsed;
  SimOptions& options = parsed.options;
  optind = 0;  // glibc: start afresh, whatever parsed before
  opterr = 0;  // our own messages, below
  int c;
  while ((c = getopt_long(argc, argv, ":r:s:ql:h", long_options.data(), nullptr)) != -1) {
    switch (c) {
      case 'r':
        if (const auto rate = ParseRate(optarg)) {
          options.board.bytes_per_second = *rate;
        } else {
          parsed.error =
              std::string("--rate wants bytes a second, above 0 and at most 10000000: ") + optarg;
        }
        break;
      case 's':
        if (const auto seed = ParseSeed(optarg)) {
          options.board.seed = *seed;
        } else {
          parsed.error = std::string("--seed wants a whole number from 0: ") + optarg;
        }
        break;
      case 'q':
        options.quiet = true;
        break;
      case 'l':
        options.link = optarg;
        break;
      case 'h':
        options.help = true;
        break;
      case ':':
        parsed.error = "missing argument for " + LastWord(argc, argv);
        break;
      default:
        parsed.error = Unrecognised(argc, argv);
        break;
    }
    if (!parsed.error.empty()) return parsed;
  }
  if (optind < argc) parsed.error = std::string("unexpected argument: ") + argv[optind];
  return parsed;
}

std::string SimUsage(std::string_view program) {
  return "Usage: " + std::string(program) +
         " [OPTION]...\n"
         "Plays the servo panel's sensor-and-servo board on a pseudo-terminal: prints the device\n"
         "to open, streams telemetry frames until interrupted, and prints each servo byte it "
         "gets.\n"
         "\n"
         "  -r, --rate BYTES_PER_SECOND  pace of the stream (default 960: 9600 baud, 8N1)\n"
         "  -s, --seed N                 seed of the simulated readings (default 1)\n"
         "  -q, --quiet                  print only the device path\n"
         "  -l, --link PATH              point a symbolic link at PATH to the device while "
         "running,\n"
         "                               e.g. ~/.config/servo-panel/com2 for the panel's COM 2\n"
         "  -h, --help                   show this help and exit\n";
}
