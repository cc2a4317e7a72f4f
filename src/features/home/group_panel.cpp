/*
 * Lists the document's groups as custom row widgets inside a QListWidget that can be reordered by
 * dragging, and shows an empty-state label instead when there are none. Rows are never patched;
 * they are rebuilt wholesale from a snapshot of the document held in shown_. The document listener
 * compares groups, elements and selection against that snapshot and schedules a queued rebuild
 * only when something differs. Row controls call the cubit directly or pass the group's index to
 * the settings callback. A drag is turned into reorderGroups once the drop has finished.
 */
#include "features/home/group_panel.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/ui/app_icons.h"
#include "core/ui/elided_label.h"
#include "design/model/document_cubit.h"
#include "design/model/localized_names.h"
#include "features/home/group_settings_form.h"
#include "l10n/app_localizations.h"

namespace orbel {

namespace {

// Secondary text: 85% of the default point size, in the palette's placeholder colour.
QLabel* smallGrey(const QString& text) {
  auto* label = new QLabel(text);
  QFont f = label->font();
  f.setPointSizeF(f.pointSizeF() * 0.85);
  label->setFont(f);
  label->setForegroundRole(QPalette::PlaceholderText);
  return label;
}

// Opens the group's settings on a double click anywhere in the row but its buttons.
class GroupRow : public QWidget {
 public:
  explicit GroupRow(std::function<void()> onDoubleClick) : onDoubleClick_(std::move(onDoubleClick)) {}

 protected:
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    onDoubleClick_();
    e->accept();
  }

 private:
  std::function<void()> onDoubleClick_;
};

}  // namespace

GroupPanel::GroupPanel(DocumentCubit& doc, OpenSettings openSettings, QWidget* parent)
    : QWidget(parent), doc_(doc), openSettings_(std::move(openSettings)) {
  setObjectName(QStringLiteral("groupPanel"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(8, 8, 8, 8);
  hint_ = smallGrey({});
  hint_->setObjectName(QStringLiteral("groupPanelHint"));
  hint_->setWordWrap(true);
  v->addWidget(hint_);
  empty_ = new QLabel;
  empty_->setObjectName(QStringLiteral("groupPanelEmpty"));
  empty_->setAlignment(Qt::AlignCenter);
  v->addWidget(empty_, 1);
  list_ = new QListWidget;
  list_->setObjectName(QStringLiteral("groupList"));
  // With InternalMove the view moves the item itself, and the rowsMoved handler then forwards that
  // move to the document.
  list_->setDragDropMode(QAbstractItemView::InternalMove);
  list_->setDefaultDropAction(Qt::MoveAction);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setFrameShape(QFrame::NoFrame);
  v->addWidget(list_, 1);
  // A dropped row: the holder reorders, and the list is rebuilt from its new order.
  connect(list_->model(), &QAbstractItemModel::rowsMoved, this,
          [this](const QModelIndex&, int start, int, const QModelIndex&, int row) {
            // Rebuilds repopulate the list themselves and are not user drags.
            if (rebuilding_) return;
            // The reported destination counts positions before the removal, so a downward move
            // lands one lower; for example, dragging row 0 below row 2 reports 3, which gives
            // index 2.
            const int to = row > start ? row - 1 : row;
            // After the drop has finished with the list: reordering rebuilds it.
            QMetaObject::invokeMethod(
                this,
                [this, start, to] {
                  // A drop back onto its own place changes nothing in the document, but the
                  // rebuild still replaces the view's moved item with the document's order.
                  if (to != start) doc_.reorderGroups(start, to);
                  scheduleRebuild();
                },
                Qt::QueuedConnection);
          });
  // A change outside groups, elements and selection leaves the rows as they are.
  listener_ = doc_.listen([this](const DesignDocument& next) {
    if (next.groups() == shown_.groups() && next.elements() == shown_.elements() &&
        next.selectedIds() == shown_.selectedIds())
      return;
    scheduleRebuild();
  });
  rebuild();
}

void GroupPanel::scheduleRebuild() {
  // Rows are rebuilt after the event that changed the document has finished with them: a row's
  // own switch or delete button may be what changed it.
  if (rebuildPending_) return;
  // The pending flag collapses several document changes within one event into a single rebuild.
  rebuildPending_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        rebuildPending_ = false;
        rebuild();
      },
      Qt::QueuedConnection);
}

