/*
 * Runs FrameLogFile against real files, pipes, FIFOs and a tiny tmpfs, and checks both the bytes
 * that come out and the counts that Close() returns. Frames carry their own sequence number, so a
 * lost, repeated or reordered row shows in the text. Add() hands a frame to the log's thread,
 * which does the writing, so some tests sleep to let that thread reach a known state, and they
 * read the result after Close() or the log's destruction. Trouble met while running arrives
 * through a callback into Reports, whose list the two threads share under a mutex.
 */
#include "recording/frame_log_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

// Gives each test an empty folder of its own, removed once the test's body, and with it the logs
// local to that body, is gone.
class FrameLogFileTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp() writes the folder's real name over the six X's, so it needs a writable string, and
    // dir_ is set only after the call.
    std::string pattern = (fs::temp_directory_path() / "frame-log-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
};

// Spreads i over the readings so that a row tells which frame it was: the low 16 bits go to sonar
// and the next 8 to infrared. Frame 70,000 has sonar 4464 and infrared 1, and 4464 + 65536 gives
// it back. The pair repeats only after 2^24 frames.
TimedFrame Numbered(std::uint32_t i) {
  return {std::chrono::system_clock::now(),
          {static_cast<std::uint16_t>(i & 0xFFFF), static_cast<std::uint8_t>(i >> 16),
           static_cast<std::uint8_t>(i % 256), static_cast<std::int16_t>(i % 101)}};
}

// A last piece without a newline counts as a line too, so the number of lines alone cannot reveal
// a row cut short; tests that care look at the last character as well.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A file that cannot be opened reads as an empty string, not as an error.
std::string Contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The readings of a row, without its time.
std::string Readings(const std::string& row) {
  // The comma is kept, giving ",299,0,43,97". A row with no comma at all makes substr() throw.
  return row.substr(row.find(','));
}

// Collects the reports, which come on the log's thread.
struct Reports {
  void operator()(const std::string& message) {
    std::lock_guard lock(mutex);
    messages.push_back(message);
  }
  // Returns a copy, so the test can look through it while the log's thread adds more.
  std::vector<std::string> Taken() {
    std::lock_guard lock(mutex);
    return messages;
  }
  // Polls, taking the lock only briefly each time so that the report can get in. The list is
  // looked at once more after the limit, so a report that comes during the last sleep still
  // counts.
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
    // There is no Close() here: destroying the log at the end of each turn must be enough to get
    // the queued row into the file before the next turn opens it.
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
  // The header, the two earlier rows, the cut-off row and the new one. Without the added newline
  // the last two would run together and make four.
  ASSERT_EQ(more.size(), 5u);
  EXPECT_EQ(more[3], "2026-12-23T16:05:09.123+01:00,30");
  EXPECT_EQ(Readings(more[4]), ",7,0,7,7");
}

// The header depends on the file having no content, not on its being absent. No frame is added, so
// the header must not wait for a first row either.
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
  // Opening a FIFO for writing normally blocks until a reader opens it, so a plain open would hang
  // this test.
  const fs::path fifo = dir_ / "nobody-reads";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The last case differs from the others: /dev/full opens without complaint and fails only when
  // written to, so Open() has to try a write before it can report success.
  const std::vector<Case> kCases = {
      {(dir_ / "no-such-folder" / "log.csv").string(), "No such file or directory"},
      // Refused at once rather than waiting for a reader that may never come.
      {fifo.string(), "a FIFO that no process reads"},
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
  // Opening /dev/fd/N gave the log a descriptor of its own. With the test's copy closed, the log
  // is the pipe's only writer.
  close(fds[1]);
  ASSERT_TRUE(opened.log) << opened.error;
  Reports reports;
  // Reports holds a mutex and cannot be copied, so the log gets a reference to the one that the
  // test reads.
  opened.log->SetOnReport(std::ref(reports));
  opened.log->Add(Numbered(1));
  // Time for the first row to reach the pipe while it still has a reader; that row is the single
  // one counted as written at the end.
  std::this_thread::sleep_for(200ms);
  close(fds[0]);  // the reader goes: every later write fails

  for (std::uint32_t i = 0; i < 100; ++i) {
    opened.log->Add(Numbered(i));
    std::this_thread::sleep_for(2ms);
  }
  ASSERT_TRUE(reports.WaitForOne());
  // Frames added after the failure must not set off a second report.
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
  // The 40 bytes left take the 32 of the header, newline included. The remaining 8 cannot hold a
  // row, whose time alone is 29 characters.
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
  // Frame 0 is in the hands of the log's thread, so the queue takes frames 1 to kQueueLimit and
  // the last 99,999 are dropped.
  const std::uint32_t total = FrameLogFile::kQueueLimit + 100'000;
  for (std::uint32_t i = 1; i < total; ++i) opened.log->Add(Numbered(i));

  // Then the reader comes back and takes everything.
  std::string text;
  // Must run beside Close(), which has a full queue to write into a full pipe. The loop ends when
  // read() returns 0, which happens once the log has closed the last write end.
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
    // Skips the time, then rebuilds the sequence number from sonar and infrared, undoing
    // Numbered().
    std::istringstream row(lines[i].substr(lines[i].find(',') + 1));
    std::uint32_t sonar = 0;
    std::uint32_t infrared = 0;
    char comma = 0;
    row >> sonar >> comma >> infrared;
    ASSERT_EQ(sonar + 65536 * infrared, i - 1) << lines[i];
  }
  const auto taken = reports.Taken();
  ASSERT_FALSE(taken.empty());
  // Earlier reports may carry smaller counts; the last one has to agree with the summary.
  EXPECT_NE(taken.back().find(std::to_string(summary.dropped) + " frames left out"),
            std::string::npos)
      << taken.back();
}

