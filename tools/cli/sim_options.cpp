/*
 * Turns the command line into a SimOptions or a single error message, and writes the help text.
 * One table, kOptions, drives both: getopt_long's long and short forms are built from its rows,
 * each option found is matched back to its row by value, and the row's function checks the
 * argument and stores it. Parsing stops at the first error. Options are checked against the way of
 * playing only once the whole line is read, so --speed may come before --replay. getopt_long keeps
 * its state in globals, so two threads must not parse at once.
 */
#include "tools/cli/sim_options.h"

#include <getopt.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The messages in SetRate and SetSpeed spell these limits out as text, so a new limit has to be
// changed there as well.
constexpr double kMaxRate = 1e7;
constexpr double kMaxSpeed = 1e6;

// Which way of playing the board an option belongs to.
enum class Mode { kAny, kSimulated, kReplay };

// One option: getopt_long, the usage and the checks after parsing are all driven by this.
struct OptionSpec {
  const char* name;      // the long form, without its dashes
  char short_name;       // 0: long form only
  const char* argument;  // shown in the usage; nullptr for an option without one
  Mode mode;
  const char* help;  // lines after the first are indented under it
  // Takes the option's argument (nullptr when it has none); returns an error, or empty.
  std::string (*apply)(SimOptions&, const char*);
};

// Takes the whole text as a number above 0 and at most `most`, so "960x" gives nothing. errno is
// cleared first because strtod leaves it alone on success, and an old error would reject a good
// number.
std::optional<double> ParsePositive(const char* text, double most) {
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(text, &end);
  // isfinite is needed for NaN, which is neither <= 0 nor > most and would pass both comparisons.
  if (end == text || *end != '\0' || errno != 0 || !std::isfinite(value) || value <= 0 ||
      value > most) {
    return std::nullopt;
  }
  return value;
}

std::optional<std::uint64_t> ParseSeed(const char* text) {
  // strtoull would take "-1" as a huge number.
  if (*text < '0' || *text > '9') return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const unsigned long long seed = std::strtoull(text, &end, 10);
  // Base 10 stops at the x of "0x10", which leaves text over and fails; a number too large for the
  // type sets errno to ERANGE.
  if (*end != '\0' || errno != 0) return std::nullopt;
  return seed;
}

std::string SetRate(SimOptions& o, const char* text) {
  const auto rate = ParsePositive(text, kMaxRate);
  if (!rate)
    return std::string("--rate wants bytes a second, above 0 and at most 10000000: ") + text;
  o.board.bytes_per_second = *rate;
  return {};
}

std::string SetSeed(SimOptions& o, const char* text) {
  const auto seed = ParseSeed(text);
  if (!seed) return std::string("--seed wants a whole number from 0: ") + text;
  o.board.seed = *seed;
  return {};
}

// Milliseconds from 0 to 10000, fractions allowed.
std::optional<std::chrono::nanoseconds> ParseMilliseconds(const char* text) {
  constexpr double kMostMs = 10000;
  // ParsePositive refuses zero, so the text "0" is let through before it is called.
  if (std::strcmp(text, "0") == 0) return std::chrono::nanoseconds(0);
  const auto ms = ParsePositive(text, kMostMs);
  if (!ms) return std::nullopt;
  // Rounded to whole nanoseconds: 1.5 ms becomes 1500000 ns.
  return std::chrono::nanoseconds(std::llround(*ms * 1e6));
}

std::string SetPause(SimOptions& o, const char* text) {
  const auto pause = ParseMilliseconds(text);
  if (!pause) return std::string("--pause wants milliseconds, 0 to 10000: ") + text;
  // The line timing is made by whichever of --pause, --adapter-latency and --lose comes first;
  // value_or keeps what an earlier one has set, so they combine in any order.
  o.board.line = o.board.line.value_or(LineTiming{});
  o.board.line->pause = *pause;
  return {};
}

