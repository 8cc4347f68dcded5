#include <gtest/gtest.h>

#include <string>

#include "platform/qt_serial/device_access.h"
#include "platform/qt_serial/serial_messages.h"

namespace {

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

const ComPortDevice kDefault{"/dev/ttyS1",
                             "To use a USB adapter, point COM 2 at it: ln -s /dev/ttyUSB0 "
                             "~/.config/servo-panel/com2"};

}  // namespace

TEST(SerialMessages, NoSuchDeviceNamesPortDeviceAndHowToMapAnAdapter) {
  EXPECT_EQ(OpenFailureMessage(2, kDefault, OpenFailure::NoSuchDevice, ""),
            "COM 2 (/dev/ttyS1): no such device. To use a USB adapter, point COM 2 at it: ln -s "
            "/dev/ttyUSB0 ~/.config/servo-panel/com2");
}

TEST(SerialMessages, EachOpenFailureSaysWhatToDo) {
  const ComPortDevice usb{"/dev/ttyUSB0", ""};
  const std::string denied = OpenFailureMessage(3, usb, OpenFailure::PermissionDenied, "");
  EXPECT_TRUE(Contains(denied, "COM 3 (/dev/ttyUSB0): permission denied")) << denied;
  EXPECT_TRUE(Contains(denied, "dialout")) << denied;

  const std::string held = OpenFailureMessage(3, usb, OpenFailure::HeldByAnother, "LCK..ttyUSB0");
  EXPECT_TRUE(Contains(held, "COM 3 (/dev/ttyUSB0): held by another program")) << held;
  EXPECT_TRUE(Contains(held, "LCK..ttyUSB0")) << held;

  const std::string other = OpenFailureMessage(3, usb, OpenFailure::Other, "Input/output error");
  EXPECT_TRUE(Contains(other, "COM 3 (/dev/ttyUSB0): cannot be opened (Input/output error)"))
      << other;
}

TEST(SerialMessages, LineFailuresSayThatTheNextMoveReopens) {
  const ComPortDevice pty{"/dev/pts/7", ""};
  const std::string hung_up = HangUpMessage(2, pty);
  EXPECT_TRUE(Contains(hung_up, "COM 2 (/dev/pts/7): the line hung up (board unplugged?)"));
  EXPECT_TRUE(Contains(hung_up, "next servo move"));
  EXPECT_TRUE(Contains(LineFailureMessage(2, pty, "Broken pipe"), "(Broken pipe)"));
}

TEST(SerialDeviceAccess, TheLockIsNamedAfterThePathBelowDev) {
  EXPECT_EQ(DeviceLockName("/dev/ttyUSB0"), "LCK..ttyUSB0");
  EXPECT_EQ(DeviceLockName("/dev/pts/7"), "LCK..pts_7");
}
