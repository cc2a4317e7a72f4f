#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QWidget>
#include <functional>

#include "app.h"
#include "core/crash/crash_handlers.h"
#include "core/logging/app_logger.h"
#include "core/paths/app_paths.h"
#include "design/io/design_file.h"
#include "design/model/document_cubit.h"
#include "design/model/shape_element.h"
#include "features/project/project_cubit.h"
#include "support/test_support.h"

namespace orbel {
namespace {

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

QByteArray designWithTwoSquares() {
  DocumentCubit doc;
  for (const char* id : {"a", "b"}) {
    doc.addDrawnShape(std::make_shared<const ShapeElement>(
        ElementCommon{QString::fromLatin1(id), 0, {40, 40}}, ShapeType::rect, 20, 20, 0));
  }
  return DesignFile::encode(doc.document());
}

// One line, 50 mm long: fits the default work area, so no size question comes first.
const QByteArray kLineDxf =
    "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n50\n21\n0\n0\nENDSEC\n0\nEOF\n";

QWidget* blockedDialog() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() == QLatin1String("JobBlockedDialog") && widget->isVisible()) return widget;
  }
  return nullptr;
}

// Answers the question, if one is open, and waits until the flow that asked it has ended (it
// deletes the dialog last).
void dismissBlockedDialog() {
  const QPointer<QWidget> dialog = blockedDialog();
  if (!dialog) return;
  QMetaObject::invokeMethod(dialog, "reject");
  EXPECT_TRUE(test::waitUntil([&] { return dialog.isNull(); }));
}

// A file named on the command line is taken as a drop on the window: a design opens as the
// project, a drawing (DXF, SVG) is imported into a new design, a G-code file goes to the sender
// (which, with no engraver connected, says so).
TEST(CommandLineOpenTest, NamedFileIsTakenByItsKind) {
  struct Case {
    const char* name;
    QByteArray content;
    std::function<bool(Application&, const QString& path)> done;
  };
  const std::vector<Case> cases{
      {"sign.orbel", designWithTwoSquares(),
       [](Application& app, const QString& path) {
         return app.holders().get<ProjectCubit>().state().path == path &&
                app.holders().get<DocumentCubit>().document().elements().size() == 2;
       }},
      {"line.dxf", kLineDxf,
       [](Application& app, const QString&) {
         return app.holders().get<ProjectCubit>().state().path.isEmpty() &&
                app.holders().get<DocumentCubit>().document().elements().size() == 1;
       }},
      {"logo.svg",
       R"(<svg xmlns="http://www.w3.org/2000/svg" width="100mm" height="100mm" viewBox="0 0 100 100">)"
       R"(<circle cx="50" cy="50" r="40"/></svg>)",
       [](Application& app, const QString&) {
         return app.holders().get<DocumentCubit>().document().elements().size() == 1;
       }},
      {"job.nc", "G0 X1 Y1\nM5\n", [](Application&, const QString&) { return blockedDialog() != nullptr; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir appData;
    QTemporaryDir files;
    test::ScopedEnv env("APPDATA", appData.path().toUtf8());
    AppLogger::instance().resetForTesting();
    const QString path = files.filePath(QString::fromLatin1(c.name));
    writeFile(path, c.content);
    {
      Application app;
      app.start({path});
      EXPECT_TRUE(test::waitUntil([&] { return c.done(app, path); }));
      dismissBlockedDialog();
    }
    uninstallCrashHandlersForTesting();
    AppLogger::instance().resetForTesting();
    AppPaths::resetForTesting();
  }
}

}  // namespace
}  // namespace orbel