// A reader that stops reading (`servo-panel --log - | less`, then no key pressed) must not hold up
// the program's end: Close() gives up on it, counts what it did not take, and what it did take is
// whole rows.
TEST_F(FrameLogFileTest, AReaderThatStallsHoldsUpTheEndOnlyBriefly) {
  struct Case {
    const char* what;
    bool through_fifo;
    std::chrono::milliseconds read_every;  // zero: never reads
  };
  const Case kCases[] = {
      {"a pipe nobody reads", false, 0ms},
      {"a FIFO nobody reads", true, 0ms},
      {"a pipe read a little now and then", false, 100ms},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // In the FIFO case only the read end is opened here, so fds[1] stays -1 and is not closed
    // below.
    int fds[2] = {-1, -1};
    std::string path;
    if (c.through_fifo) {
      const fs::path fifo = dir_ / "stalled";
      fs::remove(fifo);
      ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
      // O_NONBLOCK lets the read end open before there is a writer, and Open() then finds the FIFO
      // with a reader.
      fds[0] = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
      path = fifo.string();
    } else {
      ASSERT_EQ(pipe(fds), 0);
      path = "/dev/fd/" + std::to_string(fds[1]);
    }
    ASSERT_GE(fds[0], 0);
    FrameLogFile::Opened opened = FrameLogFile::Open(path);
    if (fds[1] >= 0) close(fds[1]);
    ASSERT_TRUE(opened.log) << opened.error;
    // Far more than the line holds.
    const std::uint32_t total = 20'000;
    std::atomic<bool> reading = true;
    std::string text;
    // When read_every is zero this thread ends at once and the line just fills. Otherwise it takes
    // at most 100 bytes every 100 ms, about 1 kB a second, so the roughly 800 kB of rows would
    // need over ten minutes.
    std::thread reader([&] {
      char chunk[100];
      while (reading && c.read_every > 0ms) {
        const ssize_t n = read(fds[0], chunk, sizeof chunk);
        if (n > 0) text.append(chunk, static_cast<std::size_t>(n));
        std::this_thread::sleep_for(c.read_every);
      }
    });
    for (std::uint32_t i = 0; i < total; ++i) opened.log->Add(Numbered(i));
    std::this_thread::sleep_for(300ms);  // the log's thread now waits for its reader

    const Clock::time_point closing = Clock::now();
    const FrameLogFile::Summary summary = opened.log->Close();
    const Clock::duration took = Clock::now() - closing;
    reading = false;
    reader.join();
    // Only a generous bound: without the give-up, Close() never returns at all.
    EXPECT_LT(took, 5s);
    EXPECT_GT(summary.unwritten, 0u);
    // Every frame falls under exactly one count: written, given up on at the end, or dropped
    // because the queue was full. Giving up on a slow reader is not a failure.
    EXPECT_EQ(summary.written + summary.unwritten + summary.dropped, total);
    EXPECT_EQ(summary.failure, "");

    char chunk[65536];
    // Collects what still sat in the line. On a pipe, read() returns 0 only because both the
    // test's write end and the log's are closed by now; otherwise it would block here.
    for (ssize_t n; (n = read(fds[0], chunk, sizeof chunk)) > 0;)
      text.append(chunk, static_cast<std::size_t>(n));
    close(fds[0]);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n') << "the reader got half a row";
    EXPECT_EQ(Lines(text).size(), summary.written + 1) << "the header and every row written";
  }
}

