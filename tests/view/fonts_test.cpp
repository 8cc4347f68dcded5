#include <gtest/gtest.h>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QPushButton>

#include "tests/view/shown_form1.h"

// Every control that shows text: the text boxes, the buttons, and the canvas that paints the
// labels, all in Courier New 18 pt bold or its metric twin Liberation Mono.
TEST(Form1Fonts, EveryTextControlUsesTheWindowFont) {
  ShownForm1 shown;
  std::vector<QWidget*> controls;
  for (const char* name : {"Text1", "Text2", "Text3", "Text4"})
    controls.push_back(shown.Find<QLineEdit>(name));
  for (const char* name : {"Command2", "Command4"})
    controls.push_back(shown.Find<QPushButton>(name));
  controls.push_back(shown.Find<QWidget>("Canvas"));
  for (QWidget* control : controls) {
    ASSERT_NE(control, nullptr);
    SCOPED_TRACE(control->objectName().toStdString());
    const QFontInfo info(control->font());
    EXPECT_TRUE(info.family() == "Liberation Mono" || info.family() == "Courier New")
        << info.family().toStdString();
    EXPECT_TRUE(info.fixedPitch());
    EXPECT_EQ(info.pointSize(), 18);
    EXPECT_TRUE(info.bold());
    EXPECT_EQ(info.weight(), QFont::Bold);
    EXPECT_FALSE(info.italic());
    // Courier New's advance is 1229/2048 of the em: 14.4 px at 18 pt and 96 dpi.
    const QFontMetricsF metrics(control->font());
    EXPECT_NEAR(metrics.horizontalAdvance(QLatin1Char('0')), 0.6 * info.pixelSize(), 0.1);
    EXPECT_NEAR(metrics.horizontalAdvance("SELECT COM"), 10 * metrics.horizontalAdvance('W'), 0.01);
  }
}
