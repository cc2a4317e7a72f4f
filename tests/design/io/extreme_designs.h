/*
 * Builds JSON design files that each break one limit, paired with the expected answer: a build
 * refusal, a wrong-type refusal of the file, or an element left out. Each also carries the tool's
 * exit status and part of its message. design wraps caller-given group and element text in a
 * complete file and puts a base64 PNG in place of the text PNG. pngOf and pngDeclaring supply the
 * pictures, the latter rewriting a tiny picture's header to claim large dimensions.
 */
#pragma once

// Small design files that ask for more than any job may: each one as a user could write it by
// hand, with what the build must answer. Shared by the tests of the core and of orbel-gcode.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QtEndian>
#include <optional>
#include <vector>

#include "design/gcode/gcode_build_error.h"
#include "design/io/design_file_error.h"
#include "design/model/left_out_element.h"

namespace orbel::test {

struct ExtremeDesign {
  const char* name;
  QByteArray json;
  // What the core answers: a refused build, a refused file, or elements left out.
  std::optional<GcodeRefusal> refusal;
  // Set when the file itself is refused for a value of the wrong type. Every such entry leaves
  // refusal and leftOut empty.
  bool wrongType = false;
  std::optional<LeftOutReason> leftOut;
  int toolExit;         // orbel-gcode's exit status
  const char* message;  // in its English message
};

// Bitwise CRC-32 with the reflected polynomial 0xEDB88320, starting from all ones and inverted at
// the end, as PNG chunk checksums use. The expression 0u - (crc & 1u) is all ones when the low bit
// is set and zero otherwise, so the polynomial is XORed in without a branch.
inline quint32 crc32(const QByteArray& bytes) {
  quint32 crc = 0xFFFFFFFFu;
  for (char c : bytes) {
    crc ^= static_cast<quint8>(c);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

inline QByteArray pngOf(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// A real PNG whose header says width × height, made from a tiny one: the decoder refuses it by
// its header, so no test has to hold the pixels.
inline QByteArray pngDeclaring(quint32 width, quint32 height) {
  QImage tiny(1, 1, QImage::Format_Grayscale8);
  tiny.fill(0);
  QByteArray png = pngOf(tiny);
  // Signature (8), IHDR length (4), "IHDR" (4), width, height, ..., CRC over type and data.
  qToBigEndian(width, png.data() + 16);
  qToBigEndian(height, png.data() + 20);
  qToBigEndian(crc32(png.mid(12, 17)), png.data() + 29);
  return png;
}

// Every occurrence of PNG in the joined text is replaced by the base64 of png. With no png given,
// the placeholder becomes an empty string.
inline QByteArray design(const QByteArray& groups, const QByteArray& elements, const QByteArray& png = {}) {
  QByteArray json =
      QByteArray("{\"schemaVersion\": 1, \"groups\": [") + groups + "], \"elements\": [" + elements + "]}";
  return json.replace("PNG", png.toBase64());
}

// Group 0 with empty settings, so every setting takes its default.
inline const char* kVector = R"({"index": 0, "type": "vector", "settings": {}})";

inline std::vector<ExtremeDesign> extremeDesigns() {
  QImage small(2, 2, QImage::Format_Grayscale8);
  small.fill(100);
  const QByteArray png = pngOf(small);
  // A 20 × 10 rectangle centred at (50, 40), so its outline runs from X40 Y35 to X60 Y45. The tool
  // tests look for G1 X60 Y35 as proof that it was engraved.
  const char* rect = R"({"kind": "shape", "groupIndex": 0, "position": [50, 40], "shape": "rect",
                         "width": 20, "height": 10})";
  // The loop count is spliced in as raw text, so 1e9 and 10000000 reach the reader exactly as
  // written.
  const auto loops = [&](const char* count) {
    return design(QByteArray(R"({"index": 0, "type": "vector", "settings": {"loopCount": )") + count + "}}",
                  rect);
  };
  // At a 0.01 mm interval, a 1000 mm square picture has 1000 / 0.01 = 100000 dots per side, 10^10
  // in all. The 90000 mm outline needs 9000000 intervals, hence 9000001 scan lines. The start line
  // is G4 P0, a space and 200 X's, 206 characters in all. Exit status 3 marks designs whose other
  // elements still make a program.
  return {
      {"raster grid of 10^10 dots",
       design(R"({"index": 0, "type": "image", "settings": {"scanInterval": 0.01}})",
              R"({"kind": "image", "groupIndex": 0, "position": [500, 500], "outputWidth": 1000,
                  "outputHeight": 1000, "imageData": "PNG"})",
              png),
       GcodeRefusal::rasterTooLarge, false, std::nullopt, 1,
       "raster grid would have 10000000000 dots, more than the limit of 200000000"},
      {"picture 1e9 mm wide",
       design(R"({"index": 0, "type": "image", "settings": {}})",
              R"({"kind": "image", "groupIndex": 0, "position": [50, 50], "outputWidth": 1e9,
                  "outputHeight": 10, "imageData": "PNG"})",
              png),
       GcodeRefusal::outOfRange, false, std::nullopt, 1, "reaches more than 100000 mm"},
      {"1e9 passes", loops("1e9"), GcodeRefusal::tooManyPasses, false, std::nullopt, 1,
       "1000000000 passes are more than the limit of 1000"},
      {"1e8 passes", loops("1e8"), GcodeRefusal::tooManyPasses, false, std::nullopt, 1, "100000000 passes"},
      {"1e7 passes", loops("10000000"), GcodeRefusal::tooManyPasses, false, std::nullopt, 1,
       "10000000 passes"},
      {"12000 x 12000 picture",
       design(R"({"index": 0, "type": "image", "settings": {}})",
              R"({"kind": "image", "groupIndex": 0, "position": [50, 50], "imageData": "PNG"})",
              pngDeclaring(12000, 12000)),
       std::nullopt, false, LeftOutReason::pictureTooLarge, 1, "12000 × 12000 pixels"},
      {"position 1e300",
       design(kVector, R"({"kind": "shape", "groupIndex": 0, "position": [1e300, 40], "shape": "rect",
                           "width": 20, "height": 10})"),
       GcodeRefusal::outOfRange, false, std::nullopt, 1,
       "Element 1 (Rectangle) in \"Vector group 1\" reaches"},
      {"power as a string", design(R"({"index": 0, "type": "vector", "settings": {"power": "50"}})", rect),
       std::nullopt, true, std::nullopt, 1, "\"settings.power\" in group 1 must be a number"},
      {"width as a string",
       design(kVector, R"({"kind": "shape", "groupIndex": 0, "position": [50, 40], "shape": "rect",
                           "width": "20", "height": 10})"),
       std::nullopt, true, std::nullopt, 1, "\"width\" in element 1 must be a number"},
      {"fill boolean as a number", design(R"({"index": 0, "type": "vector", "settings": {"fill": 1}})", rect),
       std::nullopt, true, std::nullopt, 1, "\"settings.fill\" in group 1 must be true or false"},
      {"outline 1e9 mm tall, filled at 0.01 mm",
       design(R"({"index": 0, "type": "vector", "settings": {"fill": true, "scanInterval": 0.01}})",
              R"({"kind": "shape", "groupIndex": 0, "position": [50, 40], "shape": "rect",
                  "width": 20, "height": 1e9})"),
       GcodeRefusal::outOfRange, false, std::nullopt, 1, "reaches more than 100000 mm"},
      {"outline 90 m tall, filled at 0.01 mm",
       design(R"({"index": 0, "type": "vector", "settings": {"fill": true, "scanInterval": 0.01}})",
              R"({"kind": "shape", "groupIndex": 0, "position": [50, 45000], "shape": "rect",
                  "width": 20, "height": 90000})"),
       GcodeRefusal::tooManyScanLines, false, std::nullopt, 1, "the fill would need 9000001 scan lines"},
      {"scale and width 1e307",
       design(kVector, R"({"kind": "shape", "groupIndex": 0, "position": [50, 40], "shape": "rect",
                           "scaleX": 1e307, "width": 1e307, "height": 10})"),
       GcodeRefusal::outOfRange, false, std::nullopt, 1, "reaches more than 100000 mm"},
      {"custom line longer than the controller takes",
       design(QByteArray(R"({"index": 0, "type": "vector", "settings": {"startGcode": "G4 P0 )") +
                  QByteArray(200, 'X') + "\"}}",
              rect),
       GcodeRefusal::unsendableLine, false, std::nullopt, 1,
       "Line 9 of the program has 206 characters, but the controller takes at most 126"},
      {"picture in a vector group",
       design(kVector, QByteArray(rect) + R"(, {"kind": "image", "groupIndex": 0, "imageData": "PNG"})", png),
       std::nullopt, false, LeftOutReason::wrongKind, 3, "element 2 is left out: its group index 0"},
      {"unreadable picture beside a rectangle",
       design(R"({"index": 0, "type": "vector", "settings": {}}, {"index": 1, "type": "image"})",
              QByteArray(rect) + R"(, {"kind": "image", "groupIndex": 1, "imageData": "aGVsbG8="})"),
       std::nullopt, false, LeftOutReason::unreadableData, 3, "its picture data cannot be read"},
  };
}

}  // namespace orbel::test
