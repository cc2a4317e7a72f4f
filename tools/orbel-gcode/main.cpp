// orbel-gcode: writes the G-code program of a design file, exactly the bytes the application
// would stream or upload for it, so jobs can be generated from scripts and measured. It builds
// with the application's own builder and limits, and speaks the user's language. A DXF or SVG
// drawing stands in for a design as its import would read it: one vector group per colour,
// with the group settings given by switches, at the drawing's own coordinates. With --estimate
// it prints instead one JSON object with the job's running time on a controller with the given
// "$$" settings (or the maker's defaults), its burn and travel lengths and its bounds; FILE is a
// design, a drawing or a G-code program.
//
//   orbel-gcode DESIGN.orbel|DRAWING.dxf|DRAWING.svg [--park X,Y] [--tolerance MM] [-o OUT]
//               [--power PCT] [--speed MM/MIN] [--passes N] [--fill] [--interval MM]
//   orbel-gcode --estimate FILE [--grbl-settings DUMP] [the same switches]
//
// Exit status: 0 program (or estimate) written; 1 none written; 2 wrong arguments; 3 written but
// elements of the design left out. Every reason goes to standard error.

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QSaveFile>
#include <QStringList>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <variant>

#include "connection/protocol/grbl/grbl_config.h"
#include "core/locale/locale_resolver.h"
#include "design/dxf/dxf_units.h"
#include "design/gcode/gcode_build_error.h"
#include "design/gcode/gcode_build_result.h"
#include "design/gcode/gcode_builder.h"
#include "design/gcode/gcode_labels.h"
#include "design/geometry/curve_tolerance.h"
#include "design/io/design_file.h"
#include "design/io/design_file_error.h"
#include "design/io/import_file_kind.h"
#include "design/io/vector_import.h"
#include "design/model/group_settings.h"
#include "design/motion/job_estimate_json.h"
#include "design/motion/job_time_estimator.h"
#include "design/motion/motion_profile.h"
#include "l10n/app_localizations.h"

