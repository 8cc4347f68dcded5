#include <gtest/gtest.h>

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "app/panel_app.h"
#include "platform/qt_serial/com_port_bindings.h"
#include "platform/qt_serial/qt_serial_port.h"
#include "test_support/recording_notice.h"
#include "tests/serial/fake_serial_devices.h"
#include "tests/serial/pty_pair.h"
#include "tests/serial/scoped_environment.h"

using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;

const std::string kFtdiLine = "ttyUSB0: FT232R USB UART (FTDI, A50285BI)";
const std::string kUnoLine = "ttyACM0: Uno (Arduino)";
const std::string kFtdiStableName = "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";

// The panel as the program runs it, on the system's COM map and this user's bindings, with a
// /dev of the test's own: ttyUSB0, an adapter with a stable name under serial/by-id, and
// ttyACM0, one without; each is a pseudo-terminal of the test. COM 2 starts bound to a third.
struct PortBoxMenu : ::testing::Test {
  PortBoxMenu() {
    fs::create_directories(by_id);
    fs::create_symlink(usb0.SlavePath(), dev / "ttyUSB0");
    fs::create_symlink(acm0.SlavePath(), dev / "ttyACM0");
    fs::create_symlink("../../ttyUSB0", by_id / kFtdiStableName);
    present->devices = {
        {"ttyUSB0", (dev / "ttyUSB0").string(), "FT232R USB UART", "FTDI", "A50285BI"},
        {"ttyACM0", (dev / "ttyACM0").string(), "Uno", "Arduino", ""}};
    BindComPort(2, first.SlavePath());
    EXPECT_TRUE(panel.Start());
    QCoreApplication::processEvents();
  }

  QWidget& Window() { return panel.View().Window(); }
  QLineEdit* PortBox() { return Window().findChild<QLineEdit*>("Text2"); }
  QScrollBar* Servo() { return Window().findChild<QScrollBar*>("SERVO"); }
  fs::path Link(int n) { return config.Path() / "servo-panel" / ("com" + std::to_string(n)); }

  // Right-clicks the port box and gives the menu that opens, still open.
  QMenu* OpenMenu() {
    const QPoint inside = PortBox()->rect().center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, inside, PortBox()->mapToGlobal(inside));
    QApplication::sendEvent(PortBox(), &click);
    QMenu* menu = PortBox()->findChild<QMenu*>("Text2Menu");
    EXPECT_NE(menu, nullptr) << "no menu opened";
    if (menu) {
      EXPECT_TRUE(menu->isVisible());
    }
    return menu;
  }
  std::vector<std::string> EntryTexts() {
    QMenu* menu = OpenMenu();
    std::vector<std::string> texts;
    if (!menu) return texts;
    for (const QAction* action : menu->actions())
      texts.push_back(action->isSeparator() ? "--" : action->text().toStdString());
    CloseMenu(menu);
    return texts;
  }
  void CloseMenu(QMenu* menu) {
    QPointer<QMenu> closing(menu);
    menu->close();
    ASSERT_TRUE(PumpEventsUntil([&] { return closing.isNull(); })) << "the menu stays";
  }
  QAction* Entry(QMenu* menu, const std::string& text) {
    for (QAction* action : menu->actions())
      if (action->text().toStdString() == text) return action;
    ADD_FAILURE() << "no entry " << text;
    return nullptr;
  }
  // Right-click, choose the entry, as the user does.
  void Choose(const std::string& text) {
    QMenu* menu = OpenMenu();
    if (!menu) return;
    if (QAction* action = Entry(menu, text)) action->trigger();
    CloseMenu(menu);
  }
  void MoveServo() { Servo()->triggerAction(QAbstractSlider::SliderSingleStepAdd); }
  std::string Notice() { return Window().findChild<QLabel*>("Notice")->text().toStdString(); }

  TempFolder config;
  ScopedEnvironment xdg{"XDG_CONFIG_HOME", config.Path().string()};
  TempFolder root;
  fs::path dev = root.Path() / "dev";
  fs::path by_id = dev / "serial" / "by-id";
  PtyPair first;
  PtyPair usb0;
  PtyPair acm0;
  std::shared_ptr<FakeSerialDevices> present = std::make_shared<FakeSerialDevices>();
  PanelApp panel{SystemComPortMap(), {present, by_id}};
};

}  // namespace

