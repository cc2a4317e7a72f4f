#pragma once

#include <QWidget>
#include <optional>

#include "core/state/cubit.h"
#include "features/device/grbl_runtime_state.h"

class QLabel;

namespace orbel {

class GrblRuntimeCubit;

// The machine state above the canvas: state, position, feed and spindle while a GRBL runtime is
// attached and has reported, else "not connected". Rebuilds only when the status or the
// attachment changes.
class HomeStatusBar : public QWidget {
  Q_OBJECT

 public:
  explicit HomeStatusBar(GrblRuntimeCubit* runtime, QWidget* parent = nullptr);

  // The texts shown for a runtime state, in order (empty: not connected).
  static QStringList itemsFor(const GrblRuntimeState& state);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void rebuild();

  GrblRuntimeCubit* runtime_;
  QLabel* text_;
  bool attached_ = false;
  std::optional<GrblStatus> status_;
  ListenerHandle listener_;
};

}  // namespace orbel
