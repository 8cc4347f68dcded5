#pragma once

#include <QLabel>
#include <QString>
#include <QTimer>

// A notice across the bottom of the window, above every control: one at a time, each
// replacing the last, gone after a click or a few seconds. It never takes the focus or
// waits for an answer.
class NoticeBanner final : public QLabel {
 public:
  explicit NoticeBanner(QWidget* window);

  void Show(const QString& message);
  void Dismiss();
  // Keeps to the window's bottom edge when the window changes size.
  void FollowWindow();

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QTimer expiry_;
};
