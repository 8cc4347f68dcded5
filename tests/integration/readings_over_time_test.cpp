#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/panel_app.h"
#include "tests/serial/pty_pair.h"
#include "tools/board_sim/frame_log_reader.h"
#include "tools/board_sim/replay_board.h"

using namespace std::chrono_literals;

namespace {

std::string FrameBytes(std::uint16_t sonar, std::uint8_t infrared, std::uint8_t pulse) {
  return {static_cast<char>(sonar & 0xFF), static_cast<char>(sonar >> 8),
          static_cast<char>(infrared), static_cast<char>(pulse)};
}

std::vector<std::string> Lines(const QString& file) {
  std::vector<std::string> lines;
  std::ifstream in(file.toStdString());
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The real window (offscreen) and serial port, COM 2 on a device of the test's choosing; the
// file dialogs answer with the test's file.
class PanelWithReadings : public testing::Test {
 protected:
  void StartPanel(std::string com2_device) {
    panel_ = std::make_unique<PanelApp>([com2_device](std::int16_t port) {
      if (port == 2) return ComPortDevice{com2_device, "test line 2"};
      return ComPortDevice{"/nonexistent/com" + std::to_string(port), "none"};
    });
    panel_->Readings().SetChooseFile(
        [this](QWidget*, const QString&, const QString&, const QString&) { return chosen_; });
    ASSERT_TRUE(panel_->Start());
    Servo()->setFocus();
    QCoreApplication::processEvents();
  }
  void TearDown() override { panel_.reset(); }

  QWidget& Window() { return panel_->View().Window(); }
  QScrollBar* Servo() { return Window().findChild<QScrollBar*>("SERVO"); }
  std::string BoxText(const char* name) {
    return Window().findChild<QLineEdit*>(name)->text().toStdString();
  }
  bool Shows(const std::string& sonar) {
    return PumpEventsUntil([&] { return BoxText("Text3") == sonar; }, 30s);
  }
  std::string NoticeText() {
    const auto* notice = Window().findChild<QLabel*>("Notice");
    return notice && notice->isVisible() ? notice->text().toStdString() : std::string();
  }
  // Right-clicks the background where `widget` lies and gives the menu that opened there.
  QMenu* RightClick(QWidget& widget, QPoint at) {
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget.mapToGlobal(at));
    QApplication::sendEvent(&widget, &event);
    QMenu* menu = nullptr;
    PumpEventsUntil(
        [&] {
          menu = Window().findChild<QMenu*>("BackgroundMenu");
          return menu && menu->isVisible();
        },
        10s);
    return menu;
  }
  // The menu's entry that starts with `text`, chosen; the menu closes.
  void Choose(QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions()) {
      if (action->text().startsWith(text)) {
        action->trigger();
        menu->close();
        QCoreApplication::processEvents();
        return;
      }
    }
    ADD_FAILURE() << "no entry " << text.toStdString();
  }

  std::unique_ptr<PanelApp> panel_;
  QString chosen_;
  QTemporaryDir dir_;
};

TEST_F(PanelWithReadings, TheBackgroundMenuRecordsWhatIsShownUntilStopped) {
  PtyPair com2;
  StartPanel(com2.SlavePath());
  chosen_ = dir_.filePath("recorded.csv");
  QTest::keyClick(Servo(), Qt::Key_Right);  // 51, which opens the line
  ASSERT_EQ(com2.Read(1), "\x33");
  com2.Write(FrameBytes(1, 2, 3));
  ASSERT_TRUE(Shows("1"));

  // The canvas under the controls is the background; its corner holds no control.
  QWidget* canvas = Window().findChild<QWidget*>("Canvas");
  ASSERT_NE(canvas, nullptr);
  QMenu* menu = RightClick(*canvas, {3, 3});
  ASSERT_NE(menu, nullptr);
  Choose(menu, "Record the readings to a CSV file");
  ASSERT_TRUE(panel_->Readings().Recording());

  com2.Write(FrameBytes(308, 7, 100) + FrameBytes(65535, 255, 255));
  ASSERT_TRUE(Shows("65535"));
  panel_->Readings().OpenWindow();
  EXPECT_EQ(panel_->Readings().Window()->RecordingShown(), "\u25CF Recording to " + chosen_);
  menu = RightClick(*canvas, {3, 3});
  ASSERT_NE(menu, nullptr);
  const QString stop = "Recording to " + chosen_ + ": stop";
  bool checked = false;
  for (QAction* action : menu->actions())
    if (action->text() == stop) checked = action->isChecked();
  EXPECT_TRUE(checked);
  Choose(menu, stop);
  EXPECT_FALSE(panel_->Readings().Recording());
  EXPECT_EQ(panel_->Readings().Window()->RecordingShown(), "");

  com2.Write(FrameBytes(16, 0, 0));  // after the recording: not in it
  ASSERT_TRUE(Shows("16"));
  const auto lines = Lines(chosen_);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "time,sonar,infrared,pulse,servo");
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::string reason;
    EXPECT_TRUE(ParseFrameLogRow(lines[i], i + 1, reason)) << lines[i] << ": " << reason;
  }
  EXPECT_TRUE(lines[1].ends_with(",308,7,100,51"));
  EXPECT_TRUE(lines[2].ends_with(",65535,255,255,51"));
  // The history has every frame, recorded or not.
  ASSERT_EQ(panel_->Readings().History().Size(), 4u);
  EXPECT_EQ(panel_->Readings().History().At(3).frame, (ShownFrame{16, 0, 0, 51}));
}

