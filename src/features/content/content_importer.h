#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "design/dxf/dxf_entity.h"
#include "design/model/design_element.h"
#include "features/content/import_fit.h"

class QWidget;

namespace orbel {

class DocumentCubit;
class FontPreview;
class FontService;
class SettingsCubit;

// The tools that bring content into the design (text, picture, drawing) and the handler of files
// dropped on the window, with their dialogs and notes. A file that cannot be used ends in a log
// line and a note, and leaves the design exactly as it was.
class ContentImporter : public QObject {
  Q_OBJECT
 public:
  struct Context {
    DocumentCubit& doc;
    SettingsCubit& settings;
    FontService& fonts;
    FontPreview& previews;
    // Parent of the dialogs: the main window, which outlives the tool rail's menus.
    QWidget* window = nullptr;
    std::function<void(const QString&)> note;
    // A dropped project file opens there.
    std::function<void(const QString&)> openProject;
    // The size question; the dialog unless replaced.
    std::function<QCoro::Task<bool>(ImportFit)> askSize;
    // New element ids; fresh UUIDs unless replaced.
    std::function<QString()> newId;
  };

  explicit ContentImporter(Context context, QObject* parent = nullptr);

  QCoro::Task<void> addTextTool();
  QCoro::Task<void> importImageTool();
  QCoro::Task<void> importDxfTool();
  QCoro::Task<void> importDxfPath(QString path);
  QCoro::Task<void> importSvgPath(QString path);
  // Dropped files in order. G-code files are the sender's (the home page routes them): a drop
  // with one imports nothing here.
  QCoro::Task<void> dropFiles(QStringList paths);
  // The selection bar's edit action on a text or a picture.
  QCoro::Task<void> editElement(ElementPtr element);

  // Set while a file tool (picture, drawing) runs; another start returns at once.
  static bool fileToolBusy();

 private:
  QString newId() const;
  void note(const QString& text) const;
  QCoro::Task<bool> importImagePath(QString path);
  // Puts a drawing's outlines into the design, after the size question when they do not fit.
  // tag is the log's area ("[DXF]", "[SVG]"); kept is the note about what was left out.
  QCoro::Task<void> placeDrawing(std::vector<DxfEntity> entities, QString kept, QString tag);

  Context context_;
};

}  // namespace orbel