void GroupPanel::changeEvent(QEvent* event) {
  // Rows take their texts when built, so a language change needs a full rebuild.
  if (event->type() == QEvent::LanguageChange) rebuild();
  QWidget::changeEvent(event);
}

QWidget* GroupPanel::rowFor(const DesignGroup& group) {
  const AppLocalizations& l = AppLocalizations::of();
  const int index = group.index;
  // The row holds only the group's index, so its callbacks always act on whatever group has that
  // index in the document.
  auto* row = new GroupRow([this, index] {
    if (openSettings_) openSettings_(index);
  });
  row->setObjectName(QStringLiteral("group_%1").arg(index));
  auto* v = new QVBoxLayout(row);
  v->setContentsMargins(4, 4, 4, 4);
  v->setSpacing(2);

  auto* first = new QHBoxLayout;
  auto* swatch = new QLabel;
  QPixmap square(12, 12);
  square.fill(QColor::fromRgba(group.color));
  swatch->setPixmap(square);
  first->addWidget(swatch);
  auto* name = new ElidedLabel;
  name->setObjectName(QStringLiteral("groupName"));
  // A small minimum width lets a long name elide instead of widening the row.
  name->setMinimumWidth(20);
  name->setFullText(localizedGroupName(group));
  name->setTextInteractionFlags(Qt::NoTextInteraction);
  first->addWidget(name, 1);
  auto* settings = new QToolButton;
  settings->setObjectName(QStringLiteral("groupSettingsButton"));
  settings->setIcon(appIcon(AppIcon::tune));
  settings->setToolTip(l.groupSettings());
  settings->setAccessibleName(l.groupSettings());
  settings->setAutoRaise(true);
  connect(settings, &QToolButton::clicked, this, [this, index] {
    if (openSettings_) openSettings_(index);
  });
  first->addWidget(settings);
  auto* remove = new QToolButton;
  remove->setObjectName(QStringLiteral("groupDeleteButton"));
  remove->setIcon(appIcon(AppIcon::deleteItem));
  remove->setToolTip(l.groupDelete());
  remove->setAccessibleName(l.groupDelete());
  remove->setAutoRaise(true);
  // Removal changes the document, and the listener defers the rebuild, so this row is not deleted
  // inside its own click.
  connect(remove, &QToolButton::clicked, this, [this, index] { doc_.removeGroup(index); });
  first->addWidget(remove);
  v->addLayout(first);

  auto* second = new QHBoxLayout;
  second->addWidget(smallGrey(GroupSettingsForm::summary(group.settings)), 1);
  auto* outputLabel = smallGrey(l.groupOutput());
  // The output label is greyed while output is off.
  outputLabel->setEnabled(group.settings.output);
  second->addWidget(outputLabel);
  auto* output = new QCheckBox;
  output->setObjectName(QStringLiteral("groupOutputSwitch"));
  output->setChecked(group.settings.output);
  output->setToolTip(group.settings.output ? l.groupOutputDisableHint() : l.groupOutputEnableHint());
  output->setAccessibleName(l.groupOutput());
  // The group is captured as it was at this rebuild, so the update sends that copy with only the
  // output flag changed.
  connect(output, &QCheckBox::toggled, this, [this, group](bool on) {
    DesignGroup next = group;
    next.settings.output = on;
    doc_.updateGroup(next);
  });
  second->addWidget(output);
  v->addLayout(second);
  return row;
}

void GroupPanel::rebuild() {
  const AppLocalizations& l = AppLocalizations::of();
  // The snapshot taken here is what the listener compares against.
  shown_ = doc_.document();
  hint_->setText(l.groupPanelReorderHint());
  empty_->setText(l.groupPanelEmpty());
  // The flag guards the list while it is cleared and refilled, so those model changes are not
  // taken for drags.
  rebuilding_ = true;
  list_->clear();
  for (const DesignGroup& g : shown_.groups()) {
    auto* item = new QListWidgetItem(list_);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
    QWidget* row = rowFor(g);
    // An item widget does not size its item, so the item takes the row's size hint.
    item->setSizeHint(row->sizeHint());
    list_->setItemWidget(item, row);
  }
  rebuilding_ = false;
  const bool none = shown_.groups().empty();
  empty_->setVisible(none);
  list_->setVisible(!none);
}

}  // namespace orbel
