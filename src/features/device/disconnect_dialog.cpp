/*
 * A modal warning dialog that asks whether to reconnect after the link was lost or to stay
 * offline. Its two buttons end it through reject and accept. showDisconnectDialog opens it without
 * blocking and passes the outcome to a callback as a bool.
 */
#include "features/device/disconnect_dialog.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"

namespace orbel {

DisconnectDialog::DisconnectDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("disconnectDialog"));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  auto* head = new QHBoxLayout;
  icon_ = new QLabel(this);
  icon_->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
  head->addWidget(icon_, 0, Qt::AlignTop);
  title_ = new QLabel(this);
  QFont font = title_->font();
  font.setBold(true);
  font.setPointSizeF(font.pointSizeF() * 1.2);
  title_->setFont(font);
  head->addWidget(title_, 1);
  layout->addLayout(head);
  body_ = new QLabel(this);
  body_->setWordWrap(true);
  layout->addWidget(body_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  stay_ = new QPushButton(this);
  stay_->setObjectName(QStringLiteral("disconnectStayOffline"));
  reconnect_ = new QPushButton(this);
  reconnect_->setObjectName(QStringLiteral("disconnectReconnect"));
  // Reconnect is the default button, so pressing Enter chooses it.
  reconnect_->setDefault(true);
  buttons->addWidget(stay_);
  buttons->addWidget(reconnect_);
  layout->addLayout(buttons);
  // Stay offline rejects the dialog. Escape and the window's close button reject it too, so they
  // also count as staying offline.
  connect(stay_, &QPushButton::clicked, this, &QDialog::reject);
  connect(reconnect_, &QPushButton::clicked, this, &QDialog::accept);
  retranslate();
}

void DisconnectDialog::retranslate() {
  const AppLocalizations& l10n = AppLocalizations::of();
  setWindowTitle(l10n.disconnectTitle());
  title_->setText(l10n.disconnectTitle());
  body_->setText(l10n.disconnectBody());
  stay_->setText(l10n.disconnectStayOffline());
  reconnect_->setText(l10n.actionReconnectNow());
}

void DisconnectDialog::changeEvent(QEvent* event) {
  // The texts are reset on a language change, and the base class still handles the event.
  if (event->type() == QEvent::LanguageChange) retranslate();
  QDialog::changeEvent(event);
}

void showDisconnectDialog(QWidget* parent, std::function<void(bool)> answer) {
  auto* dialog = new DisconnectDialog(parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(dialog, &QDialog::finished, dialog,
                   [answer](int result) { answer(result == QDialog::Accepted); });
  // open returns at once. finished passes true only for Accepted, and the dialog then deletes
  // itself on close.
  dialog->open();
}

}  // namespace orbel
