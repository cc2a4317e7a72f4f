#pragma once

#include "core/ui/app_icons.h"

#include <QFrame>
#include <functional>
#include <optional>

#include "core/state/cubit.h"
#include "design/model/shape_type.h"

class QColor;
class QToolButton;

namespace orbel {

class DocumentCubit;

// The column of tools beside the canvas: pin, the content tools (image, text, DXF, G-code) and
// the drawing tools. The armed drawing tool is highlighted; tapping it again disarms it.
class ToolRail : public QFrame {
  Q_OBJECT

 public:
  static constexpr int kWidth = 56;

  // What the content tools open; each is filled by its own feature.
  struct Hooks {
    std::function<void()> importImage;
    std::function<void()> addText;
    std::function<void()> importDxf;
    std::function<void()> importGcode;
    std::function<void(const QString&)> showHint;  // shown for 3 s
    std::function<void()> closeFloating;           // the floating rail closes on a choice
    std::function<void()> togglePinned;
  };

  ToolRail(DocumentCubit& doc, Hooks hooks, QWidget* parent = nullptr);

  void setPinned(bool pinned);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  QToolButton* addButton(const QString& name, AppIcon icon);
  // The button's icon in that colour (the palette's text colour when invalid).
  static void paintIcon(QToolButton* b, const QColor& color);
  void retranslate();
  void refreshArmed(std::optional<ShapeType> tool);
  void armOrDisarm(ShapeType tool);

  DocumentCubit& doc_;
  Hooks hooks_;
  bool pinned_ = false;
  QToolButton* pin_;
  QToolButton* image_;
  QToolButton* text_;
  QToolButton* dxf_;
  QToolButton* gcode_;
  QToolButton* draw_[4];
  std::optional<ShapeType> armed_;
  ListenerHandle listener_;
};

}  // namespace orbel
