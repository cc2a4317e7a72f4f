/*
 * Builds the narrow vertical rail of tool buttons inside a scroll area: a pin button, four content
 * tools, a divider and four drawing tools. The pin and content tools only call their hooks, and a
 * content tool calls closeFloating first. Drawing tools arm or disarm a shape tool through the
 * document cubit. The highlight follows the document's active draw tool through a listener rather
 * than the click itself, so a tool armed from elsewhere is shown too. retranslate sets every label
 * and the pin's look; it runs on construction, on language changes and from setPinned.
 */
#include "features/home/tool_rail.h"

#include <QEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/ui/app_icons.h"
#include "design/model/document_cubit.h"
#include "l10n/app_localizations.h"

namespace orbel {

namespace {

// Shape for each draw button by index; the names and glyphs arrays in the constructor and the
// labels in retranslate use the same order, so all of them must stay aligned.
constexpr ShapeType kDrawTools[4] = {ShapeType::circle, ShapeType::rect, ShapeType::roundedRect,
                                     ShapeType::line};
// Highlight for the armed draw tool; refreshArmed paints the icon black to match this black text.
const QString kArmedStyle =
    QStringLiteral("QToolButton { background: #FFC107; color: black; border-radius: 6px; }");

}  // namespace

ToolRail::ToolRail(DocumentCubit& doc, Hooks hooks, QWidget* parent)
    : QFrame(parent), doc_(doc), hooks_(std::move(hooks)) {
  setObjectName(QStringLiteral("toolRail"));
  setFixedWidth(kWidth);
  setFrameShape(QFrame::StyledPanel);
  setAutoFillBackground(true);
  auto* content = new QWidget;
  auto* v = new QVBoxLayout(content);
  v->setContentsMargins(2, 4, 2, 4);
  v->setSpacing(2);
  // Creates a button and appends it to the column, so buttons appear top to bottom in the order of
  // these calls.
  auto add = [&](const QString& name, AppIcon icon) {
    QToolButton* b = addButton(name, icon);
    v->addWidget(b);
    return b;
  };
  pin_ = add(QStringLiteral("toolRailPin"), AppIcon::pushPin);
  connect(pin_, &QToolButton::clicked, this, [this] {
    if (hooks_.togglePinned) hooks_.togglePinned();
  });
  // Wires a content button to one Hooks member through a pointer to member; the hook is looked up
  // at click time, and an empty function is skipped.
  auto content_tool = [this](QToolButton* b, std::function<void()> ToolRail::Hooks::*hook) {
    connect(b, &QToolButton::clicked, this, [this, hook] {
      if (hooks_.closeFloating) hooks_.closeFloating();
      if (hooks_.*hook) (hooks_.*hook)();
    });
  };
  image_ = add(QStringLiteral("toolImage"), AppIcon::image);
  content_tool(image_, &Hooks::importImage);
  text_ = add(QStringLiteral("toolText"), AppIcon::textFields);
  content_tool(text_, &Hooks::addText);
  dxf_ = add(QStringLiteral("toolDxf"), AppIcon::drawing);
  content_tool(dxf_, &Hooks::importDxf);
  gcode_ = add(QStringLiteral("toolGcode"), AppIcon::code);
  content_tool(gcode_, &Hooks::importGcode);
  auto* divider = new QFrame;
  divider->setFrameShape(QFrame::HLine);
  v->addWidget(divider);
  const QString names[4] = {QStringLiteral("toolCircle"), QStringLiteral("toolRect"),
                            QStringLiteral("toolRoundedRect"), QStringLiteral("toolLine")};
  const AppIcon glyphs[4] = {AppIcon::circleOutline, AppIcon::rectOutline, AppIcon::roundedRectOutline,
                             AppIcon::line};
  for (int i = 0; i < 4; ++i) {
    draw_[i] = add(names[i], glyphs[i]);
    const ShapeType tool = kDrawTools[i];
    // Each lambda captures its own copy of the shape, not the loop index.
    connect(draw_[i], &QToolButton::clicked, this, [this, tool] { armOrDisarm(tool); });
  }
  v->addStretch(1);
  auto* scroll = new QScrollArea;
  scroll->setWidget(content);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll);
  // armOrDisarm only sets the document's tool; this listener is what repaints the buttons and
  // updates armed_.
  listener_ = doc_.listen([this](const DesignDocument& d) { refreshArmed(d.activeDrawTool()); });
  // Initial highlight, before any document change arrives.
  refreshArmed(doc_.document().activeDrawTool());
  // Runs after every button exists, since it labels all of them.
  retranslate();
}

