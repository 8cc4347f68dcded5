/*
 * Stores, reads and removes the user's choice of device for a COM number, in one of two ways
 * picked at compile time. On Windows the choice is a value in the user's settings under a key per
 * port. Elsewhere it is the target of a symbolic link: reading tolerates whatever stands at the
 * link's path, while both writers first go through LinkOrRefuse, which throws before anything is
 * changed.
 */
#include "platform/qt_serial/com_port_bindings.h"

#ifdef _WIN32

#include <QSettings>

namespace {

QString Key(std::int16_t port) {
  return QStringLiteral("ports/com%1").arg(port);
}

// QSettings can be neither copied nor moved: each use makes its own.
constexpr const char* kOrganisation = "servo-panel";
constexpr const char* kApplication = "servo-panel";

}  // namespace

std::optional<std::string> ComPortBinding(std::int16_t port) {
  const QSettings settings(QSettings::NativeFormat, QSettings::UserScope, kOrganisation,
                           kApplication);
  const QString device = settings.value(Key(port)).toString();
  // A key that was never set and one that holds an empty text both read as no binding.
  if (device.isEmpty()) return std::nullopt;
  return device.toStdString();
}

void BindComPort(std::int16_t port, const std::string& device) {
  QSettings settings(QSettings::NativeFormat, QSettings::UserScope, kOrganisation, kApplication);
  settings.setValue(Key(port), QString::fromStdString(device));
  // setValue only changes the settings in memory; the write has to happen here for status() to
  // tell whether it succeeded.
  settings.sync();
  if (settings.status() != QSettings::NoError)
    throw ComPortBindingError("COM " + std::to_string(port) + ": the choice cannot be saved.");
}

void UnbindComPort(std::int16_t port) {
  QSettings settings(QSettings::NativeFormat, QSettings::UserScope, kOrganisation, kApplication);
  settings.remove(Key(port));
  settings.sync();
}

#else

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "platform/qt_serial/com_port_link.h"

namespace fs = std::filesystem;

namespace {

std::string PortName(std::int16_t port) {
  return "COM " + std::to_string(port);
}

[[noreturn]] void Refuse(std::int16_t port, const std::string& why) {
  throw ComPortBindingError(PortName(port) + ": the choice cannot be saved: " + why);
}

fs::path LinkOrRefuse(std::int16_t port) {
  fs::path link = ComPortLink(port);
  if (link.empty()) Refuse(port, "neither XDG_CONFIG_HOME nor HOME names a folder for it.");
  std::error_code failure;
  // symlink_status looks at the entry itself, so a link whose device is unplugged still counts as
  // a link and may be replaced. A plain file or a folder at that path is refused, not overwritten.
  const fs::file_status status = fs::symlink_status(link, failure);
  if (fs::exists(status) && !fs::is_symlink(status))
    Refuse(port, ShownComPortLink(port) + " is not a link; move it away first.");
  return link;
}

}  // namespace

std::optional<std::string> ComPortBinding(std::int16_t port) {
  const fs::path link = ComPortLink(port);
  std::error_code failure;
  if (link.empty() || !fs::is_symlink(link, failure)) return std::nullopt;
  // One hop only and no check of the target, so the text comes back as it was bound even when the
  // device is missing.
  const fs::path target = fs::read_symlink(link, failure);
  if (failure) return std::nullopt;
  return target.string();
}

// A new link beside the old one, renamed over it: a panel opening COM n meanwhile finds the
// old binding or the new one, never none.
void BindComPort(std::int16_t port, const std::string& device) {
  const fs::path link = LinkOrRefuse(port);
  std::error_code failure;
  fs::create_directories(link.parent_path(), failure);
  if (failure) Refuse(port, failure.message() + " (" + link.parent_path().string() + ").");
  fs::path fresh = link;
  // For COM 3 in process 1234 this is com3.new-1234. It lies in the link's own folder because a
  // rename is atomic only within one file system.
  fresh += ".new-" + std::to_string(::getpid());
  // Clears a leftover of the same name, since create_symlink fails on an existing entry. The next
  // call overwrites this result.
  fs::remove(fresh, failure);
  fs::create_symlink(device, fresh, failure);
  if (!failure) fs::rename(fresh, link, failure);
  if (!failure) return;
  // A separate code for the clean-up, so that the message below still tells the first failure.
  std::error_code ignored;
  fs::remove(fresh, ignored);
  Refuse(port, failure.message() + " (" + ShownComPortLink(port) + ").");
}

void UnbindComPort(std::int16_t port) {
  const fs::path link = LinkOrRefuse(port);
  std::error_code failure;
  // Removes the link, not the device it points at. A link that is already absent is no error, so
  // unbinding twice is harmless.
  fs::remove(link, failure);
  if (failure) Refuse(port, failure.message() + " (" + ShownComPortLink(port) + ").");
}

#endif