TEST_F(PortBoxMenu, OffersTheDevicesPresentThenTheDefaultAboveTheStandardEditActions) {
  std::vector<std::string> standard;
  {
    std::unique_ptr<QMenu> plain(PortBox()->createStandardContextMenu());
    for (const QAction* action : plain->actions())
      standard.push_back(action->isSeparator() ? "--" : action->text().toStdString());
  }
  ASSERT_FALSE(standard.empty());
  // COM 2 starts bound to a pseudo-terminal, which no list of serial devices holds.
  std::vector<std::string> expected{kFtdiLine, kUnoLine, first.SlavePath() + " (your binding)",
                                    "COM 2 \u2192 /dev/ttyS1", "--"};
  expected.insert(expected.end(), standard.begin(), standard.end());
  EXPECT_EQ(EntryTexts(), expected);
  EXPECT_FALSE(panel.MSComm1().PortOpen()) << "opening the menu opens nothing";
}

TEST_F(PortBoxMenu, ChoosingAnAdapterBindsItsStableNameAndMovesTheOpenPortAtOnce) {
  MoveServo();
  ASSERT_EQ(first.Read(1), "\x33");

  Choose(kFtdiLine);
  ASSERT_TRUE(fs::is_symlink(Link(2)));
  EXPECT_EQ(fs::read_symlink(Link(2)), by_id / kFtdiStableName);
  EXPECT_TRUE(panel.MSComm1().PortOpen());
  usb0.Write(std::string("\x2c\x01\x07\x64", 4));
  ASSERT_TRUE(PumpEventsUntil([&] {
    return PortBox()->window()->findChild<QLineEdit*>("Text1")->text() == "100";
  })) << "the frames of the new device show";

  MoveServo();
  EXPECT_EQ(usb0.Read(1), "\x34");
  EXPECT_EQ(first.ReadFor(100ms), "") << "nothing more on the old device";

  QMenu* menu = OpenMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(Entry(menu, kFtdiLine)->isChecked()) << "the choice in force is marked";
  EXPECT_FALSE(Entry(menu, "COM 2 \u2192 /dev/ttyS1")->isChecked());
  CloseMenu(menu);
}

TEST_F(PortBoxMenu, ChoosingWhileClosedOpensNothingAndTheFirstMoveOpensTheChoice) {
  Choose(kUnoLine);
  EXPECT_EQ(fs::read_symlink(Link(2)), dev / "ttyACM0") << "no stable name: the device itself";
  EXPECT_FALSE(panel.MSComm1().PortOpen());
  EXPECT_EQ(acm0.ReadFor(100ms), "");

  MoveServo();
  EXPECT_EQ(acm0.Read(1), "\x33");
  EXPECT_EQ(first.ReadFor(50ms), "");
}

TEST_F(PortBoxMenu, TheDefaultRemovesTheBindingAndTheBoxsPortIsTheOneBound) {
  Choose("COM 2 \u2192 /dev/ttyS1");
  EXPECT_FALSE(fs::exists(fs::symlink_status(Link(2))));

  Window().findChild<QPushButton*>("Command4")->click();
  ASSERT_TRUE(PumpEventsUntil([&] { return PortBox()->text() == "COM 3"; }));
  EXPECT_EQ(EntryTexts().at(2), "COM 3 \u2192 /dev/ttyS2");
  Choose(kFtdiLine);
  EXPECT_EQ(fs::read_symlink(Link(3)), by_id / kFtdiStableName);
  EXPECT_FALSE(fs::exists(fs::symlink_status(Link(2))));
  MoveServo();
  EXPECT_EQ(usb0.Read(1), "\x33") << "COM 3 opens the adapter";
}

