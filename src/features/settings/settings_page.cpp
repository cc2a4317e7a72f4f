/*
 * Builds the scrollable settings page: language, theme, units, the parking row, and a collapsible
 * advanced section with the curve tolerance row and the logging controls. Each control writes
 * straight to SettingsCubit. The page's listener calls render on every settings change, which
 * copies the language, theme, units and verbose flag back into the widgets, so what they show
 * comes from the store. The parking and tolerance rows are widgets with their own listeners and
 * are only handed the cubits and the cache. retranslate sets the texts and runs again on language
 * change; setAdvancedOpen sets the section's visibility and arrow and runs again on a layout
 * direction change.
 */
#include "features/settings/settings_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "connection/device/grbl_profile_cache.h"
#include "core/async/detached.h"
#include "core/logging/app_logger.h"
#include "core/settings/settings_cubit.h"
#include "core/settings/settings_row_rules.h"
#include "features/settings/choice_chips.h"
#include "features/settings/curve_tolerance_row.h"
#include "features/settings/parking_row.h"
#include "l10n/app_localizations.h"

namespace orbel {

namespace rules = settings_rows;

namespace {

// Every section heading is created through this helper, so all headings share the same bold,
// word-wrapped look.
QLabel* sectionTitle(const QString& objectName, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(objectName);
  label->setWordWrap(true);
  QFont bold = label->font();
  bold.setBold(true);
  label->setFont(bold);
  return label;
}

// A plain horizontal line drawn in the palette's Mid role, placed between sections.
QFrame* divider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Plain);
  line->setForegroundRole(QPalette::Mid);
  return line;
}

}  // namespace

// This constructor uses the shared GrblProfileCache instance; the other one takes a cache as an
// argument.
SettingsPage::SettingsPage(SettingsCubit& settings, ConnectionCubit& connection, DocumentCubit& document,
                           QWidget* parent)
    : SettingsPage(settings, connection, document, GrblProfileCache::instance(), parent) {}

