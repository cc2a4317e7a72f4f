#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "core/settings/settings_cubit.h"
#include "core/settings/settings_store.h"
#include "core/state/holder_registry.h"

namespace orbel {

class AppShell;
class AppearanceController;
class FileDialogs;
class ProjectController;
class WindowPlacementService;

// The root view of the user interface: the shell with its pages.
class RuvaApp : public QWidget {
  Q_OBJECT
 public:
  explicit RuvaApp(HolderRegistry& holders, QWidget* parent = nullptr);
  AppShell& shell() const { return *shell_; }

 private:
  AppShell* shell_;
};

// Composition root: the program's services, holders and main window, brought up in their fixed
// order by start(), each stage logged with its elapsed milliseconds.
class Application {
 public:
  Application();
  ~Application();

  // Runs the start-up sequence up to the point where the event loop takes over. The files
  // (absolute paths, from the command line) are taken as if dropped on the window, after the
  // offer of a recovery copy.
  void start(QStringList files = {});
  // Files from a later start of the program: the window comes forward and takes them as a drop.
  void openFiles(const QStringList& files);
  QMainWindow& window() { return *window_; }
  HolderRegistry& holders() { return holders_; }
  SettingsCubit& settings() { return *settings_; }
  RuvaApp& root() { return *root_; }
  // The main window's placement and close handling; the shell installs its close guard here.
  WindowPlacementService& placement() { return *placement_; }

 private:
  void stage(const QString& text);
  void watchFirstFrame();
  void makeProjects();
  void startProjects(QStringList files);

  QElapsedTimer stopwatch_;
  // The store outlives the holder that writes through it.
  std::unique_ptr<SettingsStore> settingsStore_;
  std::unique_ptr<SettingsCubit> settings_;
  HolderRegistry holders_;
  std::unique_ptr<QMainWindow> window_;
  RuvaApp* root_ = nullptr;
  // Watches the window, so it goes before it.
  std::unique_ptr<WindowPlacementService> placement_;
  std::unique_ptr<AppearanceController> appearance_;
  std::unique_ptr<FileDialogs> fileDialogs_;
  // Opens, saves and titles the design; before the holders it reads go.
  std::unique_ptr<ProjectController> projects_;
};

// The program: creates the Qt application, runs start-up and the event loop.
int runApplication(int argc, char** argv);

}  // namespace orbel
