/*
 * Builds the settings row for the upload send rate limit: a switch that shows or hides a container
 * with the slider, value label, integer field and Default button. Slider moves and releases, field
 * commits and Default all go through commit, which lets the rules adjust the rate, stores it and
 * redisplays the stored value. display and showEnabled set the widgets with their signals blocked,
 * so pulling a value from the store does not write it back. One settings listener updates the
 * switch and the rate separately; the rate is redrawn only when it differs from shown_ and the
 * slider is not being dragged.
 */
#include "features/settings/send_rate_limit_row.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include "core/settings/settings_cubit.h"
#include "core/settings/settings_row_rules.h"
#include "features/settings/number_field.h"
#include "l10n/app_localizations.h"

namespace orbel {

namespace rules = settings_rows;

SendRateLimitRow::SendRateLimitRow(SettingsCubit& settings, QWidget* parent)
    : QWidget(parent), settings_(settings), shown_(settings.state().flowRateLimitKbps()) {
  setObjectName(QStringLiteral("SendRateLimitRow"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  switch_ = new QCheckBox(this);
  switch_->setObjectName(QStringLiteral("rateLimitSwitch"));
  layout->addWidget(switch_);
  hint_ = new QLabel(this);
  hint_->setObjectName(QStringLiteral("rateLimitHint"));
  hint_->setWordWrap(true);
  layout->addWidget(hint_);

  // Putting the slider, label, field and Default in one container lets showEnabled hide all of
  // them with a single call.
  controls_ = new QWidget(this);
  controls_->setObjectName(QStringLiteral("rateLimitControls"));
  auto* row = new QHBoxLayout(controls_);
  row->setContentsMargins(0, 0, 0, 0);
  slider_ = new QSlider(Qt::Horizontal, controls_);
  slider_->setObjectName(QStringLiteral("rateLimitSlider"));
  // Slider indices run from 0 to kRateSliderSteps; rules::rateAtSliderIndex and
  // rules::rateSliderIndex convert between an index and KB/s.
  slider_->setRange(0, rules::kRateSliderSteps);
  slider_->setSingleStep(1);
  slider_->setPageStep(10);
  slider_->setMinimumWidth(120);
  value_ = new QLabel(controls_);
  value_->setObjectName(QStringLiteral("rateLimitValue"));
  // Reserves room for a label as wide as "500 KB/s", so the slider's width does not change as the
  // value text changes.
  value_->setMinimumWidth(value_->fontMetrics().horizontalAdvance(QStringLiteral("500 KB/s")));
  // false gives an integer field with the digits-only keyboard hint.
  field_ = new NumberField(kFieldWidth, false, controls_);
  field_->setObjectName(QStringLiteral("rateLimitField"));
  field_->setAcceptableCheck(&rules::rateFieldAcceptable);
  reset_ = new QPushButton(controls_);
  reset_->setObjectName(QStringLiteral("rateLimitReset"));
  reset_->setAutoDefault(false);
  row->addWidget(slider_, 1);
  row->addWidget(value_);
  row->addWidget(field_);
  row->addWidget(reset_);
  layout->addWidget(controls_);

  connect(switch_, &QCheckBox::toggled, this, [this](bool on) {
    settings_.setFlowRateLimitEnabled(on);
    // Reads the flag back from the store rather than using the toggle's value, so the switch and
    // the controls show what was kept.
    showEnabled(settings_.state().flowRateLimitEnabled());
  });
  connect(slider_, &QSlider::valueChanged, this, [this](int index) {
    const int kbps = rules::rateAtSliderIndex(index);
    // While the thumb is held, only the label and field follow; the release handler commits.
    // display leaves the slider alone while it is down.
    if (slider_->isSliderDown()) {
      display(kbps);  // committed on release
    } else {
      commit(kbps);  // keyboard and clicks on the groove have no release
    }
  });
  connect(slider_, &QSlider::sliderReleased, this,
          [this] { commit(rules::rateAtSliderIndex(slider_->value())); });
  connect(field_, &NumberField::committed, this, [this] {
    // The stored rate is handed in with the typed text, and rules::commitRateLimitText decides the
    // rate to commit from the two.
    commit(rules::commitRateLimitText(field_->text(), settings_.state().flowRateLimitKbps()));
  });
  connect(reset_, &QPushButton::clicked, this, [this] { commit(rules::kRateDefaultKbps); });
  listener_ = settings_.listen([this](const SettingsState& s) {
    // Syncs the switch only on a real mismatch; showEnabled blocks toggled, so this does not call
    // the setter again.
    if (s.flowRateLimitEnabled() != switch_->isChecked()) showEnabled(s.flowRateLimitEnabled());
    // The same guards as the switch line keep a drag in progress and unrelated settings changes
    // from refilling the field.
    if (s.flowRateLimitKbps() != shown_ && !slider_->isSliderDown()) display(s.flowRateLimitKbps());
  });
  retranslate();
  showEnabled(settings_.state().flowRateLimitEnabled());
  display(shown_);
}

SendRateLimitRow::~SendRateLimitRow() {
  // A focused field commits on losing focus while the base class tears the children down.
  field_->disconnect(this);
}

void SendRateLimitRow::commit(int kbps) {
  // The rules adjust the rate before it is stored, whichever control it came from.
  settings_.setFlowRateLimitKbps(rules::commitRateLimit(kbps));
  display(settings_.state().flowRateLimitKbps());
}

void SendRateLimitRow::display(int kbps) {
  shown_ = kbps;
  value_->setText(rules::rateLabel(kbps));
  // Integer text, so the field shows whole KB/s with no decimals.
  field_->fill(QString::number(kbps));
  if (!slider_->isSliderDown()) {
    // Without the blocker, setValue would emit valueChanged and commit again from inside display.
    const QSignalBlocker block(slider_);
    slider_->setValue(rules::rateSliderIndex(kbps));
  }
}

void SendRateLimitRow::showEnabled(bool enabled) {
  {
    // The blocker is scoped to the setChecked call alone; the toggled handler would otherwise
    // store the value that was just read from the store.
    const QSignalBlocker block(switch_);
    switch_->setChecked(enabled);
  }
  controls_->setVisible(enabled);
}

void SendRateLimitRow::retranslate() {
  const AppLocalizations& l10n = AppLocalizations::of();
  switch_->setText(l10n.rateLimitTitle());
  hint_->setText(l10n.rateLimitHint());
  reset_->setText(l10n.actionResetDefault());
  slider_->setAccessibleName(l10n.rateLimitTitle());
  field_->setAccessibleName(l10n.rateLimitTitle());
}

void SendRateLimitRow::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) retranslate();
  QWidget::changeEvent(event);
}

}  // namespace orbel
