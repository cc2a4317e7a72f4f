#pragma once

#include <QString>
#include <array>

#include "design/model/design_document.h"

namespace orbel {

class AppLocalizations;

// The actions offered for a selection, in the order the selection bar and the context menu
// show them.
enum class SelectionAction { edit, previewPos, moveToGroup, duplicate, remove, trace };

inline constexpr std::array<SelectionAction, 6> kSelectionActions{
    SelectionAction::edit,      SelectionAction::previewPos, SelectionAction::moveToGroup,
    SelectionAction::duplicate, SelectionAction::remove,     SelectionAction::trace};

// Whether the action applies: none to an empty selection; edit only to exactly one text or image;
// trace only to exactly one image.
bool appliesTo(SelectionAction action, const DesignDocument& doc);
QString labelOf(SelectionAction action, const AppLocalizations& catalogue);

// What a selection's elements are when moved to a group: images, vectors, or a mix that no
// group can hold.
enum class SelectionContent { none, images, vectors, mixed };
SelectionContent selectionContent(const DesignDocument& doc);

}  // namespace orbel
