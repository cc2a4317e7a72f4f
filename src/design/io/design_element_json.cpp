/*
 * Converts design elements to and from ordered JSON objects. toJson writes the fields every kind
 * shares and then kindFields adds the kind's own data; fromJson reads the kind name first, gathers
 * the shared fields into an ElementCommon and hands the rest to a per-kind reader. Enumerations
 * travel as names through the pair tables, which serve both directions. An entry that cannot
 * become an element comes back as a LeftOutElement with a reason, while wrongly typed values are
 * refused by the value reader.
 */
#include "design/io/design_element_json.h"

#include <QBuffer>
#include <array>
#include <cmath>
#include <utility>

#include "core/settings/json_read.h"
#include "design/image/image_decoder.h"
#include "design/io/design_value_reader.h"
#include "design/model/dxf_element.h"
#include "design/model/image_element.h"
#include "design/model/shape_element.h"
#include "design/model/text_element.h"

namespace orbel {

using Json = nlohmann::ordered_json;

namespace {

// Kind names as written in files; fromJson matches the "kind" text against this same table, so a
// kind needs an entry here to be both saved and read.
constexpr std::array<std::pair<ElementKind, const char*>, 4> kKindNames{{
    {ElementKind::text, "text"},
    {ElementKind::shape, "shape"},
    {ElementKind::image, "image"},
    {ElementKind::dxf, "dxf"},
}};
constexpr std::array<std::pair<ShapeType, const char*>, 4> kShapeNames{{
    {ShapeType::circle, "circle"},
    {ShapeType::rect, "rect"},
    {ShapeType::roundedRect, "roundedRect"},
    {ShapeType::line, "line"},
}};
constexpr std::array<std::pair<ImageAlgorithm, const char*>, 3> kAlgorithmNames{{
    {ImageAlgorithm::grayscale, "grayscale"},
    {ImageAlgorithm::binarize, "binarize"},
    {ImageAlgorithm::dither, "dither"},
}};

// Linear lookup; a value missing from the table is written with the first entry's name, so the
// output holds a name the reader knows.
template <typename Enum, std::size_t N>
const char* nameOf(const std::array<std::pair<Enum, const char*>, N>& names, Enum value) {
  for (const auto& [member, name] : names)
    if (member == value) return name;
  return names.front().second;
}

// QString::toStdString yields UTF-8, the encoding JSON text uses.
std::string utf8(const QString& s) {
  return s.toStdString();
}

// Points are stored as two-number arrays [x, y].
Json point(Point p) {
  return Json::array({p.x, p.y});
}

Json polylineJson(const Polyline& polyline) {
  Json points = Json::array();
  for (const Point& p : polyline.points) points.push_back(point(p));
  return Json{{"closed", polyline.closed}, {"points", std::move(points)}};
}

// Keys such as "polylines[2].points[0]" are built only to name a failing value in messages; a
// polyline without "closed" is open.
std::vector<Polyline> readPolylines(const DesignValueReader& element) {
  std::vector<Polyline> out;
  const Json& list = element.list("polylines");
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string key = "polylines[" + std::to_string(i) + "]";
    const DesignValueReader entry = DesignValueReader::entry(list[i], element.place(), key);
    Polyline polyline;
    polyline.closed = entry.boolean("closed", false);
    const Json& points = entry.list("points");
    polyline.points.reserve(points.size());
    for (std::size_t j = 0; j < points.size(); ++j) {
      polyline.points.push_back(
          DesignValueReader::toPoint(points[j], element.place(), key + ".points[" + std::to_string(j) + "]"));
    }
    out.push_back(std::move(polyline));
  }
  return out;
}

Json segmentJson(const PathSeg& seg) {
  // Each segment gets a "type" tag that readSegment dispatches on; once line and cubic are ruled
  // out the segment is read as an arc.
  if (const auto* line = std::get_if<LineSeg>(&seg)) return Json{{"type", "line"}, {"to", point(line->to)}};
  if (const auto* cubic = std::get_if<CubicSeg>(&seg)) {
    return Json{
        {"type", "cubic"}, {"c1", point(cubic->c1)}, {"c2", point(cubic->c2)}, {"to", point(cubic->to)}};
  }
  const auto& arc = std::get<EllipticArcSeg>(seg);
  return Json{{"type", "arc"},          {"center", point(arc.center)}, {"radiusX", arc.radiusX},
              {"radiusY", arc.radiusY}, {"rotation", arc.rotation},    {"startAngle", arc.startAngle},
              {"sweep", arc.sweep}};
}

// An unknown segment type is skipped (a later version may add some); a known one must be whole.
std::optional<PathSeg> readSegment(const DesignValueReader& seg) {
  // A missing "type" reads as an empty string and, like any unknown name, yields no segment.
  const QString type = seg.string("type", QString());
  if (type == QLatin1String("line")) {
    if (!seg.has("to")) return {};
    return LineSeg{seg.point("to", {})};
  }
  if (type == QLatin1String("cubic")) {
    // A cubic lacking any of its three points is dropped whole rather than completed with default
    // points.
    if (!seg.has("c1") || !seg.has("c2") || !seg.has("to")) return {};
    return CubicSeg{seg.point("c1", {}), seg.point("c2", {}), seg.point("to", {})};
  }
  if (type == QLatin1String("arc")) {
    // An arc needs only its centre; radii, rotation and angles missing from the entry default to
    // 0.
    if (!seg.has("center")) return {};
    return EllipticArcSeg{seg.point("center", {}),       seg.number("radiusX", 0.0),
                          seg.number("radiusY", 0.0),    seg.number("rotation", 0.0),
                          seg.number("startAngle", 0.0), seg.number("sweep", 0.0)};
  }
  return {};
}

Json pathJson(const VectorPath& path) {
  Json segments = Json::array();
  for (const PathSeg& seg : path.segs()) segments.push_back(segmentJson(seg));
  return Json{{"start", point(path.start())}, {"closed", path.closed()}, {"segments", std::move(segments)}};
}

// A segment of an unknown type is dropped: the rest of the path still joins up, each segment
// starting where the previous one ended.
std::vector<VectorPath> readPaths(const DesignValueReader& element) {
  std::vector<VectorPath> out;
  const Json& list = element.list("paths");
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string key = "paths[" + std::to_string(i) + "]";
    const DesignValueReader entry = DesignValueReader::entry(list[i], element.place(), key);
    std::vector<PathSeg> segs;
    const Json& segments = entry.list("segments");
    for (std::size_t j = 0; j < segments.size(); ++j) {
      const std::string segKey = key + ".segments[" + std::to_string(j) + "]";
      if (auto seg = readSegment(DesignValueReader::entry(segments[j], element.place(), segKey)))
        segs.push_back(*seg);
    }
    // A path without "start" begins at the default point and one without "closed" stays open.
    out.emplace_back(entry.point("start", {}), std::move(segs), entry.boolean("closed", false));
  }
  return out;
}

