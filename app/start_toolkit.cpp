#include "app/start_toolkit.h"

#include <QCoreApplication>
#include <QEvent>
#include <QIcon>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "app/font_config_warm_up.h"
#include "app/x11_settings.h"

namespace {

bool EnvironmentNamesDisplay() {
  return !qEnvironmentVariableIsEmpty("DISPLAY") ||
         !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
         !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

void ChooseDisplay(ToolkitDisplay display) {
  const bool offscreen =
      (display == ToolkitDisplay::kOffscreenWithoutDisplay && !EnvironmentNamesDisplay()) ||
      (display == ToolkitDisplay::kOffscreenUnlessChosen &&
       qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"));
  if (offscreen) qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The program's name for a start-up that fails, and what told messages before; both set only while
// the QApplication connects to its display.
const char* starting_program = "";
QtMessageHandler before_start = nullptr;

// Qt ends a program with abort() when it finds no display to connect to; that is a start-up
// that failed, told as such, with nothing behind it to clean up yet.
// Qt's own warning of a missing Wayland plugin names neither what is missing nor what happens
// next: SayWhereTheWindowRuns says both once the application runs.
void OnStartMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtWarningMsg && message.startsWith("Could not find the Qt platform plugin \"wayland"))
    return;
  if (type != QtFatalMsg) {
    if (before_start != nullptr) before_start(type, context, message);
    return;
  }
  if (!EnvironmentNamesDisplay()) {
    std::fprintf(stderr,
                 "%s: cannot start: there is no display to show the window on (neither DISPLAY "
                 "nor WAYLAND_DISPLAY is set; QT_QPA_PLATFORM=offscreen runs without one)\n",
                 starting_program);
  } else {
    std::fprintf(
        stderr,
        "%s: cannot start: cannot connect to the display (DISPLAY=%s, WAYLAND_DISPLAY=%s)\n",
        starting_program, qgetenv("DISPLAY").constData(), qgetenv("WAYLAND_DISPLAY").constData());
  }
  std::_Exit(EXIT_FAILURE);
}

// Restores the message handler once the QApplication stands, or the start failed with a throw.
struct StartMessages {
  explicit StartMessages(const char* program) {
    const char* slash = program != nullptr ? std::strrchr(program, '/') : nullptr;
    starting_program = slash != nullptr ? slash + 1 : (program != nullptr ? program : "");
    before_start = qInstallMessageHandler(OnStartMessage);
  }
  ~StartMessages() {
    qInstallMessageHandler(before_start);
    before_start = nullptr;
  }
  StartMessages(const StartMessages&) = delete;
  StartMessages& operator=(const StartMessages&) = delete;
};

// The name of the desktop entry, without ".desktop": docks match the window to it.
constexpr const char* kDesktopFileName = "servo-panel";

bool WantsWayland() {
  const QByteArray chosen = qgetenv("QT_QPA_PLATFORM");
  if (!chosen.isEmpty()) return chosen.startsWith("wayland");
  return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
         qgetenv("XDG_SESSION_TYPE") == "wayland";
}

// A Wayland session runs X programs too (XWayland): where Qt's Wayland plugin is missing the
// window goes there rather than the program aborting, as it would with only "wayland" to try.
void FallBackToX() {
  const QByteArray chosen = qgetenv("QT_QPA_PLATFORM");
  if (chosen.startsWith("wayland") && !chosen.contains(';') &&
      !qEnvironmentVariableIsEmpty("DISPLAY"))
    qputenv("QT_QPA_PLATFORM", chosen + ";xcb");
}

void SayWhereTheWindowRuns(bool wanted_wayland) {
  if (!wanted_wayland || QGuiApplication::platformName().startsWith("wayland")) return;
  std::fprintf(stderr,
               "%s: Qt's Wayland platform plugin is missing (Debian package qt6-wayland): the "
               "window runs on X (%s) instead\n",
               qPrintable(QCoreApplication::applicationName()),
               qPrintable(QGuiApplication::platformName()));
}

void SetWindowIcon() {
  QIcon icon;
  for (const char* size : {"48", "256"})
    icon.addFile(QStringLiteral(":/icons/servo-panel-%1.png").arg(size));
  QGuiApplication::setWindowIcon(icon);
}

// The window icon comes once the first window has painted: reading its two pictures (Qt loads
// its image plugins to find their reader) and handing them to the X server delayed the first
// paint by about 5 ms, a tenth of a bare window's start (startup_memory_bench).
class IconAfterFirstPaint final : public QObject {
 public:
  IconAfterFirstPaint() : QObject(QCoreApplication::instance()) {
    QCoreApplication::instance()->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      QCoreApplication::instance()->removeEventFilter(this);
      QMetaObject::invokeMethod(
          this,
          [this] {
            SetWindowIcon();
            deleteLater();
          },
          Qt::QueuedConnection);
    }
    return false;
  }
};

void NameTheApplication() {
  QGuiApplication::setDesktopFileName(kDesktopFileName);
  new IconAfterFirstPaint;
}

}  // namespace

std::unique_ptr<QApplication> StartToolkit(int& argc, char** argv, ToolkitStart start) {
  ChooseDisplay(start.display);
  std::optional<FontConfigWarmUp> fonts;
  if (start.warm_up_fonts) fonts.emplace();
  ApplyX11EnvironmentSettings();
  const bool wanted_wayland = WantsWayland();
  FallBackToX();
  std::optional<StartMessages> messages(std::in_place, argc > 0 ? argv[0] : nullptr);
  auto app = std::make_unique<QApplication>(argc, argv);
  messages.reset();
  SayWhereTheWindowRuns(wanted_wayland);
  NameTheApplication();
  // Before the first window is built, so that Qt never loads a second configuration meanwhile.
  if (fonts) fonts->Await();
  ApplyX11ConnectionSettings();
  return app;
}
