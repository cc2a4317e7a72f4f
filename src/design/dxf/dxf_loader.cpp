#include "design/dxf/dxf_loader.h"

#include <QByteArray>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "core/logging/app_logger.h"
#include "design/dxf/dxf_pair_reader.h"
#include "design/dxf/dxf_polyline_builder.h"
#include "design/dxf/nurbs_curve.h"

namespace orbel {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// Entity types that cannot become outlines; counted so that the import can say what it left out.
constexpr std::array<std::string_view, 31> kSkippedTypes = {
    "HATCH",    "INSERT",    "SOLID",     "TRACE",         "3DFACE",  "MESH",       "REGION",
    "BODY",     "SURFACE",   "DIMENSION", "ARC_DIMENSION", "LEADER",  "MLEADER",    "MULTILEADER",
    "MLINE",    "TOLERANCE", "HELIX",     "XLINE",         "RAY",     "TEXT",       "MTEXT",
    "ATTRIB",   "ATTDEF",    "POINT",     "IMAGE",         "WIPEOUT", "ACAD_TABLE", "ACAD_PROXY_ENTITY",
    "VIEWPORT", "SHAPE",     "3DSOLID"};

enum class EntityKind { line, circle, arc, ellipse, lwpolyline, polyline, spline, skipped, other };

bool equalsUpper(std::string_view value, std::string_view upper) {
  if (value.size() != upper.size()) return false;
  for (size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if (c != upper[i]) return false;
  }
  return true;
}

EntityKind kindOf(std::string_view value, std::string_view& skippedName) {
  static constexpr std::array<std::pair<std::string_view, EntityKind>, 7> kRead = {{
      {"LINE", EntityKind::line},
      {"CIRCLE", EntityKind::circle},
      {"ARC", EntityKind::arc},
      {"ELLIPSE", EntityKind::ellipse},
      {"LWPOLYLINE", EntityKind::lwpolyline},
      {"POLYLINE", EntityKind::polyline},
      {"SPLINE", EntityKind::spline},
  }};
  for (const auto& [name, kind] : kRead)
    if (equalsUpper(value, name)) return kind;
  for (std::string_view name : kSkippedTypes)
    if (equalsUpper(value, name)) {
      skippedName = name;
      return EntityKind::skipped;
    }
  return EntityKind::other;
}

int colorOf(std::string_view value) {
  const int c = DxfPairReader::toInt(value, DxfEntity::kDefaultColor);
  return c == 0 || c == 256 ? DxfEntity::kDefaultColor : c;
}

double num(std::string_view value, double fallback = 0) {
  return DxfPairReader::toDouble(value, fallback);
}

class Parser {
 public:
  explicit Parser(std::string_view text) : in_(text) {}

  DxfParseResult run() {
    while (const auto pair = in_.next()) {
      if (!pair->isStart()) continue;
      std::string_view skippedName;
      switch (kindOf(pair->value, skippedName)) {
        case EntityKind::line:
          readLine();
          break;
        case EntityKind::circle:
          readCircle();
          break;
        case EntityKind::arc:
          readArc();
          break;
        case EntityKind::ellipse:
          readEllipse();
          break;
        case EntityKind::lwpolyline:
          readLwPolyline();
          break;
        case EntityKind::polyline:
          readPolyline();
          break;
        case EntityKind::spline:
          readSpline();
          break;
        case EntityKind::skipped:
          ++result_.skipped[std::string(skippedName)];
          skipToNextStart();
          break;
        case EntityKind::other:
          break;
      }
    }
    return std::move(result_);
  }

 private:
  // The next pair of the current entity; nothing at the next entity start (left unread) or at
  // the end.
  std::optional<DxfPair> field() {
    auto pair = in_.next();
    if (pair && pair->isStart()) {
      in_.unread();
      return std::nullopt;
    }
    return pair;
  }

  void skipToNextStart() {
    while (field()) {
    }
  }

  // Numbers near the limit of a double can still overflow in the arithmetic of an entity; such an
  // outline could only reach the machine as nonsense coordinates, so it is dropped.
  void add(VectorPath path, int color) {
    const Rect b = path.bounds();
    if (!std::isfinite(b.left) || !std::isfinite(b.top) || !std::isfinite(b.right) ||
        !std::isfinite(b.bottom))
      return;
    result_.entities.push_back({std::move(path), color});
  }

  void readLine() {
    Point a, b;
    int color = DxfEntity::kDefaultColor;
    while (const auto f = field()) {
      switch (f->codeNumber()) {
        case 10:
          a.x = num(f->value);
          break;
        case 20:
          a.y = num(f->value);
          break;
        case 11:
          b.x = num(f->value);
          break;
        case 21:
          b.y = num(f->value);
          break;
        case 62:
          color = colorOf(f->value);
          break;
        default:
          break;
      }
    }
    add(VectorPath(a, {LineSeg{b}}), color);
  }

