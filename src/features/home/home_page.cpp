/*
 * Lays out the home page: an app bar, a status bar, and a canvas area with floating overlays (tool
 * rail, veil, rail button, optional start button and selection bar) beside the group panel. On
 * wide windows that panel is a column with a drag resizer; on narrow ones a second panel acts as a
 * drawer instead. applyLayout picks between the two forms, and layoutOverlays places the overlays
 * inside the canvas area; both run again on resizes, layout requests and document changes. Each
 * outside action goes through an optional callback in deps_ and is checked before it is called.
 * Listeners keep the work area, the homing prompt and undo/redo in step with the connection,
 * runtime and history.
 */
#include "features/home/home_page.h"

#include <QDragEnterEvent>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "core/settings/settings_cubit.h"
#include "core/ui/app_icons.h"
#include "design/canvas/design_canvas.h"
#include "design/model/document_cubit.h"
#include "design/model/dxf_element.h"
#include "design/model/image_element.h"
#include "design/model/localized_names.h"
#include "design/trace/image_trace.h"
#include "features/content/drop_plan.h"
#include "features/device/connection_cubit.h"
#include "features/device/grbl_runtime_cubit.h"
#include "features/home/group_panel.h"
#include "features/home/group_settings_dialog.h"
#include "features/home/home_status_bar.h"
#include "features/home/job_preview_dialog.h"
#include "features/home/selection_bar.h"
#include "features/home/tool_rail.h"
#include "features/trace/trace_dialog.h"
#include "l10n/app_localizations.h"