namespace {

constexpr int kFailure = 1;
constexpr int kUsageError = 2;
constexpr int kLeftOut = 3;

const orbel::AppLocalizations& texts() {
  return orbel::AppLocalizations::of();
}

void say(const QString& text) {
  const QByteArray line = (QStringLiteral("orbel-gcode: ") + text).toUtf8();
  std::fputs(line.constData(), stderr);
  std::fputc('\n', stderr);
}

QString number(double v) {
  return QString::number(v);
}

int usage(const QString& problem) {
  say(problem);
  const QByteArray help =
      texts()
          .gcodeToolUsage(number(orbel::CurveTolerance::kMinMm), number(orbel::CurveTolerance::kMaxMm),
                          number(orbel::CurveTolerance::kDefaultMm))
          .toUtf8();
  std::fputs(help.constData(), stderr);
  std::fputc('\n', stderr);
  const QByteArray drawingHelp = texts().gcodeToolDrawingUsage().toUtf8();
  std::fputs(drawingHelp.constData(), stderr);
  std::fputc('\n', stderr);
  return kUsageError;
}

std::optional<double> finiteNumber(const QString& text) {
  bool ok = false;
  const double v = text.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

struct Options {
  QString design;  // or, with `estimate`, a G-code program unless it ends in .orbel
  bool estimate = false;
  QString settings;  // a "$$" listing
  orbel::Point park;
  double tolerance = orbel::CurveTolerance::kDefaultMm;
  QString output;
  orbel::GroupSettings group;  // for the groups of a drawing
};

// A number of a group switch within its range.
std::optional<double> groupValue(const QString& text, double min, double max) {
  const auto v = finiteNumber(text);
  if (!v || *v < min || *v > max) return std::nullopt;
  return v;
}

// The options, or the exit code of a usage error already reported.
std::variant<Options, int> parse(const QStringList& args) {
  Options options;
  for (int i = 0; i < args.size(); ++i) {
    const QString& arg = args[i];
    const bool groupSwitch = arg == QLatin1String("--power") || arg == QLatin1String("--speed") ||
                             arg == QLatin1String("--passes") || arg == QLatin1String("--interval");
    const bool takesValue = groupSwitch || arg == QLatin1String("--park") ||
                            arg == QLatin1String("--tolerance") || arg == QLatin1String("-o") ||
                            arg == QLatin1String("--estimate") || arg == QLatin1String("--grbl-settings");
    if (takesValue && i + 1 >= args.size()) return usage(texts().gcodeToolNeedsValue(arg));
    if (arg == QLatin1String("--park")) {
      const QStringList xy = args[++i].split(QLatin1Char(','));
      const auto x = xy.size() == 2 ? finiteNumber(xy[0]) : std::nullopt;
      const auto y = xy.size() == 2 ? finiteNumber(xy[1]) : std::nullopt;
      if (!x || !y) return usage(texts().gcodeToolBadPark(args[i]));
      options.park = {*x, *y};
    } else if (arg == QLatin1String("--tolerance")) {
      const auto mm = finiteNumber(args[++i]);
      if (!mm || *mm < orbel::CurveTolerance::kMinMm || *mm > orbel::CurveTolerance::kMaxMm) {
        return usage(texts().gcodeToolBadTolerance(number(orbel::CurveTolerance::kMinMm),
                                                   number(orbel::CurveTolerance::kMaxMm), args[i]));
      }
      options.tolerance = *mm;
    } else if (groupSwitch) {
      const QString& value = args[++i];
      std::optional<double> v;
      if (arg == QLatin1String("--power")) {
        if ((v = groupValue(value, 0, 100))) options.group.power = *v;
      } else if (arg == QLatin1String("--speed")) {
        if ((v = groupValue(value, 1, 100'000))) options.group.feedRate = *v;
      } else if (arg == QLatin1String("--passes")) {
        if ((v = groupValue(value, 1, 1000)) && *v == std::floor(*v))
          options.group.loopCount = int(*v);
        else
          v.reset();
      } else if ((v = groupValue(value, 0.01, 10))) {
        options.group.scanInterval = *v;
      }
      if (!v) return usage(texts().gcodeToolBadGroupValue(arg, value));
    } else if (arg == QLatin1String("--fill")) {
      options.group.fill = true;
    } else if (arg == QLatin1String("-o")) {
      options.output = args[++i];
    } else if (arg == QLatin1String("--grbl-settings")) {
      options.settings = args[++i];
    } else if (arg == QLatin1String("--estimate")) {
      if (options.estimate || !options.design.isEmpty())
        return usage(texts().gcodeToolOneDesign(args[i + 1]));
      options.estimate = true;
      options.design = args[++i];
    } else if (arg.startsWith(QLatin1Char('-')) && arg != QLatin1String("-")) {
      return usage(texts().gcodeToolUnknownOption(arg));
    } else if (options.design.isEmpty()) {
      options.design = arg;
    } else {
      return usage(texts().gcodeToolOneDesign(arg));
    }
  }
  if (options.design.isEmpty()) return usage(texts().gcodeToolNoDesign());
  if (!options.settings.isEmpty() && !options.estimate) {
    return usage(texts().gcodeToolUnknownOption(QStringLiteral("--grbl-settings")));
  }
  return options;
}

bool writeAll(const QByteArray& bytes, const QString& path) {
  if (path.isEmpty()) {
    return std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout) ==
               static_cast<size_t>(bytes.size()) &&
           std::fflush(stdout) == 0;
  }
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    say(texts().gcodeToolCannotWrite(path, file.errorString()));
    return false;
  }
  return true;
}

// The drawing as a design, or the exit code of a failure already reported. What the drawing
// holds that does not become outlines is said, and counts as left out.
std::variant<orbel::DesignDocument, int> drawing(const Options& options, orbel::ImportFileKind kind,
                                                 bool& partsLeftOut) {
  const orbel::VectorImportResult read = orbel::VectorImport::readFile(options.design, kind);
  if (read.failure) {
    switch (*read.failure) {
      case orbel::VectorImportFailure::unreadableFile:
        say(texts().gcodeToolDrawingUnreadable(options.design));
        break;
      case orbel::VectorImportFailure::notSvg:
        say(texts().importSvgNotReadable());
        break;
      case orbel::VectorImportFailure::svgTooLarge:
      case orbel::VectorImportFailure::svgTooComplex:
        say(texts().importSvgTooComplex());
        break;
    }
    return kFailure;
  }
  if (read.dxfUnitsCode != 0) say(texts().importUnitsConverted(orbel::DxfUnits::symbol(read.dxfUnitsCode)));
  if (read.skippedCount > 0) {
    partsLeftOut = true;
    say(kind == orbel::ImportFileKind::svg
            ? texts().importSvgUnsupported(read.skippedCount, read.skippedSummary)
            : texts().importDxfUnsupported(read.skippedCount, read.skippedSummary));
  }
  if (read.entities.empty()) {
    say(texts().importDxfNoEntities());
    return kFailure;
  }
  return orbel::VectorImport::document(read.entities, options.group);
}

// The program of the design, or the exit code of a failure already reported.
std::variant<QByteArray, int> program(const Options& options, std::vector<orbel::LeftOutElement>& leftOut,
                                      bool& partsLeftOut) {
  orbel::DesignFileRead read;
  const std::optional<orbel::ImportFileKind> kind = orbel::ImportFileKinds::of(options.design);
  if (kind && orbel::ImportFileKinds::isDrawing(*kind)) {
    auto document = drawing(options, *kind, partsLeftOut);
    if (const int* code = std::get_if<int>(&document)) return *code;
    read.document = std::get<orbel::DesignDocument>(std::move(document));
  } else {
    try {
      read = orbel::DesignFile::load(options.design);
    } catch (const orbel::DesignFileError& e) {
      say(e.text());
      return kFailure;
    }
  }
  if (read.newerSchema) say(texts().designFileNewerSchema());
  if (read.skippedGroups > 0) say(texts().designFileSkippedGroups(read.skippedGroups));
  leftOut = read.leftOut;

  orbel::CurveTolerance::setMm(options.tolerance);
  const orbel::GcodeBuilder builder(options.park, std::nullopt, options.tolerance);
  std::string text = builder.build(read.document, &leftOut);
  for (const orbel::LeftOutElement& element : leftOut) say(element.text());
  if (text == std::string("; ") + orbel::GcodeLabels::kNoExportableElements) {
    say(texts().gcodeToolNothingToEngrave());
    return kFailure;
  }
  return orbel::gcodeDeviceBytes(text);
}

// A design or a drawing, built into a program; anything else is taken as a G-code program.
bool isDesign(const QString& path) {
  const std::optional<orbel::ImportFileKind> kind = orbel::ImportFileKinds::of(path);
  return path.endsWith(QLatin1String(".orbel"), Qt::CaseInsensitive) ||
         (kind && orbel::ImportFileKinds::isDrawing(*kind));
}

// The whole file, or none after saying why.
std::optional<QByteArray> readFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    say(texts().gcodeToolCannotRead(path, file.errorString()));
    return std::nullopt;
  }
  QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    say(texts().gcodeToolCannotRead(path, file.errorString()));
    return std::nullopt;
  }
  return bytes;
}

