#pragma once

#include <QColor>

namespace orbel {

// Colours of one hue and chroma at any tone, where tone is CIE L* (0 black, 100 white): equal tones
// have equal lightness whatever the hue, which is what makes contrast between tonal roles
// predictable. Hue and chroma are those of CIE LCh(ab); a colour the sRGB gamut cannot show at the
// asked chroma is taken at the highest chroma it can show, keeping hue and tone.
class TonalPalette {
 public:
  TonalPalette(double hueDegrees, double chroma) : hue_(hueDegrees), chroma_(chroma) {}

  // Hue (degrees) and chroma of an sRGB colour.
  static TonalPalette of(QColor color);

  QColor tone(double lightness) const;
  double hue() const { return hue_; }
  double chroma() const { return chroma_; }

  // CIE L* of an sRGB colour.
  static double lightnessOf(QColor color);

 private:
  double hue_;
  double chroma_;
};

}  // namespace orbel
