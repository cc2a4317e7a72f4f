/*
 * The Engine takes every draw call the renderer makes through a QPainter on this device, turns
 * each into a QPainterPath and passes it to record. updateState keeps the painter's last
 * transform, pen and brush, and record reads them to map points and to pick the grouping colour,
 * so the state must be current before each draw call. record splits a path into subpaths, each
 * kept as a closed or open VectorPath entity, and charges the document-wide segment budget. The
 * recorder owns the engine through a unique_ptr; takeEntities moves its list out and truncated
 * reports whether the budget ran out.
 */
#include "design/svg/svg_path_recorder.h"

#include <QPainterPath>
#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

namespace orbel {

namespace {

bool finite(Point p) {
  return std::isfinite(p.x) && std::isfinite(p.y);
}

}  // namespace

class SvgPathRecorder::Engine final : public QPaintEngine {
 public:
  // AllFeatures tells QPainter the engine handles every feature itself, so paths and transforms
  // reach it as drawn instead of being emulated by QPainter.
  explicit Engine(QTransform toMm) : QPaintEngine(QPaintEngine::AllFeatures), toMm_(toMm) {}

  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  Type type() const override { return QPaintEngine::User; }

  // Only the parts marked dirty change; the rest keep their earlier values.
  void updateState(const QPaintEngineState& state) override {
    const QPaintEngine::DirtyFlags dirty = state.state();
    if (dirty & QPaintEngine::DirtyTransform) transform_ = state.transform();
    if (dirty & QPaintEngine::DirtyPen) pen_ = state.pen();
    if (dirty & QPaintEngine::DirtyBrush) brush_ = state.brush();
  }

  void drawPath(const QPainterPath& path) override { record(path, false); }

  // A polygon is closed and may be an area; a polyline stays open and is flagged so record never
  // treats it as a filled area.
  void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override {
    if (count < 2) return;
    QPainterPath path(points[0]);
    for (int i = 1; i < count; ++i) path.lineTo(points[i]);
    const bool polyline = mode == QPaintEngine::PolylineMode;
    if (!polyline) path.closeSubpath();
    record(path, polyline);
  }
  void drawPolygon(const QPoint* points, int count, PolygonDrawMode mode) override {
    // max(count, 0) keeps the vector construction valid for a negative count.
    std::vector<QPointF> f(points, points + std::max(count, 0));
    drawPolygon(f.data(), count, mode);
  }

  void drawLines(const QLineF* lines, int count) override {
    for (int i = 0; i < count; ++i) {
      QPainterPath path(lines[i].p1());
      path.lineTo(lines[i].p2());
      record(path, true);
    }
  }
  void drawLines(const QLine* lines, int count) override {
    for (int i = 0; i < count; ++i) {
      const QLineF line(lines[i]);
      drawLines(&line, 1);
    }
  }

  void drawRects(const QRectF* rects, int count) override {
    for (int i = 0; i < count; ++i) {
      QPainterPath path;
      path.addRect(rects[i]);
      record(path, false);
    }
  }
  void drawRects(const QRect* rects, int count) override {
    for (int i = 0; i < count; ++i) {
      const QRectF rect(rects[i]);
      drawRects(&rect, 1);
    }
  }

  void drawEllipse(const QRectF& rect) override {
    QPainterPath path;
    path.addEllipse(rect);
    record(path, false);
  }
  void drawEllipse(const QRect& rect) override { drawEllipse(QRectF(rect)); }

  // Pictures and glyphs are not outlines to engrave; the document scan has counted them.
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
  void drawTextItem(const QPointF&, const QTextItem&) override {}
  void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
  void drawPoints(const QPointF*, int) override {}
  void drawPoints(const QPoint*, int) override {}

  std::vector<DxfEntity> entities;
  bool truncated = false;

 private:
  // The painter's transform first, then the fixed one: with the loader's y flip for a 100 mm high
  // page and an identity painter transform, (10, 20) maps to (10, 80).
  Point map(const QPointF& p) const {
    const QPointF q = toMm_.map(transform_.map(p));
    return {q.x(), q.y()};
  }

  // The grouping colour; nothing when the shape is neither stroked nor filled. A stroke or fill
  // painted with a gradient or pattern has no one colour: it groups as black.
  std::optional<int> colorOf() const {
    // A solid brush gives its colour; any other brush style gives opaque black.
    const auto key = [](const QBrush& b) {
      return DxfEntity::rgbColor(b.style() == Qt::SolidPattern ? b.color().rgb() : 0xff000000u);
    };
    // The pen wins whenever it paints with some brush; the fill counts only without it.
    if (pen_.style() != Qt::NoPen && pen_.brush().style() != Qt::NoBrush) return key(pen_.brush());
    if (brush_.style() != Qt::NoBrush) return key(brush_);
    return std::nullopt;
  }

