// The content dialogs: text, image editor and crop, the import size question, and the project
// questions.
#include <QImage>
#include <QPainter>

#include "core/theme/app_colors.h"
#include "core/ui/choice_dialog.h"
#include "design/font/font_preview.h"
#include "design/font/font_service.h"
#include "features/content/import_size_dialog.h"
#include "features/image/crop_dialog.h"
#include "features/image/image_edit.h"
#include "features/image/image_editor_dialog.h"
#include "features/text/text_dialog.h"
#include "gallery_context.h"
#include "gallery_scene.h"
#include "l10n/app_localizations.h"

namespace orbel::gallery {

namespace {

// A photograph-like picture: a sky gradient with a dark shape and a white border.
std::shared_ptr<const ImageElement> samplePicture() {
  // The white fill stays as a 40-pixel border around the 820x520 sky rectangle, whose gradient
  // runs from dark blue at y 40 to a warm light tone at y 560.
  QImage image(900, 600, QImage::Format_ARGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  QLinearGradient sky(0, 40, 0, 560);
  sky.setColorAt(0, QColor(40, 60, 120));
  sky.setColorAt(1, QColor(230, 200, 160));
  p.fillRect(QRect(40, 40, 820, 520), sky);
  p.setBrush(QColor(30, 30, 30));
  p.setPen(Qt::NoPen);
  // Radii 260 and 140 about (450, 420) span x 190 to 710 and y 280 to 560, so the shape rests on
  // the sky's lower edge.
  p.drawEllipse(QPoint(450, 420), 260, 140);
  // The painter is ended before the image is handed on, so no painting is still open on it.
  p.end();
  return ImageElement::imported(QStringLiteral("gallery"), image,
                                QStringLiteral("/home/user/Pictures/lake.jpg"));
}

// The condition never holds, so the loop always runs the full 300 ms after showing. This gives
// work that the dialog starts on showing time to run before the runner settles.
QWidget* shownWhenReady(QWidget* dialog) {
  dialog->show();
  GalleryContext::waitUntil([] { return false; }, 300);
  return dialog;
}

}  // namespace

std::vector<GalleryScene> contentScenes() {
  return {
      {QStringLiteral("dialog_text_new"),
       [](GalleryContext& context) -> QWidget* {
         auto* dialog = new TextDialog(
             {context.settings(), FontService::instance(), FontPreview::instance(), context.host()});
         // A wide size; the narrow scene below uses the same dialog at 600x700.
         dialog->resize(1000, 640);
         return shownWhenReady(dialog);
       }},
      {QStringLiteral("dialog_text_narrow"),
       [](GalleryContext& context) -> QWidget* {
         auto* dialog = new TextDialog(
             {context.settings(), FontService::instance(), FontPreview::instance(), context.host()});
         // Narrow and tall, to show how the texts wrap when width is short.
         dialog->resize(600, 700);
         return shownWhenReady(dialog);
       }},
      {QStringLiteral("dialog_image_editor"),
       [](GalleryContext& context) -> QWidget* {
         auto* dialog = new ImageEditorDialog(
             context.settings(), ImageEdit::setAlgorithm(*samplePicture(), ImageAlgorithm::dither),
             context.host());
         dialog->resize(760, 560);
         return shownWhenReady(dialog);
       }},
      {QStringLiteral("dialog_crop"),
       [](GalleryContext& context) -> QWidget* {
         // The crop dialog receives a picture that already carries a crop, so it opens on an
         // existing crop and not on the full picture.
         auto picture = ImageEdit::applyCrop(*samplePicture(), {120, 80, 700, 520});
         auto* dialog = new CropDialog(context.settings(), *picture, context.host());
         dialog->resize(700, 520);
         return shownWhenReady(dialog);
       }},
      {QStringLiteral("dialog_import_size_large"),
       [](GalleryContext& context) -> QWidget* {
         // The evaluate result is dereferenced, so these sizes must yield one. Here 400 by 200 is
         // larger than 150 by 150.
         return ImportSizeDialog::make(context.host(), *ImportFit::evaluate({400, 200}, {150, 150}));
       }},
      {QStringLiteral("dialog_import_size_small"),
       [](GalleryContext& context) -> QWidget* {
         // The small case: 20 by 25 is well inside 150 by 150.
         return ImportSizeDialog::make(context.host(), *ImportFit::evaluate({20, 25}, {150, 150}));
       }},
      {QStringLiteral("dialog_project_unsaved"),
       [](GalleryContext& context) -> QWidget* {
         const AppLocalizations& l = AppLocalizations::of();
         // Each choice is an id and a label; only save carries the third, true field. The string
         // passed to the body is filled into its text.
         return new ChoiceDialog(context.host(), AppIcon::warning, AppColors::of().warning,
                                 l.projectUnsavedTitle(), l.projectUnsavedBody(QStringLiteral("badge")),
                                 {{QStringLiteral("discard"), l.projectDiscardChanges()},
                                  {QStringLiteral("cancel"), l.commonCancel()},
                                  {QStringLiteral("save"), l.projectSaveChanges(), true}});
       }},
      {QStringLiteral("dialog_project_recovery"),
       [](GalleryContext& context) -> QWidget* {
         const AppLocalizations& l = AppLocalizations::of();
         // Only two choices here, with no cancel; restore carries the true field.
         return new ChoiceDialog(context.host(), AppIcon::warning, AppColors::of().warning,
                                 l.projectRecoveryTitle(), l.projectRecoveryBody(),
                                 {{QStringLiteral("discard"), l.projectDiscardRecovery()},
                                  {QStringLiteral("restore"), l.projectRestore(), true}});
       }},
  };
}

}  // namespace orbel::gallery
