/*
 * Builds the editor for one group's laser and output settings: a scrollable form whose widgets
 * write straight into working_, a copy of the group's settings taken when the dialog opens. The
 * static open() looks the group up by index and runs the dialog modally, and only accept() hands
 * the edited copy back to the document, so any other way of closing drops the edits. Parsing,
 * range checks and display texts come from GroupSettingsForm. buildBody fills scanRows_ and
 * zHint_, which refreshVisibility then shows or hides, so the body has to exist before the first
 * refresh.
 */
#include "features/home/group_settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <tuple>

#include "core/settings/settings_cubit.h"
#include "core/ui/app_icons.h"
#include "design/model/document_cubit.h"
#include "design/model/localized_names.h"
#include "features/home/group_settings_form.h"
#include "l10n/app_localizations.h"

namespace orbel {

namespace {

// Passed as both the minimum and the maximum width, so the dialog keeps a fixed width of 480 while
// its height may range from 320 to 1200.
constexpr int kContentWidth = 480;
constexpr int kToggleFieldWidth = 150;

// Takes the label's own font and only turns bold on, so the title keeps the size and family the
// style gives it.
QLabel* sectionTitle(const QString& text) {
  auto* label = new QLabel(text);
  QFont f = label->font();
  f.setBold(true);
  label->setFont(f);
  return label;
}

// The input hint only steers on-screen keyboards and does not restrict what can be typed; each
// text is checked by a GroupSettingsForm reader in the field's edit handler.
QLineEdit* numberField(const QString& name, const QString& text) {
  auto* field = new QLineEdit(text);
  field->setObjectName(name);
  field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  return field;
}

// A field with its label above and its unit after it.
QWidget* labelledField(const QString& label, QLineEdit* field, const QString& suffix,
                       const QString& hint = {}) {
  // Zero margins let the box line up with the dialog's other rows. A hint, when there is one, goes
  // below the field as a disabled label so that it appears greyed.
  auto* box = new QWidget;
  auto* v = new QVBoxLayout(box);
  v->setContentsMargins(0, 0, 0, 0);
  v->addWidget(new QLabel(label));
  auto* row = new QHBoxLayout;
  row->addWidget(field, 1);
  if (!suffix.isEmpty()) row->addWidget(new QLabel(suffix));
  v->addLayout(row);
  if (!hint.isEmpty()) {
    auto* h = new QLabel(hint);
    h->setEnabled(false);
    v->addWidget(h);
  }
  return box;
}

// A switch with its label and, when there is one, a help button that shows the help text.
QCheckBox* helpSwitch(QVBoxLayout* into, const QString& name, const QString& label, const QString& help) {
  // The switch text is set to 12 pixels. The help text serves as tooltip, accessible name and
  // message body. Because the box is the connection's context, the help popup's connection ends
  // when the box is destroyed.
  auto* row = new QHBoxLayout;
  auto* box = new QCheckBox(label);
  box->setObjectName(name);
  QFont f = box->font();
  f.setPixelSize(12);
  box->setFont(f);
  row->addWidget(box);
  if (!help.isEmpty()) {
    auto* button = new QToolButton;
    button->setObjectName(name + QStringLiteral("Help"));
    button->setIcon(appIcon(AppIcon::helpOutline));
    button->setToolTip(help);
    button->setAccessibleName(help);
    QObject::connect(button, &QToolButton::clicked, box,
                     [box, label, help] { QMessageBox::information(box->window(), label, help); });
    row->addWidget(button);
  }
  row->addStretch(1);
  into->addLayout(row);
  return box;
}

}  // namespace

// The title function captures a copy of the group, so it does not depend on the caller's reference
// staying valid after construction.
GroupSettingsDialog::GroupSettingsDialog(DocumentCubit& doc, SettingsCubit& settings,
                                         const DesignGroup& group, ConfirmConstantPower confirm,
                                         QWidget* parent)
    : AppDialog(
          settings,
          [group] { return AppLocalizations::of().groupSettingsAllTitle(localizedGroupName(group)); },
          nullptr, QSize(kContentWidth, 320), QSize(kContentWidth, 1200), parent),
      doc_(doc),
      group_(group),
      working_(group.settings),
      confirm_(std::move(confirm)) {
  setObjectName(QStringLiteral("groupSettingsDialog"));
  // The unit is read once, here: the speed field's text, suffix and parsing all use it, and a
  // change of unit while the dialog is open is not followed.
  unit_ = settings.state().unitSystem();
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("groupSettingsScroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidget(buildBody());
  // The frame's layout holds the title row, then the buttons: the body goes between them.
  static_cast<QVBoxLayout*>(layout())->insertWidget(1, scroll, 1);
  // The OK button uses AcceptRole, so the box's accepted signal reaches the overridden accept(),
  // which is where the working copy is committed.
  QPushButton* ok = buttons()->addButton(AppLocalizations::of().commonOk(), QDialogButtonBox::AcceptRole);
  ok->setObjectName(QStringLiteral("groupSettingsOk"));
  ok->setDefault(true);
  connect(buttons(), &QDialogButtonBox::accepted, this, &GroupSettingsDialog::accept);
  // Runs once the body is built, so the scan rows and the Z hint start out matching the group's
  // type and its stored fill and Z settings.
  refreshVisibility();
}

QWidget* GroupSettingsDialog::buildBody() {
  const AppLocalizations& l = AppLocalizations::of();
  auto* body = new QWidget;
  auto* v = new QVBoxLayout(body);
  v->addWidget(sectionTitle(l.groupSettingsSectionBasic()));

  // textEdited fires only for user typing, never for setText. Text the reader rejects, such as
  // "0", "-3" or "abc", leaves feedRate at its last accepted value while the field still shows
  // what was typed.
  auto* speed =
      numberField(QStringLiteral("groupSpeedField"), GroupSettingsForm::speedText(working_.feedRate, unit_));
  // Wide enough for eight digits in the field's font, plus 34 pixels of room.
  speed->setMinimumWidth(speed->fontMetrics().horizontalAdvance(QStringLiteral("88888888")) + 34);
  connect(speed, &QLineEdit::textEdited, this, [this](const QString& t) {
    if (auto v = GroupSettingsForm::readSpeed(t, unit_)) working_.feedRate = *v;
  });
  v->addWidget(labelledField(l.labelSpeed(), speed, GroupSettingsForm::speedSuffix(unit_)));

  auto* loops = numberField(QStringLiteral("groupLoopsField"), QString::number(working_.loopCount));
  connect(loops, &QLineEdit::textEdited, this, [this](const QString& t) {
    if (auto v = GroupSettingsForm::readLoops(t)) working_.loopCount = *v;
  });
  v->addWidget(labelledField(l.groupSettingsLoopCount(), loops, l.labelTimes()));

  auto* overscan =
      numberField(QStringLiteral("groupOverscanField"), GroupSettingsForm::oneDecimal(working_.overscan));
  connect(overscan, &QLineEdit::textEdited, this, [this](const QString& t) {
    if (auto v = GroupSettingsForm::readNumber(t)) working_.overscan = *v;
  });
  v->addWidget(labelledField(l.groupSettingsOverscan(), overscan, QStringLiteral("mm"),
                             l.groupSettingsOverscanNoneHint()));

  v->addWidget(new QLabel(l.groupSettingsPower()));
  auto* powerRow = new QHBoxLayout;
  auto* power = new QSlider(Qt::Horizontal);
  power->setObjectName(QStringLiteral("groupPowerSlider"));
  power->setRange(0, 100);
  // The slider works in whole percents. A stored 37.6 puts the slider on 38, but working_.power
  // stays 37.6 until the slider is actually moved, because the value is set before the handler is
  // connected.
  power->setValue(static_cast<int>(std::lround(working_.power)));
  auto* powerText = new QLabel(GroupSettingsForm::powerText(working_.power));
  powerText->setObjectName(QStringLiteral("groupPowerValue"));
  connect(power, &QSlider::valueChanged, this, [this, powerText](int value) {
    working_.power = value;
    powerText->setText(GroupSettingsForm::powerText(value));
  });
  powerRow->addWidget(power, 1);
  powerRow->addWidget(powerText);
  v->addLayout(powerRow);

  // Fill is offered only for vector groups. Toggling it calls refreshVisibility, since fill
  // decides whether a vector group shows the scan rows.
  if (group_.type == GroupType::vector) {
    QCheckBox* fill = helpSwitch(v, QStringLiteral("groupFillSwitch"), l.modeFill(), {});
    fill->setChecked(working_.fill);
    connect(fill, &QCheckBox::toggled, this, [this](bool on) {
      working_.fill = on;
      refreshVisibility();
    });
  }

  auto* scanBox = new QWidget;
  auto* scanLayout = new QVBoxLayout(scanBox);
  scanLayout->setContentsMargins(0, 0, 0, 0);
  scanLayout->addWidget(new QLabel(l.groupSettingsScanInterval()));
  auto* scanRow = new QHBoxLayout;
  auto* scan = new QSlider(Qt::Horizontal);
  scan->setObjectName(QStringLiteral("groupScanSlider"));
  scan->setRange(0, GroupSettingsForm::kScanSteps);
  // Set before the handler is connected, so opening the dialog never rewrites the stored interval.
  // A stored 0.3 shows as 0.20 mm with the slider at step 15, yet stays 0.3 unless the slider is
  // moved.
  scan->setValue(GroupSettingsForm::scanStep(working_.scanInterval));
  auto* scanText =
      new QLabel(GroupSettingsForm::scanText(GroupSettingsForm::shownScanInterval(working_.scanInterval)));
  connect(scan, &QSlider::valueChanged, this, [this, scanText](int step) {
    working_.scanInterval = GroupSettingsForm::scanIntervalAt(step);
    scanText->setText(GroupSettingsForm::scanText(working_.scanInterval));
  });
  scanRow->addWidget(scan, 1);
  scanRow->addWidget(scanText);
  scanLayout->addLayout(scanRow);
  scanLayout->addWidget(new QLabel(l.groupSettingsWorkDirection()));
  auto* direction = new QComboBox;
  direction->setObjectName(QStringLiteral("groupScanDirection"));
  direction->addItem(l.scanTopDown(), static_cast<int>(ScanDirection::topDown));
  direction->addItem(l.scanBottomUp(), static_cast<int>(ScanDirection::bottomUp));
  direction->addItem(l.scanLeftRight(), static_cast<int>(ScanDirection::leftRight));
  direction->addItem(l.scanRightLeft(), static_cast<int>(ScanDirection::rightLeft));
  // Each item's data holds the enum value. A stored direction matching none of the four items
  // makes findData return -1, which leaves the combo with no current item.
  direction->setCurrentIndex(direction->findData(static_cast<int>(working_.scanDir)));
  connect(direction, &QComboBox::currentIndexChanged, this, [this, direction](int) {
    working_.scanDir = static_cast<ScanDirection>(direction->currentData().toInt());
  });
  scanLayout->addWidget(direction);
  v->addWidget(scanBox);
  // scanRows_ ends up holding this box and the constant-speed box, the two parts whose visibility
  // depends on the group type and fill.
  scanRows_.append(scanBox);

  // Clustering is offered only for image groups, so for other types working_.clustering keeps its
  // stored value.
  if (group_.type == GroupType::image) {
    QCheckBox* clustering = helpSwitch(v, QStringLiteral("groupClusteringSwitch"),
                                       l.groupSettingsClustering(), l.groupSettingsClusteringHelp());
    clustering->setChecked(working_.clustering);
    connect(clustering, &QCheckBox::toggled, this, [this](bool on) { working_.clustering = on; });
  }

  v->addWidget(sectionTitle(l.groupSettingsSectionZAxis()));
  // The fields hold raw pointers into working_. They stay valid for as long as the dialog lives
  // because working_ is a member that never moves.
  addToggleFields(v, QStringLiteral("groupZ"), l.groupSettingsZEnabled(), working_.z.enabled,
                  {{l.groupSettingsZStartPos(), &working_.z.startPos, QStringLiteral("mm")},
                   {l.groupSettingsZPerLoopMove(), &working_.z.perLoopMove, QStringLiteral("mm")}});
  auto* zHint = new QLabel(l.groupSettingsZNegativeHint());
  zHint->setObjectName(QStringLiteral("groupZHint"));
  zHint->setEnabled(false);
  v->addWidget(zHint);
  // Kept so that refreshVisibility can show the negative-value hint only while Z control is
  // switched on.
  zHint_ = zHint;

  v->addWidget(sectionTitle(QStringLiteral("M7 / M8")));
  addToggleFields(v, QStringLiteral("groupM7"), l.groupSettingsM7Control(), working_.m7.enabled,
                  {{l.groupSettingsAdvanceOpen(), &working_.m7.advanceOpen, l.labelSeconds()},
                   {l.groupSettingsDelayClose(), &working_.m7.delayClose, l.labelSeconds()}});
  addToggleFields(v, QStringLiteral("groupM8"), l.groupSettingsM8Control(), working_.m8.enabled,
                  {{l.groupSettingsAdvanceOpen(), &working_.m8.advanceOpen, l.labelSeconds()},
                   {l.groupSettingsDelayClose(), &working_.m8.delayClose, l.labelSeconds()}});

  auto* advancedToggle = new QToolButton;
  advancedToggle->setObjectName(QStringLiteral("groupAdvancedToggle"));
  advancedToggle->setText(l.groupSettingsSectionAdvanced());
  advancedToggle->setCheckable(true);
  advancedToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  // The collapsed arrow points the way text reads; opening the section turns it downward.
  advancedToggle->setArrowType(layoutDirection() == Qt::RightToLeft ? Qt::LeftArrow : Qt::RightArrow);
  advancedToggle->setAutoRaise(true);
  QFont af = advancedToggle->font();
  af.setBold(true);
  advancedToggle->setFont(af);
  v->addWidget(advancedToggle);
  auto* advanced = new QWidget;
  advanced->setObjectName(QStringLiteral("groupAdvancedSection"));
  auto* a = new QVBoxLayout(advanced);
  a->setContentsMargins(0, 0, 0, 0);
  QCheckBox* constantPower = helpSwitch(a, QStringLiteral("groupConstantPowerSwitch"),
                                        l.groupSettingsConstantPower(), l.groupSettingsConstantPowerHelp());
  constantPower->setChecked(working_.constantPower);
  // This uses clicked rather than toggled, so the setChecked(false) below does not call the
  // handler again. With no confirm function, switching on goes ahead without asking.
  connect(constantPower, &QCheckBox::clicked, this, [this, constantPower](bool on) {
    // Switching on needs the user's confirmation; switching off does not.
    if (on && confirm_ && !confirm_(this)) {
      constantPower->setChecked(false);
      return;
    }
    working_.constantPower = on;
  });
  auto* speedBox = new QWidget;
  auto* sb = new QVBoxLayout(speedBox);
  sb->setContentsMargins(0, 0, 0, 0);
  QCheckBox* constantSpeed = helpSwitch(sb, QStringLiteral("groupConstantSpeedSwitch"),
                                        l.layerConstantSpeed(), l.groupSettingsConstantSpeedHelp());
  constantSpeed->setChecked(working_.constantSpeed);
  connect(constantSpeed, &QCheckBox::toggled, this, [this](bool on) { working_.constantSpeed = on; });
  a->addWidget(speedBox);
  scanRows_.append(speedBox);
  // The start and end scripts are written to working_ in full on every text change; the pointers
  // target working_ members, like the numeric fields.
  const std::pair<QString, QString*> scripts[] = {{l.groupSettingsStartGcode(), &working_.startGcode},
                                                  {l.groupSettingsEndGcode(), &working_.endGcode}};
  const QString scriptNames[] = {QStringLiteral("groupStartGcode"), QStringLiteral("groupEndGcode")};
  for (int i = 0; i < 2; ++i) {
    QString* target = scripts[i].second;
    a->addWidget(new QLabel(scripts[i].first));
    auto* edit = new QPlainTextEdit(*target);
    edit->setObjectName(scriptNames[i]);
    // Shows roughly three lines of text plus 12 pixels for the frame and margins.
    edit->setFixedHeight(edit->fontMetrics().lineSpacing() * 3 + 12);
    connect(edit, &QPlainTextEdit::textChanged, this, [edit, target] { *target = edit->toPlainText(); });
    a->addWidget(edit);
  }
  // The advanced section starts collapsed each time the dialog opens, whatever was chosen the last
  // time.
  advanced->setVisible(false);
  connect(advancedToggle, &QToolButton::toggled, advanced, [advanced, advancedToggle](bool open) {
    advanced->setVisible(open);
    advancedToggle->setArrowType(
        open ? Qt::DownArrow
             : (advancedToggle->layoutDirection() == Qt::RightToLeft ? Qt::LeftArrow : Qt::RightArrow));
  });
  v->addWidget(advanced);
  v->addStretch(1);
  body_ = body;
  return body;
}

// The switch's initial state enables or disables every field. Fields are named with the given
// prefix plus Field0, Field1 and so on in order, and the switch is named with the prefix plus
// Switch.
void GroupSettingsDialog::addToggleFields(QVBoxLayout* into, const QString& name, const QString& label,
                                          bool& enabled, std::vector<ToggleField> fields) {
  auto* row = new QHBoxLayout;
  std::vector<QLineEdit*> edits;
  int i = 0;
  for (const ToggleField& f : fields) {
    auto* edit =
        numberField(name + QStringLiteral("Field%1").arg(i++), GroupSettingsForm::oneDecimal(*f.target));
    edit->setMaximumWidth(kToggleFieldWidth);
    edit->setEnabled(enabled);
    double* target = f.target;
    connect(edit, &QLineEdit::textEdited, this, [target](const QString& t) {
      if (auto v = GroupSettingsForm::readNumber(t)) *target = *v;
    });
    row->addWidget(labelledField(f.label, edit, f.suffix));
    edits.push_back(edit);
  }
  auto* toggle = new QCheckBox(label);
  toggle->setObjectName(name + QStringLiteral("Switch"));
  toggle->setChecked(enabled);
  // enabled refers to a flag inside working_, so writing through this pointer edits the working
  // copy directly.
  bool* flag = &enabled;
  connect(toggle, &QCheckBox::toggled, this, [this, flag, edits](bool on) {
    *flag = on;
    // The edits vector is copied into the handler, so the list of fields outlives this function's
    // locals.
    for (QLineEdit* e : edits) e->setEnabled(on);
    refreshVisibility();
  });
  row->addStretch(1);
  // The stretch goes before the switch, pushing it to the end of the row after the fields.
  row->addWidget(toggle);
  into->addLayout(row);
}

void GroupSettingsDialog::refreshVisibility() {
  // Scan rows are shown for every image group, and for other groups only while fill is on.
  const bool scan = GroupSettingsForm::showsScanRows(group_.type, working_);
  for (QWidget* w : scanRows_) w->setVisible(scan);
  // The null check covers any call made before buildBody has set the hint.
  if (zHint_) zHint_->setVisible(working_.z.enabled);
}

void GroupSettingsDialog::open(DocumentCubit& doc, SettingsCubit& settings, int groupIndex, QWidget* parent,
                               ConfirmConstantPower confirm) {
  // Looked up again by index at the time of opening: an index that no longer names a group opens
  // nothing and reports nothing.
  const DesignGroup* group = doc.document().groupByIndex(groupIndex);
  if (!group) return;
  GroupSettingsDialog dialog(doc, settings, *group, std::move(confirm), parent);
  // exec blocks until the dialog closes; the dialog lives on the stack, so it is destroyed on
  // return.
  dialog.exec();
}

void GroupSettingsDialog::accept() {
  // One undo step even when nothing changed; the group is stored whole with the working copy.
  doc_.beginInteraction();
  // group_ is the snapshot taken when the dialog opened, and copyWith swaps in the edited settings
  // on that snapshot.
  doc_.updateGroup(group_.copyWith(working_));
  doc_.endInteraction();
  // The base accept is called after the document update, so the dialog closes only once the group
  // has been stored.
  AppDialog::accept();
}

}  // namespace orbel
