#pragma once

#include <QString>
#include <functional>
#include <vector>

class QWidget;

namespace orbel::gallery {

class GalleryContext;

// One picture of the gallery: a page or dialog in a representative state. `make` returns a
// top-level widget (the runner sizes a page to the window, a dialog to its own size) and gives
// up ownership; it returns null when the state could not be reached.
struct GalleryScene {
  QString name;
  std::function<QWidget*(GalleryContext&)> make;
};

// Every scene, feature by feature.
std::vector<GalleryScene> allScenes();

// The scenes of each feature (one file each).
std::vector<GalleryScene> shellScenes();
std::vector<GalleryScene> deviceScenes();
std::vector<GalleryScene> homeScenes();
std::vector<GalleryScene> firmwareScenes();
std::vector<GalleryScene> jobScenes();
std::vector<GalleryScene> contentScenes();

}  // namespace orbel::gallery
