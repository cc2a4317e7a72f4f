#include "design/io/design_element_json.h"

#include <QBuffer>
#include <array>
#include <cmath>
#include <utility>

#include "core/settings/json_read.h"
#include "design/image/image_decoder.h"
#include "design/model/dxf_element.h"
#include "design/model/image_element.h"
#include "design/model/shape_element.h"
#include "design/model/text_element.h"

namespace orbel {

using Json = nlohmann::ordered_json;

namespace {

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

template <typename Enum, std::size_t N>
const char* nameOf(const std::array<std::pair<Enum, const char*>, N>& names, Enum value) {
  for (const auto& [member, name] : names)
    if (member == value) return name;
  return names.front().second;
}

std::string utf8(const QString& s) {
  return s.toStdString();
}

Json point(Point p) {
  return Json::array({p.x, p.y});
}

// [x, y] with two finite numbers, else nothing.
std::optional<Point> readPoint(const Json& value) {
  if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number()) return {};
  const Point p{value[0].get<double>(), value[1].get<double>()};
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return {};
  return p;
}

Point pointOr(const Json& value, Point fallback) {
  return readPoint(value).value_or(fallback);
}

Json polylineJson(const Polyline& polyline) {
  Json points = Json::array();
  for (const Point& p : polyline.points) points.push_back(point(p));
  return Json{{"closed", polyline.closed}, {"points", std::move(points)}};
}

std::vector<Polyline> readPolylines(const Json& value) {
  std::vector<Polyline> out;
  if (!value.is_array()) return out;
  for (const Json& entry : value) {
    if (!entry.is_object()) continue;
    Polyline polyline;
    polyline.closed = JsonRead::b(JsonRead::field(entry, "closed"), false);
    const Json& points = JsonRead::field(entry, "points");
    if (!points.is_array()) continue;
    polyline.points.reserve(points.size());
    for (const Json& p : points)
      if (const auto q = readPoint(p)) polyline.points.push_back(*q);
    out.push_back(std::move(polyline));
  }
  return out;
}

Json segmentJson(const PathSeg& seg) {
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

std::optional<PathSeg> readSegment(const Json& value) {
  const std::string type = JsonRead::s(JsonRead::field(value, "type"), QString()).toStdString();
  if (type == "line") {
    const auto to = readPoint(JsonRead::field(value, "to"));
    if (!to) return {};
    return LineSeg{*to};
  }
  if (type == "cubic") {
    const auto c1 = readPoint(JsonRead::field(value, "c1"));
    const auto c2 = readPoint(JsonRead::field(value, "c2"));
    const auto to = readPoint(JsonRead::field(value, "to"));
    if (!c1 || !c2 || !to) return {};
    return CubicSeg{*c1, *c2, *to};
  }
  if (type == "arc") {
    const auto center = readPoint(JsonRead::field(value, "center"));
    if (!center) return {};
    return EllipticArcSeg{*center,
                          JsonRead::d(JsonRead::field(value, "radiusX"), 0.0),
                          JsonRead::d(JsonRead::field(value, "radiusY"), 0.0),
                          JsonRead::d(JsonRead::field(value, "rotation"), 0.0),
                          JsonRead::d(JsonRead::field(value, "startAngle"), 0.0),
                          JsonRead::d(JsonRead::field(value, "sweep"), 0.0)};
  }
  return {};
}

Json pathJson(const VectorPath& path) {
  Json segments = Json::array();
  for (const PathSeg& seg : path.segs()) segments.push_back(segmentJson(seg));
  return Json{{"start", point(path.start())}, {"closed", path.closed()}, {"segments", std::move(segments)}};
}

// A segment that cannot be read is dropped: the rest of the path still joins up, each segment
// starting where the previous one ended.
std::vector<VectorPath> readPaths(const Json& value) {
  std::vector<VectorPath> out;
  if (!value.is_array()) return out;
  for (const Json& entry : value) {
    if (!entry.is_object()) continue;
    std::vector<PathSeg> segs;
    const Json& list = JsonRead::field(entry, "segments");
    if (list.is_array()) {
      for (const Json& s : list)
        if (auto seg = readSegment(s)) segs.push_back(*seg);
    }
    out.emplace_back(pointOr(JsonRead::field(entry, "start"), {}), std::move(segs),
                     JsonRead::b(JsonRead::field(entry, "closed"), false));
  }
  return out;
}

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

std::optional<Rect> readRect(const Json& value) {
  if (!value.is_object()) return {};
  return Rect{
      JsonRead::d(JsonRead::field(value, "left"), 0.0), JsonRead::d(JsonRead::field(value, "top"), 0.0),
      JsonRead::d(JsonRead::field(value, "right"), 0.0), JsonRead::d(JsonRead::field(value, "bottom"), 0.0)};
}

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
    if (image->crop()) out["crop"] = rectJson(*image->crop());
    out["path"] = utf8(image->path());
    out["imageData"] = pngBytes(image->image()).toBase64().toStdString();
  } else if (const auto* drawing = element.as<DxfElement>()) {
    Json paths = Json::array();
    for (const VectorPath& p : drawing->paths()) paths.push_back(pathJson(p));
    out["paths"] = std::move(paths);
  }
}

