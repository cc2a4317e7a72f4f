/*
 * Builds a modal question dialog. An icon and an enlarged semi-bold title share one row, followed
 * by a selectable body and a right-aligned row with one button per choice. A button stores its
 * choice's id in answer_ and accepts; every other way of closing leaves answer_ empty. ask builds
 * one on the stack, runs it and returns that id.
 */
#include "core/ui/choice_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orbel {

ChoiceDialog::ChoiceDialog(QWidget* parent, AppIcon icon, const QColor& iconColor, const QString& title,
                           const QString& body, std::vector<Choice> choices)
    : QDialog(parent) {
  setObjectName(QStringLiteral("ChoiceDialog"));
  setWindowTitle(title);
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 24, 24, 16);
  layout->setSpacing(12);

  auto* header = new QHBoxLayout;
  header->setSpacing(12);
  auto* iconLabel = new QLabel(this);
  iconLabel->setObjectName(QStringLiteral("ChoiceIcon"));
  // Rendered once at the screen's pixel ratio, so the icon is crisp but keeps the colour it had
  // when the dialog was built.
  iconLabel->setPixmap(appIcon(icon, iconColor).pixmap(QSize(28, 28), devicePixelRatioF()));
  iconLabel->setFixedSize(28, 28);
  header->addWidget(iconLabel, 0, Qt::AlignTop);
  auto* titleLabel = new QLabel(title, this);
  titleLabel->setObjectName(QStringLiteral("ChoiceTitle"));
  titleLabel->setWordWrap(true);
  QFont font = titleLabel->font();
  font.setPointSizeF(font.pointSizeF() * 1.25);
  font.setWeight(QFont::DemiBold);
  titleLabel->setFont(font);
  header->addWidget(titleLabel, 1);
  layout->addLayout(header);

  auto* bodyLabel = new QLabel(body, this);
  bodyLabel->setObjectName(QStringLiteral("ChoiceBody"));
  bodyLabel->setWordWrap(true);
  bodyLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  bodyLabel->setMinimumWidth(360);
  layout->addWidget(bodyLabel);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  // Buttons follow the order of choices. Each object name is Choice_ plus the id, so id save gives
  // Choice_save.
  for (const Choice& choice : choices) {
    auto* button = new QPushButton(choice.text, this);
    button->setObjectName(QStringLiteral("Choice_") + choice.id);
    // Only a default choice answers Enter; the others do not take Enter even when focused.
    button->setAutoDefault(choice.isDefault);
    button->setDefault(choice.isDefault);
    connect(button, &QPushButton::clicked, this, [this, id = choice.id] {
      answer_ = id;
      accept();
    });
    buttons->addWidget(button);
  }
  layout->addLayout(buttons);
}

QString ChoiceDialog::ask(QWidget* parent, AppIcon icon, const QColor& iconColor, const QString& title,
                          const QString& body, std::vector<Choice> choices) {
  ChoiceDialog dialog(parent, icon, iconColor, title, body, std::move(choices));
  // exec runs a nested event loop until the dialog closes.
  dialog.exec();
  return dialog.answer();
}

}  // namespace orbel