std::string SetAdapterLatency(SimOptions& o, const char* text) {
  const auto latency = ParseMilliseconds(text);
  if (!latency) return std::string("--adapter-latency wants milliseconds, 0 to 10000: ") + text;
  o.board.line = o.board.line.value_or(LineTiming{});
  o.board.line->adapter_latency = *latency;
  return {};
}

std::string SetLose(SimOptions& o, const char* text) {
  char* end = nullptr;
  errno = 0;
  const double chance = std::strtod(text, &end);
  // The range test is written as a negation so that NaN, for which both comparisons are false, is
  // refused. Zero is allowed here, which is why ParsePositive is not used.
  if (end == text || *end != '\0' || errno != 0 || !(chance >= 0 && chance <= 1))
    return std::string("--lose wants the chance of losing each byte, 0 to 1: ") + text;
  o.board.line = o.board.line.value_or(LineTiming{});
  o.board.line->loss = chance;
  return {};
}

std::string SetReplay(SimOptions& o, const char* text) {
  // An empty name means "no replay" to Replaying(), so it is refused here instead of quietly
  // starting the simulation.
  if (*text == '\0') return "--replay wants a file";
  o.replay.file = text;
  return {};
}

std::string SetSpeed(SimOptions& o, const char* text) {
  const auto speed = ParsePositive(text, kMaxSpeed);
  if (!speed) return std::string("--speed wants a factor above 0 and at most 1000000: ") + text;
  o.replay.pace.speed = *speed;
  return {};
}

// Whole milliseconds, above 0 and at most a day.
std::optional<std::chrono::milliseconds> ParseSeconds(const char* text) {
  constexpr double kMostSeconds = 86400;
  const auto seconds = ParsePositive(text, kMostSeconds);
  // Without this floor a small value would round to no time at all: 0.0004 s is 0.4 ms, which
  // becomes 0. A value of 1.5 gives 1500 ms.
  if (!seconds || *seconds < 0.001) return std::nullopt;
  return std::chrono::milliseconds(std::llround(*seconds * 1000));
}

std::string SetUnplugEvery(SimOptions& o, const char* text) {
  const auto every = ParseSeconds(text);
  if (!every) return std::string("--unplug-every wants seconds, 0.001 to 86400: ") + text;
  // Without this option `every` stays empty, and UnplugSchedule then has no due time while plugged
  // in.
  o.unplug.every = *every;
  return {};
}

std::string SetUnpluggedFor(SimOptions& o, const char* text) {
  const auto away = ParseSeconds(text);
  if (!away) return std::string("--unplugged-for wants seconds, 0.001 to 86400: ") + text;
  o.unplug.away = *away;
  return {};
}