namespace orbel {

namespace {

// kEdge is the gap between overlays and the canvas edges. kSelectionLift is the minimum distance
// kept from the bottom while a selection shows the selection bar.
constexpr int kEdge = 12;
constexpr int kSelectionLift = 116;

QToolButton* appBarButton(const QString& name, AppIcon icon) {
  auto* b = new QToolButton;
  b->setObjectName(name);
  b->setIcon(appIcon(icon));
  b->setIconSize(QSize(22, 22));
  b->setAutoRaise(true);
  return b;
}

}  // namespace

HomePage::HomePage(Dependencies deps, QWidget* parent) : QWidget(parent), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("homePage"));
  setAcceptDrops(true);
  // Read before the rail is built, so the rail starts out in the saved pinned state.
  pinned_ = deps_.settings.state().toolStripPinned();
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  v->addWidget(buildAppBar());
  status_ = new HomeStatusBar(deps_.runtime);
  v->addWidget(status_);

  auto* body = new QHBoxLayout;
  body->setSpacing(0);
  canvasArea_ = new QWidget;
  canvasArea_->setObjectName(QStringLiteral("homeCanvasArea"));
  // The filter lets resizes and layout requests of the canvas area re-place the overlays.
  canvasArea_->installEventFilter(this);
  DesignCanvas::Hooks hooks;
  hooks.editElement = [this](const ElementPtr& e) {
    if (deps_.editElement) deps_.editElement(e);
  };
  hooks.runAction = [this](SelectionAction a) { runAction(a); };
  hooks.showNote = [this](const QString& text) { note(text); };
  canvas_ = new DesignCanvas(deps_.doc, hooks, canvasArea_);
  if (deps_.burns) canvas_->setBurnTrace(deps_.burns);
  // The last two hooks close the floating rail after use unless it is pinned, and toggle pinning.
  ToolRail::Hooks railHooks{deps_.importImage,
                            deps_.addText,
                            deps_.importDxf,
                            deps_.importGcode,
                            [this](const QString& hint) { note(hint, 3000); },
                            [this] {
                              if (!pinned_) setRailOpen(false);
                            },
                            [this] { togglePinned(); }};
  veil_ = new QWidget(canvasArea_);
  veil_->setObjectName(QStringLiteral("toolRailVeil"));
  veil_->setAutoFillBackground(true);
  veil_->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 51);"));
  // A click on the veil closes the floating rail; eventFilter consumes the press so it does not
  // reach the canvas below.
  veil_->installEventFilter(this);
  rail_ = new ToolRail(deps_.doc, railHooks, canvasArea_);
  rail_->setPinned(pinned_);
  railButton_ = new QToolButton(canvasArea_);
  railButton_->setObjectName(QStringLiteral("toolRailButton"));
  railButton_->setStyleSheet(
      QStringLiteral("QToolButton { background: #2E7D32; color: white; border-radius: 20px; }"));
  railButton_->setFixedSize(40, 40);
  railButton_->setIconSize(QSize(24, 24));
  connect(railButton_, &QToolButton::clicked, this, [this] { setRailOpen(!railOpen_); });
  if (deps_.makeStartButton) startButton_ = deps_.makeStartButton(canvasArea_);
  selectionBar_ = new SelectionBar(
      deps_.doc, [this](SelectionAction a) { runAction(a); }, canvasArea_);
  body->addWidget(canvasArea_, 1);

  resizer_ = new QWidget;
  resizer_->setObjectName(QStringLiteral("panelResizer"));
  resizer_->setFixedWidth(6);
  resizer_->setCursor(Qt::SizeHorCursor);
  resizer_->installEventFilter(this);
  body->addWidget(resizer_);
  // No confirm function is passed, so groups opened from here switch constant power on without
  // asking.
  const auto openSettings = [this](int index) {
    GroupSettingsDialog::open(deps_.doc, deps_.settings, index, this);
  };
  panel_ = new GroupPanel(deps_.doc, openSettings);
  body->addWidget(panel_);
  // On narrow windows the panel is a drawer over the page from the end side.
  drawer_ = new GroupPanel(deps_.doc, openSettings, this);
  drawer_->setObjectName(QStringLiteral("groupDrawer"));
  drawer_->setAutoFillBackground(true);
  drawer_->hide();
  v->addLayout(body, 1);

  dropVeil_ = new QLabel(this);
  dropVeil_->setObjectName(QStringLiteral("homeDropVeil"));
  static_cast<QLabel*>(dropVeil_)->setAlignment(Qt::AlignCenter);
  dropVeil_->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 69); color: white; font-size: 18px;"));
  dropVeil_->hide();

  if (deps_.connection) {
    // The work area is the connected device's travel; 150 × 150 mm without one.
    connectionListener_ = deps_.connection->listen([this](const DeviceConnectionState& s) {
      // Only a change of phase or of profile revision updates the work area; other connection
      // updates are ignored.
      if (s.phase == shownPhase_ && s.profileRevision == shownProfile_) return;
      refreshWorkArea();
    });
    refreshWorkArea();
  }
  if (deps_.runtime) {
    runtimeListener_ = deps_.runtime->listen([this](const GrblRuntimeState& s) {
      // Offering homing makes sense only where there is a way to run it.
      if (!deps_.homing || !homingPrompt_.shouldPrompt(s)) return;
      const bool yes = deps_.askHoming ? deps_.askHoming(this) : askHomingDefault();
      if (yes && deps_.homing) deps_.homing();
    });
  }
  historyListener_ = deps_.doc.historyRevision().listen([this](const int&) { refreshHistory(); });
  // Any document change relayouts the overlays, because the selection moves the bottom offset and
  // the active draw tool picks the rail button's icon.
  docListener_ = deps_.doc.listen([this](const DesignDocument&) { layoutOverlays(); });
  retranslate();
  refreshHistory();
  // Called last, once every widget it touches exists.
  applyLayout();
}

HomePage::~HomePage() = default;

