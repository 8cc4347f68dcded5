/*
 * Pins the texts a user sees when a COM port cannot be opened or its line fails. No device is
 * needed, since the message functions take the port number, the device and the known facts as
 * plain values. Where the layout matters the whole text is compared; elsewhere the tests look for
 * fragments that must appear and for advice that must not.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/qt_serial/device_access.h"
#include "platform/qt_serial/serial_device_enumerator.h"
#include "platform/qt_serial/serial_messages.h"

namespace {

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The second field is empty here, so nothing follows "no such device." on the first line; a filled
// one, as in `bound` below, is inserted there.
const ComPortDevice kDefault{"/dev/ttyS1", ""};

}  // namespace

TEST(SerialMessages, NoSuchDeviceNamesTheDeviceListsThosePresentAndPointsAtThePortBox) {
  EXPECT_EQ(NoSuchDeviceMessage(2, kDefault,
                                {"ttyUSB0: FT232R USB UART (FTDI, A50285BI)", "ttyACM0: Uno"}),
            "COM 2 (/dev/ttyS1): no such device.\n"
            "Serial devices present:\n"
            "ttyUSB0: FT232R USB UART (FTDI, A50285BI)\n"
            "ttyACM0: Uno\n"
            "Right-click the port box to choose one for COM 2.");
  const ComPortDevice bound{"/dev/serial/by-id/usb-FTDI-if00-port0",
                            "COM 3 points there through ~/.config/servo-panel/com3."};
  // With no devices the heading and the list give way to one sentence about plugging the board in.
  // The port number appears both at the start and in the closing advice, so 3 must reach both.
  EXPECT_EQ(NoSuchDeviceMessage(3, bound, {}),
            "COM 3 (/dev/serial/by-id/usb-FTDI-if00-port0): no such device. COM 3 points there "
            "through ~/.config/servo-panel/com3.\n"
            "No serial device is present. Plug the board in, then right-click the port box to "
            "choose it for COM 3.");
}

TEST(SerialMessages, NoSuchDeviceListsAFewDevicesAndCountsTheRest) {
  const std::vector<std::string> many{"ttyS0", "ttyS1", "ttyS2", "ttyS3", "ttyUSB0", "ttyUSB1"};
  const std::string message = NoSuchDeviceMessage(2, kDefault, many);
  // Six names go in and the first four are listed in the order given, which leaves 6 - 4 = 2 for
  // the count line.
  EXPECT_TRUE(Contains(message, "\nttyS3\n(and 2 more)\n")) << message;
  EXPECT_FALSE(Contains(message, "ttyUSB0")) << message;
  // The limit is exact for this input: one newline after the first line, one after the heading,
  // four after the devices and one after the count make 7. The closing advice has none.
  EXPECT_LE(std::count(message.begin(), message.end(), '\n'), 7) << "a few short lines";
}

TEST(SerialMessages, ADeviceLineGivesWhatIsKnownOfTheDevice) {
  struct Case {
    SerialDeviceInfo device;
    std::string line;
  };
  // The rows drop one field after another. The brackets hold the fourth and fifth fields, with a
  // comma only when both are there, and vanish when both are empty. The colon goes only when
  // nothing follows the name, as for ttyS0.
  const Case cases[] = {
      {{"ttyUSB0", "/dev/ttyUSB0", "FT232R USB UART", "FTDI", "A50285BI"},
       "ttyUSB0: FT232R USB UART (FTDI, A50285BI)"},
      {{"ttyACM0", "/dev/ttyACM0", "Uno", "Arduino", ""}, "ttyACM0: Uno (Arduino)"},
      {{"ttyUSB1", "/dev/ttyUSB1", "CP2102", "", "0001"}, "ttyUSB1: CP2102 (0001)"},
      {{"ttyUSB2", "/dev/ttyUSB2", "", "Prolific", ""}, "ttyUSB2: (Prolific)"},
      {{"ttyS0", "/dev/ttyS0", "", "", ""}, "ttyS0"},
  };
  for (const Case& c : cases) EXPECT_EQ(DeviceLine(c.device), c.line);
}

TEST(SerialMessages, EachOpenFailureSaysWhatToDo) {
  const ComPortDevice usb{"/dev/ttyUSB0", ""};
  const std::string denied = OpenFailureMessage(3, usb, OpenFailure::PermissionDenied, "");
  EXPECT_TRUE(Contains(denied, "COM 3 (/dev/ttyUSB0): permission denied")) << denied;
  EXPECT_FALSE(Contains(denied, "dialout")) << "the device's group is not known: " << denied;

  // The last argument is the detail for the chosen failure: a lock file's name here, the system's
  // error text for Other below. Both must reach the user.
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
  // "/dev/" is cut off and a remaining slash becomes an underscore, so "/dev/pts/7" gives "pts_7".
  // A slash left in would make the lock name point into a subfolder.
  EXPECT_EQ(DeviceLockName("/dev/ttyUSB0"), "LCK..ttyUSB0");
  EXPECT_EQ(DeviceLockName("/dev/pts/7"), "LCK..pts_7");
}

TEST(SerialMessages, PermissionDeniedNamesTheDevicesOwnGroupAndSaysDialoutOnlyForDialout) {
  const ComPortDevice usb{"/dev/ttyUSB0", ""};
  // Advice to join the group is expected only in rows with the flags false, true. Mode 0620 lets
  // the group write but not read, so joining would not help. The root row has a usable 0660, yet
  // its first flag sends the user to the administrator instead.
  const struct {
    DeviceOwnership ownership;
    std::vector<std::string> says;
    std::vector<std::string> never;
  } cases[] = {
      {{"root", "dialout", false, true, 0660},
       {"group dialout", "sudo usermod -aG dialout $USER", "log out and in again"},
       {"administrator"}},
      {{"root", "uucp", false, true, 0660}, {"group uucp", "usermod -aG uucp $USER"}, {"dialout"}},
      {{"root", "plugdev", false, true, 0664}, {"usermod -aG plugdev"}, {"dialout"}},
      {{"root", "tty", false, false, 0620},
       {"root, group tty, mode 0620", "ask the administrator"},
       {"dialout", "usermod"}},
      {{"root", "root", true, true, 0660},
       {"root, group root, mode 0660", "ask the administrator"},
       {"dialout", "usermod"}},
      {{"alice", "alice", false, false, 0600}, {"alice, group alice, mode 0600"}, {"usermod"}},
  };
  for (const auto& c : cases) {
    const std::string message = PermissionDeniedMessage(2, usb, c.ownership);
    EXPECT_TRUE(Contains(message, "COM 2 (/dev/ttyUSB0): permission denied.")) << message;
    for (const std::string& part : c.says) EXPECT_TRUE(Contains(message, part)) << message;
    // Finding the right advice is not enough: a message that also carried the other branch's
    // advice would pass the loop above, and this one catches it.
    for (const std::string& part : c.never) EXPECT_FALSE(Contains(message, part)) << message;
  }
}
