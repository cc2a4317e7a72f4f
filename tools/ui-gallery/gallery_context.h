#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "core/state/holder_registry.h"

class QWidget;

namespace orbel {
class AppearanceController;
class SettingsCubit;
class SettingsStore;
namespace sim {
class SimPtyHost;
}
}  // namespace orbel

namespace orbel::gallery {

struct GalleryOptions {
  QString locale = QStringLiteral("en");
  QString theme = QStringLiteral("light");  // "light" or "dark"
  int width = 1280;
  int height = 800;
  QString outDir;
  // Scene names to render; all when empty.
  QStringList only;
};

// What a scene is made with: the real holders over an in-memory settings store, in the chosen
// language and theme, with no network and no real device. A simulated engraver on a
// pseudo-terminal stands in when a scene needs a connected machine.
class GalleryContext {
 public:
  explicit GalleryContext(const GalleryOptions& options);
  ~GalleryContext();
  GalleryContext(const GalleryContext&) = delete;
  GalleryContext& operator=(const GalleryContext&) = delete;

  const GalleryOptions& options() const { return options_; }
  QSize windowSize() const { return {options_.width, options_.height}; }
  HolderRegistry& holders() { return *holders_; }
  SettingsCubit& settings();
  // A main window of the chosen size for dialogs to open over.
  QWidget* host();

  // Connects the connection holder to a simulated engraver; false when that did not happen in
  // ten seconds.
  bool connectSimulatedEngraver();
  // Runs the event loop until the condition holds (or the time-out passes).
  static bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 10000);

 private:
  GalleryOptions options_;
  std::unique_ptr<SettingsStore> store_;
  std::unique_ptr<SettingsCubit> settings_;
  std::unique_ptr<AppearanceController> appearance_;
  std::unique_ptr<HolderRegistry> holders_;
  std::unique_ptr<sim::SimPtyHost> engraver_;
  std::unique_ptr<QWidget> host_;
};

}  // namespace orbel::gallery
