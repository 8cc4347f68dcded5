#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <map>
#include <string>
#include <string_view>

// The commands that a probe (a program under measurement) takes from its harness on standard
// input, one a line, and its one-line replies on standard output. The probe wakes only when a
// command comes; the end of its input quits it.
class ProbeCommands final : public QObject {
 public:
  ProbeCommands();

  void On(const std::string& command, std::function<void()> run);
  static void Reply(std::string_view line);
  // "usage <cpu ns> <voluntary switches> <involuntary switches> <resident bytes>"
  static void ReplyUsage();

 private:
  void ReadCommands();

  QSocketNotifier notifier_;
  std::string pending_;
  std::map<std::string, std::function<void()>, std::less<>> commands_;
};

// Replies "first-paint <monotonic ns> <width> <height>" once the first paint of a window is
// over: the first paint event anywhere, then the end of the event that carried it.
class FirstPaintReport final : public QObject {
 public:
  FirstPaintReport();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool seen_ = false;
};