TEST_F(PanelWithReadings, ARecordingThatCannotStartIsANoticeNamingTheFile) {
  PtyPair com2;
  StartPanel(com2.SlavePath());
  chosen_ = dir_.filePath("missing/recorded.csv");
  Choose(RightClick(*Window().findChild<QWidget*>("Canvas"), {3, 3}),
         "Record the readings to a CSV file");
  EXPECT_FALSE(panel_->Readings().Recording());
  EXPECT_NE(NoticeText().find(chosen_.toStdString()), std::string::npos) << NoticeText();
}

// The window opens from the keyboard and from the menu, and a text box keeps its own menu.
TEST_F(PanelWithReadings, TheWindowOpensWithCtrlTAndFromTheMenu) {
  PtyPair com2;
  StartPanel(com2.SlavePath());
  EXPECT_EQ(panel_->Readings().Window(), nullptr);  // nothing made until asked for
  QTest::keyClick(Servo(), Qt::Key_T, Qt::ControlModifier);
  ASSERT_NE(panel_->Readings().Window(), nullptr);
  EXPECT_TRUE(panel_->Readings().Window()->isVisible());
  EXPECT_EQ(panel_->Readings().Window()->windowTitle(), "Readings over time");
  panel_->Readings().Window()->close();
  Choose(RightClick(*Window().findChild<QWidget*>("Canvas"), {3, 3}), "Readings over time");
  EXPECT_TRUE(panel_->Readings().Window()->isVisible());

  auto* box = Window().findChild<QLineEdit*>("Text2");  // the port box
  QContextMenuEvent event(QContextMenuEvent::Mouse, {2, 2}, box->mapToGlobal(QPoint(2, 2)));
  QApplication::sendEvent(box, &event);
  PumpEventsUntil([&] { return Window().findChild<QMenu*>("Text2Menu") != nullptr; }, 10s);
  EXPECT_NE(Window().findChild<QMenu*>("Text2Menu"), nullptr);
  EXPECT_EQ(Window().findChild<QMenu*>("BackgroundMenu"), nullptr);
}

// A log played back at its own pace: the history's times keep the log's intervals.
TEST_F(PanelWithReadings, AReplayedLogKeepsItsTimeline) {
  std::istringstream recorded(
      "time,sonar,infrared,pulse,servo\n"
      "2026-12-23T16:05:09.000+01:00,10,1,1,50\n"
      "2026-12-23T16:05:09.004+01:00,11,1,1,50\n"
      "2026-12-23T16:05:10.504+01:00,12,1,1,50\n"
      "2026-12-23T16:05:12.504+01:00,13,1,1,50\n");
  ASSERT_EQ(ReadFrameLog(recorded).frames.size(), 4u);
  recorded.clear();
  recorded.seekg(0);
  ReplayBoard board(FrameLogReader(recorded), {});
  board.Start();
  StartPanel(board.DevicePath());
  QTest::keyClick(Servo(), Qt::Key_Right);  // opens the line and starts the replay
  ASSERT_TRUE(Shows("13"));
  const FrameHistory& history = panel_->Readings().History();
  ASSERT_EQ(history.Size(), 4u);
  const auto interval = [&](std::size_t i) { return history.TimeAt(i) - history.TimeAt(i - 1); };
  // Generous: the machine may be busy, but a second and a half is not lost in it.
  EXPECT_LT(interval(1), 400ms);
  EXPECT_GT(interval(2), 1100ms);
  EXPECT_LT(interval(2), 1900ms);
  EXPECT_GT(interval(3), 1600ms);
  EXPECT_LT(interval(3), 2400ms);
}

}  // namespace