// The order of the rows is the order in the usage. The size must match the number of rows: too
// small does not compile, but too large adds blank rows whose null name the usage and getopt_long
// would then read.
constexpr std::array<OptionSpec, 15> kOptions = {{
    {"rate", 'r', "BYTES_PER_SECOND", Mode::kSimulated,
     "pace of the stream (default 960: 9600 baud, 8N1)", SetRate},
    {"seed", 's', "N", Mode::kSimulated,
     "seed of the simulated readings, the adapter's timing and\nthe lost bytes (default 1)",
     SetSeed},
    {"pause", 'p', "MS", Mode::kSimulated,
     "keep time as a real board does: each byte goes out at its\ntime on the line, a pause of MS "
     "between frames (0: back to\nback), whether or not the port is open, so that an opening\n"
     "lands anywhere in a frame",
     SetPause},
    {"adapter-latency", 0, "MS", Mode::kSimulated,
     "hand bytes on as a USB adapter's latency timer does: what\ngathered goes to the port "
     "each time MS runs out (a little\nlate at random), so a frame is sometimes split with a\n"
     "pause inside it; implies --pause 0 unless given",
     SetAdapterLatency},
    {"lose", 0, "CHANCE", Mode::kSimulated,
     "lose each byte on the way with this chance, 0 to 1 (e.g.\n0.001); implies --pause 0 "
     "unless given",
     SetLose},
    {"replay", 0, "FILE", Mode::kAny,
     "play back a log that servo-panel --log wrote, at its\nrecorded pace, from the first servo "
     "byte on",
     SetReplay},
    {"speed", 0, "FACTOR", Mode::kReplay, "with --replay: play FACTOR times as fast (default 1)",
     SetSpeed},
    {"loop", 0, nullptr, Mode::kReplay, "with --replay: start again after the last frame",
     [](SimOptions& o, const char*) {
       o.replay.pace.loop = true;
       return std::string();
     }},
    {"now", 0, nullptr, Mode::kReplay, "with --replay: start at once, not on the first servo byte",
     [](SimOptions& o, const char*) {
       o.replay.pace.now = true;
       return std::string();
     }},
    {"unplug-every", 0, "SECONDS", Mode::kSimulated,
     "hang up after every SECONDS plugged in, as pulling the\ncable would, and come back on a "
     "new device after\n--unplugged-for; SIGUSR1 unplugs, or plugs back in, at once",
     SetUnplugEvery},
    {"unplugged-for", 0, "SECONDS", Mode::kSimulated, "how long each unplug lasts (default 2)",
     SetUnpluggedFor},
    {"quiet", 'q', nullptr, Mode::kAny, "print only the device path",
     [](SimOptions& o, const char*) {
       o.quiet = true;
       return std::string();
     }},
    {"link", 'l', "PATH", Mode::kAny,
     "point a symbolic link at PATH to the device, through its\nplugged-in name, while running, "
     "e.g. ~/.config/servo-panel/com2\nfor the panel's COM 2; missing folders are made",
     [](SimOptions& o, const char* path) {
       o.link = path;
       return std::string();
     }},
    {"help", 'h', nullptr, Mode::kAny, "show this help and exit",
     [](SimOptions& o, const char*) {
       o.help = true;
       return std::string();
     }},
    {"version", 'V', nullptr, Mode::kAny, "show the version and exit",
     [](SimOptions& o, const char*) {
       o.version = true;
       return std::string();
     }},
}};

// getopt_long's value for an option without a short form: past every character.
constexpr int kLongOnlyBase = 256;

// The value getopt_long returns for a row: 'r' for --rate, and 256 + 3 = 259 for
// --adapter-latency, which is row 3 and has no short form. Short names must differ from one
// another, since IndexOf returns the first match.
int ValueOf(std::size_t index) {
  const OptionSpec& spec = kOptions[index];
  return spec.short_name != 0 ? spec.short_name : kLongOnlyBase + static_cast<int>(index);
}

// The way back from getopt_long's value to the row. The '?' for an unknown option matches no row,
// and ParseSimOptions then reports it as unrecognised.
std::optional<std::size_t> IndexOf(int value) {
  for (std::size_t i = 0; i < kOptions.size(); ++i) {
    if (ValueOf(i) == value) return i;
  }
  return std::nullopt;
}

std::vector<option> LongOptions() {
  std::vector<option> table;
  for (std::size_t i = 0; i < kOptions.size(); ++i) {
    // The null flag pointer makes getopt_long return the value instead of storing it somewhere.
    // The names are pointers into kOptions, which outlives the table.
    table.push_back({kOptions[i].name, kOptions[i].argument ? required_argument : no_argument,
                     nullptr, ValueOf(i)});
  }
  table.push_back({});  // getopt_long wants a null entry at the end
  return table;
}

// With the present rows this gives ":r:s:p:ql:hV", where a colon after a letter means that it
// takes an argument.
std::string ShortOptions() {
  std::string text = ":";  // ':' for a missing argument, told apart from '?'
  for (const OptionSpec& spec : kOptions) {
    if (spec.short_name == 0) continue;
    text += spec.short_name;
    if (spec.argument) text += ':';
  }
  return text;
}

// What getopt_long last stumbled on, as it was typed.
std::string LastWord(int argc, char* const* argv) {
  return argv[std::min(optind, argc) - 1];
}