QWidget* HomePage::buildAppBar() {
  auto* bar = new QWidget;
  bar->setObjectName(QStringLiteral("homeAppBar"));
  auto* h = new QHBoxLayout(bar);
  h->setContentsMargins(12, 4, 8, 4);
  title_ = new QLabel;
  title_->setObjectName(QStringLiteral("homeTitle"));
  QFont f = title_->font();
  // The title is drawn 1.25 times the default point size.
  f.setPointSizeF(f.pointSizeF() * 1.25);
  title_->setFont(f);
  h->addWidget(title_);
  h->addStretch(1);
  homing_ = appBarButton(QStringLiteral("homeHomingButton"), AppIcon::homing);
  connect(homing_, &QToolButton::clicked, this, [this] {
    if (deps_.homing) deps_.homing();
  });
  deviceControl_ = appBarButton(QStringLiteral("homeDeviceControlButton"), AppIcon::moveArrows);
  connect(deviceControl_, &QToolButton::clicked, this, [this] {
    if (deps_.deviceControl) deps_.deviceControl();
  });
  preview_ = appBarButton(QStringLiteral("homePositionPreviewButton"), AppIcon::frameCorners);
  connect(preview_, &QToolButton::clicked, this, [this] {
    // Previews the positions of every output element, whereas the selection action previews only
    // the selected ones.
    if (deps_.previewPositions) deps_.previewPositions(deps_.doc.document().outputElementIds());
  });
  jobPreview_ = appBarButton(QStringLiteral("homeJobPreviewButton"), AppIcon::preview);
  connect(jobPreview_, &QToolButton::clicked, this, &HomePage::openJobPreview);
  clear_ = appBarButton(QStringLiteral("homeClearButton"), AppIcon::clearAll);
  connect(clear_, &QToolButton::clicked, this, [this] { deps_.doc.clearAll(); });
  undo_ = appBarButton(QStringLiteral("homeUndoButton"), AppIcon::undo);
  connect(undo_, &QToolButton::clicked, this, [this] { deps_.doc.undo(); });
  redo_ = appBarButton(QStringLiteral("homeRedoButton"), AppIcon::redo);
  connect(redo_, &QToolButton::clicked, this, [this] { deps_.doc.redo(); });
  groupManager_ = appBarButton(QStringLiteral("homeGroupManagerButton"), AppIcon::layers);
  // This button is visible only on narrow windows, where it opens and closes the drawer.
  connect(groupManager_, &QToolButton::clicked, this, [this] { setDrawerOpen(!drawerOpen_); });
  auto* divider = new QFrame;
  divider->setFrameShape(QFrame::VLine);
  for (QWidget* w : std::initializer_list<QWidget*>{homing_, deviceControl_, preview_, jobPreview_, divider,
                                                    clear_, undo_, redo_, groupManager_})
    h->addWidget(w);
  return bar;
}

void HomePage::retranslate() {
  const AppLocalizations& l = AppLocalizations::of();
  title_->setText(l.homeTitle());
  // Each button gets the same text as tooltip and accessible name.
  const std::pair<QToolButton*, QString> tips[] = {{homing_, l.homeHoming()},
                                                   {deviceControl_, l.homePageDeviceControl()},
                                                   {preview_, l.homePagePositionPreview()},
                                                   {jobPreview_, l.homePreviewJob()},
                                                   {clear_, l.toolClear()},
                                                   {undo_, l.homePageUndo()},
                                                   {redo_, l.homePageRedo()},
                                                   {groupManager_, l.homePageGroupManager()},
                                                   {railButton_, l.homePageToolbar()}};
  for (const auto& [button, text] : tips) {
    button->setToolTip(text);
    button->setAccessibleName(text);
  }
  static_cast<QLabel*>(dropVeil_)->setText(l.homePageDropHint());
}

void HomePage::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) retranslate();
  QWidget::changeEvent(event);
}

void HomePage::refreshHistory() {
  undo_->setEnabled(deps_.doc.canUndo());
  redo_->setEnabled(deps_.doc.canRedo());
}

void HomePage::note(const QString& text, int ms) {
  if (deps_.showNote) deps_.showNote(text, ms);
}

void HomePage::setPanelWidth(int width) {
  // The width is clamped to the panel limits before the layout is redone.
  panelWidth_ = std::clamp(width, kPanelMin, kPanelMax);
  applyLayout();
}

void HomePage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  applyLayout();
}

void HomePage::applyLayout() {
  const bool narrow = isNarrow();
  groupManager_->setVisible(narrow);
  resizer_->setVisible(!narrow);
  // Going wide clears the drawer state, so returning to narrow starts with the drawer closed.
  if (!narrow) drawerOpen_ = false;
  panel_->setVisible(!narrow);
  panel_->setFixedWidth(panelWidth_);
  drawer_->setVisible(narrow && drawerOpen_);
  if (drawer_->isVisible()) {
    // The drawer is at most 280 wide and leaves 40 pixels of page showing. A 300-pixel window
    // gives w = 260 at x = 40 left to right, or x = 0 right to left; its top lines up with the
    // canvas area.
    const int w = std::min(280, width() - 40);
    const int top = canvasArea_->mapTo(this, QPoint(0, 0)).y();
    const int x = layoutDirection() == Qt::RightToLeft ? 0 : width() - w;
    drawer_->setGeometry(x, top, w, height() - top);
    drawer_->raise();
  }
  layoutOverlays();
}

