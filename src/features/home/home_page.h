#pragma once

#include "core/ui/back_handler.h"

#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

#include "core/state/cubit.h"
#include "design/canvas/selection_action.h"
#include "design/model/design_element.h"
#include "design/motion/motion_profile.h"
#include "features/device/connection_phase.h"
#include "features/home/homing_prompt.h"

class QLabel;
class QToolButton;

namespace orbel {

class BurnTrace;
class ConnectionCubit;
class DesignCanvas;
class DocumentCubit;
class GroupPanel;
class GrblRuntimeCubit;
class HomeStatusBar;
class SelectionBar;
class SettingsCubit;
class ToolRail;

// The main working screen: app bar, machine status, the design canvas with its tool rail, the
// selection bar and, beside the canvas or in a drawer on narrow windows, the group panel.
class HomePage : public QWidget, public BackHandler {
  Q_OBJECT

 public:
  static constexpr int kNarrowWidth = 720;
  static constexpr int kPanelWidth = 200;
  static constexpr int kPanelMin = 60;
  static constexpr int kPanelMax = 320;

  // What the page reaches outside itself. The holders are required except the device ones; the
  // hooks are filled by the features that own them and do nothing until then.
  struct Dependencies {
    DocumentCubit& doc;
    SettingsCubit& settings;
    ConnectionCubit* connection = nullptr;
    GrblRuntimeCubit* runtime = nullptr;
    // What the simulated engraver burnt, drawn over the design; none without one.
    BurnTrace* burns = nullptr;
    std::function<void()> importImage;
    std::function<void()> addText;
    std::function<void()> importDxf;
    std::function<void()> importGcode;
    std::function<void()> homing;
    // Asks whether to home now; a message box unless replaced.
    std::function<bool(QWidget* parent)> askHoming;
    std::function<void()> deviceControl;
    std::function<void(const std::vector<QString>&)> previewPositions;
    std::function<void(const ElementPtr&)> editElement;
    // Dropped files other than G-code (pictures, drawings, projects), in the order dropped.
    std::function<void(const QStringList&)> dropFiles;
    // The G-code file sender: a dropped G-code file goes there, alone.
    std::function<void(const QString& path)> openGcodeFile;
    std::function<void(const QString&, int ms)> showNote;
    // Builds the start-job button placed at the canvas's bottom-right; none until it exists.
    std::function<QWidget*(QWidget* parent)> makeStartButton;
    // The connected engraver's motion settings for the job preview's timing; none (or unset) times
    // it with the maker's defaults.
    std::function<std::optional<MotionProfile>()> motionProfile;
  };

  explicit HomePage(Dependencies deps, QWidget* parent = nullptr);
  ~HomePage() override;

  // The platform back action: closes the group drawer, else the floating tool rail; whether it
  // did either.
  bool consumeBack();
  bool handleBack() override { return consumeBack(); }

  DesignCanvas* canvas() const { return canvas_; }
  int panelWidth() const { return panelWidth_; }
  void setPanelWidth(int width);
  bool isNarrow() const { return width() < kNarrowWidth; }

  void runAction(SelectionAction action);
  // Files brought to the window, dropped or named on the command line: a G-code file goes to
  // the sender alone, anything else is opened or imported in order.
  void openFiles(const QStringList& paths);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* buildAppBar();
  void retranslate();
  void layoutOverlays();
  void applyLayout();
  void setRailOpen(bool open);
  void setDrawerOpen(bool open);
  void togglePinned();
  void refreshHistory();
  void showMoveToGroupDialog();
  void traceSelectedImage();
  void note(const QString& text, int ms = 2000);
  bool askHomingDefault();
  void refreshWorkArea();
  void openJobPreview();

  Dependencies deps_;
  QLabel* title_ = nullptr;
  QToolButton* homing_ = nullptr;
  QToolButton* deviceControl_ = nullptr;
  QToolButton* preview_ = nullptr;
  QToolButton* jobPreview_ = nullptr;
  QToolButton* clear_ = nullptr;
  QToolButton* undo_ = nullptr;
  QToolButton* redo_ = nullptr;
  QToolButton* groupManager_ = nullptr;
  HomeStatusBar* status_ = nullptr;
  QWidget* canvasArea_ = nullptr;
  DesignCanvas* canvas_ = nullptr;
  ToolRail* rail_ = nullptr;
  QToolButton* railButton_ = nullptr;
  QWidget* veil_ = nullptr;
  QWidget* startButton_ = nullptr;
  SelectionBar* selectionBar_ = nullptr;
  QWidget* resizer_ = nullptr;
  GroupPanel* panel_ = nullptr;
  GroupPanel* drawer_ = nullptr;
  QWidget* dropVeil_ = nullptr;
  int panelWidth_ = kPanelWidth;
  bool pinned_ = false;
  bool railOpen_ = false;
  bool drawerOpen_ = false;
  int resizeStartX_ = 0;
  int resizeStartWidth_ = 0;
  HomingPrompt homingPrompt_;
  ListenerHandle runtimeListener_;
  ListenerHandle connectionListener_;
  ConnectionPhase shownPhase_ = ConnectionPhase::idle;
  int shownProfile_ = -1;
  ListenerHandle historyListener_;
  ListenerHandle docListener_;
};

}  // namespace orbel
