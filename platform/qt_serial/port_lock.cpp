/*
 * Reads and writes the lock files by which programs keep a serial device to themselves.
 * LockHolderOf searches the given folders for a lock on the device, reports its holder and clears
 * locks whose process has ended. PortLock::Take works on a lock that already names this process,
 * so the port must be open by then: it rewrites that file as a bare pid and adds the device's
 * other names beside it. Release removes only the files Take added.
 */
#include "platform/qt_serial/port_lock.h"

#include "platform/qt_serial/device_access.h"

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// The most a lock file holds that is worth reading: Qt's form is a few short lines.
constexpr std::streamsize kLockFileMost = 4096;

// None when the file cannot be opened. A longer file is cut at 4096 bytes, and a shorter one is
// trimmed to what was read.
std::optional<std::string> Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text(static_cast<std::size_t>(kLockFileMost), '\0');
  in.read(text.data(), kLockFileMost);
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

bool Alive(long pid) {
  // Signal 0 delivers nothing and only tests that the process exists; EPERM means that it does but
  // belongs to another user. The pid must be positive, because kill takes 0 and negative numbers
  // as process groups.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

std::string ProgramOf(long pid, std::string_view contents) {
  // The running process is asked first; the name in the lock file serves only where /proc gives
  // none.
  if (std::optional<std::string> comm = Contents("/proc/" + std::to_string(pid) + "/comm")) {
    while (!comm->empty() && comm->back() == '\n') comm->pop_back();
    if (!comm->empty()) return *comm;
  }
  // Qt's form names the program on its second line.
  const std::size_t first = contents.find('\n');
  if (first == std::string_view::npos) return {};
  const std::size_t second = contents.find('\n', first + 1);
  // In "1234\nterm\nhost\n" the line ends are at 4 and 9, which gives the four characters from 5,
  // "term". Without a second line end the rest of the text is taken.
  return std::string(contents.substr(
      first + 1, second == std::string_view::npos ? std::string_view::npos : second - first - 1));
}

std::string StandardForm(long pid) {
  // Ten places, the line end and the closing zero take 12 bytes for a pid of up to ten digits.
  char line[16];
  std::snprintf(line, sizeof line, "%10ld\n", pid);
  return line;
}

bool WriteWhole(int fd, const std::string& text) {
  // A short write counts as failure too.
  return ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

}  // namespace

std::optional<long> LockFilePid(std::string_view contents) {
  // The oldest form, still written by a few tools: the pid as four bytes of the machine's order.
  const bool text = contents.size() != sizeof(std::int32_t) ||
                    std::all_of(contents.begin(), contents.end(),
                                [](char c) { return c == '\n' || (c >= ' ' && c <= '~'); });
  // Four bytes alone do not prove the binary form: "123\n" is also four long but all printable,
  // and is read as text below.
  if (!text) {
    std::int32_t pid = 0;
    std::memcpy(&pid, contents.data(), sizeof pid);
    if (pid > 0) return pid;
    return std::nullopt;
  }
  std::size_t at = contents.find_first_not_of(' ');
  if (at == std::string_view::npos) return std::nullopt;
  long pid = 0;
  std::size_t digits = 0;
  // Stops after ten digits. An eleventh is then found where the line should end, and the text
  // names no pid.
  for (; at < contents.size() && contents[at] >= '0' && contents[at] <= '9' && digits < 10;
       ++at, ++digits)
    pid = pid * 10 + (contents[at] - '0');
  const bool line_ends = at == contents.size() || contents[at] == '\n';
  if (digits == 0 || !line_ends || pid <= 0) return std::nullopt;
  return pid;
}

std::string DescribeHolder(const LockHolder& holder) {
  // Pid 0 is how LockHolderOf marks a lock file without a readable pid.
  if (holder.pid == 0) return "lock file " + holder.lock_file + ", which names no process";
  const std::string pid = "pid " + std::to_string(holder.pid);
  if (holder.program.empty()) return "a program with " + pid + ", lock file " + holder.lock_file;
  return holder.program + " (" + pid + ", lock file " + holder.lock_file + ")";
}

std::vector<std::string> LockFolders() {
  // QSerialPort's first choice on Linux is /var/lock, a link to /run/lock; the rest are where
  // older systems keep them.
  std::vector<std::string> folders;
  for (const char* folder : {"/var/lock", "/run/lock", "/var/spool/locks", "/var/spool/uucp"}) {
    std::error_code error;
    // Resolving the links makes /var/lock and /run/lock the same folder where one leads to the
    // other, so it is listed once. A folder that does not exist sets the error and is skipped.
    const std::string real = std::filesystem::canonical(folder, error).string();
    if (error) continue;
    bool seen = false;
    for (const std::string& known : folders) seen = seen || known == real;
    if (!seen) folders.push_back(real);
  }
  return folders;
}

std::vector<std::string> LockNames(const std::string& device) {
  std::vector<std::string> names{DeviceLockName(device)};
  std::error_code error;
  const std::string real = std::filesystem::canonical(device, error).string();
  // A device opened through a link has two names: /dev/serial/by-id/x gives LCK..serial_by-id_x,
  // and its target gives LCK..ttyUSB0. Other programs may have locked either. The name as given
  // stays first, and it is the only one when the device is missing.
  if (!error && DeviceLockName(real) != names.front()) names.push_back(DeviceLockName(real));
  return names;
}

// The first lock that stands decides, in the order of the folders and then of the names. This
// process counts as a holder like any other.
std::optional<LockHolder> LockHolderOf(const std::string& device,
                                       const std::vector<std::string>& folders) {
  for (const std::string& folder : folders) {
    for (const std::string& name : LockNames(device)) {
      const std::string path = folder + "/" + name;
      const std::optional<std::string> contents = Contents(path);
      if (!contents) continue;
      const std::optional<long> pid = LockFilePid(*contents);
      // Without a pid there is no telling whether the lock is stale, so the file is left alone and
      // reported, even if it is empty.
      if (!pid) return LockHolder{0, {}, path};
      if (Alive(*pid)) return LockHolder{*pid, ProgramOf(*pid, *contents), path};
      // Its process is gone: the lock is stale. Removed only as it still stands, so that a lock
      // made anew meanwhile stays.
      if (Contents(path) == contents) ::unlink(path.c_str());
    }
  }
  return std::nullopt;
}

void PortLock::Take(const std::string& device, const std::vector<std::string>& folders) {
  // Drops the files made for an earlier device, so that made_ belongs to one device at a time.
  Release();
  const long own = static_cast<long>(::getpid());
  const std::string form = StandardForm(own);
  const std::vector<std::string> names = LockNames(device);
  for (const std::string& folder : folders) {
    bool ours_here = false;
    for (const std::string& name : names) {
      const std::string path = folder + "/" + name;
      const std::optional<std::string> contents = Contents(path);
      // An unreadable pid compares unequal to ours, so only files that name this process are
      // rewritten.
      if (!contents || LockFilePid(*contents) != own) continue;
      ours_here = true;
      // In place, so that QSerialPort's hold on the file stays.
      const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
      if (fd >= 0) {
        WriteWhole(fd, form);
        ::close(fd);
      }
    }
    // Names are added only in a folder where this process already holds a lock.
    if (!ours_here) continue;
    // The names that other tools look for and that no one holds yet.
    for (const std::string& name : names) {
      const std::string path = folder + "/" + name;
      // O_EXCL makes the call fail on an existing file, so another program's lock is not
      // overwritten. The files rewritten above fail here too, which keeps QSerialPort's own lock
      // out of made_.
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      if (fd < 0) continue;
      if (WriteWhole(fd, form)) made_.push_back(path);
      ::close(fd);
    }
    return;
  }
}

void PortLock::Release() {
  const long own = static_cast<long>(::getpid());
  for (const std::string& path : made_) {
    const std::optional<std::string> contents = Contents(path);
    // Read again before removal: a file that meanwhile names another process is left in place.
    if (contents && LockFilePid(*contents) == own) ::unlink(path.c_str());
  }
  made_.clear();
}

#else

// Elsewhere the system itself keeps a port to one opener.
std::optional<long> LockFilePid(std::string_view) {
  return std::nullopt;
}
std::string DescribeHolder(const LockHolder& holder) {
  return holder.lock_file;
}
std::vector<std::string> LockFolders() {
  return {};
}
std::vector<std::string> LockNames(const std::string&) {
  return {};
}
// There are no lock files to search here, so no holder is reported, whatever the arguments.
std::optional<LockHolder> LockHolderOf(const std::string&, const std::vector<std::string>&) {
  return std::nullopt;
}
void PortLock::Take(const std::string&, const std::vector<std::string>&) {}
void PortLock::Release() {}

#endif
