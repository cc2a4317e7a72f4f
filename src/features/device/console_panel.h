#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "core/state/cubit.h"
#include "features/device/console_entry.h"
#include "features/device/console_history.h"

class QLineEdit;
class QListWidget;
class QPushButton;

namespace orbel {

class ConnectionCubit;
class GrblRuntimeCubit;

// A console to the connected controller: a log of what was sent and answered, and an input line
// with the lines sent before on the up and down keys. The log lives as long as the panel.
class ConsolePanel : public QWidget {
  Q_OBJECT

 public:
  ConsolePanel(ConnectionCubit& connection, GrblRuntimeCubit& runtime, QWidget* parent = nullptr);
  ~ConsolePanel() override;

  // Sends what the input holds (the send button and Enter do this).
  void send();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  static QCoro::Task<void> sendLine(QPointer<ConsolePanel> self, std::weak_ptr<int> life,
                                    GrblRuntimeCubit* runtime, QString line);
  void addEntry(const ConsoleEntry& entry);
  void retranslate();
  void updateEnabled();

  ConnectionCubit& connection_;
  GrblRuntimeCubit& runtime_;
  ConsoleHistory history_;
  ListenerHandle connectionListener_;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
  QListWidget* log_;
  QLineEdit* input_;
  QPushButton* send_;
};

}  // namespace orbel
