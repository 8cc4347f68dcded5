#include "platform/qt_window/notice_text.h"

#include <QFontMetrics>
#include <QRect>
#include <climits>
#include <functional>
#include <optional>

namespace {

constexpr QChar kEllipsis(0x2026);

bool EndsInPunctuation(const QString& line) {
  static const QString kClosing = QStringLiteral(".:;,!?");
  return !line.isEmpty() && kClosing.contains(line.back());
}

// Just past the first ".", "!" or "?" that ends a sentence, outside parentheses: the "?" of
// "(board unplugged?)" ends none. -1 when there is none.
qsizetype FirstSentenceEnd(const QString& text) {
  int depth = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == '(') ++depth;
    if (c == ')' && depth > 0) --depth;
    const bool at_end = i + 1 == text.size() || text[i + 1] == ' ';
    if (depth == 0 && at_end && (c == '.' || c == '!' || c == '?')) return i + 1;
  }
  return -1;
}

bool Fits(const QFont& font, const QString& text, const QSize& room) {
  const QRect needed = QFontMetrics(font).boundingRect(QRect(0, 0, room.width(), INT_MAX),
                                                       Qt::AlignCenter | Qt::TextWordWrap, text);
  return needed.width() <= room.width() && needed.height() <= room.height();
}

QFont AtPoints(QFont font, int points) {
  font.setPointSize(points);
  return font;
}

// The largest size, from the font's own down to the least, at which the text fits.
std::optional<QFont> LargestFitting(const QString& text, const QFont& font, int least_points,
                                    const QSize& room) {
  for (int points = font.pointSize(); points >= least_points; --points) {
    const QFont sized = AtPoints(font, points);
    if (Fits(sized, text, room)) return sized;
  }
  return std::nullopt;
}

// The most of `kept` characters, 0 to `most`, for which `text(kept)` fits; -1 when not even 0.
qsizetype MostThatFits(qsizetype most, const std::function<QString(qsizetype)>& text,
                       const QFont& font, const QSize& room) {
  qsizetype low = -1;
  qsizetype high = most;
  while (low < high) {
    const qsizetype mid = (low + high + 1) / 2;
    if (Fits(font, text(mid), room))
      low = mid;
    else
      high = mid - 1;
  }
  return low;
}

// `text` with its first parenthesis, the device, kept to `kept` characters around an ellipsis:
// a third from its start, the rest from its end, where a device's name tells it from another.
QString WithDeviceShortened(const QString& text, qsizetype open, qsizetype close, qsizetype kept) {
  const QString device = text.mid(open + 1, close - open - 1);
  const qsizetype front = kept / 3;
  return text.left(open + 1) + device.left(front) + kEllipsis + device.right(kept - front) +
         text.mid(close);
}

}  // namespace

NoticeParts SplitNotice(const QString& message) {
  QStringList lines = message.split('\n');
  QString first = lines.takeFirst();
  NoticeParts parts;
  const qsizetype end = FirstSentenceEnd(first);
  parts.headline = end < 0 ? first : first.left(end);
  const QString rest_of_first = end < 0 ? QString() : first.mid(end).trimmed();
  if (lines.isEmpty()) {
    parts.remedy = rest_of_first;
    return parts;
  }
  parts.remedy = lines.takeLast();
  if (!rest_of_first.isEmpty()) parts.details.append(rest_of_first);
  parts.details.append(lines);
  return parts;
}

QString JoinLines(const QStringList& lines) {
  QString joined;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    joined += lines[i];
    if (i + 1 == lines.size()) break;
    if (EndsInPunctuation(lines[i]))
      joined += ' ';
    else
      joined += EndsInPunctuation(lines[i + 1]) ? QStringLiteral(". ") : QStringLiteral("; ");
  }
  return joined;
}

FittedNotice FitNotice(const QString& message, const QFont& font, int least_points,
                       const QSize& room) {
  if (auto sized = LargestFitting(message, font, least_points, room))
    return {message, *sized, true};
  const QString joined = JoinLines(message.split('\n'));
  if (auto sized = LargestFitting(joined, font, least_points, room)) return {joined, *sized, true};

  const QString more = QString::fromUtf16(kMoreMark);
  const QFont least = AtPoints(font, least_points);
  // Without lines of detail to leave out, only the device can be shortened.
  const NoticeParts parts = SplitNotice(message);
  const bool has_details = !parts.details.isEmpty() && !parts.remedy.isEmpty();
  const QString short_form =
      has_details ? parts.headline + ' ' + parts.remedy + more : joined + more;
  if (has_details) {
    if (auto sized = LargestFitting(short_form, font, least_points, room))
      return {short_form, *sized, false};
  }
  const qsizetype open = short_form.indexOf('(');
  const qsizetype close = short_form.indexOf(')', open);
  if (open >= 0 && close > open && close < parts.headline.size()) {
    const auto shortened = [&](qsizetype kept) {
      return WithDeviceShortened(short_form, open, close, kept);
    };
    const qsizetype kept = MostThatFits(close - open - 2, shortened, least, room);
    if (kept >= 0) return {shortened(kept), least, false};
  }
  const auto cut = [&](qsizetype kept) { return joined.left(kept) + kEllipsis + more; };
  const qsizetype kept = MostThatFits(joined.size() - 1, cut, least, room);
  return {cut(std::max<qsizetype>(kept, 0)), least, false};
}
