// Speed of the design canvas on a design of 5,000 elements (texts with baked outlines, shapes,
// drawings and four images) in a 1920 × 1080 frame: the first frame, a frame of a pan (the
// cached layer moves and only uncovered strips are drawn), a click and a marquee through the
// hit index, and one step of dragging 1,000 selected elements (the edit, the outline cache and
// the frame the drag draws).
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <vector>

#include "design/canvas/canvas_hit_index.h"
#include "design/canvas/canvas_view.h"
#include "design/canvas/design_painter.h"
#include "design/model/document_cubit.h"
#include "design/model/dxf_element.h"
#include "design/model/image_element.h"
#include "design/model/shape_element.h"
#include "design/model/text_element.h"

namespace {

using namespace orbel;

constexpr int kElements = 5000;
const QSize kFrame(1920, 1080);

class IdleTimer : public OneShotTimer {
 public:
  void start(std::chrono::milliseconds, std::function<void()>) override {}
  void stop() override {}
  bool isActive() const override { return false; }
};

// Four glyph-like closed outlines of 60 points each: a short word.
std::vector<Polyline> wordOutlines() {
  std::vector<Polyline> out;
  for (int c = 0; c < 4; ++c) {
    Polyline p{{}, true};
    for (int i = 0; i < 60; ++i) p.points.push_back({c * 3.0 + std::cos(i / 10.0), std::sin(i / 10.0)});
    out.push_back(std::move(p));
  }
  return out;
}

// 5,000 elements on a 100 × 50 grid over a 400 × 300 mm work area, plus four images.
std::vector<ElementPtr> design() {
  std::vector<ElementPtr> out;
  const auto outlines = wordOutlines();
  for (int i = 0; i < kElements - 4; ++i) {
    const ElementCommon common{
        QStringLiteral("e%1").arg(i), 0, {4.0 + (i % 100) * 3.9, 4.0 + (i / 100) * 5.8}};
    switch (i % 3) {
      case 0:
        out.push_back(std::make_shared<const ShapeElement>(common, ShapeType::roundedRect, 3, 3, 0, 0.5));
        break;
      case 1:
        out.push_back(
            DxfElement::fromPolylines(common.id, {Polyline{{{0, 0}, {1, 1.5}, {2, 0}, {3, 1}}, false}})
                ->copyWith({.position = common.position}));
        break;
      default:
        out.push_back(std::make_shared<const TextElement>(
            common, TextElement::Content{QStringLiteral("Abcd"), QStringLiteral("/font.ttf"), 5, 1, 0, 0.05},
            outlines));
        break;
    }
  }
  QImage picture(1200, 900, QImage::Format_RGB32);
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
  }
  for (int i = 0; i < 4; ++i) {
    auto image = ImageElement::imported(QStringLiteral("img%1").arg(i), picture, QStringLiteral("p.png"));
    out.push_back(image->copyWith(ElementChanges{.groupIndex = 1, .position = Point{60.0 + i * 90, 250}}));
  }
  return out;
}

std::unique_ptr<DocumentCubit> designHolder() {
  DocumentCubit::Dependencies deps;
  deps.rebakeTimer = std::make_unique<IdleTimer>();
  int next = 0;
  deps.newId = [next]() mutable { return QStringLiteral("n%1").arg(next++); };
  auto cubit = std::make_unique<DocumentCubit>(std::move(deps));
  cubit->pasteElements(design(), {});
  cubit->clearSelection();
  return cubit;
}

// What the canvas keeps between frames.
struct Canvas {
  std::unique_ptr<DocumentCubit> holder = designHolder();
  WorldPolylineCache cache;
  ImagePreviewCache previews;
  CanvasLayer layer;
  CanvasHitIndex index;
  CanvasView view;
  QImage target{kFrame, QImage::Format_ARGB32_Premultiplied};

  Canvas() {
    view.viewport = kFrame;
    view.content = {0, 0, 400, 300};
    view.fitWorkArea(400, 300);
    previews.refresh(holder->document(), view.scale);
    previews.waitForBuilds();
  }

