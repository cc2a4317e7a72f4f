#pragma once

#include <QString>
#include <QStringList>

namespace orbel {

// The files named on the program's command line (the file manager's "Open with" passes one),
// as absolute local paths in the order given. The first argument is the program. Options
// ("-", "-x", "--name", "--name=value") are not files, except after "--". A file: URL becomes its
// local path; any other URL is passed over. A relative path is taken from workingDir.
QStringList commandLineFiles(const QStringList& arguments, const QString& workingDir);

}  // namespace orbel
