/*
 * Reads one DXF entity at a time from the pair stream in_. Lines, circles, arcs, ellipses,
 * polylines and splines become VectorPath items, block references become DxfInsert items, and
 * listed unsupported types become DxfSkipped markers. read dispatches on the type name. Each
 * reader loops over field(), which stops before the next entity start, and passes the codes it
 * does not use to common for layer, colour, space and extrusion. finish mirrors planar shapes seen
 * from behind and drops outlines whose bounds are not finite.
 */
#include "design/dxf/dxf_entity_reader.h"

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "core/logging/app_logger.h"
#include "design/dxf/dxf_loader.h"
#include "design/dxf/dxf_polyline_builder.h"
#include "design/dxf/nurbs_curve.h"
#include "design/geometry/affine_transform.h"

namespace orbel {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
// Arrays of block copies beyond this many rows or columns are no drawing anyone means to engrave.
constexpr int kMaxArrayCount = 10'000;

// Entity types that cannot become outlines; counted so that the import can say what it left out.
constexpr std::array<std::string_view, 30> kSkippedTypes = {
    "HATCH",         "SOLID",      "TRACE",
    "3DFACE",        "MESH",       "REGION",
    "BODY",          "SURFACE",    "DIMENSION",
    "ARC_DIMENSION", "LEADER",     "MLEADER",
    "MULTILEADER",   "MLINE",      "TOLERANCE",
    "HELIX",         "XLINE",      "RAY",
    "TEXT",          "MTEXT",      "ATTRIB",
    "ATTDEF",        "POINT",      "IMAGE",
    "WIPEOUT",       "ACAD_TABLE", "ACAD_PROXY_ENTITY",
    "VIEWPORT",      "SHAPE",      "3DSOLID"};

enum class EntityKind { line, circle, arc, ellipse, lwpolyline, polyline, spline, insert, skipped, other };

// Folds only ASCII a..z in the value, so the second argument must already be upper case. Example:
// "LwPolyline" matches "LWPOLYLINE".
bool equalsUpper(std::string_view value, std::string_view upper) {
  if (value.size() != upper.size()) return false;
  for (size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if (c != upper[i]) return false;
  }
  return true;
}

// Read types are checked before skipped ones. skippedName is set only for a skipped type and views
// the static table entry, so it stays valid after the caller's string is gone.
EntityKind kindOf(std::string_view value, std::string_view& skippedName) {
  static constexpr std::array<std::pair<std::string_view, EntityKind>, 8> kRead = {{
      {"LINE", EntityKind::line},
      {"CIRCLE", EntityKind::circle},
      {"ARC", EntityKind::arc},
      {"ELLIPSE", EntityKind::ellipse},
      {"LWPOLYLINE", EntityKind::lwpolyline},
      {"POLYLINE", EntityKind::polyline},
      {"SPLINE", EntityKind::spline},
      {"INSERT", EntityKind::insert},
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

double num(std::string_view value, double fallback = 0) {
  return DxfPairReader::toDouble(value, fallback);
}

}  // namespace

bool DxfEntityReader::isEntity(std::string_view type) {
  std::string_view ignored;
  // Any known type, read or skipped, counts as an entity; only unlisted names give other.
  return kindOf(type, ignored) != EntityKind::other;
}

std::optional<DxfItem> DxfEntityReader::read(std::string_view type) {
  // Reset before each entity so that an extrusion read for the previous entity cannot mirror this
  // one.
  extrusionZ_ = 1;
  std::string_view skippedName;
  switch (kindOf(type, skippedName)) {
    case EntityKind::line:
      return readLine();
    case EntityKind::circle:
      return readCircle();
    case EntityKind::arc:
      return readArc();
    case EntityKind::ellipse:
      return readEllipse();
    case EntityKind::lwpolyline:
      return readLwPolyline();
    case EntityKind::polyline:
      return readPolyline();
    case EntityKind::spline:
      return readSpline();
    case EntityKind::insert:
      return readInsert();
    case EntityKind::skipped: {
      DxfItem item{DxfSkipped{skippedName}};
      while (const auto f = field()) common(*f, item);
      return item;
    }
    case EntityKind::other:
      break;
  }
  // An unlisted type returns nothing and reads none of its fields.
  return std::nullopt;
}

// The next pair of the current entity; nothing at the next entity start (left unread) or at the
// end.
std::optional<DxfPair> DxfEntityReader::field() {
  auto pair = in_.next();
  // A start pair belongs to the next entity, so it is pushed back for the outer loop to read.
  if (pair && pair->isStart()) {
    in_.unread();
    return std::nullopt;
  }
  return pair;
}

// Layer, colour, space and extrusion, which every entity may carry.
bool DxfEntityReader::common(const DxfPair& f, DxfItem& item) {
  switch (f.codeNumber()) {
    case 8:
      item.layer = f.value;
      return true;
    case 62:
      // An unreadable colour is the default white, not "by layer".
      item.color = DxfPairReader::toInt(f.value, 7);
      return true;
    case 67:
      // Value 1 marks paper space; any other value, including an unreadable one, means model
      // space.
      item.paperSpace = DxfPairReader::toInt(f.value, 0) == 1;
      return true;
    case 230:
      // Only the z of the extrusion direction is kept, and its sign alone decides mirroring; an
      // unreadable value keeps 1.
      extrusionZ_ = num(f.value, 1);
      return true;
    default:
      return false;
  }
}

// Numbers near the limit of a double can still overflow in the arithmetic of an entity; such an
// outline could only reach the machine as nonsense coordinates, so it is dropped. Planar
// entities seen from behind are mirrored in x, which is what their extrusion direction means.
std::optional<DxfItem> DxfEntityReader::finish(std::optional<VectorPath> path, DxfItem item, bool planar) {
  if (!path) return std::nullopt;
  // Mirroring happens before the bounds check, which does not change whether the bounds are
  // finite.
  if (planar && extrusionZ_ < 0) *path = transformPath(*path, AffineTransform::scaling(-1, 1));
  const Rect b = path->bounds();
  if (!std::isfinite(b.left) || !std::isfinite(b.top) || !std::isfinite(b.right) || !std::isfinite(b.bottom))
    return std::nullopt;
  item.what = std::move(*path);
  return item;
}

std::optional<DxfItem> DxfEntityReader::readLine() {
  Point a, b;
  DxfItem item;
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
      default:
        common(*f, item);
        break;
    }
  }
  // Missing coordinates stay 0. The line is not planar here, so its extrusion has no effect.
  return finish(VectorPath(a, {LineSeg{b}}), std::move(item), false);
}

std::optional<DxfItem> DxfEntityReader::readCircle() {
  Point c;
  double r = 0;
  DxfItem item;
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
      default:
        common(*f, item);
        break;
    }
  }
  // A radius that is zero, negative, NaN or infinite gives no item.
  if (!std::isfinite(r) || r <= 0) return std::nullopt;
  const EllipticArcSeg arc{c, r, r, 0, 0, kTwoPi};
  // A full turn from angle 0, marked closed, so the path starts and ends at (c.x + r, c.y).
  return finish(VectorPath(arc.start(), {arc}, true), std::move(item), true);
}

