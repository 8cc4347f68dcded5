#pragma once

#include <QLabel>
#include <QString>
#include <cstdint>

// A notice in the free strip below everything the design draws, so that it hides no control,
// shape, line or label: one at a time, each replacing the last, until it is clicked away or,
// for a notice about a port, that port opens. Shown as plain text in the window's font, or a
// smaller one down to a legible least size while the message does not fit (see notice_text.h).
// Where the strip can show only part of it, a click shows the whole text in `details`, a box
// where the design draws nothing either, and a second click takes the notice away. It never
// takes the focus or waits for an answer.
class NoticeBanner final : public QLabel {
 public:
  explicit NoticeBanner(QWidget* window);

  // top: the window coordinate below the lowest thing the design draws; details: the free box
  // that shows the whole text on a click.
  void SetPlaces(int top, const QRect& details);
  // How much of the window's height the notice needs below that, gaps included.
  int NeededHeight() const;

  // port: the COM port the notice is about, or 0.
  void Show(const QString& message, std::int16_t port = 0);
  // Takes the notice away if it is about this port.
  void WithdrawAbout(std::int16_t port);
  void Dismiss();
  // The keyboard's way to the whole text: shows it where the strip shows only part of it, and
  // tells an assistive tool the whole notice again. False when no notice shows.
  bool ShowWhole();
  // Keeps to the strip when the window changes size.
  void FollowWindow();
  // The whole notice, as a click shows it.
  const QString& Message() const { return message_; }

  // The least point size the notice steps down to.
  static constexpr int kLeastPoints = 8;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Takes the strip and fits the message in it.
  void Place();
  void FitMessage();
  void ShowDetails();
  // An assistive tool announces an alert, whole, as it appears or replaces another.
  void Announce();

  int LeastHeight() const;

  int top_ = 0;
  QLabel* details_;
  bool shown_whole_ = true;
  QString message_;
  std::int16_t port_ = 0;
};
