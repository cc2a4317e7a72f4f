/*
 * Builds the tracing form around a reduced copy of the picture and retraces that copy on a worker
 * thread whenever a setting changes. requestPreview, startPreview and previewDone form a loop
 * driven by running_ and pending_: at most one trace runs at a time, changes during a run collapse
 * into one rerun, and only a result traced with the latest settings reaches the preview and the
 * count. settings() reads the widgets directly, so the caller gets what is on screen.
 */
#include "features/trace/trace_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

#include "design/trace/image_tracer.h"
#include "features/trace/trace_preview.h"
#include "l10n/app_localizations.h"

namespace orbel {

namespace {

// Smoothing is shown in hundredths.
constexpr int kSmoothingSteps = 133;

}  // namespace

TraceDialog::TraceDialog(const QImage& picture, QSizeF outputMm, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("traceDialog"));
  const int longSide = std::max(picture.width(), picture.height());
  // Only pictures longer than kPreviewLongSide are shrunk, keeping the aspect: 1920×1080 becomes
  // 480×270, while 300×200 is used as is.
  preview_ = longSide > kPreviewLongSide ? picture.scaled(kPreviewLongSide, kPreviewLongSide,
                                                          Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                         : picture;
  // Millimetres per preview pixel, so outlines traced from the small copy come out at output size:
  // 96×54 mm over 480×270 gives 0.2 on each axis. Skipped for a null picture, whose zero width
  // would be divided by.
  if (!preview_.isNull())
    previewMmPerPixel_ = {outputMm.width() / preview_.width(), outputMm.height() / preview_.height()};

  const TraceSettings defaults;
  threshold_ = new QSlider(Qt::Horizontal);
  threshold_->setObjectName(QStringLiteral("traceThreshold"));
  threshold_->setRange(1, 255);
  threshold_->setValue(defaults.threshold);
  thresholdValue_ = new QSpinBox;
  thresholdValue_->setObjectName(QStringLiteral("traceThresholdValue"));
  thresholdValue_->setRange(1, 255);
  thresholdValue_->setValue(defaults.threshold);
  smoothing_ = new QSlider(Qt::Horizontal);
  smoothing_->setObjectName(QStringLiteral("traceSmoothing"));
  smoothing_->setRange(0, kSmoothingSteps);
  // The slider holds hundredths: a smoothing of 0.5 sits at 50 and settings() divides it back.
  smoothing_->setValue(int(defaults.smoothing * 100));
  speckle_ = new QSpinBox;
  speckle_->setObjectName(QStringLiteral("traceSpeckle"));
  speckle_->setRange(0, TraceSettings::kMaxSpeckle);
  speckle_->setValue(defaults.speckle);
  invert_ = new QCheckBox;
  invert_->setObjectName(QStringLiteral("traceInvert"));
  view_ = new TracePreview;
  view_->setPicture(preview_, outputMm);
  count_ = new QLabel;
  count_->setObjectName(QStringLiteral("traceCount"));
  buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  buttons_->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("traceApply"));
  buttons_->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("traceCancel"));
  connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* thresholdRow = new QHBoxLayout;
  thresholdRow->addWidget(threshold_, 1);
  thresholdRow->addWidget(thresholdValue_);
  auto* form = new QFormLayout;
  thresholdLabel_ = new QLabel;
  smoothingLabel_ = new QLabel;
  speckleLabel_ = new QLabel;
  form->addRow(thresholdLabel_, thresholdRow);
  form->addRow(smoothingLabel_, smoothing_);
  form->addRow(speckleLabel_, speckle_);
  form->addRow(invert_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(view_, 1);
  layout->addWidget(count_);
  layout->addLayout(form);
  layout->addWidget(buttons_);

  // The slider and spin box mirror each other; the echo stops because setValue emits nothing for
  // an unchanged value. Only the slider asks for a preview, so one edit requests one trace.
  connect(threshold_, &QSlider::valueChanged, thresholdValue_, &QSpinBox::setValue);
  connect(thresholdValue_, &QSpinBox::valueChanged, threshold_, &QSlider::setValue);
  connect(threshold_, &QSlider::valueChanged, this, &TraceDialog::requestPreview);
  connect(smoothing_, &QSlider::valueChanged, this, &TraceDialog::requestPreview);
  connect(speckle_, &QSpinBox::valueChanged, this, &TraceDialog::requestPreview);
  connect(invert_, &QCheckBox::toggled, this, &TraceDialog::requestPreview);
  connect(&watcher_, &QFutureWatcherBase::finished, this, &TraceDialog::previewDone);
  // Runs before any count exists, so the count label stays empty until the first result arrives.
  retranslate();
  requestPreview();
}

TraceDialog::~TraceDialog() {
  // The worker holds only copies; wait so it never outlives what receives its result.
  watcher_.waitForFinished();
}

TraceSettings TraceDialog::settings() const {
  return TraceSettings{threshold_->value(), smoothing_->value() / 100.0, speckle_->value(),
                       invert_->isChecked()};
}

void TraceDialog::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) retranslate();
  QDialog::changeEvent(event);
}

void TraceDialog::retranslate() {
  const AppLocalizations& l = AppLocalizations::of();
  setWindowTitle(l.traceTitle());
  thresholdLabel_->setText(l.traceThreshold());
  smoothingLabel_->setText(l.traceSmoothing());
  speckleLabel_->setText(l.traceSpeckle());
  invert_->setText(l.traceInvert());
  buttons_->button(QDialogButtonBox::Ok)->setText(l.traceApply());
  // A count is re-rendered in the new language only once one has been shown.
  if (shownCount_ >= 0) count_->setText(l.traceOutlineCount(shownCount_));
}

void TraceDialog::requestPreview() {
  // While a trace runs, any number of changes only set the flag; previewDone then starts one fresh
  // trace with the settings current at that moment.
  if (running_) {
    pending_ = true;
    return;
  }
  startPreview();
}

void TraceDialog::startPreview() {
  running_ = true;
  pending_ = false;
  // Copies are taken on the UI thread so the worker reads no widget or member while it runs.
  const QImage picture = preview_;
  const TraceSettings s = settings();
  const Point mm = previewMmPerPixel_;
  auto work = [picture, s, mm] { return ImageTracer::trace(picture, s, mm); };
  watcher_.setFuture(QtConcurrent::run(work));
}

void TraceDialog::previewDone() {
  running_ = false;
  if (pending_) {
    // Settings changed while this one was traced: it is stale.
    startPreview();
    return;
  }
  // Reached only for a trace started after the last change, so the outlines shown match the
  // controls.
  std::vector<VectorPath> outlines = watcher_.result();
  shownCount_ = int(outlines.size());
  count_->setText(AppLocalizations::of().traceOutlineCount(shownCount_));
  view_->setOutlines(std::move(outlines));
  // Emitted only when outlines are shown, never for a discarded stale result.
  Q_EMIT previewShown();
}

}  // namespace orbel
