/*
 * Turns model names into the catalogue's language. Each overload without a catalogue delegates
 * with AppLocalizations::of().
 */
#include "design/model/localized_names.h"

#include "design/model/shape_element.h"
#include "l10n/app_localizations.h"

namespace orbel {

// Only a name equal to the default for its index and type is translated, so a user's own name is
// kept. Default names are shown numbered from 1, so index 0 becomes 1.
QString localizedGroupName(const DesignGroup& group, const AppLocalizations& catalogue) {
  const qint64 n = static_cast<qint64>(group.index) + 1;
  if (group.name == DesignGroup::defaultName(group.index, GroupType::vector)) {
    return catalogue.groupVectorName(n);
  }
  if (group.name == DesignGroup::defaultName(group.index, GroupType::image)) {
    return catalogue.groupImageName(n);
  }
  return group.name;
}

QString localizedGroupName(const DesignGroup& group) {
  return localizedGroupName(group, AppLocalizations::of());
}

QString localizedTypeName(const DesignElement& element, const AppLocalizations& catalogue) {
  switch (element.kind()) {
    case ElementKind::text:
      return catalogue.toolText();
    case ElementKind::image:
      return catalogue.toolImage();
    case ElementKind::dxf:
      return catalogue.elementTypeVector();
    case ElementKind::shape:
      // Assumes an element of kind shape is a ShapeElement.
      switch (element.as<ShapeElement>()->shape()) {
        case ShapeType::circle:
          return catalogue.elementTypeCircle();
        case ShapeType::rect:
          return catalogue.elementTypeRect();
        case ShapeType::roundedRect:
          return catalogue.elementTypeRoundedRect();
        case ShapeType::line:
          return catalogue.elementTypeLine();
      }
  }
  // Any kind or shape not handled above falls back to the element's own untranslated typeName.
  return element.typeName();
}

QString localizedTypeName(const DesignElement& element) {
  return localizedTypeName(element, AppLocalizations::of());
}

QString localizedFontStyle(const FontStyleKind& style, const AppLocalizations& catalogue) {
  QString base;
  switch (style.base) {
    case FontBaseStyle::regular:
      base = catalogue.fontStyleRegular();
      break;
    case FontBaseStyle::light:
      base = catalogue.fontStyleLight();
      break;
    case FontBaseStyle::bold:
      base = catalogue.fontStyleBold();
      break;
  }
  // Italic is applied by wrapping the base style in the catalogue's italic suffix form.
  return style.italic ? catalogue.fontStyleItalicSuffix(base) : base;
}

QString localizedFontStyle(const FontStyleKind& style) {
  return localizedFontStyle(style, AppLocalizations::of());
}

}  // namespace orbel
