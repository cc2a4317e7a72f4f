/*
 * Turns a program's arguments into clean absolute file paths, resolved against the working
 * directory.
 */
#include "core/paths/command_line_files.h"

#include <QDir>
#include <QRegularExpression>
#include <QUrl>

namespace orbel {

namespace {

// "file:/x", "file:///x", "https://…": a scheme of two or more letters, so "C:\x" stays a path.
bool looksLikeUrl(const QString& argument) {
  static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
  return scheme.match(argument).hasMatch();
}

}  // namespace

QStringList commandLineFiles(const QStringList& arguments, const QString& workingDir) {
  QStringList files;
  bool optionsEnded = false;
  const QDir base(workingDir);
  // Starts at 1 to skip the program's own name.
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    QString argument = arguments[i];
    if (argument.isEmpty()) continue;
    if (!optionsEnded && argument == QLatin1String("--")) {
      optionsEnded = true;
      continue;
    }
    // Before "--", any argument starting with a dash is taken as an option and dropped; after it,
    // "-x" is a file name.
    if (!optionsEnded && argument.startsWith(QLatin1Char('-'))) continue;
    if (looksLikeUrl(argument)) {
      const QUrl url(argument);
      // URLs other than local files, such as https ones, are skipped.
      if (!url.isLocalFile()) continue;
      argument = url.toLocalFile();
    }
    files << QDir::cleanPath(base.absoluteFilePath(argument));
  }
  return files;
}

}  // namespace orbel
