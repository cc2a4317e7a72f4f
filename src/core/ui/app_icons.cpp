/*
 * Draws every AppIcon as one glyph of an icon font loaded from the resources, at paint time rather
 * than from stored images. appIcon wraps a GlyphIconEngine in a QIcon. When Qt asks for a pixmap,
 * scaledPixmap makes a transparent one in device pixels, and paint looks up the font family and
 * the icon's code point and draws the glyph centred, mirrored for directional icons in
 * right-to-left layouts. The font family is loaded once and shared by every engine.
 */
#include "core/ui/app_icons.h"

#include <QApplication>
#include <QFontDatabase>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

namespace orbel {

namespace {

// Pairs an icon with its code point. appIconGlyph searches these pairs in order, so an icon absent
// from kGlyphs gets a null QChar. arrowLeftward shares arrowBack's code point but is never
// mirrored, since appIconIsDirectional leaves it out.
struct Glyph {
  AppIcon icon;
  char16_t code;
};

// Code points of the bundled icon font.
constexpr Glyph kGlyphs[] = {
    {AppIcon::home, 0xe88a},
    {AppIcon::deviceHub, 0xe335},
    {AppIcon::settings, 0xe8b8},
    {AppIcon::info, 0xe88e},
    {AppIcon::link, 0xe157},
    {AppIcon::linkOff, 0xe16f},
    {AppIcon::bolt, 0xea0b},
    {AppIcon::update, 0xe923},
    {AppIcon::systemUpdate, 0xe62a},
    {AppIcon::arrowBack, 0xe5c4},
    {AppIcon::close, 0xe5cd},
    {AppIcon::fullscreen, 0xe5d0},
    {AppIcon::fullscreenExit, 0xe5d1},
    {AppIcon::folderOpen, 0xe2c8},
    {AppIcon::gridView, 0xe9b0},
    {AppIcon::usb, 0xe1e0},
    {AppIcon::bluetooth, 0xe1a7},
    {AppIcon::refresh, 0xe5d5},
    {AppIcon::warning, 0xe002},
    {AppIcon::error, 0xe000},
    {AppIcon::check, 0xe5ca},
    {AppIcon::expandMore, 0xe5cf},
    {AppIcon::expandLess, 0xe5ce},
    {AppIcon::chevronLeft, 0xe5cb},
    {AppIcon::chevronRight, 0xe5cc},
    {AppIcon::pushPin, 0xf10d},
    {AppIcon::image, 0xe3f4},
    {AppIcon::textFields, 0xe262},
    {AppIcon::drawing, 0xea3b},
    {AppIcon::code, 0xe86f},
    {AppIcon::circleOutline, 0xe836},
    {AppIcon::rectOutline, 0xe3c1},
    {AppIcon::roundedRectOutline, 0xe3c6},
    {AppIcon::line, 0xf108},
    {AppIcon::tune, 0xe429},
    {AppIcon::deleteItem, 0xe872},
    {AppIcon::helpOutline, 0xe8fd},
    {AppIcon::blocked, 0xe14b},
    {AppIcon::play, 0xe037},
    {AppIcon::playOutline, 0xe039},
    {AppIcon::pause, 0xe034},
    {AppIcon::stop, 0xe047},
    {AppIcon::save, 0xe161},
    {AppIcon::syncProblem, 0xe629},
    {AppIcon::description, 0xe873},
    {AppIcon::checkCircle, 0xe86c},
    {AppIcon::arrowUpward, 0xe5d8},
    {AppIcon::arrowDownward, 0xe5db},
    {AppIcon::arrowForward, 0xe5c8},
    {AppIcon::arrowLeftward, 0xe5c4},
    {AppIcon::homing, 0xe55c},
    {AppIcon::moveArrows, 0xe89f},
    {AppIcon::frameCorners, 0xe3c2},
    {AppIcon::preview, 0xe8f4},
    {AppIcon::clearAll, 0xe16c},
    {AppIcon::undo, 0xe166},
    {AppIcon::redo, 0xe15a},
    {AppIcon::layers, 0xe53b},
    {AppIcon::add, 0xe145},
};

// Holds only the icon and its colour and caches nothing, so each paint reads the current palette
// and layout direction.
class GlyphIconEngine : public QIconEngine {
 public:
  GlyphIconEngine(AppIcon icon, QColor color) : icon_(icon), color_(std::move(color)) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    const QString family = appIconFontFamily();
    // With no font loaded or an empty rect, the icon stays blank.
    if (family.isEmpty() || rect.isEmpty()) return;
    QColor color = color_;
    const QPalette palette = QApplication::palette();
    // An invalid colour means the palette's window text, from the disabled group for a disabled
    // icon. A given colour keeps its hue and drops to 38% of its alpha when disabled: an opaque
    // colour gets alpha 0.38.
    if (!color.isValid()) {
      color = palette.color(mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active,
                            QPalette::WindowText);
    } else if (mode == QIcon::Disabled) {
      color.setAlphaF(color.alphaF() * 0.38);
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    QFont font(family);
    // The glyph fills the shorter side, so a 24×20 rect gives a 20-pixel font. The floor of 1
    // keeps the pixel size valid for degenerate rects.
    font.setPixelSize(qMax(1, qMin(rect.width(), rect.height())));
    font.setStyleStrategy(QFont::PreferAntialias);
    painter->setFont(font);
    painter->setPen(color);
    // Mirrors about the rect's centre. For a rect from x 0 to 23 the centre x is 11, the shift is
    // 23, and each x maps to 23 − x.
    if (appIconIsDirectional(icon_) && QGuiApplication::layoutDirection() == Qt::RightToLeft) {
      painter->translate(rect.center().x() * 2 + 1, 0);
      painter->scale(-1, 1);
    }
    painter->drawText(rect, Qt::AlignCenter, QString(appIconGlyph(icon_)));
    painter->restore();
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return scaledPixmap(size, mode, state, 1.0);
  }

  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
    // Paints in device pixels. A 16×16 request at scale 2 gives a 32×32 pixmap whose device pixel
    // ratio of 2 makes it lay out as 16×16. A zero size still gets a 1×1 pixmap.
    const QSize device = (QSizeF(size) * scale).toSize();
    QPixmap pixmap(device.expandedTo(QSize(1, 1)));
    pixmap.fill(Qt::transparent);
    {
      QPainter painter(&pixmap);
      paint(&painter, QRect(QPoint(0, 0), device), mode, state);
    }
    pixmap.setDevicePixelRatio(scale);
    return pixmap;
  }

