#include "core/ui/app_icons.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>

namespace orbel {
namespace {

// A code point the bundled font lacks paints an empty square: every icon must be in it.
TEST(AppIconsTest, EveryIconIsAGlyphOfTheBundledFont) {
  const QString family = appIconFontFamily();
  ASSERT_FALSE(family.isEmpty());
  QFont font(family);
  font.setPixelSize(24);
  const QFontMetrics metrics(font);
  for (int i = 0; i <= static_cast<int>(kLastAppIcon); ++i) {
    const QChar glyph = appIconGlyph(static_cast<AppIcon>(i));
    EXPECT_TRUE(metrics.inFont(glyph))
        << "icon " << i << " U+" << QString::number(glyph.unicode(), 16).toStdString();
    EXPECT_FALSE(appIcon(static_cast<AppIcon>(i)).pixmap(24, 24).isNull()) << "icon " << i;
  }
}

}  // namespace
}  // namespace orbel