  void readCircle() {
    Point c;
    double r = 0;
    int color = DxfEntity::kDefaultColor;
    while (const auto f = field()) {
      switch (f->codeNumber()) {
        case 10:
          c.x = num(f->value);
          break;
        case 20:
          c.y = num(f->value);
          break;
        case 40:
          r = num(f->value);
          break;
        case 62:
          color = colorOf(f->value);
          break;
        default:
          break;
      }
    }
    if (!std::isfinite(r) || r <= 0) return;
    const EllipticArcSeg arc{c, r, r, 0, 0, kTwoPi};
    add(VectorPath(arc.start(), {arc}, true), color);
  }

  void readArc() {
    Point c;
    double r = 0, startDeg = 0, endDeg = 0;
    int color = DxfEntity::kDefaultColor;
    while (const auto f = field()) {
      switch (f->codeNumber()) {
        case 10:
          c.x = num(f->value);
          break;
        case 20:
          c.y = num(f->value);
          break;
        case 40:
          r = num(f->value);
          break;
        case 50:
          startDeg = num(f->value);
          break;
        case 51:
          endDeg = num(f->value);
          break;
        case 62:
          color = colorOf(f->value);
          break;
        default:
          break;
      }
    }
    if (!std::isfinite(r) || r <= 0) return;
    const double start = startDeg * std::numbers::pi / 180;
    double end = endDeg * std::numbers::pi / 180;
    // Arcs run counter-clockwise: 350° to 10° sweeps 20°.
    if (end <= start) end += kTwoPi;
    const EllipticArcSeg arc{c, r, r, 0, start, end - start};
    add(VectorPath(arc.start(), {arc}), color);
  }

  void readEllipse() {
    Point c, major;
    double ratio = 1, startParam = 0, endParam = kTwoPi;
    int color = DxfEntity::kDefaultColor;
    while (const auto f = field()) {
      switch (f->codeNumber()) {
        case 10:
          c.x = num(f->value);
          break;
        case 20:
          c.y = num(f->value);
          break;
        case 11:
          major.x = num(f->value);
          break;
        case 21:
          major.y = num(f->value);
          break;
        case 40:
          ratio = num(f->value, 1);
          break;
        case 41:
          startParam = num(f->value, 0);
          break;
        case 42:
          endParam = num(f->value, kTwoPi);
          break;
        case 62:
          color = colorOf(f->value);
          break;
        default:
          break;
      }
    }
    const double a = major.length();
    if (!std::isfinite(a) || a <= 0) return;
    if (!std::isfinite(ratio) || ratio <= 0) ratio = 1;
    ratio = std::min(ratio, 1.0);
    double sweep = endParam - startParam;
    if (!std::isfinite(sweep) || sweep == 0) sweep = kTwoPi;
    if (sweep < 0) sweep += kTwoPi;
    const bool full = sweep >= EllipticArcSeg::kFullTurn;
    if (full) sweep = kTwoPi;
    const EllipticArcSeg arc{c, a, ratio * a, std::atan2(major.y, major.x), startParam, sweep};
    add(VectorPath(arc.start(), {arc}, full), color);
  }

  void readLwPolyline() {
    std::vector<DxfVertex> vertices;
    double pendingX = 0;
    bool closed = false;
    int color = DxfEntity::kDefaultColor;
    while (const auto f = field()) {
      switch (f->codeNumber()) {
        case 10:
          pendingX = num(f->value);
          break;
        case 20:
          vertices.push_back({{pendingX, num(f->value)}, 0});
          break;
        case 42:
          if (!vertices.empty()) vertices.back().bulge = num(f->value);
          break;
        case 70:
          closed = (DxfPairReader::toInt(f->value, 0) & 1) != 0;
          break;
        case 62:
          color = colorOf(f->value);
          break;
        default:
          break;
      }
    }
    if (auto path = DxfPolylineBuilder::build(vertices, closed)) add(std::move(*path), color);
  }

  // The header, then VERTEX entities up to SEQEND. Other starts between vertices are passed over.
  void readPolyline() {
    std::vector<DxfVertex> vertices;
    bool closed = false;
    int color = DxfEntity::kDefaultColor;
    while (const auto f = field()) {
      switch (f->codeNumber()) {
        case 70:
          if (DxfPairReader::toInt(f->value, 0) & 1) closed = true;
          break;
        case 62:
          color = colorOf(f->value);
          break;
        default:
          break;
      }
    }
    bool inVertex = false;
    bool vertexHasPoint = false;
    double x = 0;
    double pendingBulge = 0;
    auto endVertex = [&] {
      if (inVertex && vertexHasPoint) vertices.back().bulge = pendingBulge;
      inVertex = false;
    };
    while (const auto pair = in_.next()) {
      if (pair->isStart()) {
        endVertex();
        if (equalsUpper(pair->value, "SEQEND")) break;
        if (equalsUpper(pair->value, "VERTEX")) {
          inVertex = true;
          vertexHasPoint = false;
          x = 0;
          pendingBulge = 0;
        }
        continue;
      }
      if (!inVertex) continue;
      switch (pair->codeNumber()) {
        case 10:
          x = num(pair->value);
          break;
        case 20:
          vertices.push_back({{x, num(pair->value)}, 0});
          vertexHasPoint = true;
          break;
        case 42:
          pendingBulge = num(pair->value);
          break;
        default:
          break;
      }
    }
    endVertex();
    if (auto path = DxfPolylineBuilder::build(vertices, closed)) add(std::move(*path), color);
  }

