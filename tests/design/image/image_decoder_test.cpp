#include "design/image/image_decoder.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageWriter>
#include <vector>

namespace orbel {
namespace {

// A gradient with a transparent-free, recognisable layout: left half dark, right half light.
QImage sample(int w = 16, int h = 8) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, x < w / 2 ? qRgb(20, 20, 20) : qRgb(230, 230, 230));
  return img;
}

QByteArray encode(const QImage& img, const char* format,
                  std::optional<QImageIOHandler::Transformation> t = {}) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  if (t) writer.setTransformation(*t);
  EXPECT_TRUE(writer.write(img)) << format << ": " << writer.errorString().toStdString();
  return bytes;
}

void putLe16(QByteArray& out, int v) {
  out.append(char(v & 0xff));
  out.append(char((v >> 8) & 0xff));
}

// Qt reads GIF but cannot write it: a minimal GIF89a writer with a gray palette. The LZW stream
// sends a clear code often enough that codes stay 9 bits wide.
QByteArray gifOf(const QImage& img) {
  QByteArray out("GIF89a");
  putLe16(out, img.width());
  putLe16(out, img.height());
  out.append(char(0xF7)).append('\0').append('\0');
  for (int i = 0; i < 256; ++i) out.append(char(i)).append(char(i)).append(char(i));
  out.append(char(0x2C));
  putLe16(out, 0);
  putLe16(out, 0);
  putLe16(out, img.width());
  putLe16(out, img.height());
  out.append('\0');
  out.append(char(8));  // minimum code size
  QByteArray data;
  uint32_t acc = 0;
  int bits = 0;
  auto put = [&](int code) {
    acc |= uint32_t(code) << bits;
    bits += 9;
    while (bits >= 8) {
      data.append(char(acc & 0xff));
      acc >>= 8;
      bits -= 8;
    }
  };
  int sinceClear = 0;
  put(256);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      if (++sinceClear == 250) {
        put(256);
        sinceClear = 0;
      }
      put(qGray(img.pixel(x, y)));
    }
  put(257);
  if (bits > 0) data.append(char(acc & 0xff));
  for (qsizetype i = 0; i < data.size(); i += 255) {
    const QByteArray block = data.mid(i, 255);
    out.append(char(block.size())).append(block);
  }
  out.append('\0').append(char(0x3B));
  return out;
}

uint32_t crc32(const QByteArray& bytes) {
  uint32_t c = 0xffffffffu;
  for (char ch : bytes) {
    c ^= uint8_t(ch);
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
  }
  return ~c;
}

void putBe32(QByteArray& out, uint32_t v) {
  for (int i = 3; i >= 0; --i) out.append(char((v >> (8 * i)) & 0xff));
}

void putChunk(QByteArray& out, const QByteArray& typeAndData) {
  putBe32(out, uint32_t(typeAndData.size() - 4));
  out.append(typeAndData);
  putBe32(out, crc32(typeAndData));
}

// A PNG that declares the given size in its header and carries two bytes of pixel data (the
// header is read up to the first data chunk).
QByteArray pngHeader(uint32_t w, uint32_t h) {
  QByteArray out("\x89PNG\r\n\x1a\n", 8);
  QByteArray ihdr("IHDR");
  putBe32(ihdr, w);
  putBe32(ihdr, h);
  ihdr.append(char(8)).append(char(2)).append('\0').append('\0').append('\0');
  putChunk(out, ihdr);
  putChunk(out, QByteArray("IDAT\x78\x9c", 6));
  putChunk(out, QByteArray("IEND"));
  return out;
}

TEST(ImageDecoder, DecodesEveryFormatTheImportOffers) {
  const QImage src = sample();
  struct Row {
    const char* name;
    QByteArray bytes;
  };
  const std::vector<Row> rows = {
      {"png", encode(src, "png")},   {"jpeg", encode(src, "jpeg")}, {"bmp", encode(src, "bmp")},
      {"webp", encode(src, "webp")}, {"tiff", encode(src, "tiff")}, {"gif", gifOf(src)},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const QImage img = ImageDecoder::decode(r.bytes);
    ASSERT_EQ(img.size(), src.size());
    EXPECT_TRUE(img.format() == QImage::Format_ARGB32 || img.format() == QImage::Format_RGB32);
    // Lossy formats may shift values a little; the halves must stay apart.
    EXPECT_NEAR(qGray(img.pixel(2, 3)), 20, 12);
    EXPECT_NEAR(qGray(img.pixel(13, 3)), 230, 12);
  }
}

TEST(ImageDecoder, AppliesTheStoredOrientation) {
  // Stored turned a quarter clockwise: the decoded picture is 8 wide and 16 high, dark on top.
  for (const char* format : {"jpeg", "tiff"}) {
    SCOPED_TRACE(format);
    const QImage img =
        ImageDecoder::decode(encode(sample(), format, QImageIOHandler::TransformationRotate90));
    ASSERT_EQ(img.size(), QSize(8, 16));
    EXPECT_LT(qGray(img.pixel(4, 2)), 60);
    EXPECT_GT(qGray(img.pixel(4, 13)), 190);
  }
}

TEST(ImageDecoder, RefusesBadInputWithItsReason) {
  QByteArray png = encode(sample(), "png");
  struct Row {
    const char* name;
    QByteArray bytes;
    ImageDecodeFailure failure;
  };
  const std::vector<Row> rows = {
      {"empty", {}, ImageDecodeFailure::empty},
      {"not a picture", QByteArray("0\nSECTION\n2\nENTITIES\n"), ImageDecodeFailure::unreadable},
      {"truncated png", png.left(40), ImageDecodeFailure::unreadable},
      // 20000 × 20000 declared: refused from the header, before 1.6 GB are asked for.
      {"giant png", pngHeader(20000, 20000), ImageDecodeFailure::tooLarge},
      {"just over the limit", pngHeader(100'001, 1000), ImageDecodeFailure::tooLarge},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    try {
      ImageDecoder::decode(r.bytes);
      ADD_FAILURE() << "decoded";
    } catch (const ImageDecodeError& e) {
      EXPECT_EQ(e.failure(), r.failure) << e.message().toStdString();
      EXPECT_FALSE(e.message().isEmpty());
    }
  }
}

}  // namespace
}  // namespace orbel