  void record(const QPainterPath& path, bool open) {
    // Both flags are computed before the early returns, so the fill-then-stroke pairing follows
    // every draw, recorded or not.
    const bool strokeAfterFill = lastWasFillOnly_ && pen_.style() != Qt::NoPen;
    lastWasFillOnly_ = pen_.style() == Qt::NoPen && brush_.style() != Qt::NoBrush;
    const size_t before = entities.size();
    const std::optional<int> color = colorOf();
    if (!color || truncated) return;
    // A shape only filled is an area, closed whether or not its data returns to the start; a
    // stroked one is closed where it returns, so a stroked line stays a line.
    const bool filled = !open && brush_.style() != Qt::NoBrush && pen_.style() == Qt::NoPen;
    Point start;
    std::vector<PathSeg> segs;
    bool bad = false;
    auto flush = [&] {
      if (!segs.empty() && !bad) {
        // The closing line of a subpath that returns to its start is the flag's.
        bool closed = filled;
        // Tolerance 1e-9 mm. A rectangle from addRect is a move and four lines back to the start:
        // the last line goes and three lines remain, flagged closed.
        if (distance(segEnd(segs.back()), start) <= 1e-9) {
          closed = true;
          if (segs.size() > 2 && std::holds_alternative<LineSeg>(segs.back())) segs.pop_back();
        }
        VectorPath p(start, std::move(segs), closed);
        // A subpath with a non-finite bound is dropped.
        const Rect b = p.bounds();
        if (std::isfinite(b.left) && std::isfinite(b.right) && std::isfinite(b.top) &&
            std::isfinite(b.bottom))
          entities.push_back({std::move(p), *color});
      }
      segs.clear();
      bad = false;
    };
    const int n = path.elementCount();
    // The whole path is charged before any of it is recorded, so a path that crosses the limit is
    // dropped entirely and every later one is refused. Counted elements include moves and curve
    // control points.
    if ((segments_ += n) > kMaxSegments) {
      truncated = true;
      return;
    }
    for (int i = 0; i < n; ++i) {
      const QPainterPath::Element e = path.elementAt(i);
      const Point p = map(e);
      // Each move ends the subpath before it.
      if (e.isMoveTo()) {
        flush();
        start = p;
        // A non-finite point anywhere marks the subpath, and flush drops it.
        bad = !finite(p);
      } else if (e.isLineTo()) {
        bad = bad || !finite(p);
        segs.push_back(LineSeg{p});
      } else if (e.isCurveTo() && i + 2 < n) {
        const Point c2 = map(path.elementAt(i + 1));
        const Point to = map(path.elementAt(i + 2));
        bad = bad || !finite(p) || !finite(c2) || !finite(to);
        segs.push_back(CubicSeg{p, c2, to});
        i += 2;
      }
    }
    flush();
    if (strokeAfterFill) dropRepeat(before);
  }

  // The module paints some filled and stroked shapes twice: the fill without a pen, then the
  // stroke (a polyline's as an open polyline). Outlines stroked right after being filled, over
  // the same points, are the same outlines, in the stroke's colour.
  void dropRepeat(size_t before) {
    // The last `added` entities before this draw are compared one for one with those this draw
    // added; there must be at least that many.
    const size_t added = entities.size() - before;
    if (added == 0 || before < added) return;
    for (size_t i = 0; i < added; ++i) {
      const VectorPath& fill = entities[before - added + i].path;
      const VectorPath& stroke = entities[before + i].path;
      if (!(fill.start() == stroke.start()) ||
          !std::equal(fill.segs().begin(), fill.segs().end(), stroke.segs().begin(), stroke.segs().end()))
        return;
    }
    // The fill's outlines take the stroke's colour and the stroke's copies are removed.
    for (size_t i = 0; i < added; ++i) entities[before - added + i].color = entities[before + i].color;
    entities.resize(before);
  }

  QTransform toMm_;
  QTransform transform_;
  QPen pen_;
  QBrush brush_;
  // Runs across every draw of the document, not per shape.
  int64_t segments_ = 0;
  bool lastWasFillOnly_ = false;
};

SvgPathRecorder::SvgPathRecorder(QTransform deviceToMillimetres)
    : engine_(std::make_unique<Engine>(deviceToMillimetres)) {}

SvgPathRecorder::~SvgPathRecorder() = default;

QPaintEngine* SvgPathRecorder::paintEngine() const {
  return engine_.get();
}

std::vector<DxfEntity> SvgPathRecorder::takeEntities() {
  return std::move(engine_->entities);
}

bool SvgPathRecorder::truncated() const {
  return engine_->truncated;
}

// 100,000 pixels at 96 per inch is 100000 / 96 × 25.4 ≈ 26,458 mm, the millimetre size reported.
int SvgPathRecorder::metric(PaintDeviceMetric metric) const {
  switch (metric) {
    case PdmWidth:
    case PdmHeight:
      return 100'000;
    case PdmWidthMM:
    case PdmHeightMM:
      return 26'458;  // at 96 per inch
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
      return 96;
    case PdmDepth:
      return 32;
    case PdmNumColors:
      return INT_MAX;
    case PdmDevicePixelRatio:
      return 1;
    case PdmDevicePixelRatioScaled:
      return int(QPaintDevice::devicePixelRatioFScale());
    default:
      return 0;
  }
}

}  // namespace orbel
