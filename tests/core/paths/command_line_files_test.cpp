#include "core/paths/command_line_files.h"

#include <gtest/gtest.h>

namespace orbel {
namespace {

TEST(CommandLineFilesTest, TakesFilesAsAbsolutePathsAndSkipsOptions) {
  const QString cwd = QStringLiteral("/home/ann/jobs");
  struct Case {
    QStringList arguments;  // after the program's own name
    QStringList files;
  };
  const std::vector<Case> cases{
      {{}, {}},
      {{QStringLiteral("/tmp/a.orbel")}, {QStringLiteral("/tmp/a.orbel")}},
      {{QStringLiteral("sign.dxf")}, {QStringLiteral("/home/ann/jobs/sign.dxf")}},
      {{QStringLiteral("../logo.svg"), QStringLiteral("./cut.nc")},
       {QStringLiteral("/home/ann/logo.svg"), QStringLiteral("/home/ann/jobs/cut.nc")}},
      // Options are not files, whatever their form.
      {{QStringLiteral("--verbose"), QStringLiteral("-x"), QStringLiteral("--name=a.orbel"),
        QStringLiteral("b.orbel")},
       {QStringLiteral("/home/ann/jobs/b.orbel")}},
      // After "--" a name that starts with a dash is a file.
      {{QStringLiteral("--"), QStringLiteral("-odd.orbel"), QStringLiteral("--")},
       {QStringLiteral("/home/ann/jobs/-odd.orbel"), QStringLiteral("/home/ann/jobs/--")}},
      // Launchers that pass URLs: local files become paths (escapes decoded), others are passed over.
      {{QStringLiteral("file:///home/ann/My%20Sign.orbel"), QStringLiteral("https://example.com/x.orbel")},
       {QStringLiteral("/home/ann/My Sign.orbel")}},
      {{QString(), QStringLiteral("-")}, {}},
      {{QStringLiteral("/tmp//deep/../a.orbel")}, {QStringLiteral("/tmp/a.orbel")}},
  };
  for (const Case& c : cases) {
    const QStringList arguments = QStringList{QStringLiteral("ruva-orbel")} + c.arguments;
    EXPECT_EQ(commandLineFiles(arguments, cwd), c.files) << c.arguments.join(QLatin1Char(' ')).toStdString();
  }
}

}  // namespace
}  // namespace orbel
