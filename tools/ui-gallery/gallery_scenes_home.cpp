// The home page's own dialogs.
#include <QSlider>

#include "design/model/document_cubit.h"
#include "design/model/shape_element.h"
#include "features/home/job_preview_dialog.h"
#include "gallery_context.h"
#include "gallery_scene.h"

namespace orbel::gallery {

namespace {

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
  doc.addDrawnShape(std::make_shared<const ShapeElement>(ElementCommon{"disc", 0, {110, 50}},
                                                         ShapeType::circle, 40, 40, 0));
  const int faint = doc.createGroup(GroupType::vector);
  if (const DesignGroup* g = doc.document().groupByIndex(faint)) {
    DesignGroup next = *g;
    GroupSettings::Changes c;
    c.power = 15;
    next.settings = next.settings.copyWith(c);
    doc.updateGroup(next);
  }
  doc.addDrawnShape(
      std::make_shared<const ShapeElement>(ElementCommon{"faint", 0, {60, 110}}, ShapeType::rect, 35, 35, 0));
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

}  // namespace

std::vector<GalleryScene> homeScenes() {
  return {
      {QStringLiteral("dialog_job_preview"), &jobPreview},
  };
}

}  // namespace orbel::gallery
