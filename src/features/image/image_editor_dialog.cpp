/*
 * Edits a placed picture on a working copy held as a shared pointer to an immutable element. Every
 * control builds a new copy through ImageEdit and hands it to change(), which replaces the copy,
 * brings the controls in line with it and asks the preview for a new picture. The preview's
 * changed signal and every resize call refreshPreview, which fits the latest gray picture to the
 * engraved proportions. ask() opens the dialog, waits for it to finish and completes with the
 * working copy only when it was accepted.
 */
#include "features/image/image_editor_dialog.h"

#include <QButtonGroup>
#include <QCoro/QCoroSignal>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "core/async/detached.h"
#include "core/theme/app_colors.h"
#include "core/ui/choice_dialog.h"
#include "features/image/crop_dialog.h"
#include "features/image/image_edit.h"
#include "features/image/image_editor_preview.h"
#include "l10n/app_localizations.h"

namespace orbel {

namespace {

// The title row, the buttons and the margins around the body.
const QSize kChrome(32, 110);

// Once added to a layout the button belongs to the layout's widget, so it needs no parent here.
QPushButton* chip(const QString& name, bool checkable = false) {
  auto* b = new QPushButton;
  b->setObjectName(name);
  b->setCheckable(checkable);
  return b;
}

}  // namespace

// The preview is created in the initializer list because buildBody and the connections below use
// it. The body must exist before retranslate and refreshControls, which write to its widgets.
ImageEditorDialog::ImageEditorDialog(SettingsCubit& settings, std::shared_ptr<const ImageElement> element,
                                     QWidget* parent, ConfirmReset confirmReset)
    : AppDialog(
          settings, [] { return AppLocalizations::of().imgEditTitle(); }, nullptr, QSize(560, 460),
          QSize(1600, 1100), parent),
      settings_(settings),
      working_(std::move(element)),
      confirmReset_(std::move(confirmReset)),
      preview_(new ImageEditorPreview(this)) {
  setObjectName(QStringLiteral("imageEditorDialog"));
  source_ = new QLabel;
  source_->setObjectName(QStringLiteral("imageEditorSource"));
  source_->setEnabled(false);
  setTitleTrailing(source_);
  // Inserted at position 1 with stretch 1, so the body takes the height the frame's other rows
  // leave.
  static_cast<QVBoxLayout*>(layout())->insertWidget(1, buildBody(), 1);
  cancel_ = buttons()->addButton(QString(), QDialogButtonBox::RejectRole);
  cancel_->setObjectName(QStringLiteral("imageEditorCancel"));
  ok_ = buttons()->addButton(QString(), QDialogButtonBox::AcceptRole);
  ok_->setObjectName(QStringLiteral("imageEditorOk"));
  ok_->setDefault(true);
  connect(buttons(), &QDialogButtonBox::accepted, this, &ImageEditorDialog::accept);
  connect(buttons(), &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(preview_, &ImageEditorPreview::changed, this, &ImageEditorDialog::refreshPreview);
  retranslate();
  refreshControls();
  // The frame sized itself before the body was in place: open at the size the window allows.
  resize(currentContentSize() + kChrome);
  // request emits changed at once, so refreshPreview shows the busy mark before any picture is
  // ready.
  preview_->request(working_);
}

ImageEditorDialog::~ImageEditorDialog() = default;

QWidget* ImageEditorDialog::buildBody() {
  auto* body = new QWidget;
  auto* v = new QVBoxLayout(body);
  v->setContentsMargins(0, 0, 0, 0);
  picture_ = new QLabel;
  picture_->setObjectName(QStringLiteral("imageEditorPicture"));
  picture_->setAlignment(Qt::AlignCenter);
  picture_->setMinimumSize(160, 120);
  // Ignored keeps the pixmap from setting the label's size hint, so a large picture cannot push
  // the window larger; refreshPreview instead scales to whatever size the layout gives the label.
  picture_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  v->addWidget(picture_, 1);
  // Shown only while a preview is being computed.
  busy_ = new QLabel(QStringLiteral("…"));
  busy_->setObjectName(QStringLiteral("imageEditorBusy"));
  busy_->setAlignment(Qt::AlignCenter);
  v->addWidget(busy_);

  auto* effectRow = new QHBoxLayout;
  effectLabel_ = new QLabel;
  effectRow->addWidget(effectLabel_);
  effects_ = new QButtonGroup(this);
  grayscale_ = chip(QStringLiteral("imageEditorGrayscale"), true);
  dither_ = chip(QStringLiteral("imageEditorDither"), true);
  binarize_ = chip(QStringLiteral("imageEditorBinarize"), true);
  // The button ids are the algorithm values, so idClicked converts an id straight back to the
  // algorithm.
  effects_->addButton(grayscale_, static_cast<int>(ImageAlgorithm::grayscale));
  effects_->addButton(dither_, static_cast<int>(ImageAlgorithm::dither));
  effects_->addButton(binarize_, static_cast<int>(ImageAlgorithm::binarize));
  for (QPushButton* b : {grayscale_, dither_, binarize_}) effectRow->addWidget(b);
  effectRow->addStretch(1);
  v->addLayout(effectRow);
  connect(effects_, &QButtonGroup::idClicked, this,
          [this](int id) { change(ImageEdit::setAlgorithm(*working_, static_cast<ImageAlgorithm>(id))); });

  auto* brightRow = new QHBoxLayout;
  brightnessLabel_ = new QLabel;
  brightness_ = new QSlider(Qt::Horizontal);
  brightness_->setObjectName(QStringLiteral("imageEditorBrightness"));
  // The slider covers -255 to 255, and its value is written to the element as it stands.
  brightness_->setRange(-255, 255);
  brightness_->setPageStep(16);
  brightnessValue_ = new QLabel;
  brightnessValue_->setObjectName(QStringLiteral("imageEditorBrightnessValue"));
  // Wide enough for a minus sign and four digits, so the row does not shift as the value changes
  // length.
  brightnessValue_->setMinimumWidth(
      brightnessValue_->fontMetrics().horizontalAdvance(QStringLiteral("-2555")));
  brightRow->addWidget(brightnessLabel_);
  brightRow->addWidget(brightness_, 1);
  brightRow->addWidget(brightnessValue_);
  v->addLayout(brightRow);
  connect(brightness_, &QSlider::valueChanged, this, [this](int value) {
    // refreshControls also sets this slider, so a value that is already the element's brightness
    // is not sent back as an edit.
    if (value != working_->brightness()) change(ImageEdit::setBrightness(*working_, value));
  });

  auto* chips = new QHBoxLayout;
  mirror_ = chip(QStringLiteral("imageEditorMirror"), true);
  rotate_ = chip(QStringLiteral("imageEditorRotate"));
  invert_ = chip(QStringLiteral("imageEditorInvert"), true);
  crop_ = chip(QStringLiteral("imageEditorCrop"));
  trim_ = chip(QStringLiteral("imageEditorTrim"));
  reset_ = chip(QStringLiteral("imageEditorReset"));
  reset_->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::of().warning.name()));
  for (QPushButton* b : {mirror_, rotate_, invert_, crop_, trim_, reset_}) chips->addWidget(b);
  chips->addStretch(1);
  v->addLayout(chips);
  connect(mirror_, &QPushButton::clicked, this, [this] { change(ImageEdit::toggleMirror(*working_)); });
  connect(rotate_, &QPushButton::clicked, this, [this] { change(ImageEdit::turnQuarter(*working_)); });
  connect(invert_, &QPushButton::clicked, this, [this] { change(ImageEdit::toggleInvert(*working_)); });
  connect(trim_, &QPushButton::clicked, this, [this] { change(ImageEdit::trimWhiteBorder(*working_)); });
  // The crop dialog is awaited in a detached task so this handler returns at once; openCrop
  // ignores clicks while one is open.
  connect(crop_, &QPushButton::clicked, this, [this] { runDetached(openCrop()); });
  connect(reset_, &QPushButton::clicked, this, [this] {
    // Nothing changes unless the reset is confirmed.
    if (askReset()) change(ImageEdit::reset(*working_));
  });
  return body;
}

