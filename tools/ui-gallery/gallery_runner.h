#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "gallery_context.h"
#include "layout_check.h"

namespace orbel::gallery {

struct SceneFault {
  QString scene;
  LayoutFault fault;
};

struct GalleryReport {
  QStringList written;      // the PNG files made
  QStringList unreachable;  // scenes whose state could not be reached
  QStringList catalogue;    // problems with the language's texts
  std::vector<SceneFault> faults;

  bool ok() const { return unreachable.isEmpty() && catalogue.isEmpty() && faults.empty(); }
  // One line per problem, for a person to read.
  QStringList describe() const;
};

// Renders every scene (or the chosen ones) in one language, theme and width to
// <outDir>/<scene>.png, and checks that every text fits its widget. Needs a QApplication.
GalleryReport runGallery(const GalleryOptions& options);

}  // namespace orbel::gallery
