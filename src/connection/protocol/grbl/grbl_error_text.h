#pragma once

#include <QString>
#include <QStringView>
#include <optional>

namespace orbel {

// What a GRBL 1.1 controller means by an error code, in the words its own manual uses (the
// controller reports only the number). Empty for a code GRBL 1.1 does not define.
QString grblErrorMeaning(int code);
// The code of an "error:N" line (surrounding blanks allowed), or none for any other text.
std::optional<int> grblErrorCode(QStringView line);
// The line unchanged, followed by " (" + meaning + ")" when it is a known GRBL error.
QString describeGrblError(const QString& line);

}  // namespace orbel
