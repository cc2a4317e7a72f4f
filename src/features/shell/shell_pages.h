#pragma once

#include <QString>
#include <QWidget>
#include <functional>

class QLabel;

#include "features/app_update/app_update_entry.h"
#include "features/shell/shell_rules.h"

namespace orbel {

class AppLocalizations;
class ChoiceDialog;
class HolderRegistry;

// A page that wants the back action before the shell takes it (the home page backs out of a
// drawing tool or a selection first).
class BackHandler {
 public:
  virtual ~BackHandler() = default;
  // True when the page consumed the back action.
  virtual bool handleBack() = 0;
};

// A page that is not in place yet: its title on an otherwise empty page.
class PlaceholderPage : public QWidget {
  Q_OBJECT
 public:
  PlaceholderPage(const QString& objectName, std::function<QString(const AppLocalizations&)> title,
                  QWidget* parent = nullptr);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  std::function<QString(const AppLocalizations&)> title_;
  QLabel* label_;
};

// The four pages of the shell, made from the holders.
QWidget* makeHomePage(HolderRegistry& holders, QWidget* parent);
QWidget* makeDevicePage(HolderRegistry& holders, QWidget* parent);
QWidget* makeSettingsPage(HolderRegistry& holders, QWidget* parent);
QWidget* makeAboutPage(HolderRegistry& holders, QWidget* parent);

// Opens the update prompt for an entry: the normal form, or the internal debug-build form. The
// dialog deletes itself when closed.
QWidget* openUpdatePrompt(QWidget* parent, HolderRegistry& holders, const AppUpdateEntry& entry,
                          bool internal);

// The question before quitting while work would be cut off: answers "quit" or "stay" (the
// default, so Enter never cuts a job off).
ChoiceDialog* makeQuitDialog(QWidget* parent, CloseRisk risk);

// Asks whether to reconnect after a lost link; calls `answer` with the choice (false when the
// dialog is dismissed). Does not block; the dialog deletes itself when closed.
QWidget* askToReconnect(QWidget* parent, std::function<void(bool reconnect)> answer);

}  // namespace orbel
