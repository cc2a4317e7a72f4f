/*
 * Builds one checkable tool button per destination, in a vertical rail or a horizontal bottom bar,
 * kept exclusive by a button group whose ids are the destination indexes. User clicks leave as
 * selected(index); setCurrent checks a button programmatically, which does not emit that signal.
 * setLabels and setExtended re-run applyStyle, which sets the text placement and size policy for
 * the current kind and mode.
 */
#include "features/shell/navigation_bar.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QToolButton>

namespace orbel {

NavigationBar::NavigationBar(Kind kind, std::vector<Destination> destinations, QWidget* parent)
    : QWidget(parent), kind_(kind) {
  setObjectName(kind == Kind::rail ? QStringLiteral("NavigationRail")
                                   : QStringLiteral("NavigationBottomBar"));
  setAttribute(Qt::WA_StyledBackground);
  group_ = new QButtonGroup(this);
  group_->setExclusive(true);
  if (kind == Kind::rail) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(8, 12, 8, 12);
    layout_->setSpacing(6);
  } else {
    layout_ = new QHBoxLayout(this);
    layout_->setContentsMargins(4, 4, 4, 4);
    layout_->setSpacing(2);
  }
  const QString prefix = kind == Kind::rail ? QStringLiteral("NavRail_") : QStringLiteral("NavBottom_");
  for (std::size_t i = 0; i < destinations.size(); ++i) {
    auto* button = new QToolButton(this);
    button->setObjectName(prefix + destinations[i].name);
    button->setProperty("nav", true);
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setIcon(appIcon(destinations[i].icon));
    button->setIconSize(QSize(24, 24));
    button->setFocusPolicy(Qt::TabFocus);
    // The group id is the index, so idClicked reports the same number that selectPage expects.
    group_->addButton(button, static_cast<int>(i));
    // On the bottom bar each button gets stretch 1, so the buttons share the width equally.
    layout_->addWidget(button, kind == Kind::bottom ? 1 : 0);
    buttons_.push_back(button);
  }
  // The stretch pushes anything added later, such as the trailing widget, to the bottom of the
  // rail.
  if (kind == Kind::rail) layout_->addStretch();
  connect(group_, &QButtonGroup::idClicked, this, &NavigationBar::selected);
  applyStyle();
}

void NavigationBar::setLabels(const QStringList& labels) {
  labels_ = labels;
  // Only as many buttons as there are labels are updated; extra labels or extra buttons are left
  // as they were.
  for (std::size_t i = 0; i < buttons_.size() && i < static_cast<std::size_t>(labels.size()); ++i) {
    QToolButton* button = buttons_[i];
    button->setText(labels[static_cast<int>(i)]);
    button->setToolTip(labels[static_cast<int>(i)]);
    button->setAccessibleName(labels[static_cast<int>(i)]);
  }
  applyStyle();
}

void NavigationBar::setExtended(bool extended) {
  if (extended == extended_) return;
  extended_ = extended;
  applyStyle();
}

void NavigationBar::setCurrent(int index) {
  // An unknown index finds no button and changes nothing. current() then still reports the
  // previous id, or -1 if no button was checked.
  if (QAbstractButton* button = group_->button(index)) button->setChecked(true);
}

int NavigationBar::current() const {
  return group_->checkedId();
}

void NavigationBar::setTrailing(QWidget* widget) {
  layout_->addWidget(widget, 0, Qt::AlignHCenter);
}

void NavigationBar::applyStyle() {
  for (QToolButton* button : buttons_) {
    if (kind_ == Kind::bottom) {
      button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
      button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
      // A long label is shown whole in the tooltip; the bar never grows past the window.
      button->setMinimumWidth(0);
    } else if (extended_) {
      button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
      button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
      button->setToolButtonStyle(Qt::ToolButtonIconOnly);
      button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
  }
}

}  // namespace orbel
