#include <gtest/gtest.h>
#include <QApplication>

// Widget tests need a QApplication; offscreen unless the environment picks a platform.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // A steady caret: a blinking one can differ between two pictures of the same box.
  QApplication::setCursorFlashTime(0);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
