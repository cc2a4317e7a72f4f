/*
 * Traces the image's working picture at its millimetre-per-pixel size, then wraps the paths in a
 * vector element built from the id, group 0 and the image's position; an empty trace gives null.
 */
#include "design/trace/image_trace.h"

#include "design/trace/image_tracer.h"

namespace orbel {

std::shared_ptr<const DxfElement> traceImageElement(const ImageElement& image, const TraceSettings& settings,
                                                    const QString& id) {
  std::vector<VectorPath> paths = ImageTracer::trace(image.workingImage(), settings, image.mmPerPixel());
  if (paths.empty()) return nullptr;
  return std::make_shared<const DxfElement>(ElementCommon{id, 0, image.position(), 1, 1}, std::move(paths));
}

}  // namespace orbel