// The choice in force has its check mark, whether or not its device is listed or there at all.
TEST_F(PortBoxMenu, TheBindingInForceIsMarkedEvenWhereItsDeviceIsNotListed) {
  const struct {
    fs::path bound_to;
    std::string entry;  // empty: the listed device's own entry is marked
  } cases[] = {
      {first.SlavePath(), first.SlavePath() + " (your binding)"},
      {dev / "ttyUSB7", (dev / "ttyUSB7").string() + " (your binding, missing)"},
      {by_id / kFtdiStableName, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bound_to.string());
    BindComPort(2, c.bound_to.string());
    QMenu* menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    std::vector<std::string> marked;
    for (const QAction* action : menu->actions())
      if (action->isChecked()) marked.push_back(action->text().toStdString());
    EXPECT_EQ(marked, std::vector<std::string>{c.entry.empty() ? kFtdiLine : c.entry});
    if (!c.entry.empty()) {
      QAction* entry = Entry(menu, c.entry);
      ASSERT_NE(entry, nullptr);
      entry->trigger();
    }
    CloseMenu(menu);
    EXPECT_EQ(fs::read_symlink(Link(2)), c.bound_to) << "choosing it keeps it";
  }
}

TEST_F(PortBoxMenu, WithNoDevicePresentOneDisabledEntrySaysSo) {
  present->devices.clear();
  QMenu* menu = OpenMenu();
  ASSERT_NE(menu, nullptr);
  const QList<QAction*> actions = menu->actions();
  ASSERT_GE(actions.size(), 4);
  EXPECT_EQ(actions[0]->text(), "No serial device found");
  EXPECT_FALSE(actions[0]->isEnabled());
  EXPECT_EQ(actions[1]->text().toStdString(), first.SlavePath() + " (your binding)");
  EXPECT_EQ(actions[2]->text(), "COM 2 \u2192 /dev/ttyS1");
  EXPECT_TRUE(actions[3]->isSeparator());
  CloseMenu(menu);
}

TEST_F(PortBoxMenu, AChoiceThatCannotBeSavedIsShownAndChangesNothing) {
  MoveServo();
  ASSERT_EQ(first.Read(1), "\x33");
  fs::remove(Link(2));
  std::ofstream(Link(2)) << "not a link";

  Choose(kFtdiLine);
  EXPECT_NE(Notice().find("is not a link"), std::string::npos) << Notice();
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Link(2))));
  EXPECT_TRUE(panel.MSComm1().PortOpen());
  MoveServo();
  EXPECT_EQ(first.Read(1), "\x34") << "the port stayed where it was";
}

// A file of the user's own where the binding's link belongs is not taken for a binding, and not
// passed over in silence either: the menu and the notice of a failed opening say it is ignored.
TEST_F(PortBoxMenu, AFileThatIsNotALinkIsSaidToBeIgnored) {
  fs::remove(Link(2));
  std::ofstream(Link(2)) << "not a link";
  const std::vector<std::string> texts = EntryTexts();
  const auto ignored = std::find_if(texts.begin(), texts.end(), [](const std::string& text) {
    return text.find("com2 is not a link: ignored, the default is in force") != std::string::npos;
  });
  ASSERT_NE(ignored, texts.end()) << "the menu does not say the file is ignored";
  EXPECT_EQ(*std::next(ignored), "COM 2 \u2192 /dev/ttyS1") << "just above the default";
  QMenu* menu = OpenMenu();
  ASSERT_NE(menu, nullptr);
  if (QAction* entry = Entry(menu, *ignored)) {
    EXPECT_FALSE(entry->isEnabled());
  }
  if (QAction* entry = Entry(menu, "COM 2 \u2192 /dev/ttyS1")) {
    EXPECT_TRUE(entry->isChecked());
  }
  CloseMenu(menu);
  EXPECT_NE(SystemComPortMap()(2).note.find("is not a link, and is ignored"), std::string::npos);
}

TEST_F(PortBoxMenu, AChoiceWhoseDeviceCannotOpenLeavesThePortClosedAndSaysWhy) {
  MoveServo();
  ASSERT_EQ(first.Read(1), "\x33");
  fs::remove(dev / "ttyACM0");  // unplugged between the menu's listing and the choice
  Choose(kUnoLine);
  EXPECT_NE(Notice().find("no such device"), std::string::npos) << Notice();
  EXPECT_FALSE(panel.MSComm1().PortOpen());
}