// A positive finite size, else the fallback.
double positive(const Json& value, double fallback) {
  const double v = JsonRead::d(value, fallback);
  return v > 0 ? v : fallback;
}

ElementPtr readImage(const Json& value, ElementCommon common) {
  const Json& data = JsonRead::field(value, "imageData");
  if (!data.is_string()) return nullptr;
  const auto decoded = QByteArray::fromBase64Encoding(
      QByteArray::fromStdString(data.get_ref<const std::string&>()), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return nullptr;
  QImage picture;
  try {
    picture = ImageDecoder::decode(*decoded);
  } catch (const std::exception&) {
    return nullptr;
  }
  ImageAdjustments adjustments;
  adjustments.algorithm =
      JsonRead::enumByName(JsonRead::field(value, "algorithm"), kAlgorithmNames, ImageAlgorithm::grayscale);
  adjustments.brightness = JsonRead::i(JsonRead::field(value, "brightness"), 0);
  adjustments.mirrorH = JsonRead::b(JsonRead::field(value, "mirrorH"), false);
  adjustments.rotate90 = JsonRead::i(JsonRead::field(value, "rotate90"), 0);
  adjustments.invert = JsonRead::b(JsonRead::field(value, "invert"), false);
  adjustments.crop = readRect(JsonRead::field(value, "crop"));
  const double width =
      positive(JsonRead::field(value, "outputWidth"), picture.width() * ImageElement::kImportMmPerPixel);
  const double height =
      positive(JsonRead::field(value, "outputHeight"), picture.height() * ImageElement::kImportMmPerPixel);
  return std::make_shared<ImageElement>(std::move(common), picture, adjustments, width, height,
                                        JsonRead::s(JsonRead::field(value, "path"), QString()));
}

}  // namespace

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

ElementPtr DesignElementJson::fromJson(const Json& value) {
  if (!value.is_object()) return nullptr;
  const Json& kindValue = JsonRead::field(value, "kind");
  if (!kindValue.is_string()) return nullptr;
  std::optional<ElementKind> kind;
  for (const auto& [member, name] : kKindNames)
    if (kindValue.get_ref<const std::string&>() == name) kind = member;
  if (!kind) return nullptr;

  ElementCommon common{
      JsonRead::s(JsonRead::field(value, "id"), QString()),
      JsonRead::i(JsonRead::field(value, "groupIndex"), 0), pointOr(JsonRead::field(value, "position"), {}),
      JsonRead::d(JsonRead::field(value, "scaleX"), 1.0), JsonRead::d(JsonRead::field(value, "scaleY"), 1.0)};
  switch (*kind) {
    case ElementKind::text: {
      TextElement::Content content{JsonRead::s(JsonRead::field(value, "text"), QString()),
                                   JsonRead::s(JsonRead::field(value, "fontPath"), QString()),
                                   JsonRead::d(JsonRead::field(value, "heightMm"), 0.0),
                                   JsonRead::d(JsonRead::field(value, "lineSpacing"), 1.0),
                                   JsonRead::d(JsonRead::field(value, "charSpacing"), 0.0),
                                   JsonRead::d(JsonRead::field(value, "toleranceMm"), 0.0)};
      return std::make_shared<TextElement>(std::move(common), std::move(content),
                                           readPolylines(JsonRead::field(value, "polylines")));
    }
    case ElementKind::shape: {
      const Json& shapeValue = JsonRead::field(value, "shape");
      std::optional<ShapeType> shape;
      if (shapeValue.is_string()) {
        for (const auto& [member, name] : kShapeNames)
          if (shapeValue.get_ref<const std::string&>() == name) shape = member;
      }
      if (!shape) return nullptr;
      return std::make_shared<ShapeElement>(
          std::move(common), *shape, JsonRead::d(JsonRead::field(value, "width"), 0.0),
          JsonRead::d(JsonRead::field(value, "height"), 0.0),
          JsonRead::d(JsonRead::field(value, "radius"), 0.0),
          JsonRead::d(JsonRead::field(value, "cornerRadius"), ShapeElement::kCornerRadius));
    }
    case ElementKind::image:
      return readImage(value, std::move(common));
    case ElementKind::dxf:
      return std::make_shared<DxfElement>(std::move(common), readPaths(JsonRead::field(value, "paths")));
  }
  return nullptr;
}

}  // namespace orbel
