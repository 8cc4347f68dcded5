#pragma once

#include <QFont>
#include <QSize>
#include <QString>
#include <QStringList>

// How a notice's text is laid out in the room it has. A notice reads "COM n (device): what
// happened." first, then perhaps lines of detail (the devices present), and ends with what to
// do about it; that first sentence and the remedy are what a short room keeps.

struct NoticeParts {
  QString headline;     // the first sentence
  QStringList details;  // the lines between, each as written
  QString remedy;       // the last line, or the sentences after the headline in a one-line notice
};
NoticeParts SplitNotice(const QString& message);

// Lines as one running text that keeps their punctuation: a line that ends in none (a device in
// a list) is closed by ";" before another such line and by "." before a sentence.
QString JoinLines(const QStringList& lines);

struct FittedNotice {
  QString text;
  QFont font;
  bool whole = true;  // false: something was left out or cut short
};

// Added where a short form leaves something out: the whole text is a click away.
inline constexpr char16_t kMoreMark[] = u" (click for more)";

// The largest font from `font` down to `least_points` that shows as much as can be shown, in
// this order: every line as written, the lines joined, the headline and the remedy, these with
// the device in the headline shortened in its middle, and last the joined text cut at its end.
// Wrapped words, centred.
FittedNotice FitNotice(const QString& message, const QFont& font, int least_points,
                       const QSize& room);
