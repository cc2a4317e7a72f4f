#pragma once

#include <QPointer>
#include <QWidget>

#include "core/settings/parking_area.h"
#include "core/settings/parking_location.h"
#include "core/state/cubit.h"
#include "features/device/connection_phase.h"

class QLabel;
class QPushButton;

namespace orbel {

class ConnectionCubit;
class GrblProfileCache;
class NumberField;
class ParkingPickerDialog;
class SettingsCubit;

// The parking place: X and Y in mm (always the resolved position of the stored location), a
// quick pick of the bed's corners and centre, and a note while the work area is only estimated.
// A preset follows the work area: the fields are re-filled when the device connects or goes.
class ParkingRow : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kFieldWidth = 92;

  ParkingRow(SettingsCubit& settings, ConnectionCubit& connection, const GrblProfileCache& cache,
             QWidget* parent = nullptr);
  ~ParkingRow() override;

  // The area presets are resolved against now.
  ParkingArea area() const;
  // The open picker, if any (tests answer it).
  ParkingPickerDialog* picker() const;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void commitFields();
  void openPicker();
  // Shows the stored location resolved against the current area, and the note when it applies.
  void refill();
  void showNote();
  void retranslate();

  SettingsCubit& settings_;
  ConnectionCubit& connection_;
  const GrblProfileCache& cache_;
  ListenerHandle settingsListener_;
  ListenerHandle connectionListener_;
  ParkingLocation shown_;
  ConnectionPhase phase_;
  const void* session_ = nullptr;  // compared only, never used: which session the area came from
  int profileRevision_ = 0;

  QLabel* title_;
  QLabel* hint_;
  QLabel* xLabel_;
  QLabel* yLabel_;
  NumberField* x_;
  NumberField* y_;
  QPushButton* quick_;
  QLabel* note_;
  QPointer<ParkingPickerDialog> picker_;
};

}  // namespace orbel
