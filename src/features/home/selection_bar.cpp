/*
 * Builds the bar that names the current selection, offers the selection actions as text buttons in
 * a sideways-scrolling strip, and shows the selection's geometry rows. The bar keeps a copy of the
 * document it last showed in shown_. The document listener compares the new selection ids and
 * elements against that copy and calls rebuild only when one of them differs. rebuild reads the
 * document again, hides the bar when nothing is selected, and otherwise refreshes the icon, the
 * shortened name, each button's label and visibility, and the bounds.
 */
#include "features/home/selection_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/ui/app_icons.h"
#include "design/model/document_cubit.h"
#include "design/model/localized_names.h"
#include "features/home/geom_rows.h"
#include "l10n/app_localizations.h"

namespace orbel {

namespace {

// Pixel width the name label may take; rebuild shortens text to this same width, so the label and
// the cut agree.
constexpr int kNameWidth = 96;

// Object name for each action's button; the empty fallback is reached only for a value outside the
// listed cases.
const char* actionName(SelectionAction a) {
  switch (a) {
    case SelectionAction::edit:
      return "selectionEdit";
    case SelectionAction::previewPos:
      return "selectionPreviewPos";
    case SelectionAction::moveToGroup:
      return "selectionMoveToGroup";
    case SelectionAction::duplicate:
      return "selectionDuplicate";
    case SelectionAction::remove:
      return "selectionDelete";
    case SelectionAction::trace:
      return "selectionTrace";
  }
  return "";
}

// One selected element gets the icon of its kind; none, several or an unlisted kind get the grid
// icon.
AppIcon kindIcon(const DesignDocument& doc) {
  const auto selected = doc.selectedAll();
  if (selected.size() != 1) return AppIcon::gridView;
  switch (selected.front()->kind()) {
    case ElementKind::image:
      return AppIcon::image;
    case ElementKind::text:
      return AppIcon::textFields;
    case ElementKind::shape:
      return AppIcon::rectOutline;
    case ElementKind::dxf:
      return AppIcon::drawing;
  }
  return AppIcon::gridView;
}

}  // namespace

SelectionBar::SelectionBar(DocumentCubit& doc, std::function<void(SelectionAction)> run, QWidget* parent)
    : QFrame(parent), doc_(doc), run_(std::move(run)) {
  setObjectName(QStringLiteral("selectionBar"));
  setFrameShape(QFrame::StyledPanel);
  setAutoFillBackground(true);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(8, 4, 8, 6);
  auto* top = new QHBoxLayout;
  kind_ = new QLabel;
  kind_->setObjectName(QStringLiteral("selectionKind"));
  top->addWidget(kind_);
  name_ = new QLabel;
  name_->setObjectName(QStringLiteral("selectionName"));
  name_->setMaximumWidth(kNameWidth);
  top->addWidget(name_);
  auto* strip = new QWidget;
  auto* buttons = new QHBoxLayout(strip);
  buttons->setContentsMargins(0, 0, 0, 0);
  // Buttons are pushed in kSelectionActions order, which rebuild relies on when it pairs
  // actions_[i] with kSelectionActions[i].
  for (SelectionAction a : kSelectionActions) {
    auto* b = new QToolButton;
    b->setObjectName(QString::fromLatin1(actionName(a)));
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(true);
    connect(b, &QToolButton::clicked, this, [this, a] {
      // Checked against the current document at click time, so a button still visible from an
      // older rebuild can't run an action that no longer applies; an empty run_ makes the click do
      // nothing.
      if (appliesTo(a, doc_.document()) && run_) run_(a);
    });
    buttons->addWidget(b);
    actions_.push_back(b);
  }
  buttons->addStretch(1);
  auto* scroll = new QScrollArea;
  scroll->setWidget(strip);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Fixed to the strip's own height plus 4 pixels, so the row doesn't grow vertically; its
  // vertical scroll bar is off.
  scroll->setFixedHeight(strip->sizeHint().height() + 4);
  top->addWidget(scroll, 1);
  v->addLayout(top);
  geom_ = new GeomRows(doc_);
  v->addWidget(geom_);
  // Only a change of selected ids or of the elements rebuilds; any other document change leaves
  // the bar as it was.
  listener_ = doc_.listen([this](const DesignDocument& next) {
    if (next.selectedIds() == shown_.selectedIds() && next.elements() == shown_.elements()) return;
    rebuild();
  });
  // First fill, so the bar is correct, and hidden when nothing is selected, before any document
  // change arrives.
  rebuild();
}

void SelectionBar::changeEvent(QEvent* event) {
  // Every visible text is set in rebuild, so a language change redoes the geometry rows and then
  // rebuilds.
  if (event->type() == QEvent::LanguageChange) {
    geom_->retranslate();
    rebuild();
  } else if (event->type() == QEvent::PaletteChange && !shown_.selectedAll().empty()) {
    // The kind's picture is drawn in the palette's colours.
    kind_->setPixmap(appIcon(kindIcon(shown_)).pixmap(QSize(18, 18), devicePixelRatioF()));
  }
  QFrame::changeEvent(event);
}

void SelectionBar::rebuild() {
  // shown_ is replaced here, and it is what the listener compares against next time.
  shown_ = doc_.document();
  const auto selected = shown_.selectedAll();
  // Hidden when empty; the early return leaves the labels with their last texts.
  setVisible(!selected.empty());
  if (selected.empty()) return;
  const AppLocalizations& l = AppLocalizations::of();
  kind_->setPixmap(appIcon(kindIcon(shown_)).pixmap(QSize(18, 18), devicePixelRatioF()));
  // One element shows its localized type name; several show the count text, e.g. three selected
  // gives selectionCount(3).
  const QString name = selected.size() == 1 ? localizedTypeName(*selected.front())
                                            : l.selectionCount(static_cast<int>(selected.size()));
  // The label shows the shortened text while the tooltip keeps the full name.
  name_->setText(name_->fontMetrics().elidedText(name, Qt::ElideRight, kNameWidth));
  name_->setToolTip(name);
  for (std::size_t i = 0; i < actions_.size(); ++i) {
    const SelectionAction a = kSelectionActions[i];
    const QString label = labelOf(a, l);
    actions_[i]->setText(label);
    actions_[i]->setToolTip(label);
    // Actions that don't apply are hidden, not disabled.
    actions_[i]->setVisible(appliesTo(a, shown_));
  }
  const auto bounds = shown_.selectionBounds();
  // The geometry rows appear only when the selection has bounds.
  geom_->setVisible(bounds.has_value());
  if (bounds) geom_->showBounds(*bounds);
}

}  // namespace orbel
