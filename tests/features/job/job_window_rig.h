/*
 * Builds the whole application window on a shell rig's holders, starts the simulator process with
 * a record file in a temporary folder, connects to it over USB and waits for an expected machine
 * state. Tests then drive the window and read back what the simulator recorded. SimRecordView
 * turns the record's JSON into plain lists. JobWindowRig owns the folder, the process, the rig and
 * the window. Its constructor never fails outright but leaves `exposed` and `connected` for tests
 * to check before they use `home` or the machine. Helpers find visible widgets by object name,
 * press buttons, answer dialogs, poll the record and build a reference program with the external
 * G-code tool.
 */
#pragma once

// The whole window on the real holders, connected through the connection holder and the real
// serial transport to the engraver-sim program on a pseudo-terminal, which keeps a record of
// what it took and burnt.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <array>
#include <memory>

#include "core/async/detached.h"
#include "core/settings/settings_cubit.h"
#include "design/canvas/design_canvas.h"
#include "design/geometry/curve_tolerance.h"
#include "design/io/design_file.h"
#include "design/model/document_cubit.h"
#include "design/model/image_element.h"
#include "design/model/text_element.h"
#include "features/device/connection_parking_area.h"
#include "features/device/gcode_reader.h"
#include "features/home/home_page.h"
#include "features/shell/app_shell.h"
#include "features/shell/shell_test_rig.h"
#include "l10n/catalogue_installer.h"
#include "support/engraver_sim_process.h"

namespace orbel::test {

// What the simulator did, as its record file says.
struct SimRecordView {
  QString state;
  double laserPower = 0;
  QStringList received;
  QStringList jobLines;
  std::vector<std::array<double, 5>> burns;  // x1, y1, x2, y2, power
  QStringList violations;

  // Returns nullopt when the file cannot be opened or holds no non-empty JSON object. Missing keys
  // give an empty string, zero or empty lists.
  static std::optional<SimRecordView> read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QJsonObject o = QJsonDocument::fromJson(file.readAll()).object();
    // Invalid or partly written JSON parses to an empty object, so a read that overlaps a rewrite
    // counts as no record and a poller simply tries again.
    if (o.isEmpty()) return std::nullopt;
    SimRecordView v;
    v.state = o.value(QStringLiteral("state")).toString();
    v.laserPower = o.value(QStringLiteral("laserPower")).toDouble();
    for (const auto& line : o.value(QStringLiteral("received")).toArray()) v.received << line.toString();
    for (const auto& line : o.value(QStringLiteral("jobLines")).toArray()) v.jobLines << line.toString();
    for (const auto& b : o.value(QStringLiteral("burns")).toArray()) {
      const QJsonArray a = b.toArray();
      v.burns.push_back(
          {a[0].toDouble(), a[1].toDouble(), a[2].toDouble(), a[3].toDouble(), a[4].toDouble()});
    }
    for (const auto& t : o.value(QStringLiteral("violations")).toArray()) v.violations << t.toString();
    return v;
  }
};

class JobWindowRig {
 public:
  static constexpr auto kJobTime = std::chrono::seconds(60);

  // Connects and waits until the machine reports the expected state.
  explicit JobWindowRig(QStringList simArguments, GrblState expected = GrblState::idle) {
    // Language and curve tolerance are set through static calls before any widget exists, so the
    // window and the generated geometry are built with them.
    CatalogueInstaller::install(QStringLiteral("en"));
    CurveTolerance::setMm(0.05);
    rig = std::make_unique<ShellRig>();
    shell = std::make_unique<AppShell>(rig->holders);
    shell->resize(1280, 800);
    shell->show();
    // The constructor carries on even if the window never appears; tests read `exposed` to tell.
    exposed = QTest::qWaitForWindowExposed(shell.get());
    recordPath = dir.filePath(QStringLiteral("sim.json"));
    // The record file lives in the temporary folder and is handed to the simulator, so each rig
    // reads only its own simulator's record.
    simArguments << QStringLiteral("--record") << recordPath;
    path = sim.start(simArguments);
    // An empty device path means the simulator did not start: the rig stays with `connected` false
    // and `home` null, because the assignment below is skipped.
    if (path.isEmpty()) return;
    // The connection coroutine is started without being awaited; the waitUntil below pumps events
    // until the runtime is attached and reports a status whose state equals `expected`, for at
    // most 20 s.
    runDetached(rig->connection().connectUsb(path));
    connected = waitUntil(
        [this, expected] {
          const GrblRuntimeState& s = rig->runtime().state();
          return s.attached && s.status && s.status->state == expected;
        },
        std::chrono::seconds(20));
    // Null if the home page slot does not hold a HomePage.
    home = qobject_cast<HomePage*>(shell->page(AppShell::homePage));
  }

  ~JobWindowRig() {
    // Dialogs still open answer nothing, so no flow waits on a window that goes.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
    // Lets the effects of the rejections run while shell, rig and process still exist, since
    // members are destroyed only after this body.
    QCoreApplication::processEvents();
  }

  DocumentCubit& doc() { return rig->holders.get<DocumentCubit>(); }
  GrblRuntimeCubit& runtime() { return rig->runtime(); }
  SettingsCubit& settings() { return *rig->settings; }