  void readSpline();
  void skipSpline(const QString& message) {
    AppLogger::instance().warning(QStringLiteral("[DXF] ") + message);
    ++result_.skipped["SPLINE"];
  }

  DxfPairReader in_;
  DxfParseResult result_;
  int64_t splineWork_ = DxfLoader::kSplineWorkBudget;
};

void Parser::readSpline() {
  NurbsCurve curve;
  std::vector<double> weights;
  int flags = 0;
  int declaredKnots = 0, declaredControls = 0, fitPoints = 0;
  int color = DxfEntity::kDefaultColor;
  double pendingX = 0;
  bool havePendingX = false;  // a 20 counts only right after its 10
  while (const auto f = field()) {
    switch (f->codeNumber()) {
      case 70:
        flags = DxfPairReader::toInt(f->value, 0);
        break;
      case 71:
        curve.degree = DxfPairReader::toInt(f->value, 3);
        break;
      case 72:
        declaredKnots = DxfPairReader::toInt(f->value, 0);
        break;
      case 73:
        declaredControls = DxfPairReader::toInt(f->value, 0);
        break;
      case 74:
        fitPoints = DxfPairReader::toInt(f->value, 0);
        break;
      case 40:
        if (const auto v = DxfPairReader::toDouble(f->value)) curve.knots.push_back(*v);
        break;
      case 41:
        if (const auto v = DxfPairReader::toDouble(f->value)) weights.push_back(*v);
        break;
      case 10:
        pendingX = num(f->value);
        havePendingX = true;
        break;
      case 20:
        if (havePendingX) {
          curve.controlPoints.push_back({pendingX, num(f->value)});
          havePendingX = false;
        }
        break;
      case 62:
        color = colorOf(f->value);
        break;
      default:
        break;
    }
  }

  if (curve.controlPoints.empty()) {
    skipSpline(fitPoints == 0
                   ? QStringLiteral("SPLINE 没有控制点")
                   : QStringLiteral("SPLINE 只有 %1 个拟合点、没有控制点，暂不支持反算").arg(fitPoints));
    return;
  }
  const size_t n = curve.controlPoints.size();
  curve.weights = weights.size() == n ? weights : std::vector<double>(n, 1.0);
  if (!curve.isValid()) {
    skipSpline(QStringLiteral("SPLINE 不自洽: 次数=%1 控制点=%2(声明 %3) 节点=%4(声明 %5) 权重=%6，"
                              "需要节点数 = 控制点数 + 次数 + 1")
                   .arg(curve.degree)
                   .arg(n)
                   .arg(declaredControls)
                   .arg(curve.knots.size())
                   .arg(declaredKnots)
                   .arg(weights.size()));
    return;
  }
  if (curve.degree > DxfLoader::kMaxSplineDegree) {
    skipSpline(
        QStringLiteral("SPLINE 次数 %1 超出支持上限 %2").arg(curve.degree).arg(DxfLoader::kMaxSplineDegree));
    return;
  }
  if (curve.minimumFitWork() > splineWork_) {
    skipSpline(QStringLiteral("SPLINE 计算量超出本文件的上限，已跳过"));
    return;
  }
  const double tolerance = curve.controlDiagonal() * 5e-5;
  NurbsCubicFit fit = curve.toCubicSegs(tolerance, splineWork_);
  if (fit.segs.empty()) {
    skipSpline(QStringLiteral("SPLINE 转换后没有产出任何段"));
    return;
  }
  if (fit.hitLimit)
    AppLogger::instance().warning(
        QStringLiteral("[DXF] SPLINE 逼近撞上细分上限，局部可能超出公差 %1mm").arg(tolerance, 0, 'f', 6));
  std::vector<PathSeg> segs(fit.segs.begin(), fit.segs.end());
  add(VectorPath(fit.start, std::move(segs), (flags & 1) != 0), color);
}

}  // namespace

DxfParseResult DxfLoader::parse(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  return parseUtf8(std::string_view(utf8.constData(), size_t(utf8.size())));
}

DxfParseResult DxfLoader::parseUtf8(std::string_view text) {
  return Parser(text).run();
}

}  // namespace orbel
