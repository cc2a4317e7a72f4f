/*
 * Test doubles and a fixture for the content tools. ScriptedFileDialogs stands in for the platform
 * file dialogs, and ContentRig wires the real document, settings and fonts into a ContentImporter
 * whose callbacks only record what they are asked. The constructor installs the dialogs and a
 * manual timer factory as process-wide hooks, and the destructor removes them before the members
 * they point at are destroyed. Build order follows use: fonts come before previews and the
 * document, and the store before settings, all before the importer's context.
 */
#pragma once

#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <deque>

#include "core/paths/file_dialogs.h"
#include "core/settings/settings_cubit.h"
#include "core/settings/settings_store.h"
#include "core/ui/screen_timers.h"
#include "design/font/font_preview.h"
#include "design/font/font_service.h"
#include "design/geometry/curve_tolerance.h"
#include "design/model/document_cubit.h"
#include "features/content/content_importer.h"
#include "features/firmware/manual_timers.h"
#include "l10n/catalogue_installer.h"
#include "support/test_support.h"

namespace orbel::test {

// File dialogs that answer from a queue; an answer can be held back until released, to keep a
// tool waiting in its dialog.
class ScriptedFileDialogs : public QObject, public FileDialogs {
  Q_OBJECT
 public:
  // Each opening takes the front answer; a nullopt answer, or an empty queue, behaves as a
  // cancelled dialog.
  std::deque<std::optional<QString>> answers;
  bool hold = false;
  int opened = 0;
  QStringList lastExtensions;

  QCoro::Task<std::optional<QString>> openFile(QStringList extensions) override {
    // Counted before any hold, so a test can wait for the opening while the tool is still
    // suspended.
    ++opened;
    lastExtensions = extensions;
    if (hold) co_await qCoro(this, &ScriptedFileDialogs::released);
    if (answers.empty()) co_return std::nullopt;
    auto a = answers.front();
    answers.pop_front();
    co_return a;
  }
  // Saving ignores its other arguments and draws from the same queue.
  QCoro::Task<std::optional<QString>> saveFile(QString, QStringList extensions, QString) override {
    return openFile(extensions);
  }
  void release() {
    // Cleared before the signal, so dialogs opened after the release answer at once.
    hold = false;
    Q_EMIT released();
  }

 Q_SIGNALS:
  void released();
};

// The real document, settings and fonts (DejaVu Sans copied into a folder of the test's own),
// the content tools over them, notes collected, screen timers fired by hand.
class ContentRig {
 public:
  ContentRig() {
    // The English catalogue makes the importer's notes comparable with the AppLocalizations texts
    // built in the tests.
    CatalogueInstaller::install(QStringLiteral("en"));
    CurveTolerance::setMm(0.05);
    setScreenTimerFactory(timers.factory());
    setFileDialogs(&dialogs);
    fontDir = dir.filePath(QStringLiteral("fonts"));
    QDir().mkpath(fontDir);
    // The fonts are copied from the system DejaVu folder, so that folder must hold them.
    for (const char* name : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf"}) {
      QFile::copy(QStringLiteral("/usr/share/fonts/truetype/dejavu/") + QLatin1String(name),
                  QDir(fontDir).filePath(QLatin1String(name)));
    }
    fonts = std::make_unique<FontService>(FontService::Config{{fontDir}, false, {}, 1033});
    previews = std::make_unique<FontPreview>(*fonts);
    store = runTask(SettingsStore::openAt(std::nullopt));
    settings = std::make_unique<SettingsCubit>(store->latest(), *store);
    doc = std::make_unique<DocumentCubit>(
        DocumentCubit::Dependencies{{}, fonts.get(), [this] { return QStringLiteral("n%1").arg(++ids); }});
    window = std::make_unique<QWidget>();
    window->resize(1200, 900);
    ContentImporter::Context context{*doc, *settings, *fonts, *previews, window.get()};
    context.note = [this](const QString& text) { notes.push_back(text); };
    context.openProject = [this](const QString& path) { openedProjects.push_back(path); };
    // Every size offer is recorded in fits and answered with autoSize.
    context.askSize = [this](ImportFit fit) { return answerSize(fit); };
    context.newId = [this] { return QStringLiteral("n%1").arg(++ids); };
    importer = std::make_unique<ContentImporter>(std::move(context));
  }
  ~ContentRig() {
    setFileDialogs(nullptr);
    setScreenTimerFactory({});
  }

  QCoro::Task<bool> answerSize(ImportFit fit) {
    fits.push_back(fit);
    co_return autoSize;
  }

  QString write(const QString& name, const QByteArray& bytes) const {
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
    return path;
  }
  QString writePng(const QString& name, QSize size) const {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::darkGray);
    const QString path = dir.filePath(name);
    image.save(path, "PNG");
    return path;
  }

  // The top-level widget of that name, once shown and laid out.
  template <typename T>
  static T* topLevel(const QString& name) {
    // Polls until a visible top-level widget has the name. The last match wins, a widget of the
    // wrong type casts to null, and a window that is never exposed gives null.
    T* found = nullptr;
    waitUntil([&] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == name && w->isVisible()) found = qobject_cast<T*>(w);
      }
      return found != nullptr;
    });
    if (found && !QTest::qWaitForWindowExposed(found)) return nullptr;
    return found;
  }

  QTemporaryDir dir;
  QString fontDir;
  ManualTimers timers;
  ScriptedFileDialogs dialogs;
  std::unique_ptr<FontService> fonts;
  std::unique_ptr<FontPreview> previews;
  std::unique_ptr<SettingsStore> store;
  std::unique_ptr<SettingsCubit> settings;
  std::unique_ptr<DocumentCubit> doc;
  std::unique_ptr<QWidget> window;
  // Declared after everything it was given, so it is destroyed first.
  std::unique_ptr<ContentImporter> importer;
  std::vector<QString> notes;
  std::vector<QString> openedProjects;
  std::vector<ImportFit> fits;
  // True accepts an offered resize; false keeps the drawing's own size.
  bool autoSize = true;
  int ids = 0;
};

}  // namespace orbel::test
