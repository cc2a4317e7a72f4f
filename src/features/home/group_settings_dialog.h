#pragma once

#include <functional>

#include "core/ui/app_dialog.h"
#include "design/model/design_group.h"

#include <vector>

#include "core/units/unit_system.h"

class QCheckBox;
class QVBoxLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSlider;
class QWidget;

namespace orbel {

class DocumentCubit;
class SettingsCubit;

// Every laser and output setting of one group, edited on a working copy and stored in one step
// by OK; the close button and Escape discard the copy.
class GroupSettingsDialog : public AppDialog {
  Q_OBJECT

 public:
  // Asked before Constant power is switched on; true goes ahead.
  using ConfirmConstantPower = std::function<bool(QWidget* parent)>;

  GroupSettingsDialog(DocumentCubit& doc, SettingsCubit& settings, const DesignGroup& group,
                      ConfirmConstantPower confirm = {}, QWidget* parent = nullptr);

  // Opens the dialog for the group with that index, modally; nothing when it no longer exists.
  static void open(DocumentCubit& doc, SettingsCubit& settings, int groupIndex, QWidget* parent,
                   ConfirmConstantPower confirm = {});

  const GroupSettings& working() const { return working_; }

 private:
  struct ToggleField {
    QString label;
    double* target;
    QString suffix;
  };
  QWidget* buildBody();
  // A labelled switch with its fields, enabled only while the switch is on.
  void addToggleFields(QVBoxLayout* into, const QString& name, const QString& label, bool& enabled,
                       std::vector<ToggleField> fields);
  void refreshVisibility();
  void accept() override;

  DocumentCubit& doc_;
  DesignGroup group_;
  GroupSettings working_;
  UnitSystem unit_ = UnitSystem::mmPerMin;
  ConfirmConstantPower confirm_;
  QWidget* body_ = nullptr;
  QList<QWidget*> scanRows_;
  QWidget* zHint_ = nullptr;
};

}  // namespace orbel
