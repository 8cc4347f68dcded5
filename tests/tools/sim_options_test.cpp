/*
 * Feeds made-up command lines to ParseSimOptions and checks the options or the error text that
 * come back. The tests go through Parse, which builds the argc and argv a real main would get,
 * apart from the last one, which searches the text from SimUsage. An empty error means the command
 * line was accepted; a refusal is recognised by a piece of its message. The tests share no state,
 * so they can run in any order.
 */
#include "tools/cli/sim_options.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <string>
#include <vector>

namespace {

// Takes args by value because argv points into its strings, and they must outlive the call to
// ParseSimOptions. They are gone soon after Parse returns, so the result has to own the text it
// keeps.
ParsedSimOptions Parse(std::vector<std::string> args) {
  // The program name goes in before any pointer is taken, since an insert can move the strings.
  args.insert(args.begin(), "servo-board-sim");
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& a : args) argv.push_back(a.data());
  // The closing null is not counted in argc: {"--rate", "4800"} gives argc 3 and four entries in
  // argv.
  argv.push_back(nullptr);
  return ParseSimOptions(static_cast<int>(args.size()), argv.data());
}

}  // namespace

TEST(SimOptions, DefaultsPlayTheBoardAtTheLinesRate) {
  const ParsedSimOptions parsed = Parse({});
  EXPECT_EQ(parsed.error, "");
  EXPECT_DOUBLE_EQ(parsed.options.board.bytes_per_second, 960);
  EXPECT_EQ(parsed.options.board.seed, 1u);
  EXPECT_FALSE(parsed.options.quiet);
  EXPECT_FALSE(parsed.options.link.has_value());
  EXPECT_FALSE(parsed.options.help);
  EXPECT_FALSE(parsed.options.board.line.has_value()) << "whole frames, as before";
}

TEST(SimOptions, ReadsHowTheLineKeepsTime) {
  using std::chrono::nanoseconds;
  // Fields a case leaves out keep LineTiming's defaults, so it also checks that an option leaves
  // the other settings alone. "-p 0" expects all defaults but still a line with a value, unlike
  // giving no timing option at all. A pause of 0.5 ms must arrive as 500,000 ns, not be cut to
  // zero.
  const struct {
    std::vector<std::string> args;
    LineTiming line;
  } cases[] = {
      {{"--pause", "25"}, {.pause = std::chrono::milliseconds(25)}},
      {{"-p", "0"}, {}},
      {{"--pause", "0.5", "--adapter-latency", "16"},
       {.pause = nanoseconds(500'000), .adapter_latency = std::chrono::milliseconds(16)}},
      {{"--adapter-latency", "4"}, {.adapter_latency = std::chrono::milliseconds(4)}},
      {{"--lose", "0.001", "--pause", "5"}, {.pause = std::chrono::milliseconds(5), .loss = 0.001}},
  };
  for (const auto& c : cases) {
    const ParsedSimOptions parsed = Parse(c.args);
    ASSERT_EQ(parsed.error, "") << c.args.front();
    // Has to be an ASSERT: the checks below dereference the optional.
    ASSERT_TRUE(parsed.options.board.line.has_value()) << c.args.front();
    EXPECT_EQ(parsed.options.board.line->pause, c.line.pause) << c.args.front();
    EXPECT_EQ(parsed.options.board.line->adapter_latency, c.line.adapter_latency);
    EXPECT_DOUBLE_EQ(parsed.options.board.line->loss, c.line.loss);
  }
}

TEST(SimOptions, ReadsEveryOptionInLongAndShortForm) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"--rate", "4800", "--seed", "42", "--quiet", "--link", "/tmp/com2"},
           {"--rate=4800", "--seed=42", "--quiet", "--link=/tmp/com2"},
           {"-r", "4800", "-s", "42", "-q", "-l", "/tmp/com2"},
       }) {
    const ParsedSimOptions parsed = Parse(args);
    EXPECT_EQ(parsed.error, "") << args.front();
    EXPECT_DOUBLE_EQ(parsed.options.board.bytes_per_second, 4800);
    EXPECT_EQ(parsed.options.board.seed, 42u);
    EXPECT_TRUE(parsed.options.quiet);
    EXPECT_EQ(parsed.options.link.value_or(""), "/tmp/com2");
  }
  EXPECT_TRUE(Parse({"--help"}).options.help);
  EXPECT_TRUE(Parse({"-h"}).options.help);
  EXPECT_DOUBLE_EQ(Parse({"--rate", "0.5"}).options.board.bytes_per_second, 0.5);
  // 2^64 - 1, the largest 64-bit unsigned value, must survive exactly; one more is refused in the
  // table below.
  EXPECT_EQ(Parse({"--seed", "18446744073709551615"}).options.board.seed, 18446744073709551615u);
}

