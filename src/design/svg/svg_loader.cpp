#include "design/svg/svg_loader.h"

#include <QPainter>
#include <QRegularExpression>
#include <QtSvg/QSvgRenderer>
#include <cmath>

#include "design/svg/svg_path_recorder.h"

namespace orbel {

namespace {

constexpr double kMmPerPx = 25.4 / 96;
// Lengths past this are no drawing's size (a kilometre).
constexpr double kMaxLengthMm = 1e6;

// The viewBox's place inside the viewport of size (w, h), by preserveAspectRatio.
QRectF placeViewBox(const QRectF& box, double w, double h, const QString& preserve) {
  const QStringList words = preserve.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
  QString align = words.value(0, QStringLiteral("xMidYMid"));
  if (align == QLatin1String("defer")) align = words.value(1, QStringLiteral("xMidYMid"));
  if (align == QLatin1String("none")) return QRectF(0, 0, w, h);
  const bool slice = words.contains(QLatin1String("slice"));
  const double sx = w / box.width(), sy = h / box.height();
  const double s = slice ? std::max(sx, sy) : std::min(sx, sy);
  const double tw = box.width() * s, th = box.height() * s;
  const auto place = [](QStringView a, double room) {
    if (a == u"Min") return 0.0;
    if (a == u"Max") return room;
    return room / 2;
  };
  const QStringView x = align.size() == 8 ? QStringView(align).mid(1, 3) : QStringView(u"Mid");
  const QStringView y = align.size() == 8 ? QStringView(align).mid(5, 3) : QStringView(u"Mid");
  return QRectF(place(x, w - tw), place(y, h - th), tw, th);
}

}  // namespace

std::optional<double> SvgLoader::lengthMm(const QString& text) {
  static const QRegularExpression kLength(
      QStringLiteral(
          "^\\s*([+]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?)\\s*(px|mm|cm|in|pt|pc|q|em|ex)?\\s*$"),
      QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = kLength.match(text);
  if (!m.hasMatch()) return std::nullopt;
  const double v = m.captured(1).toDouble();
  const QString unit = m.captured(2).toLower();
  double mm = v * kMmPerPx;
  if (unit == QLatin1String("mm"))
    mm = v;
  else if (unit == QLatin1String("cm"))
    mm = v * 10;
  else if (unit == QLatin1String("in"))
    mm = v * 25.4;
  else if (unit == QLatin1String("pt"))
    mm = v * 25.4 / 72;
  else if (unit == QLatin1String("pc"))
    mm = v * 25.4 / 6;
  else if (unit == QLatin1String("q"))
    mm = v / 4;
  else if (unit == QLatin1String("em"))
    mm = v * 16 * kMmPerPx;
  else if (unit == QLatin1String("ex"))
    mm = v * 8 * kMmPerPx;
  if (!std::isfinite(mm) || mm <= 0 || mm > kMaxLengthMm) return std::nullopt;
  return mm;
}

SvgParseResult SvgLoader::parse(const QByteArray& bytes) {
  SvgParseResult result;
  SvgDocumentScan scan = SvgDocumentScan::scan(bytes);
  if (scan.refusal) {
    result.refusal = scan.refusal;
    return result;
  }
  QSvgRenderer renderer;
  if (!renderer.load(scan.cleaned)) {
    result.refusal = SvgRefusal::notSvg;
    return result;
  }
  // The viewport in millimetres and the user-space box shown in it. Without a viewBox, user
  // units are CSS pixels; a missing width or height follows the viewBox's proportions.
  std::optional<double> w = lengthMm(scan.width), h = lengthMm(scan.height);
  QRectF box;
  QRectF target;
  if (scan.viewBox) {
    box = *scan.viewBox;
    const double aspect = box.height() / box.width();
    if (!w && !h) {
      w = box.width() * kMmPerPx;
      h = box.height() * kMmPerPx;
    } else if (!w) {
      w = *h / aspect;
    } else if (!h) {
      h = *w * aspect;
    }
    target = placeViewBox(box, *w, *h, scan.preserveAspectRatio);
  } else {
    box = QRectF(0, 0, 1000, 1000);
    target = QRectF(0, 0, 1000 * kMmPerPx, 1000 * kMmPerPx);
  }
  if (!std::isfinite(target.width()) || !std::isfinite(target.height()) || target.width() <= 0 ||
      target.height() <= 0) {
    result.refusal = SvgRefusal::notSvg;
    return result;
  }
  // Only a document that is read gets its list of left-out features; a refusal stands alone.
  result.notImported = std::move(scan.notImported);
  renderer.setAspectRatioMode(Qt::IgnoreAspectRatio);
  renderer.setViewBox(box);
  // SVG's y runs down the page; the design's runs up, with the page's lower left corner at the
  // origin when the page has a height.
  SvgPathRecorder recorder(QTransform(1, 0, 0, -1, 0, h.value_or(0)));
  {
    QPainter painter(&recorder);
    renderer.render(&painter, target);
  }
  result.truncated = recorder.truncated();
  result.entities = recorder.takeEntities();
  return result;
}

}  // namespace orbel
