#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/log_session.h"
#include "app/panel_app.h"
#include "tests/serial/pty_pair.h"
#include "tools/board_sim/frame_log_reader.h"
#include "tools/board_sim/replay_board.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

std::string FrameBytes(std::uint16_t sonar, std::uint8_t infrared, std::uint8_t pulse) {
  return {static_cast<char>(sonar & 0xFF), static_cast<char>(sonar >> 8),
          static_cast<char>(infrared), static_cast<char>(pulse)};
}

std::vector<std::string> Lines(const fs::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The readings of a row, without its time.
std::string Readings(const std::string& row) {
  return row.substr(row.find(',') + 1);
}

// The real window (offscreen) and serial port, COM 2 on a pseudo-terminal or a device of the
// test's choosing, and a log that the test opens.
class LoggedPanel : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "panel-log-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    session_.reset();
    panel_.reset();
    fs::remove_all(dir_);
  }

  void StartPanel(std::string com2_device, const std::string& log_path) {
    panel_ = std::make_unique<PanelApp>([com2_device](std::int16_t port) {
      if (port == 2) return ComPortDevice{com2_device, "test line 2"};
      return ComPortDevice{"/nonexistent/com" + std::to_string(port), "none"};
    });
    FrameLogFile::Opened opened = FrameLogFile::Open(log_path);
    ASSERT_TRUE(opened.log) << opened.error;
    session_.emplace("test", std::move(opened.log), panel_->Form(), panel_->View());
    ASSERT_TRUE(panel_->Start());
    Servo()->setFocus();
    QCoreApplication::processEvents();
  }
  // Ends the log as the program's end does: what is queued is written and the file closed.
  void EndLog() { session_.reset(); }

  QScrollBar* Servo() { return panel_->View().Window().findChild<QScrollBar*>("SERVO"); }
  std::string BoxText(const char* name) {
    return panel_->View().Window().findChild<QLineEdit*>(name)->text().toStdString();
  }
  std::string NoticeText() {
    const auto* notice = panel_->View().Window().findChild<QLabel*>("Notice");
    return notice && notice->isVisible() ? notice->text().toStdString() : std::string();
  }
  void PressRight() { QTest::keyClick(Servo(), Qt::Key_Right); }
  bool Shows(const std::string& sonar, const std::string& infrared, const std::string& pulse) {
    return PumpEventsUntil(
        [&] {
          return BoxText("Text3") == sonar && BoxText("Text4") == infrared &&
                 BoxText("Text1") == pulse;
        },
        30s);
  }

  fs::path dir_;
  std::unique_ptr<PanelApp> panel_;
  std::optional<LogSession> session_;
};

}  // namespace

TEST_F(LoggedPanel, EachShownFrameIsARowWithTheServoPositionOfItsMoment) {
  PtyPair com2;
  const fs::path log = dir_ / "session.csv";
  StartPanel(com2.SlavePath(), log.string());
  PressRight();  // 51, which opens the line
  ASSERT_EQ(com2.Read(1), "\x33");
  com2.Write(FrameBytes(308, 7, 100) + FrameBytes(65535, 255, 255));
  ASSERT_TRUE(Shows("65535", "255", "255"));
  PressRight();  // 52
  PressRight();  // 53
  ASSERT_EQ(com2.Read(2), "\x34\x35");
  com2.Write(FrameBytes(16, 0, 0) + FrameBytes(0, 0, 1).substr(0, 2));
  ASSERT_TRUE(Shows("16", "0", "0"));
  QTest::keyClick(Servo(), Qt::Key_Home);  // 0, between two bytes of a frame
  ASSERT_EQ(com2.Read(1), std::string(1, '\0'));
  com2.Write(FrameBytes(0, 0, 1).substr(2));
  ASSERT_TRUE(Shows("0", "0", "1"));

  const auto before_end = std::chrono::system_clock::now();
  EndLog();
  const auto lines = Lines(log);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "time,sonar,infrared,pulse,servo");
  EXPECT_EQ(Readings(lines[1]), "308,7,100,51");
  EXPECT_EQ(Readings(lines[2]), "65535,255,255,51");
  EXPECT_EQ(Readings(lines[3]), "16,0,0,53");
  EXPECT_EQ(Readings(lines[4]), "0,0,1,0");
  // The times are this run's, in order.
  std::optional<LogTime> previous;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const auto time = ParseLogTime(lines[i].substr(0, lines[i].find(',')));
    ASSERT_TRUE(time.has_value()) << lines[i];
    EXPECT_LE(*time, before_end);
    EXPECT_GT(*time, before_end - 5min);
    if (previous) {
      EXPECT_GE(*time, *previous);
    }
    previous = time;
  }
}

