/*
 * Builds the settings editor window: a header with a manual link, a busy bar, an error line, an
 * empty notice, a scrolling grid with one editable row per setting, and refresh, write and close
 * buttons. Opening calls refresh, which starts readTask without awaiting it; readTask loads the
 * result into form_, and showConfig rebuilds the grid from it. Each field feeds its typing into
 * form_, and write passes the steps from planConfigWrite to writeTask, which sends them one by
 * one. reading_ and writing_ gate the buttons through busy(), and both tasks reach the dialog only
 * through a QPointer.
 */
#include "features/device/grbl_config_dialog.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "connection/protocol/grbl/grbl_config_labels.h"
#include "connection/protocol/grbl/grbl_config_meta_table.h"
#include "connection/transport/serial_errors.h"
#include "core/async/detached.h"
#include "core/logging/app_logger.h"
#include "features/device/grbl_runtime_cubit.h"
#include "l10n/app_localizations.h"
#include "l10n/catalogue_protocol_texts.h"

namespace orbel {

namespace {

const QString kErrorStyle = QStringLiteral("color: #c62828;");

}  // namespace

GrblConfigDialog::GrblConfigDialog(DeviceScreenContext context, QWidget* parent)
    : QDialog(parent), context_(std::move(context)) {
  context_.fillDefaults();
  setObjectName(QStringLiteral("grblConfigDialog"));
  setSizeGripEnabled(true);
  setMinimumSize(520, 420);
  setMaximumSize(1600, 1100);
  resize(640, 560);
  auto* layout = new QVBoxLayout(this);
  auto* head = new QHBoxLayout;
  title_ = new QLabel(this);
  QFont font = title_->font();
  font.setBold(true);
  font.setPointSizeF(font.pointSizeF() * 1.2);
  title_->setFont(font);
  head->addWidget(title_, 1);
  wiki_ = new QPushButton(this);
  wiki_->setObjectName(QStringLiteral("grblCfgWiki"));
  wiki_->setFlat(true);
  wiki_->setCursor(Qt::PointingHandCursor);
  wiki_->setAutoDefault(false);
  head->addWidget(wiki_);
  layout->addLayout(head);

  progress_ = new QProgressBar(this);
  // A 0..0 range makes the bar a busy indicator with no amount shown.
  progress_->setRange(0, 0);
  progress_->setTextVisible(false);
  layout->addWidget(progress_);
  error_ = new QLabel(this);
  error_->setObjectName(QStringLiteral("grblCfgError"));
  error_->setStyleSheet(kErrorStyle);
  error_->setWordWrap(true);
  error_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  error_->hide();
  layout->addWidget(error_);
  empty_ = new QLabel(this);
  empty_->setObjectName(QStringLiteral("grblCfgEmpty"));
  empty_->hide();
  layout->addWidget(empty_);
  scroll_ = new QScrollArea(this);
  scroll_->setWidgetResizable(true);
  // The stretch gives the settings grid all spare height.
  layout->addWidget(scroll_, 1);

  auto* buttons = new QHBoxLayout;
  refresh_ = new QPushButton(this);
  refresh_->setObjectName(QStringLiteral("grblCfgRefresh"));
  // No button is auto-default, so pressing Enter while typing a value in a field clicks none of
  // them.
  refresh_->setAutoDefault(false);
  buttons->addWidget(refresh_);
  buttons->addStretch();
  writeProgress_ = new QProgressBar(this);
  writeProgress_->setRange(0, 0);
  writeProgress_->setTextVisible(false);
  writeProgress_->setMaximumWidth(60);
  writeProgress_->hide();
  buttons->addWidget(writeProgress_);
  write_ = new QPushButton(this);
  write_->setObjectName(QStringLiteral("grblCfgWrite"));
  write_->setAutoDefault(false);
  buttons->addWidget(write_);
  close_ = new QPushButton(this);
  close_->setObjectName(QStringLiteral("grblCfgClose"));
  close_->setAutoDefault(false);
  buttons->addWidget(close_);
  layout->addLayout(buttons);

  connect(wiki_, &QPushButton::clicked, this, [this] { context_.openUrl(grblSettingsManualUrl()); });
  connect(refresh_, &QPushButton::clicked, this, &GrblConfigDialog::refresh);
  connect(write_, &QPushButton::clicked, this, &GrblConfigDialog::write);
  // Close goes through reject, so the override below also holds it back while writing.
  connect(close_, &QPushButton::clicked, this, &GrblConfigDialog::reject);
  retranslate();
  // Labels get their text first; this refresh is the first read of the settings.
  refresh();
}

GrblConfigDialog::~GrblConfigDialog() = default;

void GrblConfigDialog::retranslate() {
  const AppLocalizations& l10n = AppLocalizations::of();
  setWindowTitle(l10n.configTitle());
  title_->setText(l10n.configTitle());
  wiki_->setText(l10n.configWiki());
  empty_->setText(l10n.configEmpty());
  refresh_->setText(l10n.commonRefresh());
  write_->setText(l10n.configWrite());
  close_->setText(l10n.commonClose());
  // Rows hold translated group names and descriptions, so they are rebuilt. This is skipped while
  // a read runs, because readTask rebuilds them when it ends, and also when nothing has been read.
  if (!reading_ && !form_.config().isEmpty()) showConfig();
}

void GrblConfigDialog::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) retranslate();
  QDialog::changeEvent(event);
}

