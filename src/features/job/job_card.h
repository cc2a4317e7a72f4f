#pragma once

#include <QColor>
#include <QFrame>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "core/ui/app_icons.h"

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace orbel {

class JobProgressBar;

// The rounded panel the job cards are drawn in: a header (icon, title, trailing text), the bar,
// monospace detail lines, hints and a row of buttons. A card fills it anew on every render;
// the widgets are kept, so nothing flickers and focus stays where it was.
class JobCard : public QFrame {
  Q_OBJECT
 public:
  struct Button {
    QString objectName;
    QString text;
    AppIcon icon = AppIcon::close;
    QColor color;  // filled in this colour; invalid for a plain button
    std::function<void()> action;
  };

  explicit JobCard(const QString& objectName, QWidget* parent = nullptr);

  void setHeader(AppIcon icon, const QColor& color, const QString& title,
                 const QString& trailing = QString());
  // A second header, for the device that works while the upload continues; hidden with empty title.
  void setSecondHeader(AppIcon icon, const QColor& color, const QString& title, const QString& trailing);
  JobProgressBar* bar() const { return bar_; }
  JobProgressBar* secondBar() const { return secondBar_; }
  void setDetails(const QStringList& lines);
  void setSecondDetails(const QStringList& lines);
  // Notes in the body's font (trouble, notice, error), then small grey hints.
  void setNotes(const QStringList& notes);
  void setHints(const QStringList& hints);
  void setButtons(std::vector<Button> buttons);

  QString title() const;
  QString trailing() const;

 private:
  QLabel* iconLabel_;
  QLabel* title_;
  QLabel* trailing_;
  JobProgressBar* bar_;
  QWidget* second_;
  QLabel* secondIcon_;
  QLabel* secondTitle_;
  QLabel* secondTrailing_;
  JobProgressBar* secondBar_;
  QLabel* secondDetails_;
  QLabel* details_;
  QLabel* notes_;
  QLabel* hints_;
  QHBoxLayout* buttons_;
  std::vector<QPushButton*> buttonWidgets_;
  std::vector<std::function<void()>> actions_;
};

}  // namespace orbel
