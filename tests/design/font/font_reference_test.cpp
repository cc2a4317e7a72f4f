// Outlines of real fonts from the system's packages, glyph by glyph against what Qt's own font
// engine (FreeType underneath) draws for the same glyph: an independent reading of the same files.
#include <gtest/gtest.h>

#include <QFile>
#include <QPainterPath>
#include <QRawFont>
#include <algorithm>
#include <cmath>
#include <limits>

#include "design/font/ttf_font.h"
#include "design/geometry/cubic_seg.h"

namespace orbel {
namespace {

struct Segment {
  Point a;
  Point b;
};

double distanceToSegment(Point p, const Segment& s) {
  const Point ab = s.b - s.a;
  const double len2 = ab.x * ab.x + ab.y * ab.y;
  double t = len2 == 0 ? 0 : ((p - s.a).x * ab.x + (p - s.a).y * ab.y) / len2;
  t = std::clamp(t, 0.0, 1.0);
  return distance(p, s.a + ab * t);
}

// The edges of closed polylines.
std::vector<Segment> edges(const std::vector<std::vector<Point>>& contours) {
  std::vector<Segment> out;
  for (const auto& c : contours) {
    for (size_t i = 0; i < c.size(); ++i) out.push_back({c[i], c[(i + 1) % c.size()]});
  }
  return out;
}

// Qt's glyph path in font units with y up, its curves flattened far finer than ours.
std::vector<std::vector<Point>> referenceContours(const QRawFont& raw, quint32 glyph) {
  const QPainterPath path = raw.pathForGlyph(glyph);
  std::vector<std::vector<Point>> out;
  for (int i = 0; i < path.elementCount(); ++i) {
    const QPainterPath::Element e = path.elementAt(i);
    const Point p{e.x, -e.y};
    if (e.isMoveTo()) {
      out.push_back({p});
    } else if (e.isLineTo()) {
      out.back().push_back(p);
    } else if (e.isCurveTo()) {
      const QPainterPath::Element c2 = path.elementAt(i + 1);
      const QPainterPath::Element to = path.elementAt(i + 2);
      const Point from = out.back().back();
      CubicSeg{p, {c2.x, -c2.y}, {to.x, -to.y}}.flattenInto(out.back(), from, 0.02, 1);
      i += 2;
    }
  }
  return out;
}

struct Case {
  const char* path;
  QString text;
};

class FontReferenceTest : public ::testing::TestWithParam<Case> {};

TEST_P(FontReferenceTest, GlyphOutlinesMatchQtsFontEngine) {
  const Case& c = GetParam();
  ASSERT_TRUE(QFile::exists(c.path)) << c.path << " is installed by scripts/test (Debian font packages)";
  QFile file(c.path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const TtfFont font(file.readAll());
  const int upem = font.unitsPerEm();
  const QRawFont raw(QString::fromUtf8(c.path), upem, QFont::PreferNoHinting);
  ASSERT_TRUE(raw.isValid());

  const double tolerance = upem / 2000.0;
  // Ours: points on the true curve, chords within the tolerance. Qt's: 26.6 fixed point, and for
  // CFF outlines the engine's vertical hinting at one pixel per unit, which moves points by up to
  // half a unit (Qt loads outlines at that size whatever size is asked for).
  const double allowed = tolerance + (font.hasCffOutlines() ? 0.5 : 0.05);
  int compared = 0;
  for (const char32_t ch : c.text.toUcs4()) {
    const QString one = QString::fromUcs4(&ch, 1);
    const QList<quint32> ids = raw.glyphIndexesForString(one);
    ASSERT_EQ(ids.size(), 1);
    const uint32_t glyph = font.cmapLookup(ch);
    EXPECT_EQ(glyph, ids.front()) << "glyph of U+" << std::hex << uint32_t(ch);
    if (glyph == 0 || glyph != ids.front()) continue;

    std::vector<std::vector<Point>> ours;
    for (const Polyline& p : font.getGlyphPolylines(glyph)) {
      EXPECT_TRUE(p.closed);
      ours.push_back(p.points);
    }
    std::vector<std::vector<Point>> theirs = referenceContours(raw, glyph);
    std::erase_if(theirs, [](const auto& contour) { return contour.size() < 2; });
    ASSERT_EQ(ours.empty(), theirs.empty()) << "U+" << std::hex << uint32_t(ch);
    const std::vector<Segment> ourEdges = edges(ours);
    const std::vector<Segment> theirEdges = edges(theirs);
    auto worst = [](const std::vector<std::vector<Point>>& from, const std::vector<Segment>& to) {
      double w = 0;
      for (const auto& contour : from) {
        for (const Point& p : contour) {
          double best = std::numeric_limits<double>::infinity();
          for (const Segment& s : to) best = std::min(best, distanceToSegment(p, s));
          w = std::max(w, best);
        }
      }
      return w;
    };
    EXPECT_LE(worst(ours, theirEdges), allowed)
        << "our points off Qt's outline, U+" << std::hex << uint32_t(ch);
    EXPECT_LE(worst(theirs, ourEdges), allowed)
        << "Qt's points off our outline, U+" << std::hex << uint32_t(ch);
    ++compared;
  }
  EXPECT_GT(compared, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Fonts, FontReferenceTest,
    ::testing::Values(
        // TrueType; accented letters are composite glyphs.
        Case{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", QStringLiteral("AaBgQ@&8%éÅçñ§ßŒ")},
        Case{"/usr/share/fonts/truetype/dejavu/DejaVuSans-BoldOblique.ttf", QStringLiteral("Rgxéü")},
        // Static CFF, name-keyed, with subroutines.
        Case{"/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf", QStringLiteral("AaBgQ@&8%éÅçñ")},
        // Collection, TrueType outlines.
        Case{"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", QStringLiteral("中文字體Ag永鬱あア한")},
        // Collection, CID-keyed CFF outlines with FDSelect.
        Case{"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
             QStringLiteral("中文字体Ag永鬱あア한@")}),
    [](const ::testing::TestParamInfo<Case>& info) {
      QString name = QString::fromUtf8(info.param.path).section('/', -1).section('.', 0, 0);
      return name.replace('-', '_').toStdString();
    });

}  // namespace
}  // namespace orbel