void GrblConfigDialog::reject() {
  // Escape, the window's close and the Close button all end here, so the dialog cannot be
  // dismissed while writes are being sent.
  if (writing_) return;
  QDialog::reject();
}

void GrblConfigDialog::renderButtons() {
  refresh_->setEnabled(!busy());
  // Write also needs a row that differs from the value read; Close stays enabled during a read.
  write_->setEnabled(!busy() && form_.anyChanged());
  close_->setEnabled(!writing_);
  writeProgress_->setVisible(writing_);
  progress_->setVisible(reading_);
}

void GrblConfigDialog::showError(const QString& text) {
  error_->setText(text);
  // An empty text hides the line, so showError({}) clears it.
  error_->setVisible(!text.isEmpty());
}

void GrblConfigDialog::refresh() {
  // A read never overlaps another read or a write.
  if (busy()) return;
  reading_ = true;
  showError({});
  renderButtons();
  // refresh returns at once; readTask reports back through its QPointer.
  runDetached(readTask(this, &context_.runtime));
}

// Static so the coroutine holds no raw this. After the await, self is null if the dialog was
// destroyed meanwhile, and the task then stops.
QCoro::Task<void> GrblConfigDialog::readTask(QPointer<GrblConfigDialog> self, GrblRuntimeCubit* runtime) {
  std::optional<GrblConfig> config;
  QString failure;
  try {
    config = co_await runtime->readConfig();
  } catch (...) {
    // config stays empty, so the else branch shows this text.
    failure = errorText(std::current_exception());
  }
  if (!self) co_return;
  self->reading_ = false;
  if (config) {
    // load drops any edits not yet written.
    self->form_.load(*config);
    self->showConfig();
  } else {
    self->showError(failure);
  }
  self->renderButtons();
  // Sent on success and on failure alike.
  Q_EMIT self->settled();
}

void GrblConfigDialog::showConfig() {
  const AppLocalizations& l10n = AppLocalizations::of();
  const ProtocolTexts& texts = CatalogueProtocolTexts::of(l10n);
  // Cleared first so renderRow finds none of the old fields; setWidget at the end puts the new
  // grid in place of the old one.
  fields_.clear();
  rows_ = new QWidget;
  auto* grid = new QGridLayout(rows_);
  // The description column takes the spare width.
  grid->setColumnStretch(1, 1);
  int row = 0;
  for (const GrblConfigForm::Group& group : form_.groups()) {
    auto* heading = new QLabel(grblCfgGroup(texts, group.group), rows_);
    QFont font = heading->font();
    font.setBold(true);
    heading->setFont(font);
    grid->addWidget(heading, row++, 0, 1, 3);
    for (int number : group.numbers) {
      // meta may be null for a number the table lacks; the unit is then left out.
      const GrblConfigMeta* meta = GrblConfigMetaTable::meta(number);
      auto* key = new QLabel(QLatin1Char('$') + QString::number(number), rows_);
      grid->addWidget(key, row, 0, Qt::AlignTop);
      QString description = grblCfgDescription(texts, number, meta);
      if (meta && !meta->unit.isEmpty()) description += QStringLiteral(" (") + meta->unit + QLatin1Char(')');
      // Both parts are HTML-escaped because the label renders this format as rich text, so a "<"
      // in a description shows as written.
      auto* text =
          new QLabel(QStringLiteral("<b>%1</b><br>%2")
                         .arg(grblCfgName(texts, number, meta).toHtmlEscaped(), description.toHtmlEscaped()),
                     rows_);
      text->setWordWrap(true);
      grid->addWidget(text, row, 1);
      auto* field = new QLineEdit(form_.text(number), rows_);
      // One name per setting, e.g. "grblCfgValue_110".
      field->setObjectName(QStringLiteral("grblCfgValue_%1").arg(number));
      field->setMaximumWidth(140);
      field->setMinimumWidth(90);
      // textEdited fires only for user typing, so the text set when the field is built is not
      // copied into form_.
      connect(field, &QLineEdit::textEdited, this, [this, number](const QString& value) {
        form_.setText(number, value);
        renderRow(number);
        renderButtons();
      });
      // Stored before renderRow, which looks the field up here.
      fields_[number] = field;
      grid->addWidget(field, row, 2, Qt::AlignTop);
      renderRow(number);
      ++row;
    }
  }
  // A stretch row below the last one keeps the rows at the top.
  grid->setRowStretch(row, 1);
  scroll_->setWidget(rows_);
  // A read with no settings shows the empty notice instead of the grid.
  empty_->setVisible(form_.config().isEmpty());
  scroll_->setVisible(!form_.config().isEmpty());
}

