#include "recording/frame_log_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

class FrameLogFileTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "frame-log-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
};

TimedFrame Numbered(std::uint32_t i) {
  return {std::chrono::system_clock::now(),
          {static_cast<std::uint16_t>(i & 0xFFFF), static_cast<std::uint8_t>(i >> 16),
           static_cast<std::uint8_t>(i % 256), static_cast<std::int16_t>(i % 101)}};
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The readings of a row, without its time.
std::string Readings(const std::string& row) {
  return row.substr(row.find(','));
}

// Collects the reports, which come on the log's thread.
struct Reports {
  void operator()(const std::string& message) {
    std::lock_guard lock(mutex);
    messages.push_back(message);
  }
  std::vector<std::string> Taken() {
    std::lock_guard lock(mutex);
    return messages;
  }
  bool WaitForOne(Clock::duration limit = 10s) {
    const Clock::time_point end = Clock::now() + limit;
    while (Taken().empty() && Clock::now() < end) std::this_thread::sleep_for(5ms);
    return !Taken().empty();
  }
  std::mutex mutex;
  std::vector<std::string> messages;
};

}  // namespace

TEST_F(FrameLogFileTest, ANewFileGetsTheHeaderThenOneRowPerFrameInOrder) {
  const fs::path file = dir_ / "session.csv";
  FrameLogFile::Opened opened = FrameLogFile::Open(file.string());
  ASSERT_TRUE(opened.log) << opened.error;
  for (std::uint32_t i = 0; i < 5000; ++i) opened.log->Add(Numbered(i));
  const FrameLogFile::Summary summary = opened.log->Close();
  EXPECT_EQ(summary.written, 5000u);
  EXPECT_EQ(summary.dropped, 0u);
  EXPECT_EQ(summary.failure, "");

  const auto lines = Lines(Contents(file));
  ASSERT_EQ(lines.size(), 5001u);
  EXPECT_EQ(lines[0], "time,sonar,infrared,pulse,servo");
  EXPECT_EQ(Readings(lines[1]), ",0,0,0,0");
  EXPECT_EQ(Readings(lines[300]), ",299,0,43,97");
  EXPECT_EQ(Readings(lines[5000]), ",4999,0,135,50");
  opened.log->Add(Numbered(1));
  EXPECT_EQ(Lines(Contents(file)).size(), 5001u) << "nothing is added once closed";
}

TEST_F(FrameLogFileTest, AnExistingLogIsAppendedToWithoutASecondHeader) {
  const fs::path file = dir_ / "session.csv";
  for (std::uint32_t run = 0; run < 2; ++run) {
    FrameLogFile::Opened opened = FrameLogFile::Open(file.string());
    ASSERT_TRUE(opened.log) << opened.error;
    opened.log->Add(Numbered(run));
  }
  const auto lines = Lines(Contents(file));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "time,sonar,infrared,pulse,servo");
  EXPECT_EQ(Readings(lines[1]), ",0,0,0,0");
  EXPECT_EQ(Readings(lines[2]), ",1,0,1,1");

  // A log cut off in the middle of a row has its line ended before the next row.
  { std::ofstream(file, std::ios::app) << "2026-12-23T16:05:09.123+01:00,30"; }
  FrameLogFile::Opened again = FrameLogFile::Open(file.string());
  ASSERT_TRUE(again.log);
  again.log->Add(Numbered(7));
  again.log->Close();
  const auto more = Lines(Contents(file));
  ASSERT_EQ(more.size(), 5u);
  EXPECT_EQ(more[3], "2026-12-23T16:05:09.123+01:00,30");
  EXPECT_EQ(Readings(more[4]), ",7,0,7,7");
}

TEST_F(FrameLogFileTest, AnEmptyExistingFileGetsTheHeader) {
  const fs::path file = dir_ / "empty.csv";
  { std::ofstream{file}; }
  FrameLogFile::Opened opened = FrameLogFile::Open(file.string());
  ASSERT_TRUE(opened.log);
  opened.log->Close();
  EXPECT_EQ(Contents(file), "time,sonar,infrared,pulse,servo\n");
}

