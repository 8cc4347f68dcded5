#include <gtest/gtest.h>

#include <QAccessible>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "panel/control_roles.h"
#include "platform/qt_window/accessible_displays.h"
#include "platform/qt_window/accessible_pace.h"
#include "platform/qt_window/design_drawing.h"
#include "tests/view/shown_form1.h"

namespace {

// What reaches the platform's bridge, as an assistive tool would be told it.
struct Told {
  qint64 at_ms;
  QAccessible::Event type;
  QString about;
  QString value;
};
std::vector<Told>* told = nullptr;
QElapsedTimer* clock = nullptr;

QString About(QAccessibleEvent* event) {
  QAccessibleInterface* iface = event->accessibleInterface();
  return iface != nullptr ? iface->text(QAccessible::Name) : QString();
}

void Hear(QAccessibleEvent* event) {
  if (told == nullptr) return;
  QAccessibleInterface* iface = event->accessibleInterface();
  told->push_back({clock->elapsed(), event->type(), About(event),
                   iface != nullptr ? iface->text(QAccessible::Value) : QString()});
}

// The window with Qt's accessibility switched on, as a listening tool switches it on, and
// whatever the window tells the tool recorded.
class Listened : public ::testing::Test {
 protected:
  // An X server alone does not switch accessibility on: the test runs on an accessibility bus
  // of its own (tests/view/with_accessibility_bus), which comes up a moment after the window.
  void SetUp() override {
    ASSERT_TRUE(QTest::qWaitFor([] { return QAccessible::isActive(); }, 10000))
        << "Qt's accessibility did not come up on the bus";
  }
  Listened() {
    told = &heard;
    clock = &since;
    since.start();
    QAccessible::installUpdateHandler(&Hear);
    shown = std::make_unique<ShownForm1>();
    shown->view.Window().activateWindow();
    // A shortcut goes to the active window only, and the X server makes it active later.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&shown->view.Window()));
  }
  ~Listened() override {
    shown.reset();
    QAccessible::installUpdateHandler(nullptr);
    told = nullptr;
  }

  QAccessibleInterface* Named(QAccessible::Role role, const QString& name) {
    return FindIn(QAccessible::queryAccessibleInterface(&shown->view.Window()), role, name);
  }
  static QAccessibleInterface* FindIn(QAccessibleInterface* iface, QAccessible::Role role,
                                      const QString& name) {
    if (iface == nullptr) return nullptr;
    if (iface->role() == role && iface->text(QAccessible::Name) == name) return iface;
    for (int i = 0; i < iface->childCount(); ++i)
      if (QAccessibleInterface* found = FindIn(iface->child(i), role, name)) return found;
    return nullptr;
  }
  std::vector<Told> About(const QString& name, QAccessible::Event type) const {
    std::vector<Told> about;
    for (const Told& one : heard)
      if (one.about == name && one.type == type) about.push_back(one);
    return about;
  }

  QElapsedTimer since;
  std::vector<Told> heard;
  std::unique_ptr<ShownForm1> shown;
};

}  // namespace