  // Glyphs scale to any size, so the size asked for is the size given.
  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
  QIconEngine* clone() const override { return new GlyphIconEngine(icon_, color_); }
  QString key() const override { return QStringLiteral("orbel-glyph"); }

 private:
  AppIcon icon_;
  QColor color_;
};

}  // namespace

QString appIconFontFamily() {
  // Loaded on the first call and kept even when empty, so a failed load is not retried.
  // addApplicationFont returns a negative id on failure.
  static const QString family = [] {
    const int id =
        QFontDatabase::addApplicationFont(QStringLiteral(":/orbel/icons/MaterialIcons-Regular.ttf"));
    const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    return families.isEmpty() ? QString() : families.first();
  }();
  return family;
}

QChar appIconGlyph(AppIcon icon) {
  for (const Glyph& glyph : kGlyphs) {
    if (glyph.icon == icon) return QChar(glyph.code);
  }
  return QChar();
}

bool appIconIsDirectional(AppIcon icon) {
  switch (icon) {
    case AppIcon::arrowBack:
    case AppIcon::chevronLeft:
    case AppIcon::chevronRight:
    case AppIcon::undo:
    case AppIcon::redo:
      return true;
    default:
      return false;
  }
}

// The QIcon takes ownership of the engine.
QIcon appIcon(AppIcon icon, const QColor& color) {
  return QIcon(new GlyphIconEngine(icon, color));
}

}  // namespace orbel
