/*
 * Checks the pure import rules: how a path's extension picks an import kind, and that the kind
 * table gives each extension to one kind. It also checks when a drawing's size earns a resize
 * offer, and how a drop is split into a G-code file to send and files to import.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "features/content/drop_plan.h"
#include "features/content/import_fit.h"
#include "features/content/import_kind.h"

namespace orbel {
namespace {

TEST(ImportKind, IsTakenFromTheLowerCaseTextAfterTheLastDot) {
  struct Row {
    QString path;
    QString extension;
    ImportKind kind;
  };
  // Only the file name counts: a dot in a folder name gives no extension, and a trailing dot gives
  // an empty one. Plain .txt files count as G-code.
  const std::vector<Row> rows{
      {"/home/a/job.NC", "nc", ImportKind::gcode},
      {"C:/x/part.gcode", "gcode", ImportKind::gcode},
      {"a.gco", "gco", ImportKind::gcode},
      {"a.tap", "tap", ImportKind::gcode},
      {"notes.txt", "txt", ImportKind::gcode},
      {"/p/photo.JPeG", "jpeg", ImportKind::image},
      {"p.png", "png", ImportKind::image},
      {"p.tif", "tif", ImportKind::image},
      {"p.webp", "webp", ImportKind::image},
      {"drawing.dxf", "dxf", ImportKind::dxf},
      {"/work/sign.orbel", "orbel", ImportKind::design},
      {"/dir.with.dots/README", "", ImportKind::none},
      {"trailing.", "", ImportKind::none},
      {"archive.tar.gz", "gz", ImportKind::none},
      {"shape.SVG", "svg", ImportKind::svg},
      {"page.eps", "eps", ImportKind::none},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(fileExtension(r.path), r.extension) << r.path.toStdString();
    EXPECT_EQ(importKindOf(r.path), r.kind) << r.path.toStdString();
  }
}

TEST(ImportKind, EveryExtensionBelongsToOneKind) {
  QStringList seen;
  for (const ImportKindRow& row : importKindTable()) {
    EXPECT_EQ(extensionsOf(row.kind), row.extensions);
    for (const QString& ext : row.extensions) {
      EXPECT_FALSE(seen.contains(ext)) << ext.toStdString();
      EXPECT_EQ(ext, ext.toLower());
      seen << ext;
    }
  }
}

TEST(ImportFit, OffersHalfTheWorkAreaForDrawingsFarTooLargeOrSmall) {
  struct Row {
    QSizeF size;
    QSizeF area;
    std::optional<ImportSizeIssue> issue;
    double factor;
    QString sizeText;
    QString targetText;
  };
  // The offer scales to half the work area on the limiting side. 400 × 200 in 150 gives 150 × 0.5
  // / 400 = 0.1875, and 20 × 25 gives 75 / 25 = 3. A size equal to the area fits, and zero, NaN or
  // infinite sizes, or a zero area, give no offer.
  const std::vector<Row> rows{
      {{400, 200}, {150, 150}, ImportSizeIssue::tooLarge, 0.1875, "400 × 200", "75.0 × 37.5"},
      {{20, 25}, {150, 150}, ImportSizeIssue::tooSmall, 3, "20.0 × 25.0", "60.0 × 75.0"},
      {{20, 40}, {150, 150}, std::nullopt, 0, "", ""},
      {{150, 150}, {150, 150}, std::nullopt, 0, "", ""},
      {{151, 10}, {150, 150}, ImportSizeIssue::tooLarge, 150.0 / 151 * 0.5, "151 × 10.0", "75.0 × 5.0"},
      {{0, 10}, {150, 150}, std::nullopt, 0, "", ""},
      {{NAN, 10}, {150, 150}, std::nullopt, 0, "", ""},
      {{10, 10}, {0, 150}, std::nullopt, 0, "", ""},
      {{INFINITY, 10}, {150, 150}, std::nullopt, 0, "", ""},
  };
  for (const Row& r : rows) {
    const auto fit = ImportFit::evaluate(r.size, r.area);
    ASSERT_EQ(fit.has_value(), r.issue.has_value()) << r.size.width() << "x" << r.size.height();
    if (!fit) continue;
    EXPECT_EQ(fit->issue, *r.issue);
    EXPECT_DOUBLE_EQ(fit->factor, r.factor);
    // Sizes of 100 or more print with no decimals and smaller ones with one, as 151 × 10.0 shows.
    EXPECT_EQ(ImportFit::sizeText(fit->size), r.sizeText);
    EXPECT_EQ(ImportFit::sizeText(fit->target()), r.targetText);
  }
}

TEST(DropPlan, AGcodeFileIsSentAloneAndEverythingElseIsImportedInOrder) {
  struct Row {
    QStringList paths;
    DropPlan plan;
  };
  // The first G-code file is the one sent, and the flag is set when other files were dropped with
  // it. Without one, every path is kept in order with its kind, even none.
  const std::vector<Row> rows{
      {{"/a/p.png", "/a/j.nc"}, {QString("/a/j.nc"), true, {}}},
      {{"/a/j.gcode"}, {QString("/a/j.gcode"), false, {}}},
      {{"/a/one.nc", "/a/two.nc"}, {QString("/a/one.nc"), true, {}}},
      {{"/a/p.png", "/a/d.dxf", "/a/x.zip", "/a/s.orbel"},
       {std::nullopt,
        false,
        {{ImportKind::image, "/a/p.png"},
         {ImportKind::dxf, "/a/d.dxf"},
         {ImportKind::none, "/a/x.zip"},
         {ImportKind::design, "/a/s.orbel"}}}},
  };
  for (const Row& r : rows) EXPECT_EQ(DropPlan::of(r.paths), r.plan) << r.paths.join(',').toStdString();
}

}  // namespace
}  // namespace orbel