TEST_F(Listened, EveryControlAndDisplayHasItsNameAndRole) {
  const std::vector<std::pair<QAccessible::Role, QString>> expected = {
      {QAccessible::Window, "Form1"},
      {QAccessible::EditableText, "SONAR DISTANCE"},
      {QAccessible::EditableText, "IR DISTANCE"},
      {QAccessible::EditableText, "IR PULSE"},
      {QAccessible::EditableText, "PORT"},
      {QAccessible::ScrollBar, "SERVO"},
      {QAccessible::Button, "SELECT COM"},
      {QAccessible::Button, "QUIT"},
      {QAccessible::Heading, "SERVO CONTROL"},
      {QAccessible::Heading, "IR DISTANCE"},
      {QAccessible::Heading, "SONAR"},
      {QAccessible::Heading, "DISTANCE"},
      {QAccessible::Heading, "IR PULSE DETECTOR"},
      {QAccessible::ProgressBar, "SONAR DISTANCE bar graph"},
      {QAccessible::ProgressBar, "IR DISTANCE bar graph"},
      {QAccessible::ProgressBar, "SERVO bar graph"},
      {QAccessible::Graphic, "IR PULSE indicator"},
  };
  for (const auto& [role, name] : expected)
    EXPECT_NE(Named(role, name), nullptr) << name.toStdString();

  QAccessibleInterface* servo = Named(QAccessible::ScrollBar, "SERVO");
  ASSERT_NE(servo, nullptr);
  EXPECT_EQ(servo->valueInterface()->minimumValue().toInt(), 0);
  EXPECT_EQ(servo->valueInterface()->maximumValue().toInt(), 100);
  EXPECT_EQ(servo->valueInterface()->currentValue().toInt(), 50);

  // A heading labels the reading box and the display of its panel.
  QAccessibleInterface* sonar = Named(QAccessible::Heading, "SONAR");
  ASSERT_NE(sonar, nullptr);
  QStringList labelled;
  for (const auto& [target, relation] : sonar->relations(QAccessible::Labelled))
    labelled << target->text(QAccessible::Name);
  EXPECT_EQ(labelled, (QStringList{"SONAR DISTANCE", "SONAR DISTANCE bar graph"}));
}

// What a tool reads of a bar graph is what the screen shows: lit bars are counted in the
// window's pixels, at the middle of each bar, against the same place with no bar lit.
TEST_F(Listened, ABarGraphReadsAsManyLitBarsAsTheScreenShowsAndItsReading) {
  auto& view = shown->view;
  QAccessibleInterface* bars = Named(QAccessible::ProgressBar, "SONAR DISTANCE bar graph");
  ASSERT_NE(bars, nullptr);
  const auto middles = [&] {
    QTest::qWait(50);
    const QImage screen = view.Window().grab().toImage();
    std::vector<QImage> colours;
    for (ShapeName bar : kSonarBars) {
      const auto shapes = Form1Design().shapes;
      const QRect box =
          WidgetRect(std::find_if(shapes.begin(), shapes.end(), [bar](const ShapeDesign& shape) {
                       return shape.name == bar;
                     })->box);
      const qreal ratio = screen.devicePixelRatio();
      colours.push_back(screen.copy(QRect(box.topLeft() * ratio, box.size() * ratio)));
    }
    return colours;
  };
  for (ShapeName bar : kSonarBars) view.SetVisible(bar, false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return bars->valueInterface()->currentValue().toInt() == 0; }));
  const std::vector<QImage> unlit = middles();
  for (int lit : {0, 7, 20}) {
    for (std::size_t i = 0; i < kSonarBars.size(); ++i)
      view.SetVisible(kSonarBars[i], static_cast<int>(i) < lit);
    view.SetText(kSonarBox, std::to_string(lit * 19));
    ASSERT_TRUE(QTest::qWaitFor([&] {
      return bars->valueInterface()->currentValue().toInt() == lit;
    })) << lit;
    const std::vector<QImage> now = middles();
    int on_screen = 0;
    for (std::size_t i = 0; i < now.size(); ++i) on_screen += now[i] != unlit[i] ? 1 : 0;
    EXPECT_EQ(on_screen, lit);
    EXPECT_EQ(bars->valueInterface()->maximumValue().toInt(), 20);
    EXPECT_EQ(bars->text(QAccessible::Value),
              QString("%1 of 20 bars lit, SONAR DISTANCE %2").arg(lit).arg(lit * 19));
  }
}

TEST_F(Listened, ThePulseIndicatorSaysItsOutlineAndFillInWords) {
  QAccessibleInterface* pulse = Named(QAccessible::Graphic, "IR PULSE indicator");
  ASSERT_NE(pulse, nullptr);
  shown->view.SetShape(kPulseIndicator, static_cast<std::int16_t>(OutlineKind::Circle));
  shown->view.SetFillColor(kPulseIndicator, 0x00FF0000);
  shown->view.SetText(kPulseBox, "160");
  EXPECT_TRUE(QTest::qWaitFor([&] {
    return pulse->text(QAccessible::Value) == "circle outline, filled blue (#0000ff), IR PULSE 160";
  })) << pulse->text(QAccessible::Value).toStdString();
}