TEST_F(FrameLogFileTest, AFileThatCannotBeWrittenIsRefusedAtOnce) {
  struct Case {
    std::string path;
    std::string error_mentions;
  };
  const std::vector<Case> kCases = {
      {(dir_ / "no-such-folder" / "log.csv").string(), "No such file or directory"},
      {dir_.string(), "Is a directory"},
      {"/dev/full", "No space left on device"},
  };
  for (const Case& c : kCases) {
    const FrameLogFile::Opened opened = FrameLogFile::Open(c.path);
    EXPECT_FALSE(opened.log) << c.path;
    EXPECT_NE(opened.error.find("cannot write the log " + c.path), std::string::npos)
        << opened.error;
    EXPECT_NE(opened.error.find(c.error_mentions), std::string::npos) << opened.error;
  }
  EXPECT_FALSE(fs::exists(dir_ / "no-such-folder"));
}

TEST_F(FrameLogFileTest, AWriteThatFailsLaterIsReportedOnceAndStopsTheLog) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  FrameLogFile::Opened opened = FrameLogFile::Open("/dev/fd/" + std::to_string(fds[1]));
  close(fds[1]);
  ASSERT_TRUE(opened.log) << opened.error;
  Reports reports;
  opened.log->SetOnReport(std::ref(reports));
  opened.log->Add(Numbered(1));
  std::this_thread::sleep_for(200ms);
  close(fds[0]);  // the reader goes: every later write fails

  for (std::uint32_t i = 0; i < 100; ++i) {
    opened.log->Add(Numbered(i));
    std::this_thread::sleep_for(2ms);
  }
  ASSERT_TRUE(reports.WaitForOne());
  for (std::uint32_t i = 0; i < 100; ++i) opened.log->Add(Numbered(i));
  std::this_thread::sleep_for(300ms);
  const FrameLogFile::Summary summary = opened.log->Close();
  const auto taken = reports.Taken();
  ASSERT_EQ(taken.size(), 1u) << "reported once";
  EXPECT_NE(taken[0].find("stopped: Broken pipe"), std::string::npos) << taken[0];
  EXPECT_EQ(summary.failure, taken[0]);
  EXPECT_EQ(summary.written, 1u);
}

TEST_F(FrameLogFileTest, FramesTheDiskCannotTakeAreCountedAndTold) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // The line is all but full and nobody reads it: the header fits, the first row waits.
  const int capacity = fcntl(fds[1], F_GETPIPE_SZ);
  ASSERT_GT(capacity, 40);
  const std::string filler(static_cast<std::size_t>(capacity - 40), 'x');
  ASSERT_EQ(write(fds[1], filler.data(), filler.size()), static_cast<ssize_t>(filler.size()));
  FrameLogFile::Opened opened = FrameLogFile::Open("/dev/fd/" + std::to_string(fds[1]));
  close(fds[1]);
  ASSERT_TRUE(opened.log) << opened.error;
  Reports reports;
  opened.log->SetOnReport(std::ref(reports));
  opened.log->Add(Numbered(0));
  std::this_thread::sleep_for(300ms);  // the log's thread now waits to write that row
  const std::uint32_t total = FrameLogFile::kQueueLimit + 100'000;
  for (std::uint32_t i = 1; i < total; ++i) opened.log->Add(Numbered(i));

  // Then the reader comes back and takes everything.
  std::string text;
  std::thread reader([&] {
    char chunk[65536];
    for (ssize_t n; (n = read(fds[0], chunk, sizeof chunk)) > 0;) {
      text.append(chunk, static_cast<std::size_t>(n));
    }
  });
  const FrameLogFile::Summary summary = opened.log->Close();
  reader.join();
  close(fds[0]);

  EXPECT_EQ(summary.dropped, total - 1 - FrameLogFile::kQueueLimit);
  EXPECT_EQ(summary.written + summary.dropped, total);
  ASSERT_EQ(text.rfind(filler, 0), 0u);
  const auto lines = Lines(text.substr(filler.size()));
  ASSERT_EQ(lines.size(), summary.written + 1);
  EXPECT_EQ(lines[0], "time,sonar,infrared,pulse,servo");
  // What was kept is the frames in order, the earliest ones: those queued before it was full.
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::istringstream row(lines[i].substr(lines[i].find(',') + 1));
    std::uint32_t sonar = 0;
    std::uint32_t infrared = 0;
    char comma = 0;
    row >> sonar >> comma >> infrared;
    ASSERT_EQ(sonar + 65536 * infrared, i - 1) << lines[i];
  }
  const auto taken = reports.Taken();
  ASSERT_FALSE(taken.empty());
  EXPECT_NE(taken.back().find(std::to_string(summary.dropped) + " frames left out"),
            std::string::npos)
      << taken.back();
}