// The controller profile of the estimate, or the exit code of a failure already reported.
std::variant<orbel::MotionProfile, int> motionProfile(const Options& options) {
  if (options.settings.isEmpty()) return orbel::MotionProfile::makerDefault();
  const auto listing = readFile(options.settings);
  if (!listing) return kFailure;
  const QStringList lines = QString::fromUtf8(*listing).split(QLatin1Char('\n'));
  const orbel::GrblConfig config = orbel::GrblConfig::parse(lines);
  if (config.isEmpty()) {
    say(texts().gcodeToolNoSettings(options.settings));
    return kFailure;
  }
  return orbel::MotionProfile::fromConfig(config);
}

}  // namespace

// The SVG reader paints into a recording device, which needs the GUI application (never a
// window); everything else runs without it.
bool readsSvg(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (orbel::ImportFileKinds::of(QString::fromLocal8Bit(argv[i])) == orbel::ImportFileKind::svg)
      return true;
  return false;
}

int main(int argc, char** argv) {
  std::unique_ptr<QCoreApplication> application;
  if (readsSvg(argc, argv)) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    application = std::make_unique<QGuiApplication>(argc, argv);
  } else {
    application = std::make_unique<QCoreApplication>(argc, argv);
  }
  QCoreApplication& app = *application;
  orbel::AppLocalizations::setCurrent(orbel::lookupAppLocalizations(orbel::effectiveLocale(std::nullopt)));
  const auto parsed = parse(app.arguments().mid(1));
  if (const int* code = std::get_if<int>(&parsed)) return *code;
  const Options& options = std::get<Options>(parsed);

  std::optional<orbel::MotionProfile> profile;
  if (options.estimate) {
    auto chosen = motionProfile(options);
    if (const int* code = std::get_if<int>(&chosen)) return *code;
    profile = std::get<orbel::MotionProfile>(chosen);
  }

  std::vector<orbel::LeftOutElement> leftOut;
  bool partsLeftOut = false;
  std::variant<QByteArray, int> built = kFailure;
  try {
    if (options.estimate && !isDesign(options.design)) {
      const auto text = readFile(options.design);
      built = text ? std::variant<QByteArray, int>(*text) : kFailure;
    } else {
      built = program(options, leftOut, partsLeftOut);
    }
  } catch (const orbel::GcodeBuildError& e) {
    say(e.text());
    return kFailure;
  } catch (const std::bad_alloc&) {
    say(orbel::GcodeBuildError(orbel::GcodeRefusal::outOfMemory, {}).text());
    return kFailure;
  }
  if (const int* code = std::get_if<int>(&built)) return *code;
  if (profile) {
    const QByteArray& text = std::get<QByteArray>(built);
    const orbel::JobEstimate estimate = orbel::estimateJobTime(
        std::string_view(text.constData(), static_cast<std::size_t>(text.size())), *profile);
    if (estimate.refusedLines > 0) {
      say(texts().gcodeToolRefusedLines(static_cast<qint64>(estimate.refusedLines),
                                        static_cast<qint64>(estimate.firstRefusedLine)));
    }
    const std::string json = orbel::jobEstimateJson(estimate) + "\n";
    if (!writeAll(QByteArray::fromStdString(json), options.output)) return kFailure;
  } else if (!writeAll(std::get<QByteArray>(built), options.output)) {
    return kFailure;
  }
  if (!leftOut.empty()) {
    say(texts().gcodeToolLeftOut(static_cast<qint64>(leftOut.size())));
    return kLeftOut;
  }
  return partsLeftOut ? kLeftOut : 0;
}