std::optional<DxfItem> DxfEntityReader::readArc() {
  Point c;
  double r = 0, startDeg = 0, endDeg = 0;
  DxfItem item;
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
      default:
        common(*f, item);
        break;
    }
  }
  if (!std::isfinite(r) || r <= 0) return std::nullopt;
  const double start = startDeg * std::numbers::pi / 180;
  double end = endDeg * std::numbers::pi / 180;
  // Arcs run counter-clockwise: 350° to 10° sweeps 20°.
  if (end <= start) end += kTwoPi;
  // Equal start and end angles give a full 360° open arc, because end <= start adds one turn.
  const EllipticArcSeg arc{c, r, r, 0, start, end - start};
  return finish(VectorPath(arc.start(), {arc}), std::move(item), true);
}

std::optional<DxfItem> DxfEntityReader::readEllipse() {
  Point c, major;
  double ratio = 1, startParam = 0, endParam = kTwoPi;
  DxfItem item;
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
      default:
        common(*f, item);
        break;
    }
  }
  const double a = major.length();
  if (!std::isfinite(a) || a <= 0) return std::nullopt;
  // A non-positive or unreadable ratio turns the ellipse into a circle, and a ratio above 1 is
  // capped, so the minor axis is never longer than the major one.
  if (!std::isfinite(ratio) || ratio <= 0) ratio = 1;
  ratio = std::min(ratio, 1.0);
  double sweep = endParam - startParam;
  if (!std::isfinite(sweep) || sweep == 0) sweep = kTwoPi;
  // A zero or non-finite sweep means the whole ellipse; a negative one wraps by one turn. Example:
  // start 5.5, end 0.5 gives -5, then about 1.28.
  if (sweep < 0) sweep += kTwoPi;
  // Sweeps that reach kFullTurn snap to exactly 2π and make the path closed.
  const bool full = sweep >= EllipticArcSeg::kFullTurn;
  if (full) sweep = kTwoPi;
  // Centre and major axis are world coordinates; seen from behind, the minor axis points the
  // other way, so the parameter runs backwards.
  if (extrusionZ_ < 0) {
    startParam = -startParam;
    sweep = -sweep;
  }
  const EllipticArcSeg arc{c, a, ratio * a, std::atan2(major.y, major.x), startParam, sweep};
  // Not planar, because the behind-view case is handled above by reversing the parameter, since
  // centre and axis are already world coordinates.
  return finish(VectorPath(arc.start(), {arc}, full), std::move(item), false);
}

