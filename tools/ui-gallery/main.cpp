// ui-gallery: renders every page and dialog of the program in representative states to PNG
// files, for one language, theme and window width, and reports texts that do not fit.
//
//   ui-gallery --locale ar --theme dark --width 1280 -o DIR [--height 800] [--scene NAME]...
//
// Exits 1 when a text does not fit its widget, a scene's state cannot be reached or the
// language has no message table of its own; 2 on a usage error.
#include <QApplication>
#include <QCommandLineParser>
#include <QTextStream>

#include "gallery_runner.h"
#include "gallery_scene.h"

namespace {

// The offscreen platform says on every window that it cannot pass size hints on; that is noise
// here, everything else still reaches standard error.
QtMessageHandler previousHandler = nullptr;

void quietOffscreen(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.contains(QLatin1String("propagateSizeHints"))) return;
  if (previousHandler) previousHandler(type, context, message);
}

}  // namespace

int main(int argc, char** argv) {
  // A window system is not needed to draw: the offscreen platform unless one is asked for.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  previousHandler = qInstallMessageHandler(quietOffscreen);
  QApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("ui-gallery"));

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Renders the program's screens to PNG files."));
  parser.addHelpOption();
  const QCommandLineOption locale(QStringLiteral("locale"),
                                  QStringLiteral("Language code (ar de en fr it ja ko pt ru zh)."),
                                  QStringLiteral("code"), QStringLiteral("en"));
  const QCommandLineOption theme(QStringLiteral("theme"), QStringLiteral("light or dark."),
                                 QStringLiteral("theme"), QStringLiteral("light"));
  const QCommandLineOption width(QStringLiteral("width"), QStringLiteral("Window width in logical pixels."),
                                 QStringLiteral("px"), QStringLiteral("1280"));
  const QCommandLineOption height(QStringLiteral("height"),
                                  QStringLiteral("Window height in logical pixels."), QStringLiteral("px"),
                                  QStringLiteral("800"));
  const QCommandLineOption out(QStringList{QStringLiteral("o"), QStringLiteral("out")},
                               QStringLiteral("Folder for the PNG files."), QStringLiteral("dir"));
  const QCommandLineOption scene(QStringLiteral("scene"),
                                 QStringLiteral("Render only this scene (repeatable)."),
                                 QStringLiteral("name"));
  const QCommandLineOption list(QStringLiteral("list"), QStringLiteral("List the scenes and exit."));
  parser.addOptions({locale, theme, width, height, out, scene, list});
  parser.process(app);

  QTextStream output(stdout);
  if (parser.isSet(list)) {
    for (const auto& entry : orbel::gallery::allScenes()) output << entry.name << '\n';
    return 0;
  }
  orbel::gallery::GalleryOptions options;
  options.locale = parser.value(locale);
  options.theme = parser.value(theme);
  bool widthOk = false;
  bool heightOk = false;
  options.width = parser.value(width).toInt(&widthOk);
  options.height = parser.value(height).toInt(&heightOk);
  options.outDir = parser.value(out);
  options.only = parser.values(scene);
  QTextStream errors(stderr);
  if (!widthOk || !heightOk || options.width < 320 || options.height < 240 ||
      (options.theme != QLatin1String("light") && options.theme != QLatin1String("dark"))) {
    errors << "ui-gallery: width and height must be at least 320×240, and the theme light or dark\n";
    return 2;
  }
  const orbel::gallery::GalleryReport report = orbel::gallery::runGallery(options);
  for (const QString& file : report.written) output << file << '\n';
  for (const QString& line : report.describe()) errors << line << '\n';
  return report.ok() ? 0 : 1;
}
