#pragma once

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QString>
#include <utility>
#include <vector>

#include "core/ui/app_icons.h"

class QHBoxLayout;
class QVBoxLayout;

namespace orbel {

// The frame of every job question and notice: an icon and a title, then the parts in the order
// they are added (body text, label/value rows, a tinted box, small advice), then the buttons.
// Escape and the close button answer nothing; a dialog that must be answered ignores clicks
// outside by being modal.
class JobDialog : public QDialog {
  Q_OBJECT
 public:
  enum class Tone { info, warning, success, danger, neutral };

  JobDialog(QWidget* parent, const QString& objectName, AppIcon icon, Tone tone, const QString& title);

  void addText(const QString& text, const QString& objectName = QString());
  // Small grey text.
  void addAdvice(const QString& text, const QString& objectName = QString());
  void addRows(const std::vector<std::pair<QString, QString>>& rows);
  // A box tinted in the dialog's tone with a bold line and a plain one.
  void addTintedBox(const QString& heading, const QString& text);
  // The confirming (filled) button answers true; Cancel answers false.
  void addCancel(const QString& text);
  void addConfirm(const QString& text, Tone tone = Tone::info);
  // A button that closes the dialog with no answer.
  void addAcknowledge(const QString& text);

  // True once confirmed.
  bool confirmed() const { return confirmed_; }

  // Opens the dialog and completes with whether it was confirmed. The dialog deletes itself
  // afterwards; while it is open it belongs to its parent, so a parent going away ends the wait
  // (with false).
  static QCoro::Task<bool> ask(JobDialog* dialog);

  static QColor toneColor(Tone tone);

  // As wide as the texts like within the frame's bounds, and exactly as tall as the wrapped texts
  // are at that width.
  QSize sizeHint() const override;

 private:
  QVBoxLayout* content_;
  QHBoxLayout* buttons_;
  Tone tone_;
  bool confirmed_ = false;
};

}  // namespace orbel
