#pragma once

#include <signal.h>
#include <sys/prctl.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QString>

// For tests that run real programs on an X server of their own (Xvfb).

// A child process that is killed, if it still runs, when the test is done with it.
struct Process {
  ~Process() {
    if (process.state() == QProcess::NotRunning) return;
    process.kill();
    process.waitForFinished(5000);
  }
  QProcess process;
};

// A line of the process's standard output, waiting up to the deadline for it.
inline QString ReadLine(QProcess& process, QDeadlineTimer deadline) {
  while (!process.canReadLine() && !deadline.hasExpired() &&
         process.state() != QProcess::NotRunning) {
    process.waitForReadyRead(100);
  }
  return QString::fromLocal8Bit(process.readLine()).trimmed();
}

// Starts Xvfb with a screen of the given size ("1024x768x24") on a display it picks itself, and
// returns that display's number once the server takes connections; empty if it never did. A test
// that is killed (a timeout, a crash) takes its X server with it. -noreset: by default Xvfb resets
// as its last client leaves, and refuses a client that comes meanwhile, as a panel started just
// after another ended was refused on a loaded machine.
inline QString StartOwnXServer(Process& server, const QString& xvfb, const QString& screen) {
  server.process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
  server.process.start(
      xvfb, {"-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp", "-br", "-noreset"});
  if (!server.process.waitForStarted(10000)) return {};
  return ReadLine(server.process, QDeadlineTimer(20000));
}
