/*
 * Checks that burns made by the simulated engraver reach a BurnTrace and are painted on the design
 * canvas, and that disconnecting the board clears them. The board feeds the trace as it runs
 * G-code. The canvas reads the same trace when it paints, so a grab taken before and after the
 * disconnect shows the burn appear and vanish. The second test feeds BurnTrace::update by hand and
 * counts its changed signals.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <chrono>

#include "design/canvas/burn_trace.h"
#include "design/canvas/design_canvas.h"
#include "design/model/document_cubit.h"
#include "support/test_support.h"
#include "transport/simulated_engraver_transport.h"

namespace orbel {
namespace {

// Simulated time moves 5 ms on every 5 ms tick, whatever the machine's load.
std::unique_ptr<SimulatedEngraverTransport> makeBoard() {
  // A 20 by 20 travel, matching the canvas work area below.
  SimulatedEngraverChoice choice;
  choice.travelX = 20;
  choice.travelY = 20;
  return std::make_unique<SimulatedEngraverTransport>(
      SimulatedEngraverTransport::configFor(choice), std::chrono::milliseconds(5),
      [] { return sim::SimDuration(std::chrono::milliseconds(5)); });
}

TEST(SimulatedBurnsTest, WhatTheBoardBurnsShowsOnTheCanvasUntilItsLinkEnds) {
  BurnTrace trace;
  auto board = makeBoard();
  board->feedBurns(&trace);
  board->send("G90 G21\nM3 S1000\nG1 X10 Y5 F3000\nM5\nG0 X18 Y18\n");
  // Waits up to 10 s for the head to reach the final travel target (18, 18), by which time the
  // burning move has finished.
  QTRY_VERIFY_WITH_TIMEOUT(board->sim().position().x == 18 && board->sim().position().y == 18, 10000);

  // One stretch from the origin to (10, 5) at full power; the travel after M5 burnt nothing.
  ASSERT_FALSE(trace.empty());
  // The burn starts at the origin and ends at (10, 5); M3 at S1000 gives each mark strength 1.0.
  EXPECT_EQ(trace.marks().front().from, (Point{0, 0}));
  EXPECT_EQ(trace.marks().back().to, (Point{10, 5}));
  for (const BurnMark& m : trace.marks()) EXPECT_DOUBLE_EQ(m.strength, 1.0);

  DocumentCubit doc;
  DesignCanvas canvas(doc);
  canvas.resize(400, 400);
  canvas.setWorkArea(QSizeF(20, 20));
  canvas.setBurnTrace(&trace);
  canvas.show();
  const QImage shot = canvas.grab().toImage();
  const QPoint onLine = canvas.screenPoint({6, 3});
  const QPoint offLine = canvas.screenPoint({6, 12});
  // A pixel on the burnt line must be more than 40 grey levels darker than an untouched one.
  EXPECT_LT(qGray(shot.pixel(onLine)) + 40, qGray(shot.pixel(offLine)))
      << "burnt " << qGray(shot.pixel(onLine)) << " untouched " << qGray(shot.pixel(offLine));

  // Disconnecting empties the trace, and the repainted canvas then shows no difference between the
  // two points.
  test::runTask(board->disconnect());
  EXPECT_TRUE(trace.empty());
  const QImage after = canvas.grab().toImage();
  EXPECT_EQ(qGray(after.pixel(onLine)), qGray(after.pixel(offLine)));
}

TEST(SimulatedBurnsTest, AGrowingNewestMarkIsReplacedNotRepeated) {
  BurnTrace trace;
  int changes = 0;
  QObject::connect(&trace, &BurnTrace::changed, [&] { ++changes; });
  trace.update(0, {{{0, 0}, {1, 0}, 1}});
  trace.update(0, {{{0, 0}, {2, 0}, 1}, {{2, 0}, {2, 2}, 0.5}});
  ASSERT_EQ(trace.marks().size(), 2u);
  EXPECT_EQ(trace.marks()[0].to, (Point{2, 0}));
  // The same newest mark again changes nothing and repaints nothing.
  trace.update(1, {{{2, 0}, {2, 2}, 0.5}});
  // Two changes counted, one for each of the first two updates; the repeated newest mark added
  // none.
  EXPECT_EQ(changes, 2);
}

}  // namespace
}  // namespace orbel
