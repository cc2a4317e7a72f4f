/*
 * A modal dialog that creates or edits a text element: the content, a font family and style picked
 * from a searchable list, and height and spacing settings, with a live outline preview. The
 * constructor builds the widgets and seeds the fields from the existing element or the saved
 * defaults. It then loads the font list on a later event-loop turn, and applyFamilies picks the
 * initial family and fills the list. Edits restart a preview timer that rebuilds the preview,
 * while tile samples are looked up lazily and baked in batches off a second timer. ask opens the
 * dialog and awaits its finish; accept builds the element, saves it as the new defaults and
 * records the result.
 */
#include "features/text/text_dialog.h"

#include <QComboBox>
#include <QCoro/QCoroSignal>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/async/detached.h"
#include "core/logging/app_logger.h"
#include "core/settings/settings_cubit.h"
#include "core/ui/screen_timers.h"
#include "design/font/font_preview.h"
#include "design/font/font_service.h"
#include "features/text/font_tile_delegate.h"
#include "features/text/outline_preview.h"
#include "features/text/text_dialog_model.h"
#include "l10n/app_localizations.h"

namespace orbel {

namespace {

// The numeric hint only steers input methods. The field still takes any text, which reaches
// TextDialogModel::buildArgs as typed.
QLineEdit* numberField(const QString& name, const QString& text) {
  auto* field = new QLineEdit(text);
  field->setObjectName(name);
  field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  return field;
}

}  // namespace

TextDialog::TextDialog(Context context, std::shared_ptr<const TextElement> existing, bool fill)
    : AppDialog(
          context.settings,
          [editing = existing != nullptr] {
            return editing ? AppLocalizations::of().textDlgEditTitle()
                           : AppLocalizations::of().textDialogTitle();
          },
          nullptr, QSize(600, 460), QSize(1200, 900), context.parent),
      context_(context),
      existing_(std::move(existing)),
      previewTimer_(makeScreenTimer()),
      tileTimer_(makeScreenTimer()) {
  setObjectName(QStringLiteral("textDialog"));
  // Index 1 with stretch 1 places the body in the frame's layout and lets it take the spare
  // height.
  static_cast<QVBoxLayout*>(layout())->insertWidget(1, buildBody(), 1);
  cancel_ = buttons()->addButton(QString(), QDialogButtonBox::RejectRole);
  cancel_->setObjectName(QStringLiteral("textDialogCancel"));
  ok_ = buttons()->addButton(QString(), QDialogButtonBox::AcceptRole);
  ok_->setObjectName(QStringLiteral("textDialogOk"));
  ok_->setDefault(true);
  // Stays disabled until applyFamilies receives at least one family.
  ok_->setEnabled(false);
  connect(buttons(), &QDialogButtonBox::accepted, this, &TextDialog::accept);
  connect(buttons(), &QDialogButtonBox::rejected, this, &TextDialog::reject);

  const TextDefaults defaults = context_.settings.state().textDefaults();
  if (existing_) {
    content_->setPlainText(existing_->text());
    height_->setText(QString::number(existing_->heightMm(), 'f', 1));
    lineSpacing_->setText(QString::number(existing_->lineSpacing(), 'f', 2));
    charSpacing_->setText(QString::number(existing_->charSpacing(), 'f', 2));
    // Mode index 1 is fill and 0 is outline, matching the item texts set in retranslate.
    mode_->setCurrentIndex(fill ? 1 : 0);
  } else {
    height_->setText(QString::number(defaults.heightMm, 'f', 1));
    lineSpacing_->setText(QString::number(defaults.lineSpacing, 'f', 2));
    charSpacing_->setText(QString::number(defaults.charSpacing, 'f', 2));
    mode_->setCurrentIndex(defaults.fill ? 1 : 0);
  }
  // sample_ is set before the list is filled, so the first tile lookups bake the current text.
  sample_ = FontPreview::sampleOf(content_->toPlainText());
  previewView_->setFill(mode_->currentIndex() == 1);

  connect(content_, &QPlainTextEdit::textChanged, this, [this] {
    refreshSample();
    schedulePreview();
  });
  for (QLineEdit* field : {height_, lineSpacing_, charSpacing_}) {
    connect(field, &QLineEdit::textChanged, this, &TextDialog::schedulePreview);
  }
  // Switching mode only changes how the same outlines are painted, so no rebuild is needed.
  connect(mode_, &QComboBox::currentIndexChanged, this, [this](int i) { previewView_->setFill(i == 1); });
  connect(search_, &QLineEdit::textChanged, this, &TextDialog::refilter);
  connect(styleChoice_, &QComboBox::currentIndexChanged, this, [this](int i) {
    // i is negative while the combo is empty. An unchanged index avoids a needless rebuild.
    if (i < 0 || i == style_) return;
    style_ = i;
    rebuildPreview();
  });
  connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    const int family = item->data(Qt::UserRole).toInt();
    // A new family starts at its first style. Clicking the current family keeps its chosen style.
    if (family != family_) selectFamily(family, 0);
  });
  retranslate();
  // The frame sized itself before the body was in place: open at the size the window allows.
  resize(currentContentSize() + QSize(32, 110));
  applyLayout();
  content_->setFocus();
  // The list arrives on a later turn, so the dialog shows its loading state first.
  QTimer::singleShot(0, this, &TextDialog::loadFonts);
}

