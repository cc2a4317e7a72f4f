#pragma once

#include <QString>
#include <memory>

#include "design/model/dxf_element.h"
#include "design/model/image_element.h"
#include "design/trace/trace_settings.h"

namespace orbel {

// An image element turned into a vector element: the picture as it is engraved (after crop,
// turns, mirror and inversion) traced at its output size and laid exactly over it, in group 0
// (the document places it in a vector group). Nothing when the trace gives no outline.
std::shared_ptr<const DxfElement> traceImageElement(const ImageElement& image, const TraceSettings& settings,
                                                    const QString& id);

}  // namespace orbel
