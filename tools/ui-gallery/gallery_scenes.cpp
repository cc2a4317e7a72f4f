/*
 * Joins each feature's scenes in the order shell, home, device, firmware, job, content, which is
 * the order the runner renders them.
 */
#include "gallery_scene.h"

namespace orbel::gallery {

std::vector<GalleryScene> allScenes() {
  std::vector<GalleryScene> scenes;
  for (auto make : {&shellScenes, &homeScenes, &deviceScenes, &firmwareScenes, &jobScenes, &contentScenes}) {
    for (GalleryScene& scene : make()) scenes.push_back(std::move(scene));
  }
  return scenes;
}

}  // namespace orbel::gallery