// A notice about COM 2 was about the device it had. A choice of another one takes it away, and
// a closed port stays closed: nothing else would take it away until the next opening.
TEST_F(PortBoxMenu, ANoticeGoesWithTheBindingItWasAboutAlsoWhileThePortIsClosed) {
  QLabel* banner = Window().findChild<QLabel*>("Notice");
  fs::remove(Link(2));
  std::ofstream(Link(2)) << "not a link";
  Choose(kFtdiLine);
  ASSERT_TRUE(banner->isVisible());
  ASSERT_NE(Notice().find("is not a link"), std::string::npos) << Notice();

  fs::remove(Link(2));  // the user moves the file away, and chooses again
  Choose(kUnoLine);
  EXPECT_FALSE(banner->isVisible()) << Notice();
  EXPECT_FALSE(panel.MSComm1().PortOpen());
  EXPECT_EQ(acm0.ReadFor(100ms), "") << "the closed port stays closed";
  MoveServo();
  EXPECT_EQ(acm0.Read(1), "\x33");
}

// While the port waits for a missing device, a choice of another device that is missing too
// tells of the new one, never of the old.
TEST_F(PortBoxMenu, ANoticeOfAMissingDeviceGivesWayToOneOfTheNewChoice) {
  QLabel* banner = Window().findChild<QLabel*>("Notice");
  const std::string gone = (dev / "ttyUSB7").string();
  BindComPort(2, gone);
  MoveServo();
  ASSERT_TRUE(PumpEventsUntil([&] { return banner->isVisible(); }));
  ASSERT_NE(Notice().find(gone), std::string::npos) << Notice();

  fs::remove(dev / "ttyACM0");
  Choose(kUnoLine);
  EXPECT_TRUE(banner->isVisible());
  EXPECT_EQ(Notice().find(gone), std::string::npos) << Notice();
  EXPECT_NE(Notice().find((dev / "ttyACM0").string()), std::string::npos) << Notice();
}

// The menu's choices with the real serial port and a recording notice: which choice takes COM
// 2's notice away, and which leaves it standing because its cause still holds.
TEST_F(PortBoxMenu, AChoiceWithdrawsThePortsNoticeExactlyWhenTheBindingChanges) {
  const std::string uno_device = (dev / "ttyACM0").string();
  const struct {
    const char* what;
    std::function<void()> before;  // the binding in force, or the file in its place
    bool open;                     // the port open before the choice
    std::string entry;
    std::vector<std::int16_t> withdrawn;
    bool shows_a_notice;
  } cases[] = {
      {"another device, the port closed", [] {}, false, kUnoLine, {2}, false},
      {"another device, the port open", [] {}, true, kUnoLine, {2}, false},
      {"the same device again", [&] { BindComPort(2, uno_device); }, false, kUnoLine, {}, false},
      {"the default, from a binding", [] {}, false, "COM 2 \u2192 /dev/ttyS1", {2}, false},
      {"a choice that cannot be saved",
       [&] {
         fs::remove(Link(2));
         std::ofstream(Link(2)) << "not a link";
       },
       false,
       kFtdiLine,
       {},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(Link(2));
    BindComPort(2, first.SlavePath());
    c.before();
    QtSerialPort port(SystemComPortMap(), present);
    port.SetCommPort(2);
    if (c.open) port.SetPortOpen(true);
    RecordingNotice notice;
    for (const MenuEntry& entry : ::PortBoxMenu({present, by_id}, port, notice)()) {
      if (entry.text == c.entry) entry.chosen();
    }
    EXPECT_EQ(notice.withdrawn, c.withdrawn);
    EXPECT_EQ(!notice.notices.empty(), c.shows_a_notice)
        << (notice.notices.empty() ? "" : notice.notices.front());
    if (c.shows_a_notice) {
      EXPECT_EQ(notice.notice_port, 2) << "a notice about COM 2, which goes with the port";
    }
    EXPECT_EQ(port.PortOpen(), c.open) << "the port opens or closes as it was";
  }
}