void HomePage::layoutOverlays() {
  const QRect area = canvasArea_->rect();
  canvas_->setGeometry(area);
  const bool selected = !deps_.doc.document().selectedIds().empty();
  // Only its height comes from the bar: resizing it to its own width first would flash its
  // action strip's scroll bar on every layout pass.
  const int barHeight = selectionBar_->sizeHint().height();
  selectionBar_->setGeometry(0, area.height() - barHeight, area.width(), barHeight);
  // With a selection and a 56-pixel bar, bottom = max(116, 68) = 116. Without a selection it is
  // 12.
  const int bottom = selected ? std::max(kSelectionLift, barHeight + kEdge) : kEdge;
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  auto atStart = [&](int w) { return rtl ? area.width() - kEdge - w : kEdge; };
  auto atEnd = [&](int w) { return rtl ? kEdge : area.width() - kEdge - w; };
  veil_->setGeometry(area);
  veil_->setVisible(!pinned_ && railOpen_);
  railButton_->setVisible(!pinned_);
  // The rail is capped by the canvas height minus both margins, or by its size hint plus 200,
  // whichever is smaller.
  const int railHeight = std::min(area.height() - 2 * kEdge, rail_->sizeHint().height() + 200);
  if (pinned_) {
    // A pinned rail sits flush against the start edge, centred vertically, with no button or veil.
    rail_->setGeometry(rtl ? area.width() - ToolRail::kWidth : 0, (area.height() - railHeight) / 2,
                       ToolRail::kWidth, railHeight);
    rail_->setVisible(true);
  } else {
    railButton_->move(atStart(railButton_->width()), area.height() - bottom - railButton_->height());
    const int railBottom = railButton_->y() - 8;
    // The floating rail grows upward from 8 pixels above its button and never goes below zero
    // height.
    const int h = std::min(railHeight, railBottom - kEdge);
    rail_->setGeometry(atStart(ToolRail::kWidth), railBottom - h, ToolRail::kWidth, std::max(h, 0));
    rail_->setVisible(railOpen_);
    const auto tool = deps_.doc.document().activeDrawTool();
    // Open shows close. Otherwise the active draw tool's shape is shown, with the rectangle as the
    // fallback shape, and add when no tool is active.
    const AppIcon shown = railOpen_                         ? AppIcon::close
                          : !tool                           ? AppIcon::add
                          : *tool == ShapeType::circle      ? AppIcon::circleOutline
                          : *tool == ShapeType::line        ? AppIcon::line
                          : *tool == ShapeType::roundedRect ? AppIcon::roundedRectOutline
                                                            : AppIcon::rectOutline;
    railButton_->setIcon(appIcon(shown, Qt::white));
  }
  if (startButton_) {
    startButton_->adjustSize();
    startButton_->move(atEnd(startButton_->width()), area.height() - bottom - startButton_->height());
  }
  // The raise order puts the selection bar on top, then the start button, the rail button, the
  // rail, and the veil below them.
  veil_->raise();
  rail_->raise();
  railButton_->raise();
  if (startButton_) startButton_->raise();
  selectionBar_->raise();
  dropVeil_->setGeometry(rect());
}

void HomePage::setRailOpen(bool open) {
  railOpen_ = open;
  layoutOverlays();
}

void HomePage::setDrawerOpen(bool open) {
  drawerOpen_ = open;
  applyLayout();
}

void HomePage::togglePinned() {
  pinned_ = !pinned_;
  // The new pinned state is saved to settings before the rail changes.
  deps_.settings.setToolStripPinned(pinned_);
  rail_->setPinned(pinned_);
  // Unpinning leaves the rail open, floating.
  railOpen_ = !pinned_;
  layoutOverlays();
}

void HomePage::openJobPreview() {
  JobPreviewDialog::Setup setup;
  // The device profile is used only when the callback exists and returns one; otherwise the setup
  // keeps its default profile.
  if (const auto profile = deps_.motionProfile ? deps_.motionProfile() : std::nullopt) {
    setup.profile = *profile;
    setup.profileFromDevice = true;
  }
  const QSizeF area = canvas_->workArea();
  // The parking spot is resolved against the canvas's current work area.
  const QPointF park = deps_.settings.state().parking().resolve(area);
  setup.park = {park.x(), park.y()};
  setup.workArea = area;
  auto* dialog = new JobPreviewDialog(deps_.doc, deps_.settings, setup, this);
  // Opened without blocking, and deleted when closed.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
}