// The log on a disk that fills (a small tmpfs of its own, in a mount namespace of a child
// process) ends on its last whole row, and says why it stopped.
TEST_F(FrameLogFileTest, AFullDiskLeavesTheLogEndingOnAWholeRow) {
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const fs::path mount_point = dir_ / "small-disk";
  fs::create_directory(mount_point);
  // Read before unshare(), since inside a new user namespace without a mapping these ids no longer
  // come back as they are outside.
  const uid_t uid = geteuid();
  const gid_t gid = getegid();
  // The log is opened in the child, after the fork, because threads of the parent do not exist
  // there. The child leaves through _exit() so that it does not run the parent's remaining tests
  // or TearDown(): 77 means no namespace or mount, 3 no log, 4 no result sent.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(out[0]);
    const auto write_file = [](const char* file, const std::string& text) {
      const int fd = open(file, O_WRONLY);
      const bool ok =
          fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
      if (fd >= 0) close(fd);
      return ok;
    };
    if (uid != 0) {
      // An ordinary user may mount only as root of a user namespace of their own. The kernel
      // accepts an unprivileged gid_map only after setgroups is denied, hence the order of the
      // writes.
      if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) _exit(77);
      write_file("/proc/self/setgroups", "deny");
      write_file("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
      write_file("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
    } else if (unshare(CLONE_NEWNS) != 0) {
      _exit(77);
    }
    // Making the tree private first keeps the tmpfs from spreading to the parent's namespace. The
    // mount goes away with the child.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", mount_point.c_str(), "tmpfs", 0, "size=64k") != 0)
      _exit(77);
    const fs::path file = mount_point / "session.csv";
    FrameLogFile::Opened opened = FrameLogFile::Open(file.string());
    if (!opened.log) _exit(3);
    Reports reports;
    opened.log->SetOnReport(std::ref(reports));
    // Rows at about a megabyte a second, in batches that end mid-row at the disk's end.
    for (std::uint32_t i = 0; i < 20'000 && reports.Taken().empty(); ++i) {
      opened.log->Add(Numbered(i));
      if (i % 100 == 0) std::this_thread::sleep_for(1ms);
    }
    const FrameLogFile::Summary summary = opened.log->Close();
    // The parent cannot see this mount, so the result goes through the pipe: the failure on one
    // line, the count on the next, then the whole log.
    const std::string head = summary.failure + "\n" + std::to_string(summary.written) + "\n";
    const std::string text = Contents(file);
    const std::string all = head + text;
    if (write(out[1], all.data(), all.size()) != static_cast<ssize_t>(all.size())) _exit(4);
    _exit(0);
  }
  close(out[1]);
  std::string all;
  char chunk[65536];
  // Reading comes before waitpid(): a child blocked on a full pipe would never exit. The parent's
  // write end is closed above, or the end of the data would never show.
  for (ssize_t n; (n = read(out[0], chunk, sizeof chunk)) > 0;)
    all.append(chunk, static_cast<std::size_t>(n));
  close(out[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace for a tmpfs of our own";
  ASSERT_EQ(WEXITSTATUS(status), 0);

  const std::size_t first = all.find('\n');
  const std::size_t second = all.find('\n', first + 1);
  const std::string failure = all.substr(0, first);
  const std::uint64_t written = std::stoull(all.substr(first + 1, second - first - 1));
  const std::string text = all.substr(second + 1);
  EXPECT_NE(failure.find("No space left on device"), std::string::npos) << failure;
  ASSERT_FALSE(text.empty());
  EXPECT_GT(text.size(), 32'000u) << "the disk was filled";
  EXPECT_EQ(text.back(), '\n') << "the log ends mid-row: ..." << text.substr(text.size() - 20);
  EXPECT_EQ(Lines(text).size(), written + 1);
}
