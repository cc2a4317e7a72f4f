/*
 * Previews an engraving job in a dialog. The timeline is built in the background from the document
 * and the setup's park point, work area and motion profile, and every document change starts a new
 * build. When a build finishes, show stores the result and jumps to its end. setTime keeps the
 * view, the slider and the time label in step. A 40 ms timer drives playback, and retranslate sets
 * the status text, legends and enabled controls from whether a build is running and how it ended.
 */
#include "features/home/job_preview_dialog.h"

#include <QEvent>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/ui/app_icons.h"
#include "design/canvas/job_preview_view.h"
#include "design/model/document_cubit.h"
#include "design/motion/job_duration_text.h"
#include "l10n/app_localizations.h"

namespace orbel {

namespace {

// Whole millimetres, rounded half away from zero: 12.5 gives "13".
QString millimetres(double mm) {
  return QString::number(std::llround(mm));
}

}  // namespace

JobPreviewDialog::JobPreviewDialog(DocumentCubit& doc, SettingsCubit& settings, Setup setup, QWidget* parent)
    : AppDialog(
          settings, [] { return AppLocalizations::of().jobPreviewTitle(); }, nullptr, QSize(420, 360),
          QSize(1400, 1000), parent),
      doc_(doc),
      setup_(std::move(setup)) {
  setObjectName(QStringLiteral("jobPreviewDialog"));
  // The frame's layout holds the title row, then the buttons: the body goes between them.
  static_cast<QVBoxLayout*>(layout())->insertWidget(1, buildBody(), 1);
  playTimer_ = new QTimer(this);
  playTimer_->setInterval(40);
  // Each tick advances by the interval in wall seconds, here 0.04.
  connect(playTimer_, &QTimer::timeout, this, [this] { advancePlayback(playTimer_->interval() / 1000.0); });
  docListener_ = doc_.listen([this](const DesignDocument&) { rebuild(); });
  retranslate();
  rebuild();
}

JobPreviewDialog::~JobPreviewDialog() = default;

QWidget* JobPreviewDialog::buildBody() {
  auto* body = new QWidget;
  auto* v = new QVBoxLayout(body);
  v->setContentsMargins(0, 0, 0, 0);
  status_ = new QLabel;
  status_->setObjectName(QStringLiteral("jobPreviewStatus"));
  status_->setWordWrap(true);
  v->addWidget(status_);
  view_ = new JobPreviewView;
  v->addWidget(view_, 1);

  auto* controls = new QHBoxLayout;
  play_ = new QToolButton;
  play_->setObjectName(QStringLiteral("jobPreviewPlayButton"));
  play_->setAutoRaise(true);
  play_->setIconSize(QSize(22, 22));
  connect(play_, &QToolButton::clicked, this, [this] { setPlaying(!playing()); });
  slider_ = new QSlider(Qt::Horizontal);
  slider_->setObjectName(QStringLiteral("jobPreviewSlider"));
  slider_->setRange(0, kSliderSteps);
  // Page Up/Down move a twentieth of the job.
  slider_->setPageStep(kSliderSteps / 20);
  connect(slider_, &QSlider::valueChanged, this, [this](int value) {
    // The value maps linearly to job time: halfway along a 600 s job is 300 s.
    const double wanted = total() * value / kSliderSteps;
    // The slider's own steps must not undo a finer time set by Play.
    if (std::llround(seconds_ / std::max(total(), 1e-9) * kSliderSteps) != value) setTime(wanted);
  });
  timeLabel_ = new QLabel;
  timeLabel_->setObjectName(QStringLiteral("jobPreviewTimeLabel"));
  controls->addWidget(play_);
  controls->addWidget(slider_, 1);
  controls->addWidget(timeLabel_);
  v->addLayout(controls);

  auto* facts = new QHBoxLayout;
  travelLegend_ = new QLabel;
  travelLegend_->setObjectName(QStringLiteral("jobPreviewTravelLegend"));
  burnLegend_ = new QLabel;
  burnLegend_->setObjectName(QStringLiteral("jobPreviewBurnLegend"));
  lengths_ = new QLabel;
  lengths_->setObjectName(QStringLiteral("jobPreviewLengths"));
  profile_ = new QLabel;
  profile_->setObjectName(QStringLiteral("jobPreviewProfile"));
  facts->addWidget(travelLegend_);
  facts->addWidget(burnLegend_);
  facts->addSpacing(12);
  facts->addWidget(lengths_, 1);
  v->addLayout(facts);
  profile_->setWordWrap(true);
  v->addWidget(profile_);
  return body;
}

// Zero until a build has finished.
double JobPreviewDialog::total() const {
  return timeline_ ? timeline_->estimate.seconds : 0.0;
}

bool JobPreviewDialog::playing() const {
  return playTimer_ && playTimer_->isActive();
}

void JobPreviewDialog::rebuild() {
  // Each build gets a new number that its finish handler compares against.
  const int request = ++request_;
  // Set before retranslate, so the status reads "building" and Play and the slider are disabled
  // while the build runs.
  building_ = true;
  retranslate();
  auto* watcher = new QFutureWatcher<JobPreviewResult>(this);
  connect(watcher, &QFutureWatcher<JobPreviewResult>::finished, this, [this, watcher, request] {
    watcher->deleteLater();
    // Only the newest build counts; an older one finishing late is dropped.
    if (request != request_) return;
    show(watcher->result());
  });
  watcher->setFuture(
      buildJobPreviewInBackground(doc_.document(), setup_.park, setup_.workArea, setup_.profile));
}

void JobPreviewDialog::show(JobPreviewResult result) {
  building_ = false;
  // The timeline goes into a shared const object for the view; the result's own copy is emptied so
  // result_ keeps only the other fields.
  timeline_ = std::make_shared<const JobTimeline>(std::move(result.timeline));
  result.timeline = {};
  result_ = std::move(result);
  // Without a work area the view uses 150 × 150.
  view_->setTimeline(timeline_, setup_.workArea.value_or(QSizeF(150, 150)));
  // A new build shows the finished job; Play starts it over.
  seconds_ = -1;
  // With seconds_ at -1, setTime's equality check cannot skip, even when the old time matches the
  // new total.
  setTime(total());
  retranslate();
}

void JobPreviewDialog::setTime(double seconds) {
  // With no timeline the total is 0, so every time clamps to 0.
  seconds = std::clamp(seconds, 0.0, total());
  // This early return also ends the loop with the slider's valueChanged handler.
  if (seconds == seconds_) return;
  seconds_ = seconds;
  view_->setTime(seconds);
  // The slider step is proportional: 90 s of a 360 s job is a quarter of kSliderSteps.
  const int step = total() > 0 ? static_cast<int>(std::llround(seconds / total() * kSliderSteps)) : 0;
  if (slider_->value() != step) slider_->setValue(step);
  const AppLocalizations& l = AppLocalizations::of();
  timeLabel_->setText(
      timeline_ ? l.jobPreviewProgress(jobDurationText(l, seconds), jobDurationText(l, total())) : QString());
}

void JobPreviewDialog::advancePlayback(double wallSeconds) {
  if (total() <= 0) return setPlaying(false);
  // Playback runs at least at real time. A job ten times kPlaySeconds long plays ten times faster,
  // so each 40 ms tick moves it 0.4 s.
  const double rate = std::max(1.0, total() / kPlaySeconds);
  const double next = seconds_ + wallSeconds * rate;
  setTime(next);
  // setTime has already clamped to the end; playback then stops there.
  if (next >= total()) setPlaying(false);
}

void JobPreviewDialog::setPlaying(bool playing) {
  if (playing && total() > 0) {
    // Play from the end starts over at 0.
    if (seconds_ >= total()) setTime(0);
    playTimer_->start();
  } else {
    playTimer_->stop();
  }
  // Refreshes the play/pause icon, tooltip and accessible name.
  retranslate();
}

void JobPreviewDialog::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) retranslate();
  AppDialog::changeEvent(event);
}