void HomePage::refreshWorkArea() {
  const DeviceConnectionState& s = deps_.connection->state();
  // Recorded so that the connection listener can skip later states with the same phase and
  // revision.
  shownPhase_ = s.phase;
  shownProfile_ = s.profileRevision;
  const auto session = deps_.connection->session();
  // Device travel is used only while connected and when both axes report a positive maximum.
  if (s.phase == ConnectionPhase::connected && session && session->travelMaxX() > 0 &&
      session->travelMaxY() > 0) {
    canvas_->setWorkArea(QSizeF(session->travelMaxX(), session->travelMaxY()));
  } else {
    canvas_->setWorkArea(QSizeF(150, 150));
  }
}

bool HomePage::askHomingDefault() {
  const AppLocalizations& l = AppLocalizations::of();
  QMessageBox box(QMessageBox::Question, l.homeHoming(), l.homeHomingPrompt(), QMessageBox::NoButton, this);
  box.addButton(l.commonCancel(), QMessageBox::RejectRole);
  QPushButton* ok = box.addButton(l.commonOk(), QMessageBox::AcceptRole);
  box.setDefaultButton(ok);
  box.exec();
  // Only OK returns true; Cancel, Escape or closing the box all return false.
  return box.clickedButton() == ok;
}

// Closes the drawer first, then a floating open rail. It returns false when nothing was closed,
// leaving the back action to the caller.
bool HomePage::consumeBack() {
  if (drawerOpen_) {
    setDrawerOpen(false);
    return true;
  }
  if (!pinned_ && railOpen_) {
    setRailOpen(false);
    return true;
  }
  return false;
}

// Returns true to consume events it fully handles; everything else goes to the base filter.
bool HomePage::eventFilter(QObject* watched, QEvent* event) {
  // A layout request comes when an overlay's size hint changed (the start control turning into a
  // job card and back).
  if (watched == canvasArea_ && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
    layoutOverlays();
  } else if (watched == veil_ && event->type() == QEvent::MouseButtonPress) {
    setRailOpen(false);
    return true;
  } else if (watched == resizer_) {
    const auto type = event->type();
    // Other resizer events, such as release or hover, pass through.
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonDblClick)
      return QWidget::eventFilter(watched, event);
    auto* m = static_cast<QMouseEvent*>(event);
    switch (type) {
      case QEvent::MouseButtonPress:
        resizeStartX_ = m->globalPosition().toPoint().x();
        resizeStartWidth_ = panelWidth_;
        return true;
      case QEvent::MouseMove:
        if (m->buttons() & Qt::LeftButton) {
          const int dx = m->globalPosition().toPoint().x() - resizeStartX_;
          // The panel sits on the end side, so in left-to-right layouts dragging left widens it.
          // From 300, a 40-pixel drag to the left gives 340, before clamping.
          setPanelWidth(resizeStartWidth_ + (layoutDirection() == Qt::RightToLeft ? dx : -dx));
        }
        return true;
      case QEvent::MouseButtonDblClick:
        // A double click resets the panel to its default width.
        setPanelWidth(kPanelWidth);
        return true;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void HomePage::dragEnterEvent(QDragEnterEvent* event) {
  // Drags that carry no URLs are not accepted, so no veil appears for them.
  if (!event->mimeData()->hasUrls()) return;
  event->acceptProposedAction();
  dropVeil_->setGeometry(rect());
  dropVeil_->show();
  dropVeil_->raise();
}

void HomePage::dragLeaveEvent(QDragLeaveEvent*) {
  dropVeil_->hide();
}

void HomePage::dropEvent(QDropEvent* event) {
  dropVeil_->hide();
  QStringList paths;
  for (const QUrl& url : event->mimeData()->urls()) {
    // Only local files are kept; other URLs are dropped silently.
    if (url.isLocalFile()) paths << url.toLocalFile();
  }
  event->acceptProposedAction();
  openFiles(paths);
}

void HomePage::openFiles(const QStringList& paths) {
  // A drop with no local files does nothing.
  if (paths.isEmpty()) return;
  // A G-code file is sent on its own; nothing else of the drop is imported then.
  const DropPlan plan = DropPlan::of(paths);
  // With a G-code file in the drop, only that file is opened, and a note appears when more than
  // one was dropped.
  if (plan.gcode) {
    if (plan.gcodeOneAtATime) note(AppLocalizations::of().gcodeFileOneAtATime());
    if (deps_.openGcodeFile) deps_.openGcodeFile(*plan.gcode);
    return;
  }
  if (deps_.dropFiles) deps_.dropFiles(paths);
}

void HomePage::runAction(SelectionAction action) {
  DocumentCubit& doc = deps_.doc;
  // Actions that do not apply to the current document are ignored.
  if (!appliesTo(action, doc.document())) return;
  switch (action) {
    case SelectionAction::edit:
      if (deps_.editElement) deps_.editElement(doc.document().selected());
      break;
    case SelectionAction::previewPos:
      if (deps_.previewPositions) deps_.previewPositions(doc.document().selectedIds());
      break;
    case SelectionAction::moveToGroup:
      showMoveToGroupDialog();
      break;
    case SelectionAction::duplicate:
      doc.duplicateSelected();
      break;
    case SelectionAction::remove:
      doc.removeSelected();
      break;
    case SelectionAction::trace:
      traceSelectedImage();
      break;
  }
}

// The dialog previews on a reduced picture; the full-size trace runs on a worker and its
// outlines are added over the picture when it is done.
void HomePage::traceSelectedImage() {
  const auto image = std::dynamic_pointer_cast<const ImageElement>(deps_.doc.document().selected());
  // Only a single selected image element can be traced; any other selection returns here.
  if (!image) return;
  TraceDialog dialog(image->workingImage(), QSizeF(image->outputWidth(), image->outputHeight()), this);
  if (dialog.exec() != QDialog::Accepted) return;
  const TraceSettings settings = dialog.settings();
  // The lambda holds its own shared pointer to the image, so the element stays alive on the worker
  // even if it leaves the document meanwhile.
  auto work = [image, settings] { return traceImageElement(*image, settings, newElementId()); };
  auto* watcher = new QFutureWatcher<std::shared_ptr<const DxfElement>>(this);
  // The watcher belongs to the page, and finished is handled on the page's thread. A null result
  // shows a note with an outline count of 0 instead of adding anything.
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
    watcher->deleteLater();
    if (const auto traced = watcher->result())
      deps_.doc.addDrawnShape(traced);
    else
      note(AppLocalizations::of().traceOutlineCount(0));
  });
  watcher->setFuture(QtConcurrent::run(work));
}

