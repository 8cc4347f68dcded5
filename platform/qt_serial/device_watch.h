#pragma once

#include <QFileSystemWatcher>
#include <QStringList>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// The folders to watch for a device to come back: for each path, the folder that holds it and,
// along its chain of symbolic links, the folder of every link and of the device it ends at. A
// folder that is missing (udev removes /dev/serial/by-id with its last adapter) is stood for by
// the nearest one above it that exists.
std::vector<std::filesystem::path> FoldersOnTheWay(const std::vector<std::string>& paths);

// The links on the way from `paths`, each as it is now: the stamp changes when one of them is
// made anew or pointed elsewhere, even at the same target.
std::string LinksStamp(const std::vector<std::string>& paths);
// A pseudo-terminal slave (/dev/pts/N). Its number, once freed, serves the next terminal that
// opens, so it comes back as another device, never as the one that went.
bool IsPseudoTerminal(const std::string& device);

// Tells when a missing device may have come back, at no cost until then: the folders on the way
// to it are watched with inotify (QFileSystemWatcher), which wakes the program only when one of
// them changes. Where folders cannot be watched (COM ports on Windows are no files), or for a
// refusal that leaves no trace in them (a port held by another program), it falls back to
// asking at most twice a second. Nothing runs while it is stopped.
class DeviceWatch {
 public:
  // `maybe_back` is called from the event loop, never from inside Watch or Stop.
  explicit DeviceWatch(std::function<void()> maybe_back);

  // Watches the ways to `paths` from now on, polling too when `poll` is set. A call that brings
  // new folders under watch also calls `maybe_back` once: the device may have come while they
  // were not watched.
  void Watch(const std::vector<std::string>& paths, bool poll);
  void Stop();
  bool Watching() const { return watching_; }

 private:
  void Changed();

  std::function<void()> maybe_back_;
  QFileSystemWatcher folders_;
  QTimer poll_;
  // Gathers a burst of changes into one call of maybe_back_.
  QTimer settle_;
  QStringList wanted_;      // the folders on the way, sorted
  bool unwatched_ = false;  // some cannot be watched: poll instead
  bool watching_ = false;
};
