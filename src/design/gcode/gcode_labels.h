#pragma once

#include <string>

#include "design/model/design_group.h"

namespace orbel {

// The fixed English texts the builder writes into programs, whatever the user's language is.
struct GcodeLabels {
  static constexpr const char* kNoExportableElements = "No exportable elements on the canvas";
  static constexpr const char* kEnd = "End";
  static constexpr const char* kOpenContours = "Open contours (cannot be filled, output as strokes)";

  // The group's name as shown, in English: a default stored name ("矢量组 n", "图像组 n") becomes
  // "Vector group n" / "Image group n"; any other name stays as stored.
  static std::string groupName(const DesignGroup& group);
  // "<name> (F<feed> S<s> loop <loops> <laser word>)".
  static std::string groupHeader(const DesignGroup& group, const std::string& feedText, int s,
                                 const std::string& laserWord);
};

}  // namespace orbel