// A stream of readings, 240 a second for two seconds: a tool hears each box and display at
// most four times a second, and the last reading within half a second after the stream stops.
TEST_F(Listened, AStreamIsToldAtAPaceAPersonCanFollowAndEndsOnTheLastReading) {
  auto& view = shown->view;
  auto* box = shown->Find<QLineEdit>("Text3");
  box->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return box->hasFocus(); }));
  int reading = 0;
  QTimer stream;
  QObject::connect(&stream, &QTimer::timeout, [&] {
    ++reading;
    view.SetText(kSonarBox, std::to_string(reading));
    for (std::size_t i = 0; i < kSonarBars.size(); ++i)
      view.SetVisible(kSonarBars[i], static_cast<int>(i) < reading % 21);
  });
  constexpr int kStreamMs = 4000;
  const qint64 start = since.elapsed();
  stream.start(4);
  QTest::qWait(kStreamMs);
  stream.stop();
  const qint64 stopped = since.elapsed();
  ASSERT_GT(reading, 200) << "the stream did not run";
  QTest::qWait(AccessiblePace::kIntervalMs * 2 + 100);

  // The box with the focus is told every few seconds while the stream lasts, the display
  // without it not until the stream stops; both are told their last value as it stops.
  struct Expected {
    QString name;
    QAccessible::Event type;
    qint64 most_while_streaming;
  };
  for (const Expected& expected : std::vector<Expected>{
           {"SONAR DISTANCE", QAccessible::TextUpdated,
            kStreamMs / (AccessiblePace::kIntervalMs * AccessiblePace::kFocusedTicks) + 1},
           {"SONAR DISTANCE bar graph", QAccessible::DescriptionChanged, 0}}) {
    const std::string name = expected.name.toStdString();
    const std::vector<Told> about = About(expected.name, expected.type);
    ASSERT_FALSE(about.empty()) << name;
    const auto while_streaming = std::count_if(about.begin(), about.end(), [&](const Told& one) {
      return one.at_ms >= start && one.at_ms <= stopped;
    });
    EXPECT_LE(while_streaming, expected.most_while_streaming) << name;
    EXPECT_LE(about.back().at_ms - stopped, 500) << name;
    EXPECT_GT(about.back().at_ms, stopped) << name;
  }
  EXPECT_GE(std::count_if(heard.begin(), heard.end(),
                          [&](const Told& one) {
                            return one.about == "SONAR DISTANCE" &&
                                   one.type == QAccessible::TextUpdated && one.at_ms <= stopped;
                          }),
            1)
      << "the box with the focus was not told while the stream lasted";
  EXPECT_EQ(About("SONAR DISTANCE", QAccessible::TextUpdated).back().value,
            QString::number(reading));
  EXPECT_EQ(shown->Find<QLineEdit>("Text3")->text(), QString::number(reading));
  EXPECT_TRUE(About("SONAR DISTANCE", QAccessible::TextInserted).empty());
  // A bar graph is not told as a new value, which a screen reader would take for a progress
  // bar's and announce as a percentage.
  EXPECT_TRUE(About("SONAR DISTANCE bar graph", QAccessible::ValueChanged).empty());
}

// What the user types is told at once, not at the pace of the readings.
TEST_F(Listened, TypingIsToldAtOnce) {
  auto* box = shown->Find<QLineEdit>("Text3");
  box->setFocus();
  QTest::keyClicks(box, "12");
  bool heard_typing = false;
  for (const Told& one : heard)
    heard_typing |=
        one.about == "SONAR DISTANCE" && one.type != QAccessible::Focus && one.value.endsWith("12");
  EXPECT_TRUE(heard_typing);
}

TEST_F(Listened, ANoticeIsAnAlertToldOnceAsItAppears) {
  shown->view.ShowNotice("COM 3 (/dev/ttyS2): no such device.");
  const std::vector<Told> alerts = About("COM 3 (/dev/ttyS2): no such device.", QAccessible::Alert);
  EXPECT_EQ(alerts.size(), 1U);
  QAccessibleInterface* notice =
      QAccessible::queryAccessibleInterface(shown->Find<QWidget>("Notice"));
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->role(), QAccessible::AlertMessage);
}

