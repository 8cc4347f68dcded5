#include <gtest/gtest.h>

#include <QAccessible>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>
#include <vector>

#include "panel/control_roles.h"
#include "tests/view/shown_form1.h"

namespace {

void Paint() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// What an assistive tool is told of the sonar box while one is active.
std::vector<QString>* told_values = nullptr;

void HearBoxUpdates(QAccessibleEvent* event) {
  if (told_values == nullptr || event->object() == nullptr ||
      event->object()->objectName() != QLatin1String("Text3"))
    return;
  if (event->type() == QAccessible::TextUpdated || event->type() == QAccessible::TextInserted ||
      event->type() == QAccessible::TextRemoved || event->type() == QAccessible::ValueChanged)
    told_values->push_back(event->accessibleInterface()->text(QAccessible::Value));
}

}  // namespace

// A tool that follows a box by the changes it is told of, as screen readers and braille displays
// do, hears every reading the box shows while nobody works in it, not only the next time it asks.
// Qt is active for assistive tools only on an X server with an accessibility bus: the test is run
// so by tests/view/with_accessibility_bus, which sets SERVO_TEST_ACCESSIBILITY_BUS; elsewhere it
// is skipped.
TEST(TextBoxReaders, AnActiveAssistiveToolIsToldOfEveryReading) {
  const bool on_bus = qEnvironmentVariableIsSet("SERVO_TEST_ACCESSIBILITY_BUS");
  ShownForm1 shown;
  if (on_bus) {
    ASSERT_TRUE(QTest::qWaitFor([] { return QAccessible::isActive(); }, 10000))
        << "Qt's accessibility did not come up on the bus";
  }
  if (!QAccessible::isActive()) GTEST_SKIP() << "no accessibility bus";
  auto* box = shown.Find<QLineEdit>("Text3");
  std::vector<QString> told;
  told_values = &told;
  QAccessible::installUpdateHandler(&HearBoxUpdates);
  for (const char* reading : {"100", "200", "300", "4", "65535"}) {
    shown.view.SetText(TextBoxName::Text3, reading);
    EXPECT_TRUE(QTest::qWaitFor([&] { return box->text() == reading; })) << reading;
    Paint();
    EXPECT_TRUE(shown.Find<QWidget>("Text3Face")->isVisible()) << reading;
    EXPECT_EQ(told.empty() ? QString() : told.back(), reading);
  }
  QAccessible::installUpdateHandler(nullptr);
  told_values = nullptr;
}
