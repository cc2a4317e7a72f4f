// The design workspace with a design on it, and its dialogs: group settings, the job preview and
// tracing a picture.
#include <QPainter>
#include <QSlider>

#include "core/settings/settings_cubit.h"
#include "design/model/document_cubit.h"
#include "design/model/shape_element.h"
#include "features/home/group_settings_dialog.h"
#include "features/home/job_preview_dialog.h"
#include "features/shell/app_shell.h"
#include "features/trace/trace_dialog.h"
#include "gallery_context.h"
#include "gallery_scene.h"

namespace orbel::gallery {

namespace {

// Three shapes in two groups, the last one selected, so the selection bar and the group panel
// show their rows.
void drawDesign(DocumentCubit& doc) {
  doc.clearAll();
  doc.addDrawnShape(std::make_shared<const ShapeElement>(ElementCommon{"gallery-frame", 0, {75, 75}},
                                                         ShapeType::roundedRect, 110, 70, 0));
  doc.addDrawnShape(std::make_shared<const ShapeElement>(ElementCommon{"gallery-ring", 0, {55, 80}},
                                                         ShapeType::circle, 30, 30, 15));
  const int second = doc.createGroup(GroupType::vector);
  doc.addDrawnShape(std::make_shared<const ShapeElement>(ElementCommon{"gallery-bar", second, {95, 70}},
                                                         ShapeType::rect, 40, 14, 0));
  doc.select(QStringLiteral("gallery-bar"));
}

QWidget* homeWithDesign(GalleryContext& context) {
  drawDesign(context.holders().get<DocumentCubit>());
  auto* shell = new AppShell(context.holders());
  shell->selectPage(AppShell::homePage);
  return shell;
}

QWidget* groupSettings(GalleryContext& context) {
  DocumentCubit& doc = context.holders().get<DocumentCubit>();
  drawDesign(doc);
  return new GroupSettingsDialog(doc, context.settings(), doc.document().groups().front(), {},
                                 context.host());
}

// An outline at full power, a weaker hatched circle with run-on at both ends, and a faint square:
// travel, burns in three shades, part of the job still to come.
void addPreviewDesign(DocumentCubit& doc) {
  doc.clearAll();
  doc.addDrawnShape(std::make_shared<const ShapeElement>(ElementCommon{"outline", 0, {50, 40}},
                                                         ShapeType::roundedRect, 70, 45, 6));
  const int hatch = doc.createGroup(GroupType::vector);
  if (const DesignGroup* g = doc.document().groupByIndex(hatch)) {
    DesignGroup next = *g;
    GroupSettings::Changes c;
    c.fill = true;
    c.power = 45;
    c.scanInterval = 1.5;
    c.overscan = 4;
    next.settings = next.settings.copyWith(c);
    doc.updateGroup(next);
  }
  doc.addDrawnShape(std::make_shared<const ShapeElement>(ElementCommon{"disc", hatch, {110, 50}},
                                                         ShapeType::circle, 40, 40, 20));
  const int faint = doc.createGroup(GroupType::vector);
  if (const DesignGroup* g = doc.document().groupByIndex(faint)) {
    DesignGroup next = *g;
    GroupSettings::Changes c;
    c.power = 15;
    next.settings = next.settings.copyWith(c);
    doc.updateGroup(next);
  }
  doc.addDrawnShape(std::make_shared<const ShapeElement>(ElementCommon{"faint", faint, {60, 110}},
                                                         ShapeType::rect, 35, 35, 0));
  doc.clearSelection();
}

QWidget* jobPreview(GalleryContext& context) {
  DocumentCubit& doc = context.holders().get<DocumentCubit>();
  addPreviewDesign(doc);
  JobPreviewDialog::Setup setup;
  setup.park = {0, 150};
  setup.workArea = QSizeF(150, 150);
  auto* dialog = new JobPreviewDialog(doc, context.settings(), setup, context.host());
  if (!GalleryContext::waitUntil([&] { return !dialog->building(); })) return nullptr;
  // Three quarters through, so done and still-to-come work both show.
  if (auto* slider = dialog->findChild<QSlider*>(QStringLiteral("jobPreviewSlider"))) {
    slider->setValue(JobPreviewDialog::kSliderSteps * 3 / 4);
  }
  return dialog;
}

// A dark ring and a bar on white, traced at the default settings.
QWidget* traceDialog(GalleryContext& context) {
  QImage picture(300, 200, QImage::Format_RGB32);
  picture.fill(Qt::white);
  {
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 18));
    p.drawEllipse(QPointF(100, 100), 60, 60);
    p.fillRect(QRectF(190, 40, 60, 120), Qt::black);
  }
  auto* dialog = new TraceDialog(picture, QSizeF(60, 40), context.host());
  if (!GalleryContext::waitUntil([&] { return dialog->previewOutlineCount() >= 0; })) return nullptr;
  return dialog;
}

}  // namespace

std::vector<GalleryScene> homeScenes() {
  return {
      {QStringLiteral("home_design"), &homeWithDesign},
      {QStringLiteral("dialog_group_settings"), &groupSettings},
      {QStringLiteral("dialog_job_preview"), &jobPreview},
      {QStringLiteral("dialog_trace"), &traceDialog},
  };
}

}  // namespace orbel::gallery