TEST_F(LoggedPanel, AMillionFramesAtOneMegabyteASecondAreAllLogged) {
  PtyPair com2;
  const fs::path log = dir_ / "million.csv";
  StartPanel(com2.SlavePath(), log.string());
  PressRight();
  ASSERT_EQ(com2.Read(1), "\x33");

  // Frame i carries i in its sonar and infrared bytes, so a lost or repeated one shows.
  constexpr std::uint32_t kFrames = 1'000'000;
  std::string stream;
  stream.reserve(kFrames * 4);
  for (std::uint32_t i = 0; i < kFrames; ++i) {
    stream += FrameBytes(static_cast<std::uint16_t>(i & 0xFFFF), static_cast<std::uint8_t>(i >> 16),
                         static_cast<std::uint8_t>(i % 251));
  }
  // At 1 MB/s, 40 kB every 40 ms on an absolute schedule: a late round is caught up at once.
  constexpr std::size_t kRound = 40'000;
  const auto start = std::chrono::steady_clock::now();
  for (std::size_t sent = 0, round = 0; sent < stream.size(); sent += kRound, ++round) {
    const auto due = start + round * 40ms;
    PumpEventsUntil([&] { return std::chrono::steady_clock::now() >= due; }, 60s);
    com2.Write(std::string_view(stream).substr(sent, kRound));
  }
  const std::uint32_t last = kFrames - 1;
  ASSERT_TRUE(
      Shows(std::to_string(last & 0xFFFF), std::to_string(last >> 16), std::to_string(last % 251)));
  EndLog();

  std::ifstream in(log);
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_EQ(line, "time,sonar,infrared,pulse,servo");
  std::uint32_t rows = 0;
  while (std::getline(in, line)) {
    std::istringstream fields(Readings(line));
    std::uint32_t sonar = 0;
    std::uint32_t infrared = 0;
    std::uint32_t pulse = 0;
    std::uint32_t servo = 0;
    char c = 0;
    fields >> sonar >> c >> infrared >> c >> pulse >> c >> servo;
    ASSERT_EQ(sonar + 65536 * infrared, rows) << "row " << rows + 1 << ": " << line;
    ASSERT_EQ(pulse, rows % 251) << line;
    ASSERT_EQ(servo, 51u) << line;
    ++rows;
  }
  EXPECT_EQ(rows, kFrames);
}

TEST_F(LoggedPanel, AWriteThatFailsLaterIsOneNoticeAndThePanelGoesOn) {
  PtyPair com2;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  StartPanel(com2.SlavePath(), "/dev/fd/" + std::to_string(fds[1]));
  close(fds[1]);
  PressRight();
  ASSERT_EQ(com2.Read(1), "\x33");
  com2.Write(FrameBytes(308, 7, 100));
  ASSERT_TRUE(Shows("308", "7", "100"));
  close(fds[0]);  // as a removed stick would: every later write fails

  com2.Write(FrameBytes(300, 8, 101));
  ASSERT_TRUE(PumpEventsUntil([&] { return !NoticeText().empty(); }, 30s));
  const std::string notice = NoticeText();
  EXPECT_NE(notice.find("stopped"), std::string::npos) << notice;

  // The window goes on showing frames, and the log says nothing more.
  for (std::uint16_t sonar = 1; sonar <= 20; ++sonar) {
    com2.Write(FrameBytes(sonar, 9, 102));
    PumpEventsFor(10ms);
  }
  ASSERT_TRUE(Shows("20", "9", "102"));
  PumpEventsFor(300ms);
  EXPECT_EQ(NoticeText(), notice);
}

