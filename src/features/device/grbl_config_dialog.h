#pragma once

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QPointer>
#include <map>

#include "features/device/device_screen_context.h"
#include "features/device/grbl_config_form.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace orbel {

// The GRBL settings editor: reads "$$", shows the settings grouped as the settings table orders
// them, and writes the changed ones, refusing values that are not numbers before anything is sent.
class GrblConfigDialog : public QDialog {
  Q_OBJECT

 public:
  GrblConfigDialog(DeviceScreenContext context, QWidget* parent = nullptr);
  ~GrblConfigDialog() override;

  // Reads the settings again (also done on opening).
  void refresh();
  void write();
  const GrblConfigForm& form() const { return form_; }
  bool busy() const { return reading_ || writing_; }

 Q_SIGNALS:
  // A read or a write has ended (for tests and the gallery).
  void settled();

 protected:
  void changeEvent(QEvent* event) override;
  void reject() override;

 private:
  static QCoro::Task<void> readTask(QPointer<GrblConfigDialog> self, GrblRuntimeCubit* runtime);
  static QCoro::Task<void> writeTask(QPointer<GrblConfigDialog> self, GrblRuntimeCubit* runtime,
                                     std::vector<GrblConfigWriteStep> steps);
  void showConfig();
  void showError(const QString& text);
  void renderRow(int number);
  void renderButtons();
  void retranslate();

  DeviceScreenContext context_;
  GrblConfigForm form_;
  bool reading_ = false;
  bool writing_ = false;
  QLabel* title_;
  QPushButton* wiki_;
  QProgressBar* progress_;
  QLabel* error_;
  QLabel* empty_;
  QScrollArea* scroll_;
  QWidget* rows_ = nullptr;
  std::map<int, QLineEdit*> fields_;
  QPushButton* refresh_;
  QPushButton* write_;
  QProgressBar* writeProgress_;
  QPushButton* close_;
};

}  // namespace orbel
