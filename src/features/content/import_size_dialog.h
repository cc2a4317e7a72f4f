#pragma once

#include <QCoro/QCoroTask>

#include "features/content/import_fit.h"

class QWidget;

namespace orbel {

class ChoiceDialog;

// Offers to resize a drawing that is far larger or smaller than the work area.
class ImportSizeDialog {
 public:
  // The question for a fit: "keep" or "auto" (the emphasised answer).
  static ChoiceDialog* make(QWidget* parent, const ImportFit& fit);
  // True for the automatic size; keeping the original or dismissing the dialog answers false.
  static QCoro::Task<bool> ask(QWidget* parent, ImportFit fit);
};

}  // namespace orbel