std::optional<DxfItem> DxfEntityReader::readLwPolyline() {
  std::vector<DxfVertex> vertices;
  double pendingX = 0;
  bool closed = false;
  DxfItem item;
  while (const auto f = field()) {
    switch (f->codeNumber()) {
      case 10:
        // A vertex is created at its 20. pendingX is not cleared, so a 20 without its own 10
        // reuses the previous x.
        pendingX = num(f->value);
        break;
      case 20:
        vertices.push_back({{pendingX, num(f->value)}, 0});
        break;
      case 42:
        // A bulge belongs to the vertex read last; one that comes before any vertex is ignored.
        if (!vertices.empty()) vertices.back().bulge = num(f->value);
        break;
      case 70:
        // Only bit 1 of the flags, closed, is used.
        closed = (DxfPairReader::toInt(f->value, 0) & 1) != 0;
        break;
      default:
        common(*f, item);
        break;
    }
  }
  return finish(DxfPolylineBuilder::build(vertices, closed), std::move(item), true);
}

// The header, then VERTEX entities up to SEQEND. Other starts between vertices are passed over.
std::optional<DxfItem> DxfEntityReader::readPolyline() {
  std::vector<DxfVertex> vertices;
  bool closed = false;
  DxfItem item;
  while (const auto f = field()) {
    // The header carries only flags and common fields; vertices follow as separate entities.
    if (f->codeNumber() == 70) {
      if (DxfPairReader::toInt(f->value, 0) & 1) closed = true;
    } else {
      common(*f, item);
    }
  }
  bool inVertex = false;
  bool vertexHasPoint = false;
  double x = 0;
  double pendingBulge = 0;
  // The bulge is stored only when a vertex ends, because its 42 may come before or after the 20
  // that creates the vertex.
  auto endVertex = [&] {
    // A VERTEX without a 20 adds no point, and its bulge is dropped.
    if (inVertex && vertexHasPoint) vertices.back().bulge = pendingBulge;
    inVertex = false;
  };
  // Raw pairs are read with in_.next() instead of field(), because VERTEX and SEQEND starts belong
  // to this polyline.
  while (const auto pair = in_.next()) {
    if (pair->isStart()) {
      endVertex();
      // Reading stops at the SEQEND start pair; the fields after it are not read here.
      if (equalsUpper(pair->value, "SEQEND")) break;
      if (equalsUpper(pair->value, "VERTEX")) {
        inVertex = true;
        vertexHasPoint = false;
        x = 0;
        pendingBulge = 0;
      }
      continue;
    }
    // Pairs outside a VERTEX, such as those of any other entity between vertices, are passed over.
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
  // Closes the last vertex when the stream ends without SEQEND.
  endVertex();
  return finish(DxfPolylineBuilder::build(vertices, closed), std::move(item), true);
}

// Turns a spline that cannot be read into a skipped marker, so it is logged and counted as
// skipped.
DxfItem DxfEntityReader::skippedSpline(DxfItem item, const QString& message) {
  AppLogger::instance().warning(QStringLiteral("[DXF] ") + message);
  item.what = DxfSkipped{"SPLINE"};
  return item;
}

std::optional<DxfItem> DxfEntityReader::readSpline() {
  NurbsCurve curve;
  std::vector<double> weights;
  int flags = 0;
  int declaredKnots = 0, declaredControls = 0, fitPoints = 0;
  DxfItem item;
  double pendingX = 0;
  bool havePendingX = false;  // a 20 counts only right after its 10
  while (const auto f = field()) {
    switch (f->codeNumber()) {
      case 70:
        flags = DxfPairReader::toInt(f->value, 0);
        break;
      case 71:
        // An unreadable degree defaults to 3.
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
        // Unreadable knots and weights are dropped instead of given defaults, so the counts read
        // can differ from the declared ones.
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
      default:
        common(*f, item);
        break;
    }
  }

  // A spline given only by fit points is skipped, and the message reports how many fit points
  // there were.
  if (curve.controlPoints.empty()) {
    return skippedSpline(
        std::move(item),
        fitPoints == 0 ? QStringLiteral("SPLINE 没有控制点")
                       : QStringLiteral("SPLINE 只有 %1 个拟合点、没有控制点，暂不支持反算").arg(fitPoints));
  }
  const size_t n = curve.controlPoints.size();
  // Weights are used only when there is exactly one for each control point; otherwise every weight
  // is 1 and the curve is non-rational.
  curve.weights = weights.size() == n ? weights : std::vector<double>(n, 1.0);
  // Validity is judged from the values actually read; the declared counts appear only in the
  // warning.
  if (!curve.isValid()) {
    return skippedSpline(std::move(item),
                         QStringLiteral("SPLINE 不自洽: 次数=%1 控制点=%2(声明 %3) 节点=%4(声明 %5) 权重=%6，"
                                        "需要节点数 = 控制点数 + 次数 + 1")
                             .arg(curve.degree)
                             .arg(n)
                             .arg(declaredControls)
                             .arg(curve.knots.size())
                             .arg(declaredKnots)
                             .arg(weights.size()));
  }
  if (curve.degree > DxfLoader::kMaxSplineDegree) {
    return skippedSpline(
        std::move(item),
        QStringLiteral("SPLINE 次数 %1 超出支持上限 %2").arg(curve.degree).arg(DxfLoader::kMaxSplineDegree));
  }
  // A spline whose least possible fitting work exceeds splineWork_ is skipped before any fitting
  // is done.
  if (curve.minimumFitWork() > splineWork_)
    return skippedSpline(std::move(item), QStringLiteral("SPLINE 计算量超出本文件的上限，已跳过"));
  // The tolerance scales with the control-point diagonal: a 100 mm diagonal gives 0.005 mm.
  const double tolerance = curve.controlDiagonal() * 5e-5;
  NurbsCubicFit fit = curve.toCubicSegs(tolerance, splineWork_);
  if (fit.segs.empty()) return skippedSpline(std::move(item), QStringLiteral("SPLINE 转换后没有产出任何段"));
  // A fit that hit its subdivision limit is still kept, with a warning that parts may exceed the
  // tolerance.
  if (fit.hitLimit)
    AppLogger::instance().warning(
        QStringLiteral("[DXF] SPLINE 逼近撞上细分上限，局部可能超出公差 %1mm").arg(tolerance, 0, 'f', 6));
  std::vector<PathSeg> segs(fit.segs.begin(), fit.segs.end());
  // Bit 1 of the flags closes the path. Splines are not planar here, so their extrusion is not
  // applied.
  return finish(VectorPath(fit.start, std::move(segs), (flags & 1) != 0), std::move(item), false);
}

std::optional<DxfItem> DxfEntityReader::readInsert() {
  DxfInsert insert;
  DxfItem item;
  while (const auto f = field()) {
    switch (f->codeNumber()) {
      case 2:
        insert.block = f->value;
        break;
      case 10:
        insert.position.x = num(f->value);
        break;
      case 20:
        insert.position.y = num(f->value);
        break;
      case 41:
        insert.scaleX = num(f->value, 1);
        break;
      case 42:
        insert.scaleY = num(f->value, 1);
        break;
      case 50:
        insert.rotationDeg = num(f->value);
        break;
      case 70:
        // Unreadable or non-positive counts become 1, and larger ones are capped at
        // kMaxArrayCount.
        insert.columns = std::clamp(DxfPairReader::toInt(f->value, 1), 1, kMaxArrayCount);
        break;
      case 71:
        insert.rows = std::clamp(DxfPairReader::toInt(f->value, 1), 1, kMaxArrayCount);
        break;
      case 44:
        insert.columnSpacing = num(f->value);
        break;
      case 45:
        insert.rowSpacing = num(f->value);
        break;
      default:
        common(*f, item);
        break;
    }
  }
  // Seen from behind, the whole placement (point, rotation, copies) lies in a mirrored plane.
  insert.mirrored = extrusionZ_ < 0;
  item.what = insert;
  // Unlike the outline readers, an insert is returned whatever its fields hold.
  return item;
}

}  // namespace orbel