TextDialog::~TextDialog() = default;

QWidget* TextDialog::buildBody() {
  auto* body = new QWidget;
  panes_ = new QBoxLayout(QBoxLayout::TopToBottom, body);
  panes_->setContentsMargins(0, 0, 0, 0);

  leftPane_ = new QWidget;
  auto* left = new QVBoxLayout(leftPane_);
  left->setContentsMargins(0, 0, 0, 0);
  contentLabel_ = new QLabel;
  left->addWidget(contentLabel_);
  content_ = new QPlainTextEdit;
  content_->setObjectName(QStringLiteral("textDialogContent"));
  content_->setTabChangesFocus(true);
  // Sized to between one and two text lines, with 14 px for the frame and margins.
  const int line = content_->fontMetrics().lineSpacing();
  content_->setMinimumHeight(line + 14);
  content_->setMaximumHeight(2 * line + 14);
  left->addWidget(content_);
  previewView_ = new OutlinePreview;
  previewView_->setObjectName(QStringLiteral("textDialogPreview"));
  left->addWidget(previewView_, 1);

  moreToggle_ = new QToolButton;
  moreToggle_->setObjectName(QStringLiteral("textDialogMore"));
  moreToggle_->setCheckable(true);
  moreToggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  moreToggle_->setAutoRaise(true);
  left->addWidget(moreToggle_);
  settingsBox_ = new QWidget;
  settingsLayout_ = new QVBoxLayout(settingsBox_);
  settingsLayout_->setContentsMargins(0, 0, 0, 0);
  auto* grid = new QGridLayout;
  heightLabel_ = new QLabel;
  height_ = numberField(QStringLiteral("textDialogHeight"), {});
  modeLabel_ = new QLabel;
  mode_ = new QComboBox;
  mode_->setObjectName(QStringLiteral("textDialogMode"));
  mode_->addItems({QString(), QString()});
  lineSpacingLabel_ = new QLabel;
  lineSpacing_ = numberField(QStringLiteral("textDialogLineSpacing"), {});
  charSpacingLabel_ = new QLabel;
  charSpacing_ = numberField(QStringLiteral("textDialogCharSpacing"), {});
  grid->addWidget(heightLabel_, 0, 0);
  grid->addWidget(modeLabel_, 0, 1);
  grid->addWidget(height_, 1, 0);
  grid->addWidget(mode_, 1, 1);
  grid->addWidget(lineSpacingLabel_, 2, 0);
  grid->addWidget(charSpacingLabel_, 2, 1);
  grid->addWidget(lineSpacing_, 3, 0);
  grid->addWidget(charSpacing_, 3, 1);
  settingsLayout_->addLayout(grid);
  settingsBox_->setVisible(false);
  left->addWidget(settingsBox_);
  // When collapsed, the arrow points along the reading direction.
  connect(moreToggle_, &QToolButton::toggled, this, [this](bool open) {
    settingsBox_->setVisible(open);
    moreToggle_->setArrowType(open ? Qt::DownArrow
                                   : (layoutDirection() == Qt::RightToLeft ? Qt::LeftArrow : Qt::RightArrow));
  });
  moreToggle_->setArrowType(Qt::RightArrow);

  styleBox_ = new QWidget;
  auto* styleRow = new QHBoxLayout(styleBox_);
  styleRow->setContentsMargins(0, 0, 0, 0);
  styleLabel_ = new QLabel;
  styleChoice_ = new QComboBox;
  styleChoice_->setObjectName(QStringLiteral("textDialogStyle"));
  styleChoice_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  styleRow->addWidget(styleLabel_);
  styleRow->addWidget(styleChoice_, 1);

  rightPane_ = new QWidget;
  auto* right = new QVBoxLayout(rightPane_);
  right->setContentsMargins(0, 0, 0, 0);
  searchRow_ = new QHBoxLayout;
  search_ = new QLineEdit;
  search_->setObjectName(QStringLiteral("textDialogSearch"));
  search_->setClearButtonEnabled(true);
  searchRow_->addWidget(search_, 1);
  right->addLayout(searchRow_);
  fontStatus_ = new QLabel;
  fontStatus_->setObjectName(QStringLiteral("textDialogFontStatus"));
  fontStatus_->setAlignment(Qt::AlignCenter);
  fontStatus_->setWordWrap(true);
  right->addWidget(fontStatus_);
  list_ = new QListWidget;
  list_->setObjectName(QStringLiteral("textDialogFonts"));
  list_->setUniformItemSizes(true);
  list_->setResizeMode(QListView::Adjust);
  list_->setMovement(QListView::Static);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  // The tiles are sized to the viewport's width, which is only known once the panes are laid
  // out: a size from before would leave a column too little room and the grid one column wide.
  list_->viewport()->installEventFilter(this);
  // A scroll bar shown only as needed is reserved by the list's grid anyway, so the viewport's
  // width would be more than the grid may fill.
  list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The delegate is parented to the list. Its lookup goes through tileSample, which answers from
  // the cache or queues a bake.
  delegate_ = new FontTileDelegate([this](int family) { return tileSample(family); }, list_);
  list_->setItemDelegate(delegate_);
  right->addWidget(list_, 1);

  // The panes share space 5:4 in both the stacked and the side-by-side arrangement.
  panes_->addWidget(leftPane_, 5);
  panes_->addWidget(rightPane_, 4);
  return body;
}

