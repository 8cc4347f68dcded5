#pragma once

#include <QLabel>
#include <QString>
#include <QTimer>

// A notice across the window, above every control and ending just above the bottom row of
// buttons, so that "QUIT" stays within reach: one at a time, each replacing the last, gone
// after a click or a few seconds. It never takes the focus or waits for an answer.
class NoticeBanner final : public QLabel {
 public:
  // bottom: the window coordinate the notice ends above.
  NoticeBanner(QWidget* window, int bottom);

  void Show(const QString& message);
  void Dismiss();
  // Keeps within the window when the window changes size.
  void FollowWindow();

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  int bottom_;
  QTimer expiry_;
};