// Encodes the picture as PNG in memory, so its pixels travel inside the design file alongside the
// stored path.
QByteArray pngBytes(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

Json rectJson(const Rect& r) {
  return Json{{"left", r.left}, {"top", r.top}, {"right", r.right}, {"bottom", r.bottom}};
}

// No "crop" key means no crop; a crop object lacking a side takes 0 for it.
std::optional<Rect> readRect(const DesignValueReader& element) {
  if (!element.has("crop")) return {};
  const DesignValueReader r = element.object("crop");
  return Rect{r.number("left", 0.0), r.number("top", 0.0), r.number("right", 0.0), r.number("bottom", 0.0)};
}

// Adds the fields of the element's concrete class; an element of none of the four classes gets
// only the shared fields.
void kindFields(Json& out, const DesignElement& element) {
  if (const auto* text = element.as<TextElement>()) {
    out["text"] = utf8(text->text());
    out["fontPath"] = utf8(text->fontPath());
    out["heightMm"] = text->heightMm();
    out["lineSpacing"] = text->lineSpacing();
    out["charSpacing"] = text->charSpacing();
    out["toleranceMm"] = text->toleranceMm();
    Json polylines = Json::array();
    for (const Polyline& p : text->polylines()) polylines.push_back(polylineJson(p));
    out["polylines"] = std::move(polylines);
  } else if (const auto* shape = element.as<ShapeElement>()) {
    out["shape"] = nameOf(kShapeNames, shape->shape());
    out["width"] = shape->width();
    out["height"] = shape->height();
    out["radius"] = shape->radius();
    out["cornerRadius"] = shape->cornerRadius();
  } else if (const auto* image = element.as<ImageElement>()) {
    out["algorithm"] = nameOf(kAlgorithmNames, image->algorithm());
    out["brightness"] = image->brightness();
    out["outputWidth"] = image->outputWidth();
    out["outputHeight"] = image->outputHeight();
    out["mirrorH"] = image->mirrorH();
    out["rotate90"] = image->rotate90();
    out["invert"] = image->invert();
    // The crop is written only when set, and readRect reads its absence back as no crop.
    if (image->crop()) out["crop"] = rectJson(*image->crop());
    out["path"] = utf8(image->path());
    // The picture's PNG bytes as base64 text, the form readImage decodes.
    out["imageData"] = pngBytes(image->image()).toBase64().toStdString();
  } else if (const auto* drawing = element.as<DxfElement>()) {
    Json paths = Json::array();
    for (const VectorPath& p : drawing->paths()) paths.push_back(pathJson(p));
    out["paths"] = std::move(paths);
  }
}

LeftOutElement leftOut(int number, LeftOutReason reason, const char* kind) {
  return LeftOutElement{.number = number, .reason = reason, .kindName = QString::fromLatin1(kind)};
}

DesignElementJson::Read readImage(const DesignValueReader& value, ElementCommon common, int number) {
  // Base64 decoding aborts on any invalid character, so empty or corrupt data leaves the element
  // out as unreadable before any other field is read.
  const QString data = value.string("imageData", QString());
  const auto decoded =
      QByteArray::fromBase64Encoding(data.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (data.isEmpty() || !decoded) return {nullptr, leftOut(number, LeftOutReason::unreadableData, "image")};
  // Every remaining field is read, and a wrongly typed one refused, before the picture is decoded,
  // so such a field fails the whole read even when the decoder would only leave the picture out.
  ImageAdjustments adjustments;
  // An unknown algorithm name keeps grayscale; the check below then refuses a value that is not a
  // string at all.
  adjustments.algorithm =
      JsonRead::enumByName(value.value("algorithm"), kAlgorithmNames, ImageAlgorithm::grayscale);
  if (value.has("algorithm") && !value.value("algorithm").is_string())
    value.refuse("algorithm", DesignValueType::string);
  adjustments.brightness = value.integer("brightness", 0);
  adjustments.mirrorH = value.boolean("mirrorH", false);
  // Any integer is kept as stored; ImageProcessor takes quarter turns mod 4 when it applies them.
  adjustments.rotate90 = value.integer("rotate90", 0);
  adjustments.invert = value.boolean("invert", false);
  adjustments.crop = readRect(value);
  const double outputWidth = value.number("outputWidth", 0);
  const double outputHeight = value.number("outputHeight", 0);
  const QString path = value.string("path", QString());
  QImage picture;
  // Decoder failures become left-out entries here instead of propagating to the caller.
  try {
    picture = ImageDecoder::decode(*decoded);
  } catch (const ImageDecodeError& e) {
    // Only an oversize picture is reported with its pixel size and the decoder's limit; every
    // other decode failure counts as unreadable data.
    if (e.failure() != ImageDecodeFailure::tooLarge)
      return {nullptr, leftOut(number, LeftOutReason::unreadableData, "image")};
    LeftOutElement out = leftOut(number, LeftOutReason::pictureTooLarge, "image");
    out.width = e.size().width();
    out.height = e.size().height();
    out.limit = ImageDecoder::kMaxPixels;
    return {nullptr, out};
  } catch (const std::exception&) {
    return {nullptr, leftOut(number, LeftOutReason::unreadableData, "image")};
  }
  // Each side falls back separately: with outputWidth missing and outputHeight 40, the width comes
  // from the picture's pixel width times the import scale and the height stays 40.
  const double width = outputWidth > 0 ? outputWidth : picture.width() * ImageElement::kImportMmPerPixel;
  const double height = outputHeight > 0 ? outputHeight : picture.height() * ImageElement::kImportMmPerPixel;
  return {std::make_shared<ImageElement>(std::move(common), picture, adjustments, width, height, path), {}};
}

}  // namespace

// Shared fields first, then the kind's own; the ordered JSON keeps this key order in the written
// file.
Json DesignElementJson::toJson(const DesignElement& element) {
  Json out;
  out["kind"] = nameOf(kKindNames, element.kind());
  out["id"] = utf8(element.id());
  out["groupIndex"] = element.groupIndex();
  out["position"] = point(element.position());
  out["scaleX"] = element.scaleX();
  out["scaleY"] = element.scaleY();
  kindFields(out, element);
  return out;
}

DesignElementJson::Read DesignElementJson::fromJson(const Json& value, int number) {
  // number counts from 1 while the entry key names the list slot from 0, so element 3 is
  // "elements[2]".
  const DesignFilePlace place{DesignFilePlace::Kind::element, number};
  // The entry names itself by its number; its keys are named as they stand.
  DesignValueReader::entry(value, place, "elements[" + std::to_string(number - 1) + "]");
  const DesignValueReader e(value, place);
  // Names are compared exactly, letter case included; a missing kind reads as the empty string and
  // is left out as an unknown kind named by that text.
  const QString kindText = e.string("kind", QString());
  std::optional<ElementKind> kind;
  for (const auto& [member, name] : kKindNames)
    if (kindText == QLatin1String(name)) kind = member;
  if (!kind) {
    LeftOutElement out{.number = number, .reason = LeftOutReason::unknownKind, .kindName = kindText};
    return {nullptr, out};
  }

  // A missing group index means group 0 and a missing scale means 1, not 0.
  ElementCommon common{e.string("id", QString()), e.integer("groupIndex", 0), e.point("position", {}),
                       e.number("scaleX", 1.0), e.number("scaleY", 1.0)};
  switch (*kind) {
    case ElementKind::text: {
      // Line spacing defaults to 1 while the other measures default to 0.
      TextElement::Content content{e.string("text", QString()),  e.string("fontPath", QString()),
                                   e.number("heightMm", 0.0),    e.number("lineSpacing", 1.0),
                                   e.number("charSpacing", 0.0), e.number("toleranceMm", 0.0)};
      return {std::make_shared<TextElement>(std::move(common), std::move(content), readPolylines(e)), {}};
    }
    case ElementKind::shape: {
      const QString shapeText = e.string("shape", QString());
      std::optional<ShapeType> shape;
      for (const auto& [member, name] : kShapeNames)
        if (shapeText == QLatin1String(name)) shape = member;
      // An unknown shape name is left out under the unknown-kind reason, with the shape text as
      // the name shown.
      if (!shape) {
        LeftOutElement out{.number = number, .reason = LeftOutReason::unknownKind, .kindName = shapeText};
        return {nullptr, out};
      }
      // A missing corner radius takes ShapeElement::kCornerRadius; the other measures default to
      // 0.
      return {std::make_shared<ShapeElement>(std::move(common), *shape, e.number("width", 0.0),
                                             e.number("height", 0.0), e.number("radius", 0.0),
                                             e.number("cornerRadius", ShapeElement::kCornerRadius)),
              {}};
    }
    case ElementKind::image:
      return readImage(e, std::move(common), number);
    case ElementKind::dxf:
      return {std::make_shared<DxfElement>(std::move(common), readPaths(e)), {}};
  }
  // Reached only for a kind value outside the four cases; it gives neither an element nor a
  // reason, so DesignFile counts the entry as skipped without a left-out record.
  return {};
}

}  // namespace orbel
