#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;

namespace orbel {

// Told on a lost link: reconnect now, or not now. Dismissing it answers "not now".
class DisconnectDialog : public QDialog {
  Q_OBJECT

 public:
  explicit DisconnectDialog(QWidget* parent = nullptr);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void retranslate();

  QLabel* icon_;
  QLabel* title_;
  QLabel* body_;
  QPushButton* stay_;
  QPushButton* reconnect_;
};

// Shows the dialog; `answer` receives true for "Reconnect now", false otherwise.
void showDisconnectDialog(QWidget* parent, std::function<void(bool)> answer);

}  // namespace orbel
