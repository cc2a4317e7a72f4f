// The design workspace with a design on it, and the group settings dialog.
#include "core/settings/settings_cubit.h"
#include "design/model/document_cubit.h"
#include "design/model/shape_element.h"
#include "features/home/group_settings_dialog.h"
#include "features/shell/app_shell.h"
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

}  // namespace

std::vector<GalleryScene> homeScenes() {
  return {
      {QStringLiteral("home_design"), &homeWithDesign},
      {QStringLiteral("dialog_group_settings"), &groupSettings},
  };
}

}  // namespace orbel::gallery