TEST_F(LoggedPanel, ALogReplayedIntoThePanelShowsItsLastFrame) {
  const fs::path recorded = dir_ / "recorded.csv";
  {
    std::ofstream(recorded) << "time,sonar,infrared,pulse,servo\n"
                               "2026-12-23T16:05:09.123+01:00,308,7,100,50\n"
                               "2026-12-23T16:05:09.127+01:00,300,8,101,51\n"
                               "2026-12-23T16:05:09.131+01:00,70000,8,101,52\n"
                               "2026-12-23T16:05:09.135+01:00,1234,200,17,53\n"
                               "2026-12-23T16:05:09.139+01:00,not,a,row\n";
  }
  std::ifstream in(recorded);
  ASSERT_EQ(ReadFrameLog(in).malformed.size(), 2u);
  ReplayBoard board(FrameLogReader(std::make_unique<std::ifstream>(recorded)), {});
  board.Start();
  const fs::path log = dir_ / "replayed.csv";
  StartPanel(board.DevicePath(), log.string());
  PressRight();  // opens the line and starts the replay
  ASSERT_TRUE(Shows("1234", "200", "17"));

  // And the panel's own log of the replay holds the same frames.
  EndLog();
  const auto lines = Lines(log);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(Readings(lines[1]), "308,7,100,51");
  EXPECT_EQ(Readings(lines[2]), "300,8,101,51");
  EXPECT_EQ(Readings(lines[3]), "1234,200,17,51");
}

// The port opened on a frame's last two bytes of a board that pauses between frames: the window
// tells of the realignment, and the log marks the first frame in step with a comment line that
// keeps every row readable, to a spreadsheet and to the replay alike.
TEST_F(LoggedPanel, ARealignmentIsToldAndMarkedInTheLogBeforeTheFirstFrameInStep) {
  PtyPair com2;
  const fs::path log = dir_ / "session.csv";
  StartPanel(com2.SlavePath(), log.string());
  PressRight();  // 51, which opens the line
  ASSERT_EQ(com2.Read(1), "\x33");
  com2.Write(FrameBytes(266, 7, 100).substr(2));
  for (int frame = 0; frame < 8; ++frame) {
    PumpEventsFor(60ms);  // a pause longer than any adapter's timer, and than a refresh
    com2.Write(FrameBytes(266, 7, 100));
  }
  ASSERT_TRUE(Shows("266", "7", "100"));
  EXPECT_EQ(NoticeText(), "readings were out of step by 2 bytes: realigned");

  EndLog();
  const auto lines = Lines(log);
  std::size_t mark = 0;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (lines[i].starts_with("# ")) mark = i;
  }
  ASSERT_GT(mark, 0u) << "a mark in the log";
  EXPECT_TRUE(lines[mark].ends_with(" readings were out of step by 2 bytes: realigned"));
  EXPECT_EQ(lines[mark].find(','), std::string::npos) << "one cell to a spreadsheet";
  ASSERT_LT(mark + 1, lines.size());
  EXPECT_EQ(Readings(lines[mark + 1]), "266,7,100,51");
  EXPECT_EQ(lines[mark].substr(2, lines[mark + 1].find(',')),
            lines[mark + 1].substr(0, lines[mark + 1].find(',')))
      << "the time of the frame it marks";
  std::ifstream in(log);
  const FrameLog replayed = ReadFrameLog(in);
  EXPECT_TRUE(replayed.malformed.empty());
  EXPECT_EQ(replayed.frames.size(), lines.size() - 2);
}