void ImageEditorDialog::retranslate() {
  const AppLocalizations& l = AppLocalizations::of();
  source_->setText(l.imgEditSource(ImageEdit::sourceName(working_->path())));
  effectLabel_->setText(l.imgEditEffect());
  grayscale_->setText(l.imgEditGrayscale());
  dither_->setText(l.imgEditDither());
  binarize_->setText(l.imgEditBinarize());
  brightnessLabel_->setText(l.imgBrightness());
  mirror_->setText(l.imgEditMirror());
  invert_->setText(l.imgEditInvert());
  crop_->setText(l.cropTitle());
  trim_->setText(l.imgEditRemoveWhiteBorder());
  reset_->setText(l.imgEditReset());
  cancel_->setText(l.commonCancel());
  ok_->setText(l.commonOk());
  refreshControls();
}

void ImageEditorDialog::changeEvent(QEvent* event) {
  // Language changes can arrive before the constructor has created the buttons; ok_ is set last
  // among the widgets, so it marks that retranslate has widgets to write to.
  if (event->type() == QEvent::LanguageChange && ok_) retranslate();
  AppDialog::changeEvent(event);
}

void ImageEditorDialog::resizeEvent(QResizeEvent* event) {
  // The layout has already resized the picture label by now, so the preview is rescaled to its new
  // size.
  AppDialog::resizeEvent(event);
  refreshPreview();
}