void HomePage::showMoveToGroupDialog() {
  const AppLocalizations& l = AppLocalizations::of();
  const DesignDocument& d = deps_.doc.document();
  const SelectionContent content = selectionContent(d);
  // Images and vectors cannot share a group, so a mixed selection is refused with a note.
  if (content == SelectionContent::mixed) {
    note(l.selectionMixedTypesBlocked());
    return;
  }
  if (content == SelectionContent::none) return;
  const GroupType type = content == SelectionContent::images ? GroupType::image : GroupType::vector;
  std::optional<int> current;
  bool shared = true;
  for (const ElementPtr& e : d.selectedAll()) {
    // When the selected elements sit in different groups, current is cleared and no group is left
    // out of the list.
    if (current && *current != e->groupIndex()) shared = false;
    current = e->groupIndex();
  }
  if (!shared) current.reset();
  QStringList labels;
  std::vector<int> indices;
  for (const DesignGroup& g : d.groups()) {
    // Only groups of the selection's type are offered, minus the group that every selected element
    // already shares.
    if (g.type != type || (current && g.index == *current)) continue;
    labels << localizedGroupName(g) + (g.settings.fill ? l.selectionFillSuffix() : QString());
    indices.push_back(g.index);
  }
  labels << l.selectionNewGroup();
  const std::vector<QString> ids = d.selectedIds();
  bool ok = false;
  const QString chosen = QInputDialog::getItem(
      this, l.selectionMoveToGroupTitle(static_cast<int>(ids.size())), {}, labels, 0, false, &ok);
  if (!ok) return;
  const int row = static_cast<int>(labels.indexOf(chosen));
  // Rows past the listed groups mean the final entry, so the new group is created only once the
  // user has picked it.
  const int target = row < static_cast<int>(indices.size()) ? indices[row] : deps_.doc.createGroup(type);
  // A failed move is reported as a type mismatch.
  if (!deps_.doc.moveElementsToGroup(ids, target)) note(l.selectionMoveTypeMismatch());
}

}  // namespace orbel
