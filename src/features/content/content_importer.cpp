/*
 * Runs the content tools against the document held in Context.doc. Each coroutine awaits a dialog,
 * picker or file read, then checks a QPointer to itself and stops if the importer was destroyed
 * during the wait. Picture and drawing files are read through ImportFiles; drawings then go to
 * placeDrawing, which may ask the size question before adding the outlines at the chosen scale.
 * The picture and drawing tools share one program-wide busy flag, and failures end in a log line
 * and, while the importer lives, a note.
 */
#include "features/content/content_importer.h"

#include <QFileInfo>
#include <exception>

#include "core/logging/app_logger.h"
#include "core/paths/file_dialogs.h"
#include "design/geometry/vector_path.h"
#include "design/model/document_cubit.h"
#include "design/model/image_element.h"
#include "design/model/text_element.h"
#include "features/content/drop_plan.h"
#include "features/content/import_files.h"
#include "features/content/import_kind.h"
#include "features/content/import_size_dialog.h"
#include "features/image/image_editor_dialog.h"
#include "features/text/text_dialog.h"
#include "l10n/app_localizations.h"

namespace orbel {

namespace {

// One flag for the whole program: a file tool started while another one runs does nothing.
bool gFileToolBusy = false;

// Sets the flag for a tool's run and clears it on every way out.
class BusyScope {
 public:
  BusyScope() { gFileToolBusy = true; }
  // In a coroutine this runs when the frame is destroyed, so the flag clears on co_return, on an
  // exception, or when the task is dropped mid-wait.
  ~BusyScope() { gFileToolBusy = false; }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;
};

}  // namespace

// A missing askSize is filled with the dialog; the window is held as a QPointer so the lambda
// passes null rather than a deleted widget if the window goes first.
ContentImporter::ContentImporter(Context context, QObject* parent)
    : QObject(parent), context_(std::move(context)) {
  if (!context_.askSize) {
    QPointer<QWidget> window = context_.window;
    context_.askSize = [window](ImportFit fit) { return ImportSizeDialog::ask(window, fit); };
  }
}

bool ContentImporter::fileToolBusy() {
  return gFileToolBusy;
}

// The Context hook, when set, decides ids, so repeatable ids can be supplied instead of
// newElementId's.
QString ContentImporter::newId() const {
  return context_.newId ? context_.newId() : newElementId();
}

// Without a note callback, notes are dropped silently; every caller goes through here.
void ContentImporter::note(const QString& text) const {
  if (context_.note) context_.note(text);
}

// The dialog's element is copied with a fresh id before it goes into the document; a cancelled
// dialog or an empty element adds nothing.
QCoro::Task<void> ContentImporter::addTextTool() {
  QPointer<ContentImporter> self(this);
  const TextDialog::Context dialog{context_.settings, context_.fonts, context_.previews, context_.window};
  const std::optional<TextDialog::Result> result = co_await TextDialog::ask(dialog);
  if (!self || !result || !result->element) co_return;
  auto element = std::static_pointer_cast<const TextElement>(result->element->copyWith({.id = newId()}));
  context_.doc.addTextElement(element, result->fill);
  AppLogger::instance().info(QStringLiteral("[文字] 已添加: \"") + element->text() + QStringLiteral("\" 高") +
                             QString::number(element->heightMm()) + QStringLiteral("mm 填充=") +
                             (result->fill ? QStringLiteral("true") : QStringLiteral("false")));
}

// A text's fill comes from its group's settings, and a missing group counts as no fill. A picture
// is only updated if its id is still in the document after the dialog closes. Elements of other
// kinds are left alone.
QCoro::Task<void> ContentImporter::editElement(ElementPtr element) {
  if (!element) co_return;
  QPointer<ContentImporter> self(this);
  if (auto text = std::dynamic_pointer_cast<const TextElement>(element)) {
    const DesignGroup* group = context_.doc.document().groupByIndex(text->groupIndex());
    const bool fill = group && group->settings.fill;
    const TextDialog::Context dialog{context_.settings, context_.fonts, context_.previews, context_.window};
    const auto result = co_await TextDialog::ask(dialog, text, fill);
    if (!self || !result || !result->element) co_return;
    context_.doc.replaceTextElement(text->id(), result->element, result->fill);
  } else if (auto image = std::dynamic_pointer_cast<const ImageElement>(element)) {
    const auto edited = co_await ImageEditorDialog::ask(context_.settings, image, context_.window);
    if (!self || !edited || !context_.doc.document().elementById(image->id())) co_return;
    context_.doc.updateElement(edited);
  }
}

// Returns false when the file cannot be read or decoded, or the importer is gone; it does not
// touch the busy flag, so drops can call it directly.
QCoro::Task<bool> ContentImporter::importImagePath(QString path) {
  QPointer<ContentImporter> self(this);
  const auto element = co_await ImportFiles::buildImageElement(newId(), path);
  if (!self || !element) co_return false;
  context_.doc.addImageElement(element);
  co_return true;
}

QCoro::Task<void> ContentImporter::importImageTool() {
  // The check comes before BusyScope, so a refused start leaves the running tool's flag as it is.
  if (gFileToolBusy) co_return;
  BusyScope busy;
  AppLogger& log = AppLogger::instance();
  QPointer<ContentImporter> self(this);
  log.info(QStringLiteral("[图像] 开始导入"));
  std::optional<PickedFile> picked;
  // A picker that throws is logged and, while the importer lives, noted; the flag still clears
  // when the coroutine ends.
  try {
    picked = co_await pickSingleFile(extensionsOf(ImportKind::image));
  } catch (const std::exception& e) {
    log.error(QStringLiteral("[图像] 打开文件选择器失败"), QString::fromUtf8(e.what()));
    if (self) note(AppLocalizations::of().importFilePickerFailed());
    co_return;
  }
  if (!self) co_return;
  if (!picked) {
    log.info(QStringLiteral("[图像] 用户取消选择"));
    co_return;
  }
  log.info(QStringLiteral("[图像] 选中: name=") + picked->name + QStringLiteral(" path=") + picked->path +
           QStringLiteral(" bytes=null size=") + QString::number(QFileInfo(picked->path).size()));
  const bool added = co_await importImagePath(picked->path);
  if (!self) co_return;
  // False here covers both an unreadable and an undecodable file; both get the decode-failed note.
  if (!added) {
    note(AppLocalizations::of().importImageDecodeFailed());
    co_return;
  }
  log.info(QStringLiteral("[图像] 已添加到新图像组"));
}

QCoro::Task<void> ContentImporter::importDxfTool() {
  if (gFileToolBusy) co_return;
  BusyScope busy;
  AppLogger& log = AppLogger::instance();
  const AppLocalizations& l = AppLocalizations::of();
  QPointer<ContentImporter> self(this);
  log.info(QStringLiteral("[DXF] 开始导入"));
  std::optional<PickedFile> picked;
  try {
    picked = co_await pickSingleFile(extensionsOf(ImportKind::dxf));
  } catch (const std::exception& e) {
    log.error(QStringLiteral("[DXF] 打开文件选择器失败"), QString::fromUtf8(e.what()));
    if (self) note(l.importFilePickerFailed());
    co_return;
  }
  if (!self) co_return;
  if (!picked) {
    log.info(QStringLiteral("[DXF] 用户取消选择"));
    co_return;
  }
  // The picked name is checked again against the dxf extensions, and anything else ends with a
  // note before any read.
  if (!hasAllowedExtension(picked->name, extensionsOf(ImportKind::dxf))) {
    log.info(QStringLiteral("[DXF] 选中的不是 dxf: ") + picked->name);
    note(l.importSelectDxfOnly());
    co_return;
  }
  log.info(QStringLiteral("[DXF] 选中: ") + picked->path);
  // Errors thrown while importing are caught here, so the tool ends with a log line and a note
  // rather than an exception.
  try {
    co_await importDxfPath(picked->path);
  } catch (const std::exception& e) {
    log.error(QStringLiteral("[DXF] 导入失败"), QString::fromUtf8(e.what()));
    if (self) note(l.importDxfFailed());
  }
}

// kept is filled by the skip callback during the read; an empty result is noted with that text if
// there was any, else with the no-entities text.
QCoro::Task<void> ContentImporter::importDxfPath(QString path) {
  QPointer<ContentImporter> self(this);
  QString kept;
  // Named before the wait (see the coroutine notes in ENGINEERING.md).
  ImportFiles::SkippedCallback keep = [&kept](const QString& summary, int count) {
    kept = AppLocalizations::of().importDxfUnsupported(count, summary);
  };
  std::vector<DxfEntity> entities = co_await ImportFiles::buildDxfEntities(path, keep);
  if (!self) co_return;
  if (entities.empty()) {
    note(kept.isEmpty() ? AppLocalizations::of().importDxfNoEntities() : kept);
    co_return;
  }
  co_await placeDrawing(std::move(entities), kept, QStringLiteral("[DXF] "));
}

// A read can fill refused, kept, both or neither, and the empty-result note takes the first
// present: a refused document shows the refusal even when parts were also left out.
QCoro::Task<void> ContentImporter::importSvgPath(QString path) {
  QPointer<ContentImporter> self(this);
  QString kept;
  QString refused;
  ImportFiles::SkippedCallback keep = [&kept](const QString& summary, int count) {
    kept = AppLocalizations::of().importSvgUnsupported(count, summary);
  };
  ImportFiles::RefusedCallback refuse = [&refused](SvgRefusal reason) {
    refused = reason == SvgRefusal::notSvg ? AppLocalizations::of().importSvgNotReadable()
                                           : AppLocalizations::of().importSvgTooComplex();
  };
  std::vector<DxfEntity> entities = co_await ImportFiles::buildSvgEntities(path, keep, refuse);
  if (!self) co_return;
  if (entities.empty()) {
    // Nothing to draw: refused, only left-out parts, or unreadable.
    note(!refused.isEmpty() ? refused
         : !kept.isEmpty()  ? kept
                            : AppLocalizations::of().importSvgNotReadable());
    co_return;
  }
  co_await placeDrawing(std::move(entities), kept, QStringLiteral("[SVG] "));
}

// The size check uses the union of all outline bounds. For example, an 800×400 drawing in a
// 400×300 area is too large; its factor is min(0.5, 0.75)×0.5 = 0.25, so answering automatic adds
// it at 200×100. Declining, or a drawing that needs no fit, keeps scale 1.
QCoro::Task<void> ContentImporter::placeDrawing(std::vector<DxfEntity> entities, QString kept, QString tag) {
  AppLogger& log = AppLogger::instance();
  QPointer<ContentImporter> self(this);
  std::vector<VectorPath> paths;
  paths.reserve(entities.size());
  for (const DxfEntity& e : entities) paths.push_back(e.path);
  const Rect bounds = unionPathBounds(paths);
  double scale = 1;
  if (const auto fit =
          ImportFit::evaluate(QSizeF(bounds.width(), bounds.height()), context_.doc.workArea())) {
    const bool automatic = co_await context_.askSize(*fit);
    if (!self) co_return;
    if (automatic) {
      scale = fit->factor;
      log.info(tag + QStringLiteral("自动大小: ") + ImportFit::issueName(fit->issue) + QLatin1Char(' ') +
               QString::number(fit->size.width(), 'f', 1) + QStringLiteral("×") +
               QString::number(fit->size.height(), 'f', 1) + QStringLiteral(" -> ×") +
               QString::number(scale, 'f', 4));
    }
  }
  context_.doc.addDxfEntities(entities, scale);
  // The left-out note follows a successful add, so a partly imported drawing still tells what was
  // dropped.
  if (!kept.isEmpty()) note(kept);
  log.info(tag + QStringLiteral("已按颜色分组添加为独立矢量元素"));
}

// Files are taken one after another, each awaited before the next starts; a drop holding any
// G-code path imports nothing here.
QCoro::Task<void> ContentImporter::dropFiles(QStringList paths) {
  QPointer<ContentImporter> self(this);
  const DropPlan plan = DropPlan::of(paths);
  if (plan.gcode) co_return;
  for (const auto& [kind, path] : plan.files) {
    // Checked before each file, since the importer can be destroyed while an earlier file is
    // awaited.
    if (!self) co_return;
    switch (kind) {
      case ImportKind::image:
        // A picture that does not decode is passed over; the log tells why.
        co_await importImagePath(path);
        break;
      case ImportKind::dxf:
        co_await importDxfPath(path);
        break;
      case ImportKind::svg:
        co_await importSvgPath(path);
        break;
      case ImportKind::design:
        // Without an openProject callback, a dropped project file is ignored.
        if (context_.openProject) context_.openProject(path);
        break;
      // G-code entries do not occur in plan.files, since DropPlan::of returns at the first G-code
      // path; unknown files are only logged.
      case ImportKind::gcode:
      case ImportKind::none:
        AppLogger::instance().warning(QStringLiteral("[拖放] 不支持的文件类型: ") + path);
        break;
    }
  }
}

}  // namespace orbel