  void frame() {
    DesignPainter::Frame f;
    f.doc = holder->document();
    f.pan = view.pan;
    f.scale = view.scale;
    f.previewRevision = previews.revision();
    f.workArea = {400, 300};
    QPainter p(&target);
    DesignPainter(std::move(f), cache, &previews, &layer).paint(p, kFrame);
  }
};

void BM_FirstFrame(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto canvas = std::make_unique<Canvas>();
    state.ResumeTiming();
    canvas->frame();
    // Taking the design down is not part of the frame.
    state.PauseTiming();
    canvas.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FirstFrame)->Unit(benchmark::kMillisecond);

void BM_PanFrame(benchmark::State& state) {
  Canvas canvas;
  canvas.frame();
  // A steady pan of 12 pixels a frame to the right and back, like a 60 fps drag.
  int step = 0;
  for (auto _ : state) {
    const int phase = step++ % 400;
    const double dx = phase < 200 ? 12 : -12;
    canvas.view.pan += QPointF(dx, 0);
    canvas.frame();
  }
}
BENCHMARK(BM_PanFrame)->Unit(benchmark::kMillisecond);

void BM_ZoomFrame(benchmark::State& state) {
  Canvas canvas;
  canvas.frame();
  int step = 0;
  for (auto _ : state) {
    canvas.view.zoomAt({960, 540}, (step++ % 20) < 10 ? 1.15 : 1 / 1.15);
    canvas.frame();
  }
}
BENCHMARK(BM_ZoomFrame)->Unit(benchmark::kMillisecond);

void BM_HitTestClick(benchmark::State& state) {
  Canvas canvas;
  canvas.index.sync(canvas.holder->document(), canvas.cache);
  int i = 0;
  for (auto _ : state) {
    const Point p{(i * 37) % 400 + 0.3, (i * 53) % 300 + 0.7};
    ++i;
    benchmark::DoNotOptimize(canvas.index.hitTest(canvas.holder->document(), p, 4 / canvas.view.scale));
  }
}
BENCHMARK(BM_HitTestClick)->Unit(benchmark::kMicrosecond);

void BM_HitTestMarquee(benchmark::State& state) {
  Canvas canvas;
  canvas.index.sync(canvas.holder->document(), canvas.cache);
  for (auto _ : state) {
    // A marquee over a quarter of the design, both directions.
    benchmark::DoNotOptimize(canvas.index.idsContainedInRect({50, 40, 250, 190}));
    benchmark::DoNotOptimize(canvas.index.idsCrossingRect({50, 40, 250, 190}));
  }
}
BENCHMARK(BM_HitTestMarquee)->Unit(benchmark::kMicrosecond);

// One step of dragging 1,000 selected elements: the moved copies, the holder's edit inside the
// interaction and the outlines of the moved elements; with withFrame, also the frame it draws.
void dragStep(benchmark::State& state, bool withFrame) {
  Canvas canvas;
  std::vector<QString> ids;
  for (int i = 0; i < 1000; ++i) ids.push_back(canvas.holder->document().elements()[i]->id());
  canvas.holder->selectMany(ids);
  canvas.frame();
  canvas.holder->beginInteraction();
  std::unordered_map<QString, Point> start;
  for (const ElementPtr& e : canvas.holder->document().selectedAll()) start.emplace(e->id(), e->position());
  int step = 0;
  for (auto _ : state) {
    const Point delta{(step % 50) * 0.2, (step % 30) * 0.1 + 0.05};
    ++step;
    std::vector<ElementPtr> moved;
    moved.reserve(start.size());
    for (const ElementPtr& e : canvas.holder->document().selectedAll())
      moved.push_back(e->copyWith({.position = start[e->id()] + delta}));
    canvas.holder->updateElements(moved);
    if (withFrame) {
      canvas.frame();
    } else {
      for (const ElementPtr& e : canvas.holder->document().selectedAll())
        benchmark::DoNotOptimize(canvas.cache.get(e));
    }
  }
  canvas.holder->endInteraction();
}

void BM_DragStep1000(benchmark::State& state) {
  dragStep(state, false);
}
BENCHMARK(BM_DragStep1000)->Unit(benchmark::kMillisecond);

void BM_DragStep1000WithFrame(benchmark::State& state) {
  dragStep(state, true);
}
BENCHMARK(BM_DragStep1000WithFrame)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
