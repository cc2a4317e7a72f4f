#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "design/model/design_element.h"

namespace orbel {

class FontService;

// A text converted to outlines when it was made ("baked"); the outlines are centred on the local
// origin and shared between copies. Scaling does not re-convert them: the document re-bakes an
// enlarged text with a finer tolerance.
class TextElement final : public DesignElement {
 public:
  static constexpr ElementKind kKind = ElementKind::text;

  // What a text is made of besides the common fields.
  struct Content {
    QString text;  // lines separated by line feeds
    QString fontPath;
    double heightMm = 0;
    double lineSpacing = 1.0;  // factor of the height
    double charSpacing = 0;    // mm
    double toleranceMm = 0;    // curve tolerance the outlines were baked with

    bool operator==(const Content&) const = default;
  };

  // The arguments of build.
  struct BuildArgs {
    QString fontPath;
    QString id;
    QString text;
    double charSpacing = 0;
    double heightMm = 0;
    double lineSpacing = 1.0;
    int groupIndex = 0;
    Point position;
    double scaleX = 1;
    double scaleY = 1;
    // Absent, not finite or not above 0: the global curve tolerance.
    std::optional<double> toleranceMm;
  };

  TextElement(ElementCommon common, Content content, std::vector<Polyline> polylines);

  // Loads the font and its fallbacks and converts the text. A font that cannot be loaded or a
  // failed conversion is logged and gives an element without outlines.
  static std::shared_ptr<const TextElement> build(const BuildArgs& args, FontService& fonts);
  static std::shared_ptr<const TextElement> build(const BuildArgs& args);

  // The same text baked again at the tolerance, or null when that yields no outline (the caller
  // keeps this element then).
  std::shared_ptr<const TextElement> rebaked(double toleranceMm, FontService& fonts) const;
  std::shared_ptr<const TextElement> rebaked(double toleranceMm) const;

  const Content& content() const { return content_; }
  const QString& text() const { return content_.text; }
  const QString& fontPath() const { return content_.fontPath; }
  double heightMm() const { return content_.heightMm; }
  double lineSpacing() const { return content_.lineSpacing; }
  double charSpacing() const { return content_.charSpacing; }
  double toleranceMm() const { return content_.toleranceMm; }
  const std::vector<Polyline>& polylines() const { return outline_->polylines; }

  ElementKind kind() const override { return kKind; }
  ElementPtr copyWith(const ElementChanges& changes) const override;
  Rect localBounds() const override;
  std::vector<Polyline> localPolylines() const override { return outline_->polylines; }
  QString typeName() const override { return QStringLiteral("文字"); }

 protected:
  bool sameKindEquals(const DesignElement& other) const override;

 private:
  // The baked outlines with their box, shared by every copy of the element.
  struct Outline {
    std::vector<Polyline> polylines;
    Rect bounds;
  };
  struct SharedOutline {};
  TextElement(SharedOutline, ElementCommon common, Content content, std::shared_ptr<const Outline> outline);

  Content content_;
  std::shared_ptr<const Outline> outline_;
};

}  // namespace orbel
