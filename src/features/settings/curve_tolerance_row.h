#pragma once

#include <QWidget>

#include "core/state/cubit.h"

class QLabel;
class QPushButton;
class QSlider;

namespace orbel {

class DocumentCubit;
class NumberField;
class SettingsCubit;

// The curve tolerance: a slider of 0.005..0.5 mm in 0.005 steps with its value, a field and
// Default. Dragging only shows the value; releasing the slider, submitting or leaving the field,
// or Default commits it: clamped, stored, and the design's texts re-baked with it.
class CurveToleranceRow : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kFieldWidth = 84;

  CurveToleranceRow(SettingsCubit& settings, DocumentCubit& document, QWidget* parent = nullptr);
  ~CurveToleranceRow() override;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void commit(double mm);
  void display(double mm);
  void retranslate();

  SettingsCubit& settings_;
  DocumentCubit& document_;
  ListenerHandle listener_;
  double shown_;

  QLabel* title_;
  QLabel* hint_;
  QSlider* slider_;
  QLabel* value_;
  NumberField* field_;
  QPushButton* reset_;
};

}  // namespace orbel