void ImageEditorDialog::change(std::shared_ptr<const ImageElement> next) {
  // An edit that yields no element leaves the working copy as it was.
  if (!next) return;
  working_ = std::move(next);
  refreshControls();
  preview_->request(working_);
}

void ImageEditorDialog::refreshControls() {
  // Setting the slider below would otherwise emit valueChanged and re-enter change().
  const QSignalBlocker quietSlider(brightness_);
  // The group is exclusive, so checking one effect unchecks the others. An algorithm with no
  // button leaves the chips unchanged.
  if (QAbstractButton* b = effects_->button(static_cast<int>(working_->algorithm()))) b->setChecked(true);
  brightness_->setValue(working_->brightness());
  brightnessValue_->setText(QString::number(working_->brightness()));
  mirror_->setChecked(working_->mirrorH());
  invert_->setChecked(working_->invert());
  // The turn count is normalised to 0..3 even when it is negative: for example -1 gives ((-1 % 4)
  // + 4) % 4 = 3, shown as 270.
  const int turns = ((working_->rotate90() % 4) + 4) % 4;
  rotate_->setText(AppLocalizations::of().imgEditRotate(turns * 90));
}

void ImageEditorDialog::refreshPreview() {
  busy_->setVisible(preview_->busy());
  const QImage& image = preview_->image();
  // With no picture yet, or a label too small to draw in, the current pixmap stays.
  if (image.isNull() || picture_->width() < 2 || picture_->height() < 2) return;
  // The picture's own proportions are those of the engraved size.
  const QSizeF out(working_->outputWidth(), working_->outputHeight());
  // For example, an output of 100 x 50 mm in a 400 x 300 label gives a 400 x 200 target.
  QSize target = out.scaled(QSizeF(picture_->size()), Qt::KeepAspectRatio).toSize();
  // Extreme proportions can round one side to 0; at least one pixel is kept.
  target = target.expandedTo(QSize(1, 1));
  // The sample is stretched to the engraved proportions. Fast transformation does not blend
  // neighbouring pixels, so only the levels the preview computed appear on screen.
  picture_->setPixmap(
      QPixmap::fromImage(image.scaled(target, Qt::IgnoreAspectRatio, Qt::FastTransformation)));
}

QCoro::Task<void> ImageEditorDialog::openCrop() {
  // A second click while the crop dialog is open does nothing.
  if (cropOpen_) co_return;
  cropOpen_ = true;
  // The dialog may be destroyed while the crop dialog is awaited; the guard turns null when that
  // happens.
  QPointer<ImageEditorDialog> self(this);
  // This holds its own reference, so the element the crop dialog reads stays alive even if
  // working_ is replaced meanwhile.
  const std::shared_ptr<const ImageElement> element = working_;
  const std::optional<Rect> rect = co_await CropDialog::ask(settings_, *element, this);
  // Once the dialog is gone, no member may be touched, cropOpen_ included.
  if (!self) co_return;
  cropOpen_ = false;
  if (rect) change(ImageEdit::applyCrop(*working_, *rect));
}

bool ImageEditorDialog::askReset() {
  // An injected confirmation replaces the message box.
  if (confirmReset_) return confirmReset_(this);
  const AppLocalizations& l = AppLocalizations::of();
  // Only the "reset" answer confirms; cancelling or any other answer keeps the edits.
  return ChoiceDialog::ask(this, AppIcon::warning, AppColors::of().warning, l.imgEditReset(),
                           l.imgEditResetConfirm(),
                           {{QStringLiteral("cancel"), l.commonCancel()},
                            {QStringLiteral("reset"), l.imgEditReset(), true}}) == QLatin1String("reset");
}

void ImageEditorDialog::accept() {
  // Set before the base accept, because that is what emits finished, and ask() reads result() as
  // soon as finished arrives.
  accepted_ = true;
  AppDialog::accept();
}

QCoro::Task<std::shared_ptr<const ImageElement>> ImageEditorDialog::ask(
    SettingsCubit& settings, std::shared_ptr<const ImageElement> element, QWidget* parent) {
  auto* dialog = new ImageEditorDialog(settings, std::move(element), parent);
  // open() shows the dialog and returns at once; the answer arrives through finished.
  dialog->open();
  // Kept alive until the answer is read: the wait on its signal needs the sender.
  co_await qCoro(dialog, &QDialog::finished);
  // The result is null when the dialog was cancelled.
  std::shared_ptr<const ImageElement> result = dialog->result();
  // Deletion is deferred to the event loop rather than done while the dialog's finished signal may
  // still be running.
  dialog->deleteLater();
  co_return result;
}

}  // namespace orbel
