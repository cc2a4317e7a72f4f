// orbel-gcode: writes the G-code program of a design file, exactly the bytes the application
// would stream or upload for it, so jobs can be generated from scripts and measured.
//
//   orbel-gcode DESIGN.orbel [--park X,Y] [--tolerance MM] [-o OUT]

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <cmath>
#include <cstdio>
#include <optional>
#include <variant>

#include "design/gcode/gcode_build_error.h"
#include "design/gcode/gcode_build_result.h"
#include "design/gcode/gcode_builder.h"
#include "design/geometry/curve_tolerance.h"
#include "design/io/design_file.h"
#include "design/io/design_file_error.h"

namespace {

constexpr int kUsageError = 2;
constexpr int kFailure = 1;

void say(const QString& text) {
  std::fputs(text.toLocal8Bit().constData(), stderr);
  std::fputc('\n', stderr);
}

int usage(const QString& problem) {
  say(QStringLiteral("orbel-gcode: ") + problem);
  say(QStringLiteral("usage: orbel-gcode DESIGN.orbel [--park X,Y] [--tolerance MM] [-o OUT]\n"
                     "  --park X,Y      where the head goes after the job, mm (default 0,0)\n"
                     "  --tolerance MM  curve tolerance, %1 to %2 mm (default %3)\n"
                     "  -o OUT          write the program to OUT instead of standard output")
          .arg(orbel::CurveTolerance::kMinMm)
          .arg(orbel::CurveTolerance::kMaxMm)
          .arg(orbel::CurveTolerance::kDefaultMm));
  return kUsageError;
}

std::optional<double> finiteNumber(const QString& text) {
  bool ok = false;
  const double v = text.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

struct Options {
  QString design;
  orbel::Point park;
  double tolerance = orbel::CurveTolerance::kDefaultMm;
  QString output;
};

// The options, or the exit code of a usage error already reported.
std::variant<Options, int> parse(const QStringList& args) {
  Options options;
  for (int i = 0; i < args.size(); ++i) {
    const QString& arg = args[i];
    const bool takesValue =
        arg == QLatin1String("--park") || arg == QLatin1String("--tolerance") || arg == QLatin1String("-o");
    if (takesValue && i + 1 >= args.size()) return usage(arg + QStringLiteral(" needs a value"));
    if (arg == QLatin1String("--park")) {
      const QStringList xy = args[++i].split(QLatin1Char(','));
      const auto x = xy.size() == 2 ? finiteNumber(xy[0]) : std::nullopt;
      const auto y = xy.size() == 2 ? finiteNumber(xy[1]) : std::nullopt;
      if (!x || !y) return usage(QStringLiteral("--park wants two numbers X,Y, not \"%1\"").arg(args[i]));
      options.park = {*x, *y};
    } else if (arg == QLatin1String("--tolerance")) {
      const auto mm = finiteNumber(args[++i]);
      if (!mm || *mm < orbel::CurveTolerance::kMinMm || *mm > orbel::CurveTolerance::kMaxMm) {
        return usage(QStringLiteral("--tolerance wants a number of mm from %1 to %2, not \"%3\"")
                         .arg(orbel::CurveTolerance::kMinMm)
                         .arg(orbel::CurveTolerance::kMaxMm)
                         .arg(args[i]));
      }
      options.tolerance = *mm;
    } else if (arg == QLatin1String("-o")) {
      options.output = args[++i];
    } else if (arg.startsWith(QLatin1Char('-')) && arg != QLatin1String("-")) {
      return usage(QStringLiteral("unknown option ") + arg);
    } else if (options.design.isEmpty()) {
      options.design = arg;
    } else {
      return usage(QStringLiteral("only one design file, not also ") + arg);
    }
  }
  if (options.design.isEmpty()) return usage(QStringLiteral("no design file given"));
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
    say(QStringLiteral("orbel-gcode: cannot write %1: %2").arg(path, file.errorString()));
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const auto parsed = parse(app.arguments().mid(1));
  if (const int* code = std::get_if<int>(&parsed)) return *code;
  const Options& options = std::get<Options>(parsed);

  orbel::DesignFileRead read;
  try {
    read = orbel::DesignFile::load(options.design);
  } catch (const orbel::DesignFileError& e) {
    say(QStringLiteral("orbel-gcode: ") + QString::fromUtf8(e.what()));
    return kFailure;
  }
  if (read.newerSchema)
    say(QStringLiteral("orbel-gcode: warning: written by a newer version; read as far as understood"));
  if (read.skippedGroups > 0 || read.skippedElements > 0) {
    say(QStringLiteral("orbel-gcode: warning: skipped %1 unreadable group(s) and %2 element(s)")
            .arg(read.skippedGroups)
            .arg(read.skippedElements));
  }

  orbel::CurveTolerance::setMm(options.tolerance);
  const orbel::GcodeBuilder builder(options.park, std::nullopt, options.tolerance);
  QByteArray bytes;
  try {
    bytes = orbel::gcodeDeviceBytes(builder.build(read.document));
  } catch (const orbel::GcodeBuildError& e) {
    say(QStringLiteral("orbel-gcode: ") + e.text());
    return kFailure;
  }
  return writeAll(bytes, options.output) ? 0 : kFailure;
}