// Ctrl+N shows a notice's whole text where the strip shows only part of it, as a click does,
// and tells a tool the notice again; without a notice it does nothing.
TEST_F(Listened, CtrlNShowsAndTellsTheWholeNotice) {
  auto* details = shown->Find<QWidget>("NoticeDetails");
  QTest::keyClick(&shown->view.Window(), Qt::Key_N, Qt::ControlModifier);
  EXPECT_FALSE(details->isVisible());
  EXPECT_TRUE(std::none_of(heard.begin(), heard.end(),
                           [](const Told& one) { return one.type == QAccessible::Alert; }));

  QString message = "COM 3 (/dev/ttyS2): the port is busy. Devices present:";
  for (int i = 0; i < 12; ++i) message += QString("\n/dev/serial/by-id/usb-device-%1").arg(i);
  message += "\nClose the program that holds it, then move SERVO.";
  shown->view.ShowNotice(message.toStdString());
  ASSERT_FALSE(details->isVisible());
  QTest::keyClick(&shown->view.Window(), Qt::Key_N, Qt::ControlModifier);
  EXPECT_TRUE(details->isVisible()) << "the strip showed the whole notice already";
  EXPECT_EQ(About(message, QAccessible::Alert).size(), 2U);
}

TEST_F(Listened, CtrlRTellsEveryReadingWithItsName) {
  shown->view.SetText(kSonarBox, "266");
  shown->view.SetText(kInfraredBox, "7");
  shown->view.SetText(kPulseBox, "100");
  QTest::qWait(50);
  QTest::keyClick(&shown->view.Window(), Qt::Key_R, Qt::ControlModifier);
  const QString all = "SONAR DISTANCE 266, IR DISTANCE 7, IR PULSE 100, SERVO 50, PORT COM 2";
  EXPECT_EQ(About(all, QAccessible::ObjectShow).size(), 1U);
}

// Enter presses a focused button as Space does; the Menu key and Shift+F10 open the port
// box's menu.
TEST_F(Listened, TheKeyboardReachesEveryAction) {
  auto* select = shown->Find<QPushButton>("Command4");
  for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
    const QString before = shown->Find<QLineEdit>("Text2")->text();
    select->setFocus();
    QTest::keyClick(select, key);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown->Find<QLineEdit>("Text2")->text() != before; }))
        << key;
  }
  auto* port = shown->Find<QLineEdit>("Text2");
  for (const auto& [key, modifiers] : std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>>{
           {Qt::Key_Menu, Qt::NoModifier}, {Qt::Key_F10, Qt::ShiftModifier}}) {
    port->setFocus();
    QMenu* opened = nullptr;
    QTimer::singleShot(0, [&] {
      opened = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (opened != nullptr) opened->close();
    });
    QTest::keyClick(port, key, modifiers);
    QTest::qWait(20);
    EXPECT_NE(opened, nullptr) << key;
  }
  auto* quit = shown->Find<QPushButton>("Command2");
  quit->setFocus();
  QTest::keyClick(quit, Qt::Key_Return);
  EXPECT_TRUE(QTest::qWaitFor([&] { return shown->view.Ended(); }));
}

// The scroll bar, which the style draws no focus on, shows the focus once the keyboard brings
// it there; at start, with the focus given by the window, it looks as designed.
TEST_F(Listened, TheScrollBarShowsTheFocusTheKeyboardGaveIt) {
  auto* servo = shown->Find<QScrollBar>("SERVO");
  servo->setFocus(Qt::ActiveWindowFocusReason);
  ASSERT_TRUE(QTest::qWaitFor([&] { return servo->hasFocus(); }));
  const QImage at_start = servo->grab().toImage();
  shown->Find<QPushButton>("Command2")->setFocus();
  QTest::qWait(20);
  const QImage unfocused = servo->grab().toImage();
  EXPECT_EQ(at_start, unfocused);
  servo->setFocus(Qt::TabFocusReason);
  QTest::qWait(20);
  EXPECT_NE(servo->grab().toImage(), unfocused);
}
