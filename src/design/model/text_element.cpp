/*
 * Builds text elements by loading a font with its fallbacks and converting the text to polylines
 * at a curve tolerance, then keeps them with their box in an Outline held by shared pointer.
 * copyWith changes only the common fields and hands that same Outline on through a private tagged
 * constructor, so copies never convert again. rebaked runs build again from the stored content and
 * common fields with a new tolerance.
 */
#include "design/model/text_element.h"

#include <cmath>
#include <exception>

#include "core/logging/app_logger.h"
#include "design/font/font_service.h"
#include "design/font/text_to_paths.h"
#include "design/font/ttf_font.h"
#include "design/geometry/curve_tolerance.h"

namespace orbel {

namespace {

// Box of every point of every polyline; empty polylines are skipped, and no points at all give a
// default Rect.
Rect boundsOfAll(const std::vector<Polyline>& lines) {
  std::optional<Rect> out;
  for (const Polyline& line : lines) {
    if (line.points.empty()) continue;
    const Rect r = Rect::around(line.points);
    out = out ? out->united(r) : r;
  }
  return out.value_or(Rect{});
}

}  // namespace

TextElement::TextElement(ElementCommon common, Content content, std::vector<Polyline> polylines)
    : DesignElement(std::move(common)), content_(std::move(content)) {
  const Rect bounds = boundsOfAll(polylines);
  outline_ = std::make_shared<const Outline>(Outline{std::move(polylines), bounds});
}

TextElement::TextElement(SharedOutline, ElementCommon common, Content content,
                         std::shared_ptr<const Outline> outline)
    : DesignElement(std::move(common)), content_(std::move(content)), outline_(std::move(outline)) {}

std::shared_ptr<const TextElement> TextElement::build(const BuildArgs& args) {
  return build(args, FontService::instance());
}

std::shared_ptr<const TextElement> TextElement::build(const BuildArgs& args, FontService& fonts) {
  // A missing, zero, negative, infinite or NaN tolerance becomes the global one, and Content
  // records that effective value, so toleranceMm() reports what the outlines were baked with.
  double tolerance = args.toleranceMm.value_or(0);
  if (!std::isfinite(tolerance) || tolerance <= 0) tolerance = CurveTolerance::mm();
  AppLogger& log = AppLogger::instance();
  std::vector<Polyline> polylines;
  try {
    const std::shared_ptr<const TtfFont> font = fonts.load(args.fontPath);
    log.info(QStringLiteral("[文字] build: path=") + args.fontPath + QStringLiteral(" text=") + args.text +
             QStringLiteral(" 公差=") + QString::number(tolerance) + QStringLiteral("mm"));
    TextLayoutOptions options;
    options.charSpacing = args.charSpacing;
    options.fallbacks = fonts.loadFallbacks();
    options.lineSpacing = args.lineSpacing;
    polylines = TextToPaths::convert(*font, args.text, args.heightMm, tolerance, options);
  } catch (const std::exception& e) {
    log.error(QStringLiteral("[文字] 转换失败 path=") + args.fontPath, QString::fromUtf8(e.what()));
    // Any exception from loading or conversion leaves no polylines rather than a partial result;
    // the element is still returned, without outlines.
    polylines.clear();
  }
  log.info(QStringLiteral("[文字] build 完成: polylines=") + QString::number(polylines.size()));
  return std::make_shared<const TextElement>(
      ElementCommon{args.id, args.groupIndex, args.position, args.scaleX, args.scaleY},
      Content{args.text, args.fontPath, args.heightMm, args.lineSpacing, args.charSpacing, tolerance},
      std::move(polylines));
}

std::shared_ptr<const TextElement> TextElement::rebaked(double toleranceMm) const {
  return rebaked(toleranceMm, FontService::instance());
}

std::shared_ptr<const TextElement> TextElement::rebaked(double toleranceMm, FontService& fonts) const {
  // Every field but the tolerance comes from this element, so id, group, position and scale carry
  // over.
  auto next = build({content_.fontPath, id(), content_.text, content_.charSpacing, content_.heightMm,
                     content_.lineSpacing, groupIndex(), position(), scaleX(), scaleY(), toleranceMm},
                    fonts);
  if (next->polylines().empty()) return nullptr;
  return next;
}

ElementPtr TextElement::copyWith(const ElementChanges& changes) const {
  // new instead of make_shared because the tagged constructor is private; the Outline pointer is
  // shared, not rebuilt.
  return std::shared_ptr<const TextElement>(
      new TextElement(SharedOutline{}, applied(common(), changes), content_, outline_));
}

Rect TextElement::localBounds() const {
  return outline_->bounds;
}

bool TextElement::sameKindEquals(const DesignElement& other) const {
  const auto& o = static_cast<const TextElement&>(other);
  // Equal pointers settle it without comparing points; otherwise the polylines are compared one by
  // one.
  return content_ == o.content_ && (outline_ == o.outline_ || outline_->polylines == o.outline_->polylines);
}

}  // namespace orbel
