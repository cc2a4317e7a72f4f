/*
 * Checks that CanvasHitIndex, synced from a document and a WorldPolylineCache, answers exactly as
 * DocumentGeometry's scans of the whole document do. It also checks that syncing again after edits
 * reuses cached outlines. A seeded random design mixes rectangles, circles, short lines, images
 * and long lines over three groups, and point hits and rectangle queries are compared at many
 * random positions. The second test counts cache computations to show that a move shifts a cached
 * outline while a scale flattens it again.
 */
#include "design/canvas/canvas_hit_index.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include "design/geometry/curve_tolerance.h"
#include "design/model/document_geometry.h"
#include "design/model/dxf_element.h"
#include "design/model/image_element.h"
#include "design/model/shape_element.h"

namespace orbel {
namespace {

// A scattered design of every kind, in a filled and an outline group, with an image group.
DesignDocument scatteredDesign(int count, QRandomGenerator& rng) {
  // Groups 0 and 1 are vector groups that differ only in their flag, and group 2 holds the images;
  // shapes and lines go randomly into 0 or 1.
  std::vector<DesignGroup> groups = {DesignGroup::newGroup(0, GroupType::vector, false),
                                     DesignGroup::newGroup(1, GroupType::vector, true),
                                     DesignGroup::newGroup(2, GroupType::image)};
  std::vector<ElementPtr> elements;
  const QImage picture(40, 20, QImage::Format_RGB32);
  for (int i = 0; i < count; ++i) {
    const QString id = QStringLiteral("e%1").arg(i);
    // bounded(3000) / 10.0 gives 0 to 299.9 in steps of 0.1, spreading elements over a 300 by 200
    // area.
    const Point at{rng.bounded(3000) / 10.0, rng.bounded(2000) / 10.0};
    const int group = rng.bounded(2);
    // i % 5 picks the kind, so each kind gets a fifth of the elements.
    switch (i % 5) {
      case 0:
        elements.push_back(std::make_shared<const ShapeElement>(ElementCommon{id, group, at}, ShapeType::rect,
                                                                1 + rng.bounded(20), 1 + rng.bounded(20), 0));
        break;
      case 1:
        elements.push_back(std::make_shared<const ShapeElement>(ElementCommon{id, group, at},
                                                                ShapeType::circle, 0, 0, 1 + rng.bounded(8)));
        break;
      case 2: {
        // The end lies from 20 below to 19.9 above the start on each axis, so these lines stay
        // short.
        const Point to = at + Point{rng.bounded(400) / 10.0 - 20, rng.bounded(400) / 10.0 - 20};
        elements.push_back(
            DxfElement::fromPolylines(id, {Polyline{{at, to}, false}})->copyWith({.groupIndex = group}));
        break;
      }
      case 3: {
        auto image = ImageElement::imported(id, picture, QStringLiteral("p.png"));
        // Images always go into group 2, whatever random group was drawn.
        elements.push_back(image->copyWith(ElementChanges{.groupIndex = 2, .position = at}));
        break;
      }
      default:
        // A long line spanning many cells.
        elements.push_back(DxfElement::fromPolylines(id, {Polyline{{{0, at.y}, {300, 200 - at.y}}, false}})
                               ->copyWith({.groupIndex = group}));
        break;
    }
  }
  return DesignDocument(groups, elements);
}

TEST(CanvasHitIndexTest, AnswersExactlyLikeTheWholeDocumentScan) {
  // Fixed before syncing, so the run does not depend on a tolerance left by an earlier test.
  CurveTolerance::setMm(0.05);
  // A fixed seed gives the same design and the same queries on every run.
  QRandomGenerator rng(7);
  const DesignDocument doc = scatteredDesign(600, rng);
  WorldPolylineCache cache;
  CanvasHitIndex index;
  index.sync(doc, cache);
  for (int i = 0; i < 400; ++i) {
    // Query points reach 10 beyond each edge of the design area, so misses outside it are compared
    // too.
    const Point p{rng.bounded(3200) / 10.0 - 10, rng.bounded(2200) / 10.0 - 10};
    // Every third query uses the tighter 0.5 tolerance.
    const double tol = (i % 3 == 0) ? 0.5 : 2;
    const ElementPtr want = DocumentGeometry::hitTest(doc, p, tol);
    const ElementPtr got = index.hitTest(doc, p, tol);
    // Ids are compared, or empty when nothing is hit, so the index must pick the same element as
    // the scan, not just any hit.
    ASSERT_EQ(want ? want->id() : QString(), got ? got->id() : QString()) << p.x << "," << p.y;
  }
  for (int i = 0; i < 200; ++i) {
    const Point a{rng.bounded(3000) / 10.0, rng.bounded(2000) / 10.0};
    // The second corner may lie up to 40 either way from a, so spanned receives corners in any
    // order.
    const Rect r = Rect::spanned(a, a + Point{rng.bounded(800) / 10.0 - 40, rng.bounded(800) / 10.0 - 40});
    ASSERT_EQ(index.idsCrossingRect(r), DocumentGeometry::idsCrossingRect(doc, r));
    ASSERT_EQ(index.idsContainedInRect(r), DocumentGeometry::idsContainedInRect(doc, r));
  }
}

TEST(CanvasHitIndexTest, FollowsEditsAndOnlyRecomputesChangedOutlines) {
  CurveTolerance::setMm(0.05);
  QRandomGenerator rng(3);
  DesignDocument doc = scatteredDesign(50, rng);
  WorldPolylineCache cache;
  CanvasHitIndex index;
  index.sync(doc, cache);
  // Outlines computed by the first sync, the baseline for the counts below.
  const std::size_t computed = cache.computeCount();
  // Move one element far away: the old spot is empty, the new one hits it.
  std::vector<ElementPtr> elements = doc.elements();
  const ElementPtr moved = elements[0]->copyWith({.position = Point{1000, 1000}});
  // Taken before the move, as a point that must no longer hit the moved element.
  const Point old = elements[0]->bounds().center();
  elements[0] = moved;
  doc = doc.copyWith({.elements = elements});
  index.sync(doc, cache);
  // A move shifts the cached outline rather than flattening it again, to the same points.
  EXPECT_EQ(cache.computeCount(), computed);
  const std::vector<Polyline> fresh = moved->worldPolylines();
  const std::vector<Polyline>& shifted = cache.get(moved).lines;
  ASSERT_EQ(shifted.size(), fresh.size());
  for (std::size_t i = 0; i < fresh.size(); ++i) {
    ASSERT_EQ(shifted[i].points.size(), fresh[i].points.size());
    for (std::size_t k = 0; k < fresh[i].points.size(); ++k) {
      EXPECT_NEAR(shifted[i].points[k].x, fresh[i].points[k].x, 1e-9);
      EXPECT_NEAR(shifted[i].points[k].y, fresh[i].points[k].y, 1e-9);
    }
  }
  EXPECT_EQ(cache.get(moved).bounds, moved->bounds());
  const Rect nb = moved->bounds();
  EXPECT_EQ(index.idsContainedInRect({nb.left - 1, nb.top - 1, nb.right + 1, nb.bottom + 1}),
            std::vector<QString>{moved->id()});
  const ElementPtr atOld = index.hitTest(doc, old, 0.01);
  // Another element may lie at the old spot; only the moved one must be gone from it.
  EXPECT_TRUE(!atOld || atOld->id() != moved->id());
  // Nothing new to compute when the document did not change; a resize flattens again.
  index.sync(doc, cache);
  EXPECT_EQ(cache.computeCount(), computed);
  // Scaling changes the shape, so this one element is flattened again, exactly one more
  // computation.
  elements[1] = elements[1]->copyWith({.position = Point{900, 900}, .scaleX = 2.0});
  doc = doc.copyWith({.elements = elements});
  index.sync(doc, cache);
  EXPECT_EQ(cache.computeCount(), computed + 1);
  EXPECT_EQ(cache.get(elements[1]).bounds, elements[1]->bounds());
}

}  // namespace
}  // namespace orbel