void TextDialog::retranslate() {
  const AppLocalizations& l = AppLocalizations::of();
  contentLabel_->setText(l.textContent());
  previewView_->setPlaceholder(l.textDlgNoPreview());
  moreToggle_->setText(l.textDlgMoreSettings());
  heightLabel_->setText(l.textHeight());
  modeLabel_->setText(l.textMode());
  mode_->setItemText(0, l.modeOutline());
  mode_->setItemText(1, l.modeFill());
  lineSpacingLabel_->setText(l.textDlgLineSpacing());
  charSpacingLabel_->setText(l.textDlgCharSpacing());
  styleLabel_->setText(l.textDlgStyle());
  search_->setPlaceholderText(l.textDlgSearchFonts());
  delegate_->setCannotDisplayText(l.textDlgCannotDisplay());
  cancel_->setText(l.commonCancel());
  ok_->setText(l.commonOk());
  // The list and the style names are rebuilt too, so translated texts such as the CJK name form
  // follow the new language.
  refilter();
  refillStyles();
}

void TextDialog::changeEvent(QEvent* event) {
  // The ok_ check skips language changes that arrive before the constructor has built the buttons.
  if (event->type() == QEvent::LanguageChange && ok_) retranslate();
  AppDialog::changeEvent(event);
}

bool TextDialog::eventFilter(QObject* watched, QEvent* event) {
  // The list_ check skips events that arrive before the body exists.
  if (list_ && watched == list_->viewport() && event->type() == QEvent::Resize) sizeTiles();
  return AppDialog::eventFilter(watched, event);
}

