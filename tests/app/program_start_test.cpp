/*
 * Runs the built program as a child process and judges it by its exit code, exit status, standard
 * error and the files it leaves. Runs that end by themselves go through RunPanel, which waits and
 * packs the outcome into an Ended. Tests that must act on a live program hold their own QProcess,
 * wait for a sign on it and then end it with a signal. Where the display matters, Environment
 * strips the display variables first, so the desktop the tests run on cannot decide the result.
 */
#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <string>

// The real servo-panel as it starts: a start that cannot go on says why and leaves nothing
// behind, and an end signal during start-up ends it as QUIT does.

namespace {

// The defaults stand for a failed run: RunPanel returns them untouched on a timeout, so a hang
// reads as CrashExit with code -1 and no error text.
struct Ended {
  int exit_code = -1;
  QProcess::ExitStatus status = QProcess::CrashExit;
  QString errors;
};

QProcessEnvironment Environment(const QStringList& unset, const QStringList& set = {}) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const QString& name : unset) environment.remove(name);
  // Insertion follows removal, so a name in both lists ends with the value from set. Only the
  // first '=' splits: "A=b=c" gives the name A and the value "b=c".
  for (const QString& pair : set) environment.insert(pair.section('=', 0, 0), pair.section('=', 1));
  return environment;
}

Ended RunPanel(const QProcessEnvironment& environment, const QStringList& arguments,
               const QString& output = QProcess::nullDevice()) {
  QProcess panel;
  panel.setProcessEnvironment(environment);
  panel.setStandardOutputFile(output);
  panel.start(SERVO_PANEL_PROGRAM, arguments);
  Ended run;
  if (!panel.waitForFinished(30000)) {
    // Reaps the killed child before the QProcess goes out of scope, so no panel lives on into the
    // next test.
    panel.kill();
    panel.waitForFinished(5000);
    return run;
  }
  return {panel.exitCode(), panel.exitStatus(),
          QString::fromLocal8Bit(panel.readAllStandardError())};
}

// Whether the process catches `signal` now, as the kernel tells it.
bool Catches(qint64 pid, int signal) {
  QFile status(QString("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return false;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (!line.startsWith("SigCgt:")) continue;
    // The mask is hexadecimal with signal n at bit n-1: SIGTERM is 15, so a mask of 4000 has its
    // bit 14 set and the shift by 14 leaves 1.
    const unsigned long long mask = line.mid(7).trimmed().toULongLong(nullptr, 16);
    return (mask >> (signal - 1)) & 1;
  }
  return false;
}

const QStringList kDisplayVariables = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};

}  // namespace

TEST(ProgramStart, WithoutADisplayItSaysSoAndLeavesNoLogBehind) {
  struct Case {
    const char* what;
    QStringList set;
  };
  const Case kCases[] = {
      {"no display named", {}},
      // A display number no X server listens on.
      {"a display that is not there", {"DISPLAY=:231", "QT_QPA_PLATFORM=xcb"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir dir;
    const QString log = dir.filePath("session.csv");
    const Ended run = RunPanel(Environment(kDisplayVariables, c.set), {"--log", log});
    // Checked apart from the code, because Qt's own answer to a missing display is to abort, which
    // would show here as CrashExit.
    EXPECT_EQ(run.status, QProcess::NormalExit) << "killed by a signal (abort)";
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(run.errors.contains("servo-panel: cannot start:")) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains("display")) << run.errors.toStdString();
    EXPECT_FALSE(QFile::exists(log)) << "a log made for a program that never ran";
  }
}

TEST(ProgramStart, HelpAndVersionThatCannotBeWrittenFail) {
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    // Every write to /dev/full fails with ENOSPC, so the program must notice the failed output and
    // not just print and return 0.
    const Ended run = RunPanel(Environment({}), {option}, "/dev/full");
    EXPECT_EQ(run.status, QProcess::NormalExit);
    EXPECT_NE(run.exit_code, 0);
    EXPECT_TRUE(run.errors.contains("cannot write to standard output: No space left on device"))
        << run.errors.toStdString();
  }
  // Where it can be written, it is success as before.
  EXPECT_EQ(RunPanel(Environment({}), {"--version"}).exit_code, 0);
}

TEST(ProgramStart, ALogOntoAFifoThatNobodyReadsIsRefusedAtOnce) {
  QTemporaryDir dir;
  const QString fifo = dir.filePath("nobody-reads");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  // Opening a FIFO for writing blocks until a reader comes. A program that did so would sit out
  // RunPanel's 30 seconds and come back as CrashExit.
  const Ended run =
      RunPanel(Environment(kDisplayVariables, {"QT_QPA_PLATFORM=offscreen"}), {"--log", fifo});
  EXPECT_EQ(run.status, QProcess::NormalExit) << "it hung, and was killed";
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_TRUE(run.errors.contains("a FIFO that no process reads")) << run.errors.toStdString();
}

