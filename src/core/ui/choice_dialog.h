#pragma once

#include <QColor>
#include <QDialog>
#include <QString>
#include <vector>

#include "core/ui/app_icons.h"

namespace orbel {

// A small dialog that asks one thing: an icon, a title, a body and its answers. Enter picks the
// default answer; Escape or closing the dialog answers nothing (an empty id).
class ChoiceDialog : public QDialog {
  Q_OBJECT
 public:
  struct Choice {
    QString id;
    QString text;
    bool isDefault = false;
  };

  ChoiceDialog(QWidget* parent, AppIcon icon, const QColor& iconColor, const QString& title,
               const QString& body, std::vector<Choice> choices);

  // The id of the chosen answer; empty while none was chosen.
  const QString& answer() const { return answer_; }

  // Asks modally and returns the chosen id (empty when dismissed).
  static QString ask(QWidget* parent, AppIcon icon, const QColor& iconColor, const QString& title,
                     const QString& body, std::vector<Choice> choices);

 private:
  QString answer_;
};

}  // namespace orbel