SettingsPage::SettingsPage(SettingsCubit& settings, ConnectionCubit& connection, DocumentCubit& document,
                           const GrblProfileCache& cache, QWidget* parent)
    : QWidget(parent), settings_(settings) {
  setObjectName(QStringLiteral("SettingsPage"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  title_ = new QLabel(this);
  title_->setObjectName(QStringLiteral("settingsTitle"));
  QFont titleFont = title_->font();
  // Scales the inherited point size, so a 10 pt base font gives a 14 pt title.
  titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
  title_->setFont(titleFont);
  title_->setContentsMargins(24, 16, 24, 8);
  outer->addWidget(title_);

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("settingsScroll"));
  // A resizable widget stretches the list to the viewport width; with the horizontal bar off, long
  // texts wrap instead of scrolling sideways.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  outer->addWidget(scroll, 1);
  auto* list = new QWidget(scroll);
  list->setObjectName(QStringLiteral("settingsList"));
  auto* layout = new QVBoxLayout(list);
  layout->setContentsMargins(24, 8, 24, 24);
  layout->setSpacing(12);
  scroll->setWidget(list);

  // 1. Language
  languageTitle_ = sectionTitle(QStringLiteral("settingsLanguageTitle"), list);
  language_ = new QComboBox(list);
  language_->setObjectName(QStringLiteral("settingsLanguage"));
  // Index 0 is reserved, so option n of kLanguageOptions sits at combo index n + 1.
  language_->addItem(QString());  // "Follow system", named in retranslate
  for (const rules::LanguageOption& option : rules::kLanguageOptions) {
    // Each option shows its native name and carries its language code as item data.
    language_->addItem(QString::fromUtf8(option.nativeName), QString::fromLatin1(option.code));
  }
  language_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  languageTitle_->setBuddy(language_);
  layout->addWidget(languageTitle_);
  // AlignLeading keeps the combo at its content width on the reading-start side instead of
  // stretching across the row.
  layout->addWidget(language_, 0, Qt::AlignLeading);
  layout->addWidget(divider(list));

  // 2. Appearance
  themeTitle_ = sectionTitle(QStringLiteral("settingsThemeTitle"), list);
  theme_ = new ChoiceChips(list);
  theme_->setObjectName(QStringLiteral("settingsTheme"));
  // Chip ids are the enum values cast to int, and the chosen handlers cast them back.
  theme_->addChip(static_cast<int>(ThemeMode::light), QStringLiteral("themeLight"));
  theme_->addChip(static_cast<int>(ThemeMode::dark), QStringLiteral("themeDark"));
  theme_->addChip(static_cast<int>(ThemeMode::system), QStringLiteral("themeSystem"));
  layout->addWidget(themeTitle_);
  layout->addWidget(theme_);
  layout->addWidget(divider(list));

  // 3. Units
  unitsTitle_ = sectionTitle(QStringLiteral("settingsUnitsTitle"), list);
  units_ = new ChoiceChips(list);
  units_->setObjectName(QStringLiteral("settingsUnits"));
  units_->addChip(static_cast<int>(UnitSystem::mmPerMin), QStringLiteral("unitMmPerMin"));
  units_->addChip(static_cast<int>(UnitSystem::mmPerSec), QStringLiteral("unitMmPerSec"));
  // Units read the same in every language.
  units_->setChipText(static_cast<int>(UnitSystem::mmPerMin), QStringLiteral("mm/min"));
  units_->setChipText(static_cast<int>(UnitSystem::mmPerSec), QStringLiteral("mm/s"));
  layout->addWidget(unitsTitle_);
  layout->addWidget(units_);
  layout->addWidget(divider(list));

  // 4. Parking
  parking_ = new ParkingRow(settings_, connection, cache, list);
  layout->addWidget(parking_);
  layout->addWidget(divider(list));

  // 5. Advanced, collapsed at first
  advancedToggle_ = new QToolButton(list);
  advancedToggle_->setObjectName(QStringLiteral("settingsAdvanced"));
  // Checkable, so its toggled signal can open and close the section.
  advancedToggle_->setCheckable(true);
  advancedToggle_->setAutoRaise(true);
  advancedToggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  QFont boldToggle = advancedToggle_->font();
  boldToggle.setBold(true);
  advancedToggle_->setFont(boldToggle);
  layout->addWidget(advancedToggle_, 0, Qt::AlignLeading);
  advanced_ = new QWidget(list);
  advanced_->setObjectName(QStringLiteral("settingsAdvancedSection"));
  auto* advancedLayout = new QVBoxLayout(advanced_);
  advancedLayout->setContentsMargins(0, 0, 0, 0);
  advancedLayout->setSpacing(12);
  // The tolerance row re-bakes the document's texts after each commit, which is why it is given
  // the DocumentCubit.
  tolerance_ = new CurveToleranceRow(settings_, document, advanced_);
  advancedLayout->addWidget(tolerance_);
  advancedLayout->addWidget(divider(advanced_));
  logTitle_ = sectionTitle(QStringLiteral("settingsLogTitle"), advanced_);
  advancedLayout->addWidget(logTitle_);
  verbose_ = new QCheckBox(advanced_);
  verbose_->setObjectName(QStringLiteral("settingsVerboseLog"));
  advancedLayout->addWidget(verbose_);
  openLogDir_ = new QPushButton(advanced_);
  openLogDir_->setObjectName(QStringLiteral("settingsOpenLogDir"));
  openLogDir_->setAutoDefault(false);
  openLogDir_->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
  advancedLayout->addWidget(openLogDir_, 0, Qt::AlignLeading);
  layout->addWidget(advanced_);
  layout->addStretch(1);
  // Starts collapsed with the toggle unchecked, so the arrow and the check state agree.
  setAdvancedOpen(false);

  // activated fires only on a user's choice, not on the setCurrentIndex in render, so rendering
  // never writes the locale back.
  connect(language_, &QComboBox::activated, this,
          [this](int index) { settings_.setLocale(rules::languageAt(index)); });
  connect(theme_, &ChoiceChips::chosen, this,
          [this](int mode) { settings_.setThemeMode(static_cast<ThemeMode>(mode)); });
  connect(units_, &ChoiceChips::chosen, this,
          [this](int unit) { settings_.setUnitSystem(static_cast<UnitSystem>(unit)); });
  connect(advancedToggle_, &QToolButton::toggled, this, &SettingsPage::setAdvancedOpen);
  // toggled also fires on programmatic setChecked, which is why render blocks the checkbox's
  // signals.
  connect(verbose_, &QCheckBox::toggled, this, [this](bool on) { settings_.setVerboseLogging(on); });
  connect(openLogDir_, &QPushButton::clicked, this, [] { runDetached(AppLogger::instance().openLogDir()); });

  // Every settings change re-renders the whole page, whichever field changed.
  listener_ = settings_.listen([this](const SettingsState&) { render(); });
  retranslate();
  render();
}

SettingsPage::~SettingsPage() = default;

void SettingsPage::render() {
  const SettingsState& s = settings_.state();
  // rules::languageIndex gives the combo index to select for the stored locale.
  language_->setCurrentIndex(rules::languageIndex(s.locale()));
  theme_->setSelected(static_cast<int>(s.themeMode()));
  units_->setSelected(static_cast<int>(s.unitSystem()));
  // The checkbox is set only when it differs, and under a blocker so the toggled handler does not
  // store the value again.
  if (verbose_->isChecked() != s.verboseLogging()) {
    const QSignalBlocker block(verbose_);
    verbose_->setChecked(s.verboseLogging());
  }
}

void SettingsPage::setAdvancedOpen(bool open) {
  advanced_->setVisible(open);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  // When collapsed, the arrow points in the reading direction (right, or left in right-to-left
  // layouts); when open, it points down.
  advancedToggle_->setArrowType(open ? Qt::DownArrow : (rtl ? Qt::LeftArrow : Qt::RightArrow));
}

void SettingsPage::retranslate() {
  const AppLocalizations& l10n = AppLocalizations::of();
  title_->setText(l10n.settingsTitle());
  languageTitle_->setText(l10n.settingsLanguage());
  // Item 0 was added with no text, so its "follow system" name is filled in here in the current
  // language.
  language_->setItemText(0, l10n.settingsLanguageSystem());
  language_->setAccessibleName(l10n.settingsLanguage());
  themeTitle_->setText(l10n.settingsTheme());
  theme_->setChipText(static_cast<int>(ThemeMode::light), l10n.themeLight());
  theme_->setChipText(static_cast<int>(ThemeMode::dark), l10n.themeDark());
  theme_->setChipText(static_cast<int>(ThemeMode::system), l10n.themeSystem());
  unitsTitle_->setText(l10n.settingsUnits());
  advancedToggle_->setText(l10n.commonAdvanced());
  logTitle_->setText(l10n.settingsLog());
  verbose_->setText(l10n.settingsVerboseLog());
  openLogDir_->setText(l10n.settingsOpenLogDir());
}

void SettingsPage::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) retranslate();
  QWidget::changeEvent(event);
}

bool SettingsPage::event(QEvent* event) {
  // Arabic flips the collapsed arrow.
  if (event->type() == QEvent::LayoutDirectionChange) setAdvancedOpen(advancedToggle_->isChecked());
  return QWidget::event(event);
}

}  // namespace orbel
