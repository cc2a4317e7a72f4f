#pragma once

#include <QString>
#include <array>
#include <optional>

#include "core/settings/parking_area.h"
#include "core/settings/parking_location.h"

namespace orbel {

// What the settings rows do with a typed or dragged value before it reaches the settings holder.
// Pure, so every rule is tested without a window.
namespace settings_rows {

// ---- parking

// The location the two parking fields commit. A field that does not hold a finite number keeps
// the resolved coordinate; X is clamped to 0..width and Y to 0..height. A preset stays a preset
// when both values equal its resolved position as the fields show it (two decimals), so
// leaving a field untouched never turns a preset into a custom place. Anything else is `custom`.
ParkingLocation commitParking(const ParkingLocation& current, const ParkingArea& area, const QString& xText,
                              const QString& yText);

// Whether a typed coordinate is a number within 0..limit (the field marks it otherwise).
bool parkingFieldAcceptable(const QString& text, double limit);

// ---- curve tolerance

inline constexpr double kToleranceDefaultMm = 0.05;
inline constexpr double kToleranceMinMm = 0.005;
inline constexpr double kToleranceMaxMm = 0.5;
inline constexpr int kToleranceSliderSteps = 99;  // 0.005 mm apart

// Not finite gives 0.05; anything else is clamped to 0.005..0.5.
double commitCurveTolerance(double mm);
// The typed text's value as committed: unparsable text keeps `current`.
double commitCurveToleranceText(const QString& text, double current);
bool toleranceFieldAcceptable(const QString& text);
// Slider position 0..99 and its value.
int toleranceSliderIndex(double mm);
double toleranceAtSliderIndex(int index);
// The slider's label: the short number form and "mm" (0.05mm).
QString toleranceLabel(double mm);

// ---- send rate limit

inline constexpr int kRateDefaultKbps = 50;
inline constexpr int kRateMinKbps = 5;
inline constexpr int kRateMaxKbps = 500;
inline constexpr int kRateSliderSteps = 99;  // 5 KB/s apart

// Rounded to an integer and clamped to 5..500.
int commitRateLimit(double kbps);
// The typed text's value as committed: text that is not a finite number keeps `current`.
int commitRateLimitText(const QString& text, int current);
bool rateFieldAcceptable(const QString& text);
int rateSliderIndex(int kbps);
int rateAtSliderIndex(int index);
// "50 KB/s".
QString rateLabel(int kbps);

// ---- language

// A choice of the language drop-down: the language code and the language's own name.
struct LanguageOption {
  const char* code;
  const char* nativeName;  // UTF-8
};

// The ten languages after "Follow system", in the order the drop-down shows them.
inline constexpr std::array<LanguageOption, 10> kLanguageOptions{{
    {"en", "English"},
    {"zh", "中文"},
    {"de", "Deutsch"},
    {"fr", "Français"},
    {"it", "Italiano"},
    {"ja", "日本語"},
    {"ko", "한국어"},
    {"pt", "Português"},
    {"ru", "Русский"},
    {"ar", "العربية"},
}};

// The drop-down entry of a stored locale: 0 is "Follow system", 1..10 the languages above. A
// locale that is not one of them shows as "Follow system".
int languageIndex(const std::optional<QString>& locale);
// The locale an entry stands for; none for "Follow system" (or an index out of range).
std::optional<QString> languageAt(int index);

}  // namespace settings_rows
}  // namespace orbel
