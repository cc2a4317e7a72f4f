#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

namespace orbel {

// The icons of every screen, from one icon font bundled in the program's resources, so the
// program looks the same on every platform. Glyphs are drawn at paint time: crisp at any scale,
// and tinted from the palette in use unless a colour is given, so a theme change repaints them.
enum class AppIcon {
  home,
  deviceHub,
  settings,
  info,
  link,
  linkOff,
  bolt,
  update,
  systemUpdate,
  arrowBack,
  close,
  fullscreen,
  fullscreenExit,
  folderOpen,
  gridView,
  usb,
  bluetooth,
  refresh,
  warning,
  error,
  check,
  expandMore,
  expandLess,
  chevronLeft,
  chevronRight,
  pushPin,
  image,
  textFields,
  drawing,
  code,
  circleOutline,
  rectOutline,
  roundedRectOutline,
  line,
  tune,
  deleteItem,
  helpOutline,
  blocked,
  play,
  playOutline,
  pause,
  stop,
  save,
  syncProblem,
  description,
  checkCircle,
  arrowUpward,
  arrowDownward,
  arrowForward,
  // Points left in every layout: a machine direction, not a reading one.
  arrowLeftward,
  homing,
  moveArrows,
  frameCorners,
  preview,
  clearAll,
  undo,
  redo,
  layers,
  add,
};

// The last of the icons above, for code that goes through them all.
inline constexpr AppIcon kLastAppIcon = AppIcon::add;

// `color` invalid: the palette's window text (its disabled form for a disabled control).
QIcon appIcon(AppIcon icon, const QColor& color = QColor());

// The font family of the icons (loaded from the resources on first use); empty when the
// resource could not be loaded, in which case icons paint nothing.
QString appIconFontFamily();

// The glyph of an icon in that font.
QChar appIconGlyph(AppIcon icon);

// Icons that point somewhere (arrows, chevrons) and so are mirrored in right-to-left layouts.
bool appIconIsDirectional(AppIcon icon);

}  // namespace orbel