TEST(SimOptions, RefusesWhatItCannotUse) {
  struct Case {
    std::vector<std::string> args;
    std::string error_mentions;
  };
  // The numbers cover zero, negatives, trailing text ("960x", "1s") and values just past a round
  // limit, such as 86401 seconds, one more than a day. In "-qx" the bundled q is accepted and the
  // message names the x alone. Rows with --replay and a valid board option check that the
  // combination is refused, not the value.
  const std::vector<Case> kCases = {{
      {{"--rate", "0"}, "--rate"},
      {{"--rate", "-960"}, "--rate"},
      {{"--rate", "fast"}, "--rate"},
      {{"--rate", "960x"}, "--rate"},
      {{"--rate", "inf"}, "--rate"},
      {{"--rate", "20000000"}, "--rate"},
      {{"--seed", "-1"}, "--seed"},
      {{"--seed", "18446744073709551616"}, "--seed"},
      {{"--spead", "960"}, "unrecognised option: --spead"},
      {{"--replay", ""}, "--replay wants a file"},
      {{"--replay", "log.csv", "--speed", "fast"}, "--speed"},
      {{"--replay", "log.csv", "--speed", "-2"}, "--speed"},
      {{"--replay", "log.csv", "--rate", "960"}, "--rate does not apply to --replay"},
      {{"--loop"}, "--loop needs --replay FILE"},
      {{"--rate"}, "missing argument for --rate"},
      {{"-q", "-l"}, "missing argument for -l"},
      {{"-qx"}, "unrecognised option: -x"},
      {{"/dev/pts/3"}, "/dev/pts/3"},
      {{"--unplug-every", "0"}, "--unplug-every wants seconds"},
      {{"--unplug-every", "0.0001"}, "--unplug-every wants seconds"},
      {{"--unplug-every", "1s"}, "--unplug-every wants seconds"},
      {{"--unplugged-for", "-1"}, "--unplugged-for wants seconds"},
      {{"--unplugged-for", "86401"}, "--unplugged-for wants seconds"},
      {{"--replay", "log.csv", "--unplug-every", "5"}, "--unplug-every does not apply to --replay"},
      {{"--pause", "-1"}, "--pause wants milliseconds"},
      {{"--pause", "10001"}, "--pause wants milliseconds"},
      {{"--adapter-latency", "x"}, "--adapter-latency wants milliseconds"},
      {{"--lose", "1.5"}, "--lose wants the chance"},
      {{"--lose", "-0.1"}, "--lose wants the chance"},
      {{"--replay", "log.csv", "--pause", "5"}, "--pause does not apply to --replay"},
  }};
  for (const Case& c : kCases) {
    const std::string error = Parse(c.args).error;
    // An accepted command line fails here too, because its empty error contains none of the texts.
    // Keep error_mentions non-empty, as an empty text is found in any string.
    EXPECT_NE(error.find(c.error_mentions), std::string::npos)
        << c.args.front() << " gave: " << error;
  }
}

// The second row puts --loop ahead of --replay, yet --loop alone is an error, so that check can't
// be settled until the whole command line has been read.
TEST(SimOptions, ReadsTheReplayOptionsInAnyOrder) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"--replay", "log.csv", "--speed", "2.5", "--loop", "--now"},
           {"--now", "--speed=2.5", "--loop", "--replay=log.csv", "--quiet"},
       }) {
    const ParsedSimOptions parsed = Parse(args);
    EXPECT_EQ(parsed.error, "") << args.front();
    EXPECT_TRUE(parsed.options.Replaying());
    EXPECT_EQ(parsed.options.replay.file, "log.csv");
    EXPECT_DOUBLE_EQ(parsed.options.replay.pace.speed, 2.5);
    EXPECT_TRUE(parsed.options.replay.pace.loop);
    EXPECT_TRUE(parsed.options.replay.pace.now);
  }
  const ParsedSimOptions plain = Parse({"--replay", "log.csv"});
  EXPECT_DOUBLE_EQ(plain.options.replay.pace.speed, 1);
  EXPECT_FALSE(plain.options.replay.pace.loop);
  EXPECT_FALSE(plain.options.replay.pace.now);
  EXPECT_FALSE(Parse({}).options.Replaying());
  EXPECT_TRUE(Parse({"--version"}).options.version);
  EXPECT_TRUE(Parse({"-V"}).options.version);
}

TEST(SimOptions, ReadsWhenToUnplugAndForHowLong) {
  const ParsedSimOptions plain = Parse({});
  EXPECT_EQ(plain.options.unplug.every, std::nullopt) << "plugged in for good unless asked";
  // The time away has its default even while no unplugging is asked for.
  EXPECT_EQ(plain.options.unplug.away, std::chrono::milliseconds(2000));
  // Fractions of a second count: 2.5 becomes 2500 ms and 0.25 becomes 250 ms.
  const ParsedSimOptions parsed = Parse({"--unplug-every", "2.5", "--unplugged-for=0.25"});
  EXPECT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.options.unplug.every, std::chrono::milliseconds(2500));
  EXPECT_EQ(parsed.options.unplug.away, std::chrono::milliseconds(250));
}

TEST(SimOptions, UsageNamesEveryOption) {
  const std::string usage = SimUsage("servo-board-sim");
  // This list is kept by hand, so a new option is checked only once it is added here. Entries with
  // SECONDS also pin the argument's name, and SIGUSR1 is a signal the text must mention, not an
  // option.
  for (const char* option :
       {"--rate", "--seed", "--replay", "--speed", "--loop", "--now", "--quiet", "--link", "--help",
        "--version", "--unplug-every SECONDS", "--unplugged-for SECONDS", "SIGUSR1"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
}