// The signal comes while the program starts: its handler is in place before the toolkit or the
// log are, and the signal ends the program the way QUIT does once the window can end.
TEST(ProgramStart, AnEndSignalDuringStartUpEndsItAsQuitDoes) {
  for (int signal : {SIGHUP, SIGTERM, SIGINT}) {
    SCOPED_TRACE(::strsignal(signal));
    QTemporaryDir dir;
    const QString log = dir.filePath("session.csv");
    QProcess panel;
    panel.setProcessEnvironment(Environment(kDisplayVariables, {"QT_QPA_PLATFORM=offscreen"}));
    panel.setStandardOutputFile(QProcess::nullDevice());
    panel.start(SERVO_PANEL_PROGRAM, {"--log", log});
    ASSERT_TRUE(panel.waitForStarted(10000));
    // Sent any earlier, the signal would meet its default action and kill the process. The short
    // poll lets it land soon after the handler appears, while start-up is still going on.
    const QDeadlineTimer deadline(20000);
    while (!Catches(panel.processId(), signal) && !deadline.hasExpired()) QThread::usleep(200);
    // Asked again because the loop also ends at its deadline.
    ASSERT_TRUE(Catches(panel.processId(), signal)) << "the signal is never caught";
    EXPECT_FALSE(QFile::exists(log)) << "caught only once start-up was under way";
    ::kill(static_cast<pid_t>(panel.processId()), signal);
    ASSERT_TRUE(panel.waitForFinished(20000)) << "the program ran on";
    EXPECT_EQ(panel.exitStatus(), QProcess::NormalExit) << "killed by the signal";
    EXPECT_EQ(panel.exitCode(), 0) << panel.readAllStandardError().toStdString();
  }
}

// Where the window's font and its metric twin are both missing, the captions are cut off; the
// program says so, once, and runs on.
TEST(ProgramStart, WithoutTheWindowFontItWarnsOnStderr) {
  const char* other_fonts = "/usr/share/fonts/truetype/dejavu";
  if (!QFile::exists(other_fonts)) GTEST_SKIP() << other_fonts << " is not installed";
  QTemporaryDir dir;
  QFile config(dir.filePath("fonts.conf"));
  ASSERT_TRUE(config.open(QIODevice::WriteOnly));
  // This configuration names a single font folder, so the system's other fonts are invisible to
  // the panel. The cache goes into the temporary folder too, which keeps the user's font cache out
  // of it.
  config.write(QString("<?xml version=\"1.0\"?><fontconfig><dir>%1</dir><cachedir>%2</cachedir>"
                       "</fontconfig>")
                   .arg(other_fonts, dir.filePath("cache"))
                   .toUtf8());
  // Closing flushes the text to disk before the panel reads it.
  config.close();
  for (const bool fonts_missing : {true, false}) {
    SCOPED_TRACE(fonts_missing ? "only DejaVu fonts" : "the system's fonts");
    QProcess panel;
    QStringList set = {"QT_QPA_PLATFORM=offscreen"};
    if (fonts_missing) set << "FONTCONFIG_FILE=" + config.fileName();
    panel.setProcessEnvironment(Environment(kDisplayVariables, set));
    panel.setStandardOutputFile(QProcess::nullDevice());
    panel.start(SERVO_PANEL_PROGRAM, {});
    ASSERT_TRUE(panel.waitForStarted(10000));
    QByteArray errors;
    // With the fonts missing, this is an upper limit, as the loop stops once the warning shows.
    // Otherwise silence is expected, and the loop spends the full 3 seconds listening for it.
    const QDeadlineTimer deadline(fonts_missing ? 20000 : 3000);
    while (!errors.contains("Liberation Mono") && !deadline.hasExpired()) {
      panel.waitForReadyRead(100);
      errors += panel.readAllStandardError();
    }
    ::kill(static_cast<pid_t>(panel.processId()), SIGTERM);
    ASSERT_TRUE(panel.waitForFinished(20000));
    // The loop may stop in the middle of the message, so what came after it is added before the
    // whole text is compared.
    errors += panel.readAllStandardError();
    EXPECT_EQ(panel.exitCode(), 0) << errors.toStdString();
    EXPECT_EQ(errors.contains("servo-panel: neither Courier New nor Liberation Mono is installed"),
              fonts_missing)
        << errors.toStdString();
  }
}
