#pragma once

#include <QString>

#include "design/font/font_style_kind.h"
#include "design/model/design_element.h"
#include "design/model/design_group.h"

namespace orbel {

class AppLocalizations;

// A group's name as screens show it: the default names "矢量组 n" and "图像组 n" through the
// message catalogue, any other name as stored.
QString localizedGroupName(const DesignGroup& group, const AppLocalizations& catalogue);
QString localizedGroupName(const DesignGroup& group);

// The kind of an element as screens show it.
QString localizedTypeName(const DesignElement& element, const AppLocalizations& catalogue);
QString localizedTypeName(const DesignElement& element);

// A font style's display name: Regular, Light or Bold, with the italic suffix when italic.
QString localizedFontStyle(const FontStyleKind& style, const AppLocalizations& catalogue);
QString localizedFontStyle(const FontStyleKind& style);

}  // namespace orbel
