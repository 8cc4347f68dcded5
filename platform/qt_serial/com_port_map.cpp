/*
 * Decides which device stands behind a COM number: the user's binding if there is one, else the
 * default. The result carries a note for messages and the paths to watch.
 */
#include "platform/qt_serial/com_port_map.h"

#include "platform/qt_serial/com_port_bindings.h"

#ifndef _WIN32
#include <filesystem>
#include <system_error>

#include "platform/qt_serial/com_port_link.h"
#endif

namespace {

#ifdef _WIN32

ComPortDevice MapComPort(std::int16_t port) {
  if (const auto bound = ComPortBinding(port))
    return {*bound, "COM " + std::to_string(port) + " is bound there in your settings.", {}, true};
  return {DefaultComPortDevice(port), {}};
}

#else

namespace fs = std::filesystem;

// The link is watched even while there is none, so that a binding made meanwhile is taken up.
ComPortDevice MapComPort(std::int16_t port) {
  const fs::path link = ComPortLink(port);
  std::error_code failure;
  // A link with a missing target is still a link, so a bound device that is unplugged stays the
  // answer and the default does not take its place.
  if (!link.empty() && fs::is_symlink(link, failure))
    return {LinkTarget(link),
            "COM " + std::to_string(port) + " points there through " + ShownComPortLink(port) + ".",
            {link.string()},
            true};
  const std::string device = DefaultComPortDevice(port);
  if (link.empty()) return {device, {}};
  std::string note;
  // Something other than a link stands at the path; the note tells the user why it has no effect.
  if (fs::exists(fs::symlink_status(link, failure)))
    note = "COM " + std::to_string(port) + " has its default device: " + ShownComPortLink(port) +
           " is not a link, and is ignored.";
  return {device, note, {link.string(), device}};
}

#endif

}  // namespace

std::string DefaultComPortDevice(std::int16_t port) {
#ifdef _WIN32
  return "COM" + std::to_string(port);
#else
  // The system counts from 0: COM 1 is /dev/ttyS0.
  return "/dev/ttyS" + std::to_string(port - 1);
#endif
}

ComPortMap SystemComPortMap() {
  return MapComPort;
}
