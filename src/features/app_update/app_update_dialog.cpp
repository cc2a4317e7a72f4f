/*
 * Builds a modal dialog with two stacked pages, a prompt describing one target build and an
 * install page showing download progress, and keeps it in step with the update holder by
 * re-rendering on every state change. The holder's install phase picks the page: idle shows the
 * prompt, any other phase the install page. Buttons are rebuilt only when the page or phase
 * changes, or after a language change, so renders caused by download progress leave them alone.
 * Clicks call back into the holder (skip, cancel, one-click install) or hand the target's website
 * to the browser, with a failure shown in a notice line.
 */
#include "features/app_update/app_update_dialog.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

#include "connection/protocol/ruva/ruva_labels.h"
#include "core/async/detached.h"
#include "core/ui/version_transition.h"
#include "features/app_update/app_update_cubit.h"
#include "l10n/app_localizations.h"
#include "l10n/catalogue_protocol_texts.h"

namespace orbel {

namespace {

// Minimum width in pixels; build lets the dialog grow to half again as much, so 440 to 660.
constexpr int kDialogWidth = 440;

// Plain text keeps catalogue-supplied text such as release notes from being read as rich-text
// markup; the object name lets the label be found by name.
QLabel* wrapped(const char* name, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(QLatin1String(name));
  label->setWordWrap(true);
  label->setTextFormat(Qt::PlainText);
  return label;
}

// The scheme's error tone for the window's brightness.
QColor errorColour(const QWidget* widget) {
  // Qt lightness runs from 0 to 255, so a window colour in the lower half counts as dark and gets
  // the lighter tone.
  const bool dark = widget->palette().color(QPalette::Window).lightness() < 128;
  return dark ? QColor(0xFF, 0xB4, 0xAB) : QColor(0xBA, 0x1A, 0x1A);
}

// Only WindowText changes, in a copy of the label's own palette, so every other role keeps its
// value.
void tint(QLabel* label, const QColor& colour) {
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
}

}  // namespace

// Whether one-click install is offered is decided once, here; target_ is declared before
// oneClick_, so it is already set when canInstallOneClick reads it.
AppUpdateDialog::AppUpdateDialog(AppUpdateCubit& updates, AppUpdateEntry target, Mode mode, QWidget* parent)
    : QDialog(parent),
      updates_(updates),
      target_(std::move(target)),
      mode_(mode),
      oneClick_(updates.canInstallOneClick(target_)) {
  setObjectName(QStringLiteral("AppUpdateDialog"));
  setModal(true);
  // Every widget exists before the first render, render(true) forces the first button set, and the
  // listener comes last so no state change reaches a half-built dialog.
  build();
  render(true);
  // Every state change of the holder, download progress included, re-renders the dialog.
  watch_ = updates_.listen([this](const AppUpdateState&) { render(); });
}

AppUpdateDialog::~AppUpdateDialog() = default;

AppUpdateDialog* AppUpdateDialog::present(AppUpdateCubit& updates, AppUpdateEntry target, Mode mode,
                                          QWidget* parent) {
  // open() returns at once, and with WA_DeleteOnClose the dialog deletes itself on closing, so the
  // returned pointer is not to be kept past that.
  auto* dialog = new AppUpdateDialog(updates, std::move(target), mode, parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
  return dialog;
}

std::optional<int> AppUpdateDialog::downloadPercent(const AppUpdateState& state) {
  // A total of zero or less means the size is unknown. Example: 2,999 of 12,000 bytes gives 24, as
  // integer division truncates; clamping turns a count above the total into 100 and a negative one
  // into 0.
  if (state.installTotal() <= 0) return std::nullopt;
  const qint64 received = std::clamp<qint64>(state.installReceived(), 0, state.installTotal());
  return static_cast<int>(received * 100 / state.installTotal());
}

void AppUpdateDialog::build() {
  setMinimumWidth(kDialogWidth);
  // Long release notes wrap instead of widening the dialog past 660 pixels.
  setMaximumWidth(kDialogWidth * 3 / 2);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 20, 20, 16);
  layout->setSpacing(12);

  auto* head = new QHBoxLayout;
  icon_ = new QLabel(this);
  icon_->setObjectName(QStringLiteral("AppUpdateIcon"));
  title_ = new QLabel(this);
  title_->setObjectName(QStringLiteral("AppUpdateTitle"));
  title_->setWordWrap(true);
  QFont titleFont = title_->font();
  titleFont.setPointSizeF(titleFont.pointSizeF() * 1.25);
  titleFont.setWeight(QFont::DemiBold);
  title_->setFont(titleFont);
  head->addWidget(icon_, 0, Qt::AlignTop);
  head->addWidget(title_, 1);
  layout->addLayout(head);

  // Page 0 is the prompt and page 1 the install view; render selects them by index, so the order
  // of the addWidget calls below matters.
  pages_ = new QStackedWidget(this);
  auto* prompt = new QWidget(pages_);
  auto* promptLayout = new QVBoxLayout(prompt);
  promptLayout->setContentsMargins(0, 0, 0, 0);
  versions_ = new VersionTransition(QString(), QString(), prompt);
  versions_->setObjectName(QStringLiteral("AppUpdateVersions"));
  releaseDate_ = wrapped("AppUpdateReleaseDate", prompt);
  description_ = wrapped("AppUpdateDescription", prompt);
  internalText_ = wrapped("AppUpdateInternalText", prompt);
  internalWarning_ = wrapped("AppUpdateInternalWarning", prompt);
  // The warning's tint is taken once, from the palette at build time.
  tint(internalWarning_, errorColour(this));
  promptLayout->addWidget(versions_);
  promptLayout->addWidget(releaseDate_);
  promptLayout->addWidget(description_);
  promptLayout->addWidget(internalText_);
  promptLayout->addWidget(internalWarning_);

  auto* install = new QWidget(pages_);
  auto* installLayout = new QVBoxLayout(install);
  installLayout->setContentsMargins(0, 0, 0, 0);
  progress_ = new QProgressBar(install);
  progress_->setObjectName(QStringLiteral("AppUpdateProgress"));
  progress_->setTextVisible(false);
  installText_ = wrapped("AppUpdateInstallText", install);
  installHint_ = wrapped("AppUpdateInstallHint", install);
  useBrowser_ = new QPushButton(install);
  useBrowser_->setObjectName(QStringLiteral("AppUpdateUseBrowser"));
  useBrowser_->setFlat(true);
  connect(useBrowser_, &QPushButton::clicked, this, &AppUpdateDialog::openWebsite);
  installLayout->addWidget(progress_);
  installLayout->addWidget(installText_);
  installLayout->addWidget(installHint_);
  installLayout->addWidget(useBrowser_, 0, Qt::AlignLeading);
  pages_->addWidget(prompt);
  pages_->addWidget(install);
  layout->addWidget(pages_);

  // Shown only after opening the browser failed; the text can be selected with the mouse.
  notice_ = wrapped("AppUpdateNotice", this);
  notice_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  tint(notice_, errorColour(this));
  notice_->hide();
  layout->addWidget(notice_);

  // The stretch stays as item 0 and pushes the buttons to the right; rebuildButtons removes only
  // what follows it.
  buttons_ = new QHBoxLayout;
  buttons_->addStretch();
  layout->addLayout(buttons_);
}

// Button texts are read from the localisation only when buttons are made, so retranslated forces a
// rebuild.
void AppUpdateDialog::render(bool retranslated) {
  const AppUpdateState& state = updates_.state();
  const bool installView = state.installPhase() != InstallPhase::idle;
  pages_->setCurrentIndex(installView ? 1 : 0);
  if (installView) {
    renderInstall(state);
  } else {
    renderPrompt();
  }
  setWindowTitle(title_->text());
  // Example: progress ticks keep the pair (true, downloading), so the Cancel button stays; the
  // move to failed changes the pair and rebuilds the row into Close.
  if (retranslated || !shownButtons_ || *shownButtons_ != std::pair{installView, state.installPhase()}) {
    rebuildButtons(installView, state.installPhase());
  }
  // Resizes to fit the labels just shown or hidden.
  adjustSize();
}

void AppUpdateDialog::renderPrompt() {
  const AppLocalizations& t = AppLocalizations::of();
  const ProtocolTexts& texts = CatalogueProtocolTexts::of(t);
  const bool internal = mode_ == Mode::internal;
  const QStyle::StandardPixmap icon = internal ? QStyle::SP_MessageBoxWarning : QStyle::SP_ArrowUp;
  icon_->setPixmap(style()->standardIcon(icon).pixmap(28, 28));
  title_->setText(internal ? t.internalUpdateTitle() : t.updateNewVersionTitle());
  // Normal mode restores the dialog's palette, undoing the tint an earlier internal render or the
  // install page may have left.
  if (internal) {
    tint(title_, errorColour(this));
  } else {
    title_->setPalette(palette());
  }
  const AppUpdateIdentity& own = updates_.identity();
  versions_->setTexts(
      t.versionNewLabel(channelVersion(texts, target_.channel, target_.number, target_.version)),
      t.versionCurrentLabel(channelVersion(texts, own.channel, own.number, own.version)));
  // An empty date leaves the label empty, and it is hidden below.
  releaseDate_->setText(target_.date.isEmpty() ? QString() : t.updateReleaseDate(target_.date));
  description_->setText(target_.description.trimmed());
  internalText_->setText(t.internalUpdateAvailable(target_.version.toString()));
  internalWarning_->setText(t.internalUpdateWarning());
  versions_->setVisible(!internal);
  releaseDate_->setVisible(!internal && !target_.date.isEmpty());
  // Notes that are empty after trimming keep the description hidden.
  description_->setVisible(!internal && !description_->text().isEmpty());
  internalText_->setVisible(internal);
  internalWarning_->setVisible(internal);
}

void AppUpdateDialog::renderInstall(const AppUpdateState& state) {
  const AppLocalizations& t = AppLocalizations::of();
  icon_->setPixmap(style()->standardIcon(QStyle::SP_ArrowDown).pixmap(28, 28));
  title_->setText(t.updateUpdatingTitle());
  // Resets the title colour, which the prompt tints in internal mode.
  title_->setPalette(palette());
  const InstallPhase phase = state.installPhase();
  // The bar and hint belong to the download only; the browser fallback appears only after a
  // failure.
  progress_->setVisible(phase == InstallPhase::downloading);
  installHint_->setVisible(phase == InstallPhase::downloading);
  useBrowser_->setVisible(phase == InstallPhase::failed);
  useBrowser_->setText(t.updateUseBrowserInstead());
  switch (phase) {
    case InstallPhase::downloading: {
      const std::optional<int> percent = downloadPercent(state);
      if (percent) {
        progress_->setRange(0, 100);
        progress_->setValue(*percent);
        installText_->setText(t.updateDownloadingPercent(*percent));
      } else {
        progress_->setRange(0, 0);  // indeterminate: the server announced no size
        installText_->setText(t.updateDownloading());
      }
      installHint_->setText(t.updateWillOpenInstaller());
      break;
    }
    case InstallPhase::launching:
      installText_->setText(t.updateLaunchingInstaller());
      break;
    case InstallPhase::failed:
      // A message from the holder takes precedence over the generic text.
      installText_->setText(state.installMessage().value_or(t.updateInstallFailed()));
      break;
    case InstallPhase::completed:
      installText_->setText(state.installMessage().value_or(t.updateFinishInSystemDialog()));
      break;
    // Not reached: render calls this only when the phase is not idle.
    case InstallPhase::idle:
      break;
  }
}

QPushButton* AppUpdateDialog::addButton(const char* name, const QString& text) {
  auto* button = new QPushButton(text, this);
  button->setObjectName(QLatin1String(name));
  // Without auto-default, only the button given setDefault answers Enter.
  button->setAutoDefault(false);
  buttons_->addWidget(button);
  button->show();  // at once, not when the layout gets round to it
  return button;
}

void AppUpdateDialog::rebuildButtons(bool installView, InstallPhase phase) {
  // Recorded first, so the next render can tell whether the page or phase changed.
  shownButtons_ = std::pair{installView, phase};
  // Item 0 is the stretch from build; everything after it is taken out.
  while (buttons_->count() > 1) {
    QLayoutItem* item = buttons_->takeAt(1);
    // The button may be the one whose click led here: it goes once its signal has returned.
    if (QWidget* old = item->widget()) {
      old->hide();
      // Clearing the name keeps lookups by object name from finding the old button before
      // deleteLater runs.
      old->setObjectName(QString());
      old->deleteLater();
    }
    delete item;
  }
  const AppLocalizations& t = AppLocalizations::of();
  QPushButton* main = nullptr;
  // Install view: Cancel while downloading, Close after failure or completion, and no button while
  // the installer launches.
  if (installView) {
    if (phase == InstallPhase::downloading) {
      main = addButton("AppUpdateCancelInstall", t.commonCancel());
      connect(main, &QPushButton::clicked, this, [this] { updates_.cancelInstall(); });
    } else if (phase == InstallPhase::failed || phase == InstallPhase::completed) {
      main = addButton("AppUpdateClose", t.commonClose());
      connect(main, &QPushButton::clicked, this, [this] { QDialog::reject(); });
    }
  } else {
    // Internal mode offers no skip: only cancel and the download choices.
    if (mode_ == Mode::internal) {
      connect(addButton("AppUpdateCancel", t.commonCancel()), &QPushButton::clicked, this,
              [this] { QDialog::reject(); });
    } else {
      // Skip stores the version through the holder, then closes.
      connect(addButton("AppUpdateIgnore", t.updateIgnoreVersion()), &QPushButton::clicked, this, [this] {
        updates_.ignoreCurrent();
        QDialog::reject();
      });
      connect(addButton("AppUpdateLater", t.updateLater()), &QPushButton::clicked, this,
              [this] { QDialog::reject(); });
    }
    if (oneClick_) {
      connect(addButton("AppUpdateBrowser", t.updateDownloadInBrowser()), &QPushButton::clicked, this,
              &AppUpdateDialog::openWebsite);
      main = addButton("AppUpdateInstall", t.updateOneClickInstall());
      // The install task is handed to runDetached; the dialog learns its progress only through
      // state changes, which switch it to the install page.
      connect(main, &QPushButton::clicked, this, [this] { runDetached(updates_.installOneClick(target_)); });
    } else {
      main = addButton("AppUpdateDownloadNow", t.updateDownloadNow());
      connect(main, &QPushButton::clicked, this, &AppUpdateDialog::openWebsite);
    }
  }
  // During launching no button exists, so main stays null and nothing is default.
  if (main != nullptr) main->setDefault(true);
}

void AppUpdateDialog::openWebsite() {
  // The holder checks the address before opening it; success clears and hides any earlier notice.
  const std::optional<QString> failure = updates_.openWebsite(target_.website);
  notice_->setText(failure ? AppLocalizations::of().updateOpenBrowserFailed(target_.website) : QString());
  notice_->setVisible(failure.has_value());
}

void AppUpdateDialog::reject() {
  // Escape goes through this phase check; the button lambdas call QDialog::reject directly and
  // bypass it.
  switch (updates_.state().installPhase()) {
    case InstallPhase::downloading:
      updates_.cancelInstall();
      return;
    case InstallPhase::launching:
      return;
    default:
      QDialog::reject();
  }
}

void AppUpdateDialog::changeEvent(QEvent* event) {
  // Re-renders with retranslated set so titles, labels and buttons all take the new language.
  if (event->type() == QEvent::LanguageChange) render(true);
  QDialog::changeEvent(event);
}

}  // namespace orbel