void JobPreviewDialog::retranslate() {
  const AppLocalizations& l = AppLocalizations::of();
  // Ready means a finished build with no error and something to engrave; Play, the slider and the
  // lengths need it.
  const bool ready = !building_ && result_ && !result_->error && !result_->nothingToEngrave;
  if (building_) {
    status_->setText(l.jobPreviewBuilding());
  } else if (result_ && result_->error) {
    status_->setText(result_->error->text());
  } else if (result_ && result_->nothingToEngrave) {
    status_->setText(l.jobPreviewNothing());
  } else if (timeline_) {
    status_->setText(jobDurationEstimateText(l, total()));
  }
  const QString playText = playing() ? l.jobPreviewPause() : l.jobPreviewPlay();
  play_->setIcon(appIcon(playing() ? AppIcon::pause : AppIcon::play));
  play_->setToolTip(playText);
  play_->setAccessibleName(playText);
  play_->setEnabled(ready && total() > 0);
  slider_->setEnabled(ready && total() > 0);
  slider_->setAccessibleName(l.jobPreviewTimeSlider());
  const JobPreviewPainter::Colors colors =
      JobPreviewPainter::Colors::of(palette().color(QPalette::Window).lightness() < 128);
  // Each legend is a coloured line sample, dashed for travel, followed by the HTML-escaped label.
  const auto legend = [](const QColor& c, const QString& text, bool dashed) {
    return QStringLiteral("<span style=\"color:%1\">%2</span> %3")
        .arg(c.name(), dashed ? QStringLiteral("┄┄") : QStringLiteral("━━"), text.toHtmlEscaped());
  };
  travelLegend_->setText(legend(colors.travel, l.jobPreviewTravel(), true));
  burnLegend_->setText(legend(colors.burnStrong, l.jobPreviewBurn(), false));
  // Burn length first, then travel, in whole millimetres.
  lengths_->setText(ready ? l.jobPreviewLengths(millimetres(timeline_->estimate.burnMm),
                                                millimetres(timeline_->estimate.travelMm))
                          : QString());
  profile_->setText(setup_.profileFromDevice ? l.jobPreviewDeviceProfile() : l.jobPreviewDefaultProfile());
  // Rewrites the time label so a language change reaches it; before the first result there is
  // nothing to show.
  if (timeline_) {
    timeLabel_->setText(l.jobPreviewProgress(jobDurationText(l, seconds_), jobDurationText(l, total())));
  }
}

}  // namespace orbel
