/*
 * Watches for a missing device to return. Paths are followed link by link into steps, and each
 * step gives the nearest existing folder to watch. Folder changes, poll ticks and newly watched
 * folders all lead to Changed, which starts a zero-length timer; its timeout calls maybe_back_
 * from the event loop.
 */
#include "platform/qt_serial/device_watch.h"

#include <QStringList>
#include <QtGlobal>
#include <algorithm>
#include <set>
#include <system_error>
#include <utility>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

namespace {

// At most twice a second, as a fallback only.
constexpr int kPollMilliseconds = 500;
// Link chains longer than this are loops.
constexpr int kMostHops = 40;

fs::path NearestExisting(fs::path folder) {
  std::error_code failure;
  while (!folder.empty() && !fs::is_directory(folder, failure)) {
    // The root is its own parent, so without this test the climb would not end.
    if (folder == folder.parent_path()) return {};
    folder = folder.parent_path();
  }
  return folder;
}

}  // namespace

std::vector<fs::path> StepsOnTheWay(const std::string& start) {
  std::vector<fs::path> steps;
  fs::path step = fs::path(start).lexically_normal();
  for (int hop = 0; hop < kMostHops && step.is_absolute(); ++hop) {
    // Recorded before the link test, so that the last step, the device itself, is listed even when
    // it is missing.
    steps.push_back(step);
    std::error_code failure;
    if (!fs::is_symlink(step, failure)) break;
    const fs::path target = fs::read_symlink(step, failure);
    if (failure) break;
    // A relative target counts from the link's folder: /dev/serial/by-id/x pointing to
    // ../../ttyUSB0 gives /dev/ttyUSB0.
    step = (target.is_absolute() ? target : step.parent_path() / target).lexically_normal();
  }
  return steps;
}

std::vector<fs::path> FoldersOnTheWay(const std::vector<std::string>& paths) {
  // The set drops duplicates and sorts, so equal sets of folders compare equal in Watch.
  std::set<fs::path> folders;
  for (const std::string& start : paths) {
    for (const fs::path& step : StepsOnTheWay(start)) {
      if (const fs::path folder = NearestExisting(step.parent_path()); !folder.empty())
        folders.insert(folder);
    }
  }
  return {folders.begin(), folders.end()};
}

std::string LinksStamp(const std::vector<std::string>& paths) {
  std::string stamp;
#ifdef Q_OS_UNIX
  for (const std::string& start : paths) {
    for (const fs::path& step : StepsOnTheWay(start)) {
      struct stat status {};
      // lstat looks at the link itself. A link made anew has another inode or change time, which
      // alters the stamp though the target is the same.
      if (::lstat(step.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) continue;
      stamp += step.string() + ":" + std::to_string(status.st_ino) + ":" +
               std::to_string(status.st_ctim.tv_sec) + "." +
               std::to_string(status.st_ctim.tv_nsec) + ";";
    }
  }
#else
  (void)paths;
#endif
  return stamp;
}

bool IsPseudoTerminal(const std::string& device) {
  std::error_code failure;
  // The weak form accepts a path whose end is missing, so a terminal that has already closed is
  // still recognised.
  const fs::path end = fs::weakly_canonical(device, failure);
  return !failure && end.parent_path() == "/dev/pts";
}

DeviceWatch::DeviceWatch(std::function<void()> maybe_back) : maybe_back_(std::move(maybe_back)) {
  // settle_ is the context of these connections and is destroyed before folders_ and poll_, so
  // neither can call into a half-destroyed object.
  QObject::connect(&folders_, &QFileSystemWatcher::directoryChanged, &settle_,
                   [this] { Changed(); });
  poll_.setInterval(kPollMilliseconds);
  QObject::connect(&poll_, &QTimer::timeout, &settle_, [this] { Changed(); });
  settle_.setSingleShot(true);
  settle_.setInterval(0);
  QObject::connect(&settle_, &QTimer::timeout, &settle_, [this] {
    if (watching_) maybe_back_();
  });
}

void DeviceWatch::Watch(const std::vector<std::string>& paths, bool poll) {
  QStringList wanted;
  for (const fs::path& folder : FoldersOnTheWay(paths))
    wanted.push_back(QString::fromStdString(folder.string()));
  // After Stop wanted_ is empty, so an empty new list would look unchanged; testing watching_
  // still lets it set unwatched_ below.
  if (!watching_ || wanted != wanted_) {
    const QStringList watched = folders_.directories();
    if (!watched.isEmpty()) folders_.removePaths(watched);
    wanted_ = wanted;
    // addPaths returns the folders it could not watch; a single one is enough to turn polling on.
    unwatched_ = wanted.isEmpty() || !folders_.addPaths(wanted).isEmpty();
    Changed();
  }
  watching_ = true;
  if (poll || unwatched_) {
    // Starting an active timer restarts its interval, so calls less than 500 ms apart would keep
    // it from ever firing.
    if (!poll_.isActive()) poll_.start();
  } else {
    poll_.stop();
  }
}

void DeviceWatch::Stop() {
  watching_ = false;
  wanted_.clear();
  poll_.stop();
  settle_.stop();
  const QStringList watched = folders_.directories();
  if (!watched.isEmpty()) folders_.removePaths(watched);
}

void DeviceWatch::Changed() {
  if (!settle_.isActive()) settle_.start();
}
