/*
 * Renders each chosen scene in turn from one shared context, checks its texts for layout faults,
 * can save it as a PNG, and gathers every outcome into one report. The context is built once for
 * the whole run, so state that a scene leaves in the holders, such as a connection or a document,
 * is still there for later scenes. Each widget is deleted, and its deferred deletions are flushed,
 * before the next scene is made.
 */
#include "gallery_runner.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include "gallery_scene.h"
#include "l10n/app_localizations.h"

namespace orbel::gallery {

namespace {

// Lets layouts, style sheets and short animations settle before the picture is taken.
void settle() {
  // Three rounds, each delivering the posted events and then running the loop for about 30 ms. The
  // condition never holds, so each wait runs to its time-out: about 90 ms in all.
  for (int i = 0; i < 3; ++i) {
    QApplication::sendPostedEvents();
    GalleryContext::waitUntil([] { return false; }, 30);
  }
}

}  // namespace

// Catalogue lines come first, then unreachable scenes, then faults as scene: widget "text":
// problem.
QStringList GalleryReport::describe() const {
  QStringList lines = catalogue;
  for (const QString& scene : unreachable)
    lines << scene + QStringLiteral(": the scene's state could not be reached");
  for (const SceneFault& fault : faults) {
    lines << fault.scene + QStringLiteral(": ") + fault.fault.widget + QStringLiteral(" \"") +
                 fault.fault.text + QStringLiteral("\": ") + fault.fault.problem;
  }
  return lines;
}

GalleryReport runGallery(const GalleryOptions& options) {
  GalleryReport report;
  // Short-circuits: for an unsupported locale the table is never looked up.
  if (!AppLocalizations::isSupported(options.locale) ||
      !lookupAppLocalizations(options.locale).hasOwnTable()) {
    report.catalogue << QStringLiteral("no message table of its own for ") + options.locale;
  }
  // The result of mkpath is not checked; a directory that could not be made only shows as fewer
  // written files.
  if (!options.outDir.isEmpty()) QDir().mkpath(options.outDir);
  GalleryContext context(options);
  for (const GalleryScene& scene : allScenes()) {
    // Names in only that match no scene are ignored without a report.
    if (!options.only.isEmpty() && !options.only.contains(scene.name)) continue;
    QPointer<QWidget> widget = scene.make(context);
    if (!widget) {
      report.unreachable << scene.name;
      continue;
    }
    // A dialog is shown first so that adjustSize sees its polished layout, and is then clipped to
    // the window; in a 1280x800 run, 1400x600 becomes 1280x600.
    if (auto* dialog = qobject_cast<QDialog*>(widget.data())) {
      dialog->show();
      dialog->adjustSize();
      dialog->resize(dialog->size().boundedTo(context.windowSize()));
    } else {
      widget->resize(context.windowSize());
      widget->show();
    }
    settle();
    for (const LayoutFault& fault : findLayoutFaults(widget)) report.faults.push_back({scene.name, fault});
    if (!options.outDir.isEmpty()) {
      const QString file = QDir(options.outDir).filePath(scene.name + QStringLiteral(".png"));
      // Only saves that succeed are listed; a failed save is not counted against ok().
      if (widget->grab().save(file)) report.written << file;
    }
    widget->close();
    delete widget.data();
    // What the scene left behind goes now; the next scene settles on its own.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
  }
  return report;
}

}  // namespace orbel::gallery
