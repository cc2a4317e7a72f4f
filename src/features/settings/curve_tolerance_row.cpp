/*
 * Builds the settings row for the curve tolerance and keeps its slider, value label and text field
 * in step with the stored setting. Every edit path (a slider move or release, a field commit,
 * Default) goes through commit, which lets the rules adjust the number, stores it, schedules a
 * text re-bake and redisplays what the store now holds. display is the only place the three
 * widgets get their values, and it records the value drawn in shown_. The settings listener
 * compares the store against shown_, so a store change redraws the row only when it differs and
 * the user is not dragging.
 */
#include "features/settings/curve_tolerance_row.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include "core/settings/settings_cubit.h"
#include "core/settings/settings_number_text.h"
#include "core/settings/settings_row_rules.h"
#include "design/model/document_cubit.h"
#include "features/settings/number_field.h"
#include "l10n/app_localizations.h"

namespace orbel {

namespace rules = settings_rows;

CurveToleranceRow::CurveToleranceRow(SettingsCubit& settings, DocumentCubit& document, QWidget* parent)
    : QWidget(parent), settings_(settings), document_(document), shown_(settings.state().curveToleranceMm()) {
  setObjectName(QStringLiteral("CurveToleranceRow"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  title_ = new QLabel(this);
  title_->setObjectName(QStringLiteral("settingsToleranceTitle"));
  title_->setWordWrap(true);
  QFont bold = title_->font();
  bold.setBold(true);
  title_->setFont(bold);
  layout->addWidget(title_);
  hint_ = new QLabel(this);
  hint_->setObjectName(QStringLiteral("settingsToleranceHint"));
  hint_->setWordWrap(true);
  layout->addWidget(hint_);

  auto* controls = new QHBoxLayout;
  slider_ = new QSlider(Qt::Horizontal, this);
  slider_->setObjectName(QStringLiteral("toleranceSlider"));
  // The slider works in indices from 0 to kToleranceSliderSteps; rules::toleranceAtSliderIndex and
  // rules::toleranceSliderIndex convert between an index and millimetres.
  slider_->setRange(0, rules::kToleranceSliderSteps);
  slider_->setSingleStep(1);
  slider_->setPageStep(10);
  slider_->setMinimumWidth(120);
  value_ = new QLabel(this);
  value_->setObjectName(QStringLiteral("toleranceValue"));
  // Reserves room for a label as wide as "0.000mm", so the slider's width does not change as the
  // shown value's text changes.
  value_->setMinimumWidth(value_->fontMetrics().horizontalAdvance(QStringLiteral("0.000mm")));
  field_ = new NumberField(kFieldWidth, true, this);
  field_->setObjectName(QStringLiteral("toleranceField"));
  field_->setAcceptableCheck(&rules::toleranceFieldAcceptable);
  reset_ = new QPushButton(this);
  reset_->setObjectName(QStringLiteral("settingsToleranceReset"));
  reset_->setAutoDefault(false);
  controls->addWidget(slider_, 1);
  controls->addWidget(value_);
  controls->addWidget(field_);
  controls->addWidget(reset_);
  layout->addLayout(controls);

  connect(slider_, &QSlider::valueChanged, this, [this](int index) {
    const double mm = rules::toleranceAtSliderIndex(index);
    // While the thumb is held, only the label and field follow; the sliderReleased handler below
    // commits the final index. display leaves the slider alone while it is down, so the drag is
    // not disturbed.
    if (slider_->isSliderDown()) {
      display(mm);  // committed on release
    } else {
      commit(mm);  // keyboard and clicks on the groove have no release
    }
  });
  connect(slider_, &QSlider::sliderReleased, this,
          [this] { commit(rules::toleranceAtSliderIndex(slider_->value())); });
  connect(field_, &NumberField::committed, this, [this] {
    // The stored tolerance is handed in with the typed text, and rules::commitCurveToleranceText
    // decides the value to commit from the two.
    commit(rules::commitCurveToleranceText(field_->text(), settings_.state().curveToleranceMm()));
  });
  connect(reset_, &QPushButton::clicked, this, [this] { commit(rules::kToleranceDefaultMm); });
  listener_ = settings_.listen([this](const SettingsState& s) {
    // Skipped while dragging, so a store change cannot pull the thumb from under the user. Skipped
    // when equal to shown_, so unrelated settings changes do not refill the field while someone is
    // typing in it.
    if (s.curveToleranceMm() != shown_ && !slider_->isSliderDown()) display(s.curveToleranceMm());
  });
  retranslate();
  display(shown_);
}

CurveToleranceRow::~CurveToleranceRow() {
  // A focused field commits on losing focus while the base class tears the children down.
  field_->disconnect(this);
}

void CurveToleranceRow::commit(double mm) {
  // The rules adjust the raw value before it is stored, whichever control it came from.
  const double value = rules::commitCurveTolerance(mm);
  settings_.setCurveTolerance(value);
  // After the setting: the re-bake reads the new global tolerance.
  document_.scheduleTextRebake();
  // Redraws from the store rather than from the value, so the row shows whatever the store
  // actually kept.
  display(settings_.state().curveToleranceMm());
}

void CurveToleranceRow::display(double mm) {
  shown_ = mm;
  value_->setText(rules::toleranceLabel(mm));
  // fill also re-runs the field's acceptable check, which clears any error outline left by earlier
  // typing.
  field_->fill(formatShortNumber(mm));
  if (!slider_->isSliderDown()) {
    // Blocking stops setValue from emitting valueChanged, which would call commit again from
    // inside commit or display.
    const QSignalBlocker block(slider_);
    slider_->setValue(rules::toleranceSliderIndex(mm));
  }
}

void CurveToleranceRow::retranslate() {
  const AppLocalizations& l10n = AppLocalizations::of();
  title_->setText(l10n.settingsTolerance());
  hint_->setText(l10n.settingsToleranceHint());
  reset_->setText(l10n.settingsToleranceReset());
  slider_->setAccessibleName(l10n.settingsTolerance());
  field_->setAccessibleName(l10n.settingsTolerance());
}

void CurveToleranceRow::changeEvent(QEvent* event) {
  // LanguageChange reaches the widget when the application's translators change, and retranslate
  // sets every visible and accessible text again.
  if (event->type() == QEvent::LanguageChange) retranslate();
  QWidget::changeEvent(event);
}

}  // namespace orbel
