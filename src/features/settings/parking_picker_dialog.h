#pragma once

#include <QDialog>
#include <optional>
#include <vector>

#include "core/settings/parking_anchor.h"
#include "core/settings/parking_area.h"

class QLabel;
class QPushButton;

namespace orbel {

// The quick choice of a parking place: five buttons laid out like the machine bed seen from the
// front (back corners, centre, front corners), each with its resolved position for the given
// work area. Choosing one accepts the dialog with that anchor; Cancel or Escape rejects it.
class ParkingPickerDialog : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kWidth = 320;

  explicit ParkingPickerDialog(const ParkingArea& area, QWidget* parent = nullptr);

  // The anchor chosen, once the dialog was accepted.
  std::optional<ParkingAnchor> chosen() const { return chosen_; }
  // The "X.. Y.." line shown under an anchor's label.
  static QString positionLine(ParkingAnchor anchor, const ParkingArea& area);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  struct Choice {
    ParkingAnchor anchor;
    QPushButton* button;
  };

  void retranslate();

  ParkingArea area_;
  std::optional<ParkingAnchor> chosen_;
  QLabel* areaHint_;
  QLabel* note_;
  std::vector<Choice> choices_;
  QPushButton* cancel_;
};

}  // namespace orbel