QToolButton* ToolRail::addButton(const QString& name, AppIcon icon) {
  auto* b = new QToolButton;
  b->setObjectName(name);
  b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  b->setAutoRaise(true);
  // 56 less 4 gives 52, which matches the content's 2-pixel margins on each side.
  b->setFixedWidth(kWidth - 4);
  b->setIconSize(QSize(20, 20));
  QFont small = b->font();
  small.setPixelSize(10);
  b->setFont(small);
  // Stores the icon id on the button so paintIcon can redraw it in another colour later.
  b->setProperty("appIcon", static_cast<int>(icon));
  b->setIcon(appIcon(icon));
  return b;
}

void ToolRail::paintIcon(QToolButton* b, const QColor& color) {
  // Reads back the icon id stored by addButton and redraws that icon in the given colour.
  b->setIcon(appIcon(static_cast<AppIcon>(b->property("appIcon").toInt()), color));
}

// A pin click only calls togglePinned; pinned_ changes nowhere but here.
void ToolRail::setPinned(bool pinned) {
  pinned_ = pinned;
  retranslate();
}

void ToolRail::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) retranslate();
  QFrame::changeEvent(event);
}

void ToolRail::retranslate() {
  const AppLocalizations& l = AppLocalizations::of();
  // A 20-pixel icon over a small one-line label, cut to the rail's width.
  auto label = [](QToolButton* b, const QString& text) {
    // Label shortened to 48 pixels (kWidth - 8); the full text stays in the tooltip and the
    // accessible name.
    const QString cut = QFontMetrics(b->font()).elidedText(text, Qt::ElideRight, kWidth - 8);
    b->setText(cut);
    b->setToolTip(text);
    b->setAccessibleName(text);
  };
  label(pin_, pinned_ ? l.toolRailUnpin() : l.toolRailPinToEdge());
  // Pinned shows green text and icon; unpinned clears the style sheet and passes an invalid
  // colour, so the icon takes the palette's text colour.
  pin_->setStyleSheet(pinned_ ? QStringLiteral("QToolButton { color: #2E7D32; }") : QString());
  paintIcon(pin_, pinned_ ? QColor(0x2E, 0x7D, 0x32) : QColor());
  label(image_, l.toolImage());
  label(text_, l.toolText());
  // The DXF label is the same in every language.
  label(dxf_, QStringLiteral("DXF"));
  label(gcode_, l.toolGcode());
  // draw_ order matches kDrawTools: circle, rect, rounded rect, line.
  label(draw_[0], l.elementTypeCircle());
  label(draw_[1], l.toolRect());
  label(draw_[2], l.toolRailRoundedRect());
  label(draw_[3], l.toolRailLine());
}

void ToolRail::refreshArmed(std::optional<ShapeType> tool) {
  // Kept so armOrDisarm can tell a second tap on the armed tool from a new choice.
  armed_ = tool;
  for (int i = 0; i < 4; ++i) {
    const bool on = tool && *tool == kDrawTools[i];
    // An empty style sheet returns an unarmed button to the rail's normal look.
    draw_[i]->setStyleSheet(on ? kArmedStyle : QString());
    paintIcon(draw_[i], on ? QColor(Qt::black) : QColor());
    draw_[i]->setProperty("armed", on);
  }
}

void ToolRail::armOrDisarm(ShapeType tool) {
  // A tap on the armed tool clears it; this path neither closes the floating rail nor shows a
  // hint.
  if (armed_ && *armed_ == tool) {
    doc_.setDrawTool(std::nullopt);
    return;
  }
  // armed_ is not set here; it changes when the cubit notifies the listener.
  doc_.setDrawTool(tool);
  if (hooks_.closeFloating) hooks_.closeFloating();
  const AppLocalizations& l = AppLocalizations::of();
  // The line tool has its own hint; the other shapes share the placement hint.
  if (hooks_.showHint)
    hooks_.showHint(tool == ShapeType::line ? l.toolRailLineDrawHint() : l.toolRailPlaceHint());
}

}  // namespace orbel
