/*
 * Builds the texts shown when a serial port cannot be opened, fails or refuses a value. Each text
 * about a device starts from PortAndDevice, and WithNote adds the device's own note to some of
 * them. OpenFailureMessage picks the text for a failure and hands two of its cases to the fuller
 * functions, with less to tell them. The functions only join strings and keep no state.
 */
#include "platform/qt_serial/serial_messages.h"

#include <cstdio>

namespace {

// More lines would push the notice over the readings for little gain.
constexpr std::size_t kDevicesListed = 4;

// Starts with a space because it is appended straight after a full stop.
constexpr std::string_view kReopenAdvice =
    " The port is closed; it opens again by itself once the board is back, or at the next servo "
    "move.";

std::string PortName(std::int16_t port) {
  return "COM " + std::to_string(port);
}

// An empty note leaves the text as it is, without a trailing space.
std::string WithNote(std::string text, const ComPortDevice& device) {
  if (!device.note.empty()) text += " " + device.note;
  return text;
}

}  // namespace

std::string PortAndDevice(std::int16_t port, const ComPortDevice& device) {
  return PortName(port) + " (" + device.device + ")";
}

std::string NoSuchDeviceMessage(std::int16_t port, const ComPortDevice& device,
                                const std::vector<std::string>& present) {
  std::string text = WithNote(PortAndDevice(port, device) + ": no such device.", device);
  // With nothing to choose from, the advice is to plug the board in first, and the list is left
  // out.
  if (present.empty()) {
    return text + "\nNo serial device is present. Plug the board in, then right-click the port " +
           "box to choose it for " + PortName(port) + ".";
  }
  text += "\nSerial devices present:";
  for (std::size_t i = 0; i < present.size() && i < kDevicesListed; ++i) text += "\n" + present[i];
  // The subtraction is done only when the list was cut, so the unsigned count cannot wrap: six
  // devices give four lines and "(and 2 more)".
  if (present.size() > kDevicesListed)
    text += "\n(and " + std::to_string(present.size() - kDevicesListed) + " more)";
  return text + "\nRight-click the port box to choose one for " + PortName(port) + ".";
}

// What to do comes last, where a short notice keeps it: here, to wait.
std::string MissingBoundDeviceMessage(std::int16_t port, const ComPortDevice& device) {
  return WithNote(PortAndDevice(port, device) + ": no such device (unplugged?).", device) +
         "\nTo use another device, right-click the port box.\nWaiting for it: the port opens by "
         "itself once it is back.";
}

std::string PermissionDeniedMessage(std::int16_t port, const ComPortDevice& device,
                                    const std::optional<DeviceOwnership>& ownership) {
  const std::string denied = PortAndDevice(port, device) + ": permission denied.";
  // Without the owner and mode no group can be named, so only the general advice is left.
  if (!ownership) return denied + " Ask the administrator for access to the device.";
  const std::string& group = ownership->group;
  if (ownership->group_may_use && !ownership->group_is_root) {
    return denied + " The device belongs to the group " + group +
           ": to get access, join it (sudo " + "usermod -aG " + group +
           " $USER), then log out and in again.";
  }
  char mode[8];
  // At least four octal digits, as in 0660; a longer value is cut to the seven that fit the
  // buffer.
  std::snprintf(mode, sizeof mode, "%04o", ownership->mode);
  // Joining root's group, or a group that may not both read and write it, is no answer.
  return denied + " The device belongs to " + ownership->owner + ", group " + group + ", mode " +
         mode + ": ask the administrator for access to it.";
}

std::string OpenFailureMessage(std::int16_t port, const ComPortDevice& device, OpenFailure failure,
                               std::string_view detail) {
  const std::string where = PortAndDevice(port, device) + ": ";
  switch (failure) {
    case OpenFailure::NoSuchDevice:
      return NoSuchDeviceMessage(port, device, {});
    case OpenFailure::PermissionDenied:
      return PermissionDeniedMessage(port, device, std::nullopt);
    case OpenFailure::HeldByAnother:
      // An empty detail drops the colon too, so the text reads "held by another program. Close it
      // there".
      return where + "held by another program" +
             (detail.empty() ? std::string() : ": " + std::string(detail)) +
             ". Close it there: the port is taken as soon as it is free.";
    // Leaves the switch for the text below, which quotes the system's words.
    case OpenFailure::Other:
      break;
  }
  return WithNote(where + "cannot be opened (" + std::string(detail) + ").", device);
}

std::string HangUpMessage(std::int16_t port, const ComPortDevice& device) {
  return PortAndDevice(port, device) + ": the line hung up (board unplugged?)." +
         std::string(kReopenAdvice);
}

std::string LineFailureMessage(std::int16_t port, const ComPortDevice& device,
                               std::string_view detail) {
  return PortAndDevice(port, device) + ": the line failed (" + std::string(detail) + ")." +
         std::string(kReopenAdvice);
}

std::string NotOpenMessage(std::int16_t port) {
  return PortName(port) + ": the port is not open.";
}

std::string RefusedValueMessage(std::string_view property, int value, std::string_view rule) {
  return std::string(property) + " " + std::to_string(value) + " is refused: " + std::string(rule) +
         ".";
}
