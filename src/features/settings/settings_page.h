#pragma once

#include <QWidget>

#include "core/state/cubit.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace orbel {

class ChoiceChips;
class ConnectionCubit;
class CurveToleranceRow;
class DocumentCubit;
class GrblProfileCache;
class ParkingRow;
class SettingsCubit;

// The settings page: one scrolling list of language, appearance, units, the parking place and,
// under "Advanced", the curve tolerance and logging. Every change goes to the settings holder
// at once; the page re-renders from it and re-translates itself on a language change.
class SettingsPage : public QWidget {
  Q_OBJECT
 public:
  SettingsPage(SettingsCubit& settings, ConnectionCubit& connection, DocumentCubit& document,
               QWidget* parent = nullptr);
  // With the device-profile cache the parking presets fall back to (tests pass their own).
  SettingsPage(SettingsCubit& settings, ConnectionCubit& connection, DocumentCubit& document,
               const GrblProfileCache& cache, QWidget* parent = nullptr);
  ~SettingsPage() override;

 protected:
  void changeEvent(QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void render();
  void retranslate();
  void setAdvancedOpen(bool open);

  SettingsCubit& settings_;
  ListenerHandle listener_;

  QLabel* title_;
  QLabel* languageTitle_;
  QComboBox* language_;
  QLabel* themeTitle_;
  ChoiceChips* theme_;
  QLabel* unitsTitle_;
  ChoiceChips* units_;
  ParkingRow* parking_;
  QToolButton* advancedToggle_;
  QWidget* advanced_;
  CurveToleranceRow* tolerance_;
  QLabel* logTitle_;
  QCheckBox* verbose_;
  QPushButton* openLogDir_;
};

}  // namespace orbel