void GrblConfigDialog::renderRow(int number) {
  // A number with no row makes this a no-op.
  QLineEdit* field = fields_.count(number) ? fields_[number] : nullptr;
  if (!field) return;
  const bool changed = form_.isChanged(number);
  // Checked on the trimmed text, as planConfigWrite does, so a row is marked invalid exactly when
  // its value would be refused. The invalid mark wins over the changed one, and a valid row that
  // is not changed has its style cleared.
  const bool valid = GrblConfigForm::isValidValue(form_.text(number).trimmed());
  // A changed row is marked; one that is no number is marked red as it is typed.
  field->setStyleSheet(!valid    ? QStringLiteral("border: 2px solid #c62828;")
                       : changed ? QStringLiteral("border: 2px solid #f9a825;")
                                 : QString());
  field->setProperty("changed", changed);
}

void GrblConfigDialog::write() {
  // Nothing is done when no row differs.
  if (busy() || !form_.anyChanged()) return;
  writing_ = true;
  showError({});
  renderButtons();
  // The steps are planned now; edits typed while writing are not in them.
  runDetached(writeTask(this, &context_.runtime, planConfigWrite(form_)));
}

QCoro::Task<void> GrblConfigDialog::writeTask(QPointer<GrblConfigDialog> self, GrblRuntimeCubit* runtime,
                                              std::vector<GrblConfigWriteStep> steps) {
  QStringList failures;
  std::vector<int> written;
  for (const GrblConfigWriteStep& step : steps) {
    // A refused value is listed without being sent, and the loop goes on to the next step.
    if (step.refused) {
      failures << configFailure(step.number, *step.refused);
      continue;
    }
    try {
      const GrblCommandResult result = co_await runtime->writeConfigEntry(step.number, step.value);
      if (result.ok) {
        written.push_back(step.number);
      } else {
        // A device error without text is listed as "error".
        failures << configFailure(step.number, result.error.value_or(QStringLiteral("error")));
      }
    } catch (...) {
      failures << configFailure(step.number, errorText(std::current_exception()));
    }
    // Checked after each sent step: a destroyed dialog ends the remaining writes.
    if (!self) co_return;
  }
  // Also covers an empty plan and a plan whose last steps were refused, since both skip the check
  // inside the loop.
  if (!self) co_return;
  self->writing_ = false;
  // Only written numbers take their new value; refused and failed rows keep their edit and their
  // mark.
  self->form_.markWritten(written);
  // Every row is redrawn, since several may have changed.
  for (const auto& [number, field] : self->fields_) self->renderRow(number);
  if (!failures.isEmpty()) {
    AppLogger::instance().warning(QStringLiteral("[配置] 部分写入失败: ") +
                                  failures.join(QStringLiteral("; ")));
    // Failures are joined in step order, e.g. "$100: error; $101: 1e3", where the second value was
    // refused.
    self->showError(AppLocalizations::of().configWriteFail(failures.join(QStringLiteral("; "))));
  } else {
    // Shown only when no step failed or was refused.
    self->context_.notice(self, AppLocalizations::of().configWritten());
  }
  self->renderButtons();
  Q_EMIT self->settled();
}

}  // namespace orbel
