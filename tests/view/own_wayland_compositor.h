#pragma once

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QThread>

#include "tests/view/own_x_server.h"

// For tests that run real programs on a Wayland compositor of their own (weston, headless).

// Starts weston's headless output with the given options (--width=, --scale=, ...) and a socket
// of the given name in the environment's XDG_RUNTIME_DIR, a folder of the test's own. Returns an
// empty string once the socket is there, or why weston could not start; a test that is killed
// takes its compositor with it.
inline QString StartOwnWeston(Process& compositor, const QProcessEnvironment& environment,
                              const QString& socket, const QStringList& output) {
  const QString weston = QStandardPaths::findExecutable("weston");
  if (weston.isEmpty()) return "weston is not installed: no Wayland compositor to test on";
  compositor.process.setProcessEnvironment(environment);
  compositor.process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
  compositor.process.start(
      weston,
      QStringList{"--backend=headless-backend.so", "--socket=" + socket, "--idle-time=0"} + output);
  const QString path = environment.value("XDG_RUNTIME_DIR") + "/" + socket;
  for (QDeadlineTimer deadline(20000); !QFile::exists(path);) {
    if (deadline.hasExpired() || compositor.process.state() == QProcess::NotRunning)
      return "weston could not start here: " +
             QString::fromLocal8Bit(compositor.process.readAllStandardError());
    QThread::msleep(50);
  }
  return {};
}
