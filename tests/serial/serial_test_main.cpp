#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstring>

#include "tests/serial/unprivileged_open.h"

// QSerialPort needs an application object and its event loop.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc == 3 && std::strcmp(argv[1], kOpenAsChild) == 0) return OpenAsChild(argv[2]);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
