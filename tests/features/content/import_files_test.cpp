/*
 * Exercises the import builders directly on files in a temporary folder. A picture becomes an
 * image element with default settings, and undecodable or missing pictures give null. A drawing
 * becomes entities centred on the origin, with skipped ones reported through the callback.
 */
#include "features/content/import_files.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "design/geometry/vector_path.h"
#include "features/content/dxf_samples.h"
#include "support/test_support.h"

namespace orbel {
namespace {

class ImportFilesTest : public ::testing::Test {
 protected:
  QString write(const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
  QString writePng(const QString& name, QSize size) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::gray);
    const QString path = dir.filePath(name);
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
  }
  QTemporaryDir dir;
};

TEST_F(ImportFilesTest, APictureIsPlacedAtTenPixelsPerMillimetre) {
  // 1200 × 800 pixels at ten pixels per millimetre give 120 × 80 mm.
  const QString path = writePng(QStringLiteral("photo.png"), {1200, 800});
  const auto e = test::runTask(ImportFiles::buildImageElement(QStringLiteral("img1"), path));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->id(), QStringLiteral("img1"));
  EXPECT_DOUBLE_EQ(e->outputWidth(), 120);
  EXPECT_DOUBLE_EQ(e->outputHeight(), 80);
  EXPECT_EQ(e->path(), path);
  // A new picture starts in grayscale with brightness 0 and no crop.
  EXPECT_EQ(e->algorithm(), ImageAlgorithm::grayscale);
  EXPECT_EQ(e->brightness(), 0);
  EXPECT_FALSE(e->crop().has_value());
}

TEST_F(ImportFilesTest, FilesThatAreNotPicturesGiveNothing) {
  // Truncated, empty, plain-text and absent files all give null.
  const std::vector<QString> paths{
      write(QStringLiteral("broken.png"), QByteArray("\x89PNG\r\n\x1a\n garbage", 17)),
      write(QStringLiteral("empty.jpg"), QByteArray()),
      write(QStringLiteral("text.png"), QByteArray("hello, world")),
      dir.filePath(QStringLiteral("missing.png")),
  };
  for (const QString& path : paths) {
    EXPECT_EQ(test::runTask(ImportFiles::buildImageElement(QStringLiteral("x"), path)), nullptr)
        << path.toStdString();
  }
}

TEST_F(ImportFilesTest, ADrawingIsCentredAndSkippedEntitiesAreReported) {
  struct Row {
    QByteArray bytes;
    size_t entities;
    int skipped;
  };
  const std::vector<Row> rows{
      {test::dxfLine(100, 50), 1, 0},
      {test::dxfLine(100, 50, 2), 1, 2},
      {test::dxfLine(0, 0, 3), 0, 3},
      {QByteArray("not a drawing at all"), 0, 0},
  };
  for (const Row& r : rows) {
    const QString path = write(QStringLiteral("d.dxf"), r.bytes);
    int skipped = 0;
    QString summary;
    // Records the last summary and count; a row with nothing skipped expects the count to stay 0.
    ImportFiles::SkippedCallback onSkipped = [&](const QString& s, int count) {
      summary = s;
      skipped = count;
    };
    const auto entities = test::runTask(ImportFiles::buildDxfEntities(path, onSkipped));
    ASSERT_EQ(entities.size(), r.entities) << r.bytes.toStdString();
    EXPECT_EQ(skipped, r.skipped);
    if (r.skipped > 0) EXPECT_EQ(summary, QStringLiteral("TEXT×%1").arg(r.skipped));
    if (entities.empty()) continue;
    std::vector<VectorPath> paths{entities[0].path};
    const Rect b = unionPathBounds(paths);
    EXPECT_NEAR(b.left + b.right, 0, 1e-9);
    EXPECT_NEAR(b.top + b.bottom, 0, 1e-9);
    EXPECT_NEAR(b.width(), 100, 1e-9);
  }
  // A missing file gives no entities even with no callback.
  EXPECT_TRUE(
      test::runTask(ImportFiles::buildDxfEntities(dir.filePath(QStringLiteral("none.dxf")), {})).empty());
}

}  // namespace
}  // namespace orbel
