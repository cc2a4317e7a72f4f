/*
 * Builds a fixed-width rounded panel once and then refills it on each render through setters that
 * change text, visibility and buttons instead of recreating widgets. The constructor lays out a
 * header row, a progress bar, monospace details, a hidden second section, notes, hints and a
 * right-aligned button row. The second section (its own icon, title, bar and details) appears only
 * while setSecondHeader receives a non-empty title. setButtons reuses the existing push buttons
 * when their object names match in order and always replaces the stored actions, which each
 * button's click handler looks up by index when clicked.
 */
#include "features/job/job_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "features/job/job_progress_bar.h"

namespace orbel {

namespace {

// Every label made here wraps and belongs to the given parent. The monospace style hint lets font
// matching pick a fixed-pitch face even when no family named "monospace" exists.
QLabel* label(QWidget* parent, const QString& objectName, bool mono = false) {
  auto* l = new QLabel(parent);
  l->setObjectName(objectName);
  l->setWordWrap(true);
  if (mono) {
    QFont font = l->font();
    font.setFamily(QStringLiteral("monospace"));
    font.setStyleHint(QFont::Monospace);
    l->setFont(font);
  }
  return l;
}

// Renders at 22×22 logical pixels scaled by the label's device pixel ratio, so the pixmap matches
// the fixed 22×22 icon labels and stays sharp on high-density screens.
void setIcon(QLabel* l, AppIcon icon, const QColor& color) {
  l->setPixmap(appIcon(icon, color).pixmap(QSize(22, 22), l->devicePixelRatioF()));
}

// One entry per line. An empty list hides the label, so it takes no height or spacing in the
// layout.
void setLines(QLabel* l, const QStringList& lines) {
  l->setText(lines.join(QLatin1Char('\n')));
  l->setVisible(!lines.isEmpty());
}

// The colour goes in as #rrggbb, so any alpha in it is dropped.
QString filled(const QColor& color) {
  return QStringLiteral(
             "QPushButton { background: %1; color: white; border: none; border-radius: 6px; "
             "padding: 5px 12px; }")
      .arg(color.name());
}

}  // namespace

JobCard::JobCard(const QString& objectName, QWidget* parent) : QFrame(parent) {
  setObjectName(objectName);
  // The style sheet's ID selector confines the rounded border and base background to the card
  // itself, so child labels do not each get a border.
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral(
                    "#%1 { background: palette(base); border: 1px solid palette(mid); border-radius: 12px; }")
                    .arg(objectName));
  // One width: the wrapped lines then give one height, and the card never jumps as numbers change.
  setFixedWidth(340);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(14, 12, 14, 12);
  layout->setSpacing(8);

  auto* header = new QHBoxLayout;
  header->setSpacing(8);
  iconLabel_ = new QLabel(this);
  iconLabel_->setObjectName(QStringLiteral("JobCardIcon"));
  iconLabel_->setFixedSize(22, 22);
  header->addWidget(iconLabel_);
  title_ = label(this, QStringLiteral("JobCardTitle"));
  // This bold font is reused for the second section's title, so both headers match.
  QFont bold = title_->font();
  bold.setWeight(QFont::DemiBold);
  title_->setFont(bold);
  // Stretch 1 gives the title all spare width and pushes the trailing text to the right edge.
  header->addWidget(title_, 1);
  trailing_ = new QLabel(this);
  trailing_->setObjectName(QStringLiteral("JobCardTrailing"));
  header->addWidget(trailing_);
  layout->addLayout(header);
  bar_ = new JobProgressBar(this);
  bar_->setObjectName(QStringLiteral("JobCardBar"));
  layout->addWidget(bar_);
  details_ = label(this, QStringLiteral("JobCardDetails"), true);
  layout->addWidget(details_);

  // Everything of the second section lives under one container, so a single setVisible shows or
  // hides all of it.
  second_ = new QWidget(this);
  auto* secondLayout = new QVBoxLayout(second_);
  secondLayout->setContentsMargins(0, 4, 0, 0);
  secondLayout->setSpacing(8);
  auto* secondHeader = new QHBoxLayout;
  secondIcon_ = new QLabel(second_);
  secondIcon_->setFixedSize(22, 22);
  secondHeader->addWidget(secondIcon_);
  secondTitle_ = label(second_, QStringLiteral("JobCardSecondTitle"));
  secondTitle_->setFont(bold);
  secondHeader->addWidget(secondTitle_, 1);
  secondTrailing_ = new QLabel(second_);
  secondHeader->addWidget(secondTrailing_);
  secondLayout->addLayout(secondHeader);
  secondBar_ = new JobProgressBar(second_);
  secondBar_->setObjectName(QStringLiteral("JobCardSecondBar"));
  secondLayout->addWidget(secondBar_);
  secondDetails_ = label(second_, QStringLiteral("JobCardSecondDetails"), true);
  secondLayout->addWidget(secondDetails_);
  second_->setVisible(false);
  layout->addWidget(second_);