  // Looks at each top-level widget itself, then at its descendants with that object name, and
  // returns the first visible match or nullptr. Hidden widgets with the name are passed over, so a
  // closed dialog is not found.
  template <typename T>
  T* find(const QString& name) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* t = qobject_cast<T*>(w); t && w->objectName() == name && w->isVisible()) return t;
      for (T* t : w->findChildren<T*>(name))
        if (t->isVisible()) return t;
    }
    return nullptr;
  }

  // A text, a rectangle drawn with the canvas's rectangle tool and a black picture, apart.
  void addDesign() {
    const auto text = TextElement::build({QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"),
                                          QStringLiteral("text"),
                                          QStringLiteral("Ab"),
                                          0,
                                          8,
                                          1.0,
                                          0,
                                          {20, 20},
                                          1,
                                          1,
                                          std::nullopt});
    doc().addTextElement(text, false);
    // With the rectangle tool chosen, one click at design point (90, 60), converted to screen
    // coordinates, draws the rectangle.
    doc().setDrawTool(ShapeType::rect);
    DesignCanvas* canvas = home->canvas();
    const QPoint at = canvas->screenPoint({90, 60});
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, at);
    // A 60 by 40 pixel all-black picture, written as a PNG into the temporary folder so the
    // element has a real file path.
    QImage picture(60, 40, QImage::Format_ARGB32);
    picture.fill(Qt::black);
    doc().addImageElement(ImageElement::imported(QStringLiteral("picture"), picture, imagePath(picture)));
    // Later steps start with nothing selected.
    doc().clearSelection();
  }

  QString imagePath(const QImage& picture) {
    // Each call overwrites the same picture.png; the result of save is not checked.
    const QString file = dir.filePath(QStringLiteral("picture.png"));
    picture.save(file);
    return file;
  }

  void press(const char* name) {
    auto* button = find<QToolButton>(QString::fromLatin1(name));
    // A fatal assertion here leaves only this helper; the calling test goes on unless it checks
    // for fatal failures.
    ASSERT_NE(button, nullptr) << name;
    QTest::mouseClick(button, Qt::LeftButton);
  }

  // Waits for the dialog and presses one of its buttons.
  void answer(const char* dialog, const char* button = "JobDialogConfirm") {
    // Polls with waitUntil's default limit.
    ASSERT_TRUE(waitUntil([&] { return find<QDialog>(QString::fromLatin1(dialog)) != nullptr; }))
        << "no dialog " << dialog;
    // Looked up again because the lambda above discards what it found.
    QDialog* d = find<QDialog>(QString::fromLatin1(dialog));
    auto* b = d->findChild<QPushButton*>(QString::fromLatin1(button));
    ASSERT_NE(b, nullptr) << button;
    b->click();
  }

  std::optional<SimRecordView> record() const { return SimRecordView::read(recordPath); }

  // Waits until the simulator's record satisfies the condition (it is rewritten every 100 ms).
  std::optional<SimRecordView> recordWhen(const std::function<bool(const SimRecordView&)>& done,
                                          std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    // Holds the latest read even when the condition was never met, so the result may be a record
    // that fails `done`, or nullopt; callers check it again.
    std::optional<SimRecordView> last;
    waitUntil(
        [&] {
          last = record();
          return last && done(*last);
        },
        limit);
    return last;
  }

  // The program orbel-gcode writes for the design as it is now, saved to a file.
  QByteArray orbelGcode() {
    const QString design = dir.filePath(QStringLiteral("design.orbel"));
    DesignFile::save(design, doc().document());
    // The park point comes from the parking setting resolved against the size of the current
    // connection's parking area, and is passed as "x,y".
    const QPointF park = settings().state().parking().resolve(parkingAreaFor(rig->connection()).size());
    const QString out = dir.filePath(QStringLiteral("design.nc"));
    QProcess tool;
    tool.start(QStringLiteral(ORBEL_GCODE_PROGRAM),
               {design, QStringLiteral("--park"), QStringLiteral("%1,%2").arg(park.x()).arg(park.y()),
                QStringLiteral("-o"), out});
    // Waits up to 60 s; a timeout or a non-zero exit records a non-fatal failure with the tool's
    // error output and returns an empty program.
    if (!tool.waitForFinished(60000) || tool.exitCode() != 0) {
      ADD_FAILURE() << "orbel-gcode: " << tool.readAllStandardError().toStdString();
      return {};
    }
    QFile file(out);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
  }

  // The lines a program sends to the controller, in order.
  static QStringList sendable(const QByteArray& program) {
    QStringList out;
    // Each byte of the program becomes one character; lines come out until the reader returns an
    // empty optional.
    GcodeReader reader(QString::fromLatin1(program));
    while (const auto line = reader.next()) out << *line;
    return out;
  }

  // Declared first, so it is removed last, after the simulator and window that use files inside
  // it.
  QTemporaryDir dir;
  EngraverSimProcess sim;
  QString path;
  QString recordPath;
  std::unique_ptr<ShellRig> rig;
  // Declared after `rig`, so it is destroyed before the holders it was built on.
  std::unique_ptr<AppShell> shell;
  HomePage* home = nullptr;
  bool exposed = false;
  bool connected = false;
};

}  // namespace orbel::test
