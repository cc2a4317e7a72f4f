// Editing speed of a large design: one edit (a move) with its undo snapshot, and one undo, on a
// document of 5,000 elements (shapes, drawings and texts with baked outlines). Snapshots share
// the unchanged elements, so an edit costs one pointer per element rather than a deep copy.
#include <benchmark/benchmark.h>

#include <QString>
#include <cmath>
#include <memory>
#include <vector>

#include "design/model/document_cubit.h"
#include "design/model/dxf_element.h"
#include "design/model/shape_element.h"
#include "design/model/text_element.h"

namespace {

using namespace orbel;

// Never fires: the benchmark measures the edits, not the text re-bake.
class IdleTimer : public OneShotTimer {
 public:
  // The callback passed to start is dropped without being stored, so nothing the holder schedules
  // through rebakeTimer ever runs.
  void start(std::chrono::milliseconds, std::function<void()>) override {}
  void stop() override {}
  bool isActive() const override { return false; }
};

// Four closed outlines of 60 points on unit circles whose centres step 3 along x, each an arc of
// about 5.9 radians (i / 10 up to 5.9); c = 2 spans x from 5 to 7. Every text element shares these
// outlines.
std::vector<Polyline> glyphOutlines() {
  std::vector<Polyline> out;
  for (int c = 0; c < 4; ++c) {
    Polyline p{{}, true};
    for (int i = 0; i < 60; ++i) p.points.push_back({c * 3.0 + std::cos(i / 10.0), std::sin(i / 10.0)});
    out.push_back(std::move(p));
  }
  return out;
}

// Kinds cycle by i % 3 (shape, drawing, text) on a grid of 100 columns 3 units apart; i = 205 is a
// drawing (205 % 3 = 1) seeded at (15, 6). For 5,000 that is 1,667 shapes, 1,667 drawings and
// 1,666 texts.
std::unique_ptr<DocumentCubit> bigDocument(int count) {
  DocumentCubit::Dependencies deps;
  deps.rebakeTimer = std::make_unique<IdleTimer>();
  auto cubit = std::make_unique<DocumentCubit>(std::move(deps));
  std::vector<ElementPtr> clipboard;
  const auto outlines = glyphOutlines();
  for (int i = 0; i < count; ++i) {
    const ElementCommon common{
        QStringLiteral("seed%1").arg(i), 0, {double(i % 100) * 3, double(i / 100) * 3}};
    switch (i % 3) {
      case 0:
        clipboard.push_back(std::make_shared<const ShapeElement>(common, ShapeType::rect, 2, 2, 0));
        break;
      case 1:
        clipboard.push_back(DxfElement::fromPolylines(common.id, {Polyline{{{0, 0}, {1, 1}, {2, 0}}, false}})
                                ->copyWith({.position = common.position}));
        break;
      default:
        clipboard.push_back(std::make_shared<const TextElement>(
            common, TextElement::Content{QStringLiteral("Abcd"), QStringLiteral("/font.ttf"), 5, 1, 0, 0.05},
            outlines));
        break;
    }
  }
  cubit->createGroup(GroupType::vector);
  cubit->pasteElements(clipboard, {0, 0});
  return cubit;
}

void BM_MoveOneElementWithUndoSnapshot(benchmark::State& state) {
  auto cubit = bigDocument(static_cast<int>(state.range(0)));
  // The modulo keeps the index in range when range(0) is 2,500 or less; with the registered 5,000
  // it picks element 2,500.
  const std::vector<QString> ids{
      cubit->document().elements()[2500 % cubit->document().elements().size()]->id()};
  // The sign flips every iteration, so the element moves back and forth between two positions
  // rather than drifting over the run.
  double dx = 0.5;
  for (auto _ : state) {
    cubit->moveElements(ids, {dx, 0});
    dx = -dx;
  }
  // Reported as 1 or 0: whether the moves left anything the holder can undo.
  state.counters["undo"] = double(cubit->canUndo());
}
BENCHMARK(BM_MoveOneElementWithUndoSnapshot)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_MoveSelectionOfHundred(benchmark::State& state) {
  auto cubit = bigDocument(5000);
  std::vector<QString> ids;
  // Every 50th element, indices 0 to 4,950, so the hundred spread over the whole grid; 50 % 3 = 2,
  // so all three kinds are moved.
  for (int i = 0; i < 100; ++i) ids.push_back(cubit->document().elements()[std::size_t(i * 50)]->id());
  double dx = 0.5;
  for (auto _ : state) {
    cubit->moveElements(ids, {dx, 0});
    dx = -dx;
  }
}
BENCHMARK(BM_MoveSelectionOfHundred)->Unit(benchmark::kMicrosecond);

// Each iteration pairs a move of element 1,234 with an undo, so both halves of the edit are timed
// together.
void BM_EditThenUndo(benchmark::State& state) {
  auto cubit = bigDocument(5000);
  const std::vector<QString> ids{cubit->document().elements()[1234]->id()};
  for (auto _ : state) {
    cubit->moveElements(ids, {1, 0});
    cubit->undo();
  }
}
BENCHMARK(BM_EditThenUndo)->Unit(benchmark::kMicrosecond);

void BM_HitTest(benchmark::State& state) {
  auto cubit = bigDocument(5000);
  // (150, 75) is where element 2,550 is seeded (column 50, row 25, a 2 × 2 rectangle since 2550 %
  // 3 = 0), probed with a tolerance of 0.3.
  for (auto _ : state) benchmark::DoNotOptimize(cubit->hitTest({150, 75}, 0.3));
}
BENCHMARK(BM_HitTest)->Unit(benchmark::kMicrosecond);

}  // namespace
