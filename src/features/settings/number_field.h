#pragma once

#include <QLineEdit>
#include <functional>

namespace orbel {

// The short number field of the settings rows: a fixed width in logical pixels, the numeric
// keyboard where there is one, and an error outline while the text is not a number in range
// (checked as it is typed). The row decides what a commit does; the field only says when one
// happens (Enter, or focus leaving after an edit).
class NumberField : public QLineEdit {
  Q_OBJECT
 public:
  NumberField(int logicalWidth, bool decimals, QWidget* parent = nullptr);

  // Tells whether the typed text is acceptable; called on every edit.
  void setAcceptableCheck(std::function<bool(const QString&)> check);
  // Replaces the text (after a commit or a change from elsewhere) and clears the error outline.
  void fill(const QString& text);
  bool acceptable() const { return acceptable_; }

 Q_SIGNALS:
  void committed();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void recheck();
  void applyOutline();

  std::function<bool(const QString&)> check_;
  bool acceptable_ = true;
};

}  // namespace orbel