  notes_ = label(this, QStringLiteral("JobCardNotes"));
  layout->addWidget(notes_);
  hints_ = label(this, QStringLiteral("JobCardHints"));
  QFont small = hints_->font();
  // Hints are drawn 10% smaller than the label's default font and in the placeholder colour.
  small.setPointSizeF(small.pointSizeF() * 0.9);
  hints_->setFont(small);
  hints_->setForegroundRole(QPalette::PlaceholderText);
  layout->addWidget(hints_);
  // The leading stretch right-aligns the buttons; setButtons appends new buttons after it.
  buttons_ = new QHBoxLayout;
  buttons_->addStretch();
  layout->addLayout(buttons_);
}

void JobCard::setHeader(AppIcon icon, const QColor& color, const QString& title, const QString& trailing) {
  setIcon(iconLabel_, icon, color);
  title_->setText(title);
  trailing_->setText(trailing);
  trailing_->setVisible(!trailing.isEmpty());
}

void JobCard::setSecondHeader(AppIcon icon, const QColor& color, const QString& title,
                              const QString& trailing) {
  // An empty title hides the section and returns early, leaving its last icon and texts in place
  // for the next time it is shown.
  second_->setVisible(!title.isEmpty());
  if (title.isEmpty()) return;
  setIcon(secondIcon_, icon, color);
  secondTitle_->setText(title);
  secondTrailing_->setText(trailing);
}

void JobCard::setDetails(const QStringList& lines) {
  setLines(details_, lines);
}

void JobCard::setSecondDetails(const QStringList& lines) {
  setLines(secondDetails_, lines);
}

void JobCard::setNotes(const QStringList& notes) {
  setLines(notes_, notes);
}

void JobCard::setHints(const QStringList& hints) {
  setLines(hints_, hints);
}

void JobCard::setButtons(std::vector<Button> buttons) {
  // Buttons with the same names are kept, so a click in progress or the focus is not lost.
  bool same = buttons.size() == buttonWidgets_.size();
  // Example: old buttons [A, B] and new [A, B] are the same, so only text, icon, style and action
  // change. New [A, C] or [A] replaces every button.
  for (std::size_t i = 0; same && i < buttons.size(); ++i)
    same = buttonWidgets_[i]->objectName() == buttons[i].objectName;
  if (!same) {
    for (QPushButton* b : buttonWidgets_) {
      // Hidden at once, but deleted later: setButtons may run inside a button's own clicked
      // handler, and deleteLater waits until that signal has returned.
      b->hide();
      b->deleteLater();
    }
    buttonWidgets_.clear();
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      auto* b = new QPushButton(this);
      b->setObjectName(buttons[i].objectName);
      // The handler captures the index, not the action, so actions swapped in by a later
      // setButtons with the same names take effect without reconnecting. The bounds check covers a
      // list that has since become shorter.
      connect(b, &QPushButton::clicked, this, [this, i] {
        if (i < actions_.size() && actions_[i]) {
          // A copy: the action may render the card again and replace the list.
          const std::function<void()> action = actions_[i];
          action();
        }
      });
      buttons_->addWidget(b);
      buttonWidgets_.push_back(b);
    }
  }
  // Rebuilt on every call, index for index with buttonWidgets_, whether the widgets were reused or
  // not.
  actions_.clear();
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    QPushButton* b = buttonWidgets_[i];
    b->setText(buttons[i].text);
    // A filled button gets a white icon to match its white text; a plain one passes an invalid
    // colour to appIcon.
    b->setIcon(appIcon(buttons[i].icon, buttons[i].color.isValid() ? QColor(Qt::white) : QColor()));
    b->setStyleSheet(buttons[i].color.isValid() ? filled(buttons[i].color) : QString());
    // Moved out of the by-value parameter, which is not used again.
    actions_.push_back(std::move(buttons[i].action));
  }
}

QString JobCard::title() const {
  return title_->text();
}

QString JobCard::trailing() const {
  return trailing_->text();
}

}  // namespace orbel
