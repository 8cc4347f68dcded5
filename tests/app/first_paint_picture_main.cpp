#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "app/panel_app.h"
#include "app/start_toolkit.h"

// Starts the panel as the program does and saves a picture of its window as its first paint
// left it. Usage: app_first_paint_picture warm|cold <picture.png>
//   warm  reads the font configuration beside the QApplication's start, as servo-panel does
//   cold  leaves it to Qt, as before
// Prints the font family the window's text boxes use, then ends.

namespace {

// Saves the window once the paint pass of its first paint event has ended.
class AfterFirstPaint final : public QObject {
 public:
  AfterFirstPaint(QWidget& window, QString path) : window_(window), path_(std::move(path)) {
    QCoreApplication::instance()->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (seen_ || event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
    seen_ = true;
    QCoreApplication::instance()->removeEventFilter(this);
    QTimer::singleShot(0, this, [this] {
      const bool saved = window_.grab().save(path_, "PNG");
      std::printf("family %s\n",
                  qPrintable(window_.findChild<QWidget*>("Text3")->fontInfo().family()));
      std::fflush(stdout);
      QCoreApplication::exit(saved ? 0 : 1);
    });
    return false;
  }

 private:
  QWidget& window_;
  QString path_;
  bool seen_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string mode = argv[1];
  if (mode != "warm" && mode != "cold") return 2;
  const auto app = StartToolkit(argc, argv, {.warm_up_fonts = mode == "warm"});
  PanelApp panel(ComPortMap([](std::int16_t port) {
    return ComPortDevice{"/nonexistent/com" + std::to_string(port), "none"};
  }));
  const AfterFirstPaint picture(panel.View().Window(), QString::fromLocal8Bit(argv[2]));
  if (!panel.Start()) return 1;
  return app->exec();
}