void TextDialog::resizeEvent(QResizeEvent* event) {
  AppDialog::resizeEvent(event);
  applyLayout();
}

void TextDialog::applyLayout() {
  if (!panes_) return;
  const bool two = width() >= TextDialogModel::kTwoPaneMinWidth;
  // The parentWidget test forces the first call through, since styleBox_ has not yet been placed
  // in either layout.
  if (two != twoPane_ || !styleBox_->parentWidget()) {
    twoPane_ = two;
    panes_->setDirection(two ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // The style choice sits beside the search field in one column, with the settings otherwise.
    if (two) {
      searchRow_->removeWidget(styleBox_);
      settingsLayout_->insertWidget(0, styleBox_);
      // Opens the settings so the style choice, now inside them, is visible.
      moreToggle_->setChecked(true);
    } else {
      settingsLayout_->removeWidget(styleBox_);
      searchRow_->addWidget(styleBox_);
    }
    // IconMode with wrapping lays the tiles out as a grid, while ListMode shows one row per
    // family.
    list_->setViewMode(two ? QListView::IconMode : QListView::ListMode);
    list_->setWrapping(two);
  }
  sizeTiles();
}

void TextDialog::sizeTiles() {
  // The floor of 1 keeps the arithmetic sane before the viewport has a width.
  const int viewWidth = std::max(list_->viewport()->width(), 1);
  if (twoPane_) {
    const int columns = TextDialogModel::gridColumns(viewWidth);
    // The list wraps an item that would reach the last pixel: keep one spare.
    const QSize tile((viewWidth - 1) / columns, TextDialogModel::kTileHeight);
    delegate_->setTileSize(tile);
    list_->setGridSize(tile);
  } else {
    delegate_->setTileSize(QSize(viewWidth, TextDialogModel::kRowHeight));
    // An empty grid size lets rows follow the delegate's size hint.
    list_->setGridSize(QSize());
  }
  // Lays the items out again at once so the new size hint takes effect.
  list_->doItemsLayout();
}

void TextDialog::loadFonts() {
  QPointer<TextDialog> self(this);
  // The pointer is taken as a parameter because a coroutine lambda's captures would not outlive
  // the lambda. The QPointer turns null if the dialog is destroyed while the list loads.
  auto task = [](QPointer<TextDialog> self, FontService* fonts) -> QCoro::Task<void> {
    std::vector<FontFamily> families = co_await fonts->listFamilies();
    if (self) self->applyFamilies(std::move(families));
  };
  runDetached(task(self, &context_.fonts));
}

void TextDialog::applyFamilies(std::vector<FontFamily> families) {
  families_ = std::move(families);
  // loading_ is cleared first so refilter shows either the list or the no-fonts text.
  loading_ = false;
  const TextDialogModel::FontChoice choice =
      existing_ ? TextDialogModel::initialForEdit(families_, existing_->fontPath())
                : TextDialogModel::initialForNew(families_, context_.settings.state().textDefaults());
  // With no families, Ok stays disabled and family_ keeps its value, so the preview and accept do
  // nothing.
  ok_->setEnabled(!families_.empty());
  refilter();
  if (!families_.empty()) selectFamily(choice.family, choice.style);
}

void TextDialog::refilter() {
  const AppLocalizations& l = AppLocalizations::of();
  // The search field and style choice appear only once fonts are loaded and present.
  search_->setVisible(!loading_ && !families_.empty());
  styleBox_->setVisible(!loading_ && !families_.empty());
  if (loading_ || families_.empty()) {
    fontStatus_->setText(loading_ ? l.textLoadingFonts() : l.textNoFonts());
    fontStatus_->show();
    list_->hide();
    return;
  }
  // shown_ holds indices into families_. Each item keeps its index in UserRole for the delegate
  // and for clicks.
  shown_ = TextDialogModel::filter(families_, search_->text());
  list_->clear();
  for (int index : shown_) {
    const FontFamily& f = families_[index];
    auto* item = new QListWidgetItem(f.supportsCjk ? l.textDlgFontNameCjk(f.name) : f.name);
    item->setData(Qt::UserRole, index);
    item->setToolTip(f.name);
    list_->addItem(item);
    // Selects the current family again, so refiltering keeps its highlight.
    if (index == family_) item->setSelected(true);
  }
  fontStatus_->setText(l.textDlgNoMatchingFonts());
  fontStatus_->setVisible(shown_.empty());
  list_->setVisible(!shown_.empty());
}

void TextDialog::selectFamily(int family, int style) {
  if (family < 0 || family >= static_cast<int>(families_.size())) return;
  family_ = family;
  // Clamped so a remembered style index beyond this family's styles falls back to its last style.
  style_ = std::clamp(style, 0, static_cast<int>(families_[family].styles.size()) - 1);
  for (int row = 0; row < list_->count(); ++row) {
    QListWidgetItem* item = list_->item(row);
    const bool on = item->data(Qt::UserRole).toInt() == family;
    item->setSelected(on);
    if (on && !scrolledOnce_) {
      // Once, so the preselected family is in sight when the list first shows.
      scrolledOnce_ = true;
      const int columns = twoPane_ ? TextDialogModel::gridColumns(list_->viewport()->width()) : 1;
      const int tile = twoPane_ ? TextDialogModel::kTileHeight : TextDialogModel::kRowHeight;
      QScrollBar* bar = list_->verticalScrollBar();
      // NoUpdate moves the current row without disturbing the selection set just above.
      list_->setCurrentRow(row, QItemSelectionModel::NoUpdate);
      bar->setValue(TextDialogModel::scrollTo(row, columns, tile, bar->maximum()));
    }
  }
  // The style names are refilled and the preview rebuilt for the newly chosen family and style.
  refillStyles();
  rebuildPreview();
}

void TextDialog::refillStyles() {
  if (!styleChoice_) return;
  // Signals are blocked so clearing and refilling the combo do not reach the style handler and
  // overwrite style_.
  const QSignalBlocker quiet(styleChoice_);
  styleChoice_->clear();
  if (family_ < 0) return;
  for (const FontStyleInfo& s : families_[family_].styles) {
    // Falls back to the style's key when it has no name.
    styleChoice_->addItem(s.styleName.isEmpty() ? s.key : s.styleName);
  }
  styleChoice_->setCurrentIndex(style_);
}

QString TextDialog::selectedPath() const {
  // Returns an empty path when no valid family or style is selected.
  if (family_ < 0 || family_ >= static_cast<int>(families_.size())) return {};
  const auto& styles = families_[family_].styles;
  if (style_ < 0 || style_ >= static_cast<int>(styles.size())) return {};
  return styles[style_].path;
}

TextElement::BuildArgs TextDialog::currentArgs(const QString& id) const {
  return TextDialogModel::buildArgs(id, selectedPath(), content_->toPlainText(), height_->text(),
                                    lineSpacing_->text(), charSpacing_->text());
}

void TextDialog::schedulePreview() {
  QPointer<TextDialog> self(this);
  // The QPointer stops the timer callback from touching a dialog that has been destroyed.
  previewTimer_->start(kPreviewDelay, [self] {
    if (self) self->rebuildPreview();
  });
}

void TextDialog::rebuildPreview() {
  // Stops any scheduled rebuild, since this call makes it redundant.
  previewTimer_->stop();
  if (family_ < 0) {
    preview_.reset();
    previewView_->setOutlines({});
    return;
  }
  // A failed build is logged and clears the preview, which then shows its placeholder.
  try {
    preview_ = TextElement::build(currentArgs(QStringLiteral("preview")), context_.fonts);
  } catch (const std::exception& e) {
    AppLogger::instance().warning(QStringLiteral("[文字] 预览烘焙失败: ") + QString::fromUtf8(e.what()) +
                                  QLatin1Char('\n'));
    preview_.reset();
  }
  previewView_->setOutlines(preview_ ? preview_->polylines() : std::vector<Polyline>{});
}

void TextDialog::refreshSample() {
  const QString sample = FontPreview::sampleOf(content_->toPlainText());
  // An unchanged sample keeps the baked tiles. A changed one drops them and repaints, so every
  // tile asks again and queues a fresh bake.
  if (sample == sample_) return;
  sample_ = sample;
  tiles_.clear();
  pendingTiles_.clear();
  list_->viewport()->update();
}

// Only the family's first style is sampled. The lookup tries the dialog's tiles_ first, then the
// shared preview cache, and otherwise queues the path and returns null, so the tile shows no
// sample until its bake lands.
const std::vector<Polyline>* TextDialog::tileSample(int family) {
  if (family < 0 || family >= static_cast<int>(families_.size()) || families_[family].styles.empty())
    return nullptr;
  const QString& path = families_[family].styles.front().path;
  if (auto it = tiles_.find(path); it != tiles_.end()) return &it->second;
  if (auto hit = context_.previews.cached(path, sample_)) return &(tiles_[path] = std::move(*hit));
  pendingTiles_.insert(path);
  // One timer run serves a batch: later misses join pendingTiles_ while it is pending.
  if (!tileTimer_->isActive()) {
    QPointer<TextDialog> self(this);
    tileTimer_->start(kTileDelay, [self] {
      if (self) self->bakePendingTiles();
    });
  }
  return nullptr;
}

void TextDialog::bakePendingTiles() {
  auto task = [](QPointer<TextDialog> self) -> QCoro::Task<void> {
    // Takes one path at a time and checks self again after each await, since the dialog may close
    // while a bake runs.
    while (self && !self->pendingTiles_.empty()) {
      const QString path = *self->pendingTiles_.begin();
      self->pendingTiles_.erase(self->pendingTiles_.begin());
      const QString sample = self->sample_;
      std::vector<Polyline> outlines = co_await self->context_.previews.bakeAsync(path, sample);
      // A sample changed mid-bake makes this result stale, so the loop stops. refreshSample has
      // already cleared the queue, and the repaint requests the tiles again.
      if (!self || self->sample_ != sample) co_return;
      self->tiles_[path] = std::move(outlines);
      self->list_->viewport()->update();
    }
  };
  runDetached(task(QPointer<TextDialog>(this)));
}

void TextDialog::accept() {
  // With no font selected, Ok does nothing and the dialog stays open.
  if (family_ < 0) return;
  std::shared_ptr<const TextElement> element;
  try {
    element = TextElement::build(currentArgs(existing_ ? existing_->id() : QString()), context_.fonts);
  } catch (const std::exception&) {
    return;
  }
  // A failed or empty build keeps the dialog open so the input can be corrected.
  if (!element || element->polylines().empty()) return;
  const bool fill = mode_->currentIndex() == 1;
  const FontFamily& family = families_[family_];
  // Stores this choice as the defaults for the next new text.
  context_.settings.setTextDefaults({family.name, family.styles[style_].styleName, element->heightMm(),
                                     element->lineSpacing(), element->charSpacing(), fill});
  // result_ is set before AppDialog::accept finishes the dialog, which is the signal ask is
  // waiting on.
  result_ = Result{element, fill};
  AppDialog::accept();
}

QCoro::Task<std::optional<TextDialog::Result>> TextDialog::ask(Context context,
                                                               std::shared_ptr<const TextElement> existing,
                                                               bool fill) {
  // Nothing owns the dialog until the deleteLater call below.
  auto* dialog = new TextDialog(context, std::move(existing), fill);
  dialog->open();
  // The dialog stays alive until the answer is read: the wait on its signal needs the sender.
  co_await qCoro(dialog, &QDialog::finished);
  // Empty unless accept stored result_.
  std::optional<Result> result = dialog->result();
  dialog->deleteLater();
  co_return result;
}

}  // namespace orbel