std::string Unrecognised(int argc, char* const* argv) {
  // A short option inside a cluster ("-qx") is named on its own.
  const bool short_option = optopt != 0 && LastWord(argc, argv).rfind("--", 0) != 0;
  // After an unknown long name optopt is 0. After a known one given an argument it does not take,
  // as in --quiet=1, optopt holds 'q', and the "--" test has the whole word shown instead of "-q".
  return "unrecognised option: " +
         (short_option ? std::string("-") + static_cast<char>(optopt) : LastWord(argc, argv));
}

// An option of one way of playing given with the other.
std::string ModeMismatch(const std::vector<std::size_t>& given, bool replaying) {
  // Rows are in the order typed, so the first option that does not fit is the one named. Those
  // marked kAny pass either way.
  for (const std::size_t i : given) {
    const OptionSpec& spec = kOptions[i];
    if (spec.mode == Mode::kReplay && !replaying) {
      return std::string("--") + spec.name + " needs --replay FILE";
    }
    if (spec.mode == Mode::kSimulated && replaying) {
      return std::string("--") + spec.name + " does not apply to --replay";
    }
  }
  return {};
}

std::string OptionColumn(const OptionSpec& spec) {
  // Four spaces take the place of "-r, ", so that the long names line up.
  std::string text = spec.short_name ? std::string("-") + spec.short_name + ", " : "    ";
  text += std::string("--") + spec.name;
  if (spec.argument) text += std::string(" ") + spec.argument;
  return text;
}

}  // namespace

// On an error the options applied so far remain in the result, so a caller has to look at `error`
// before it uses them.
ParsedSimOptions ParseSimOptions(int argc, char* const* argv) {
  const std::vector<option> long_options = LongOptions();
  const std::string short_options = ShortOptions();

  ParsedSimOptions parsed;
  std::vector<std::size_t> given;
  optind = 0;  // glibc: start afresh, whatever parsed before
  opterr = 0;  // our own messages, below
  int c;
  while ((c = getopt_long(argc, argv, short_options.c_str(), long_options.data(), nullptr)) != -1) {
    if (c == ':') {
      parsed.error = "missing argument for " + LastWord(argc, argv);
    } else if (const auto index = IndexOf(c)) {
      given.push_back(*index);
      // optarg is null for an option without an argument, and the functions of those rows ignore
      // it. A repeated option is applied again, so the last value wins.
      parsed.error = kOptions[*index].apply(parsed.options, optarg);
    } else {
      parsed.error = Unrecognised(argc, argv);
    }
    if (!parsed.error.empty()) return parsed;
  }
  // Once the loop ends, optind is at the first word that is not an option, and the program takes
  // none.
  if (optind < argc) {
    parsed.error = std::string("unexpected argument: ") + argv[optind];
    return parsed;
  }
  parsed.error = ModeMismatch(given, parsed.options.Replaying());
  return parsed;
}

std::string SimUsage(std::string_view program) {
  std::string usage = "Usage: " + std::string(program) +
                      " [OPTION]...\n"
                      "Plays the servo panel's sensor-and-servo board on a pseudo-terminal: "
                      "prints the device\n"
                      "to open, streams telemetry frames until interrupted, and prints each "
                      "servo byte it gets.\n"
                      "\n";
  std::size_t width = 0;
  // The widest column sets the width for all rows. It is 27 characters now, for "-r, --rate
  // BYTES_PER_SECOND", so the help starts after 2 + 27 + 2 = 31.
  for (const OptionSpec& spec : kOptions) width = std::max(width, OptionColumn(spec).size());
  const std::string indent(2 + width + 2, ' ');
  for (const OptionSpec& spec : kOptions) {
    const std::string column = OptionColumn(spec);
    usage += "  " + column + std::string(width - column.size() + 2, ' ');
    // Copied one character at a time so that each line break inside a help text is followed by the
    // indent, which keeps later lines under the first.
    for (const char* c = spec.help; *c != '\0'; ++c) {
      usage += *c;
      if (*c == '\n') usage += indent;
    }
    usage += '\n';
  }
  return usage;
}
