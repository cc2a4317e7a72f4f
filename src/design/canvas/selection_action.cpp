/*
 * Decides which selection actions the current selection allows, gives each action its localized
 * label, and sorts the selected elements into images, vectors, a mix or nothing. Each function
 * reads the document's selection afresh.
 */
#include "design/canvas/selection_action.h"

#include "l10n/app_localizations.h"

namespace orbel {

bool appliesTo(SelectionAction action, const DesignDocument& doc) {
  const std::vector<ElementPtr> selected = doc.selectedAll();
  if (selected.empty()) return false;
  // Only edit and trace depend on what is selected; every other action applies to any non-empty
  // selection.
  if (action != SelectionAction::edit && action != SelectionAction::trace) return true;
  if (selected.size() != 1) return false;
  const ElementKind kind = selected.front()->kind();
  // An image allows both edit and trace, and a text allows edit only.
  return kind == ElementKind::image || (action == SelectionAction::edit && kind == ElementKind::text);
}

QString labelOf(SelectionAction action, const AppLocalizations& catalogue) {
  switch (action) {
    case SelectionAction::edit:
      return catalogue.selectionEdit();
    case SelectionAction::previewPos:
      return catalogue.selectionPreviewPos();
    case SelectionAction::moveToGroup:
      return catalogue.selectionMoveToGroup();
    case SelectionAction::duplicate:
      return catalogue.selectionDuplicate();
    case SelectionAction::remove:
      return catalogue.selectionDelete();
    case SelectionAction::trace:
      return catalogue.traceAction();
  }
  return {};
}

SelectionContent selectionContent(const DesignDocument& doc) {
  bool images = false;
  bool vectors = false;
  // Every kind other than image counts as a vector, so a selected text sets vectors.
  for (const ElementPtr& e : doc.selectedAll()) (e->kind() == ElementKind::image ? images : vectors) = true;
  if (images && vectors) return SelectionContent::mixed;
  if (images) return SelectionContent::images;
  return vectors ? SelectionContent::vectors : SelectionContent::none;
}

}  // namespace orbel
