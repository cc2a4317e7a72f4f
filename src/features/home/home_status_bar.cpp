/*
 * Shows the GRBL runtime's state in one word-wrapped label. The constructor builds the label,
 * subscribes to the runtime when there is one, and draws once. rebuild records the attachment and
 * status it drew and fills the label from itemsFor, or shows "not connected" greyed out.
 */
#include "features/home/home_status_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

#include "features/device/grbl_runtime_cubit.h"
#include "l10n/app_localizations.h"

namespace orbel {

HomeStatusBar::HomeStatusBar(GrblRuntimeCubit* runtime, QWidget* parent)
    : QWidget(parent), runtime_(runtime) {
  setObjectName(QStringLiteral("homeStatusBar"));
  auto* h = new QHBoxLayout(this);
  h->setContentsMargins(12, 2, 12, 2);
  text_ = new QLabel;
  text_->setObjectName(QStringLiteral("homeStatusText"));
  text_->setWordWrap(true);
  h->addWidget(text_, 1);
  if (runtime_) {
    listener_ = runtime_->listen([this](const GrblRuntimeState& s) {
      // Only a change in the attachment or the status redraws; other changes to the runtime state
      // leave the label as it is.
      if (s.attached == attached_ && s.status == status_) return;
      rebuild();
    });
  }
  rebuild();
}

QStringList HomeStatusBar::itemsFor(const GrblRuntimeState& s) {
  if (!s.attached || !s.status) return {};
  const AppLocalizations& l = AppLocalizations::of();
  const GrblStatus& st = *s.status;
  QStringList items;
  QString state = toString(st.state);
  // Only the first letter of the state name is raised, and an empty name is left alone.
  if (!state.isEmpty()) state[0] = state[0].toUpper();
  // A sub-state follows after a colon, so a state with sub-state 1 reads "<State>:1".
  if (st.subState) state += QStringLiteral(":%1").arg(*st.subState);
  items << state;
  // The machine position wins; the work position is shown only when no machine position was
  // reported.
  const auto& pos = st.machinePos ? st.machinePos : st.workPos;
  if (pos) {
    items << QStringLiteral("%1: %2, %3, %4")
                 .arg(l.panelPosition(), QString::number(pos->x, 'f', 2), QString::number(pos->y, 'f', 2),
                      QString::number(pos->z, 'f', 2));
  }
  if (st.feed) items << QStringLiteral("%1: %2").arg(l.homeFeed()).arg(*st.feed);
  if (st.spindle) items << QStringLiteral("%1: %2").arg(l.homeSpindle()).arg(*st.spindle);
  return items;
}

void HomeStatusBar::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) rebuild();
  QWidget::changeEvent(event);
}

void HomeStatusBar::rebuild() {
  GrblRuntimeState s;
  // With no runtime the state stays default-constructed.
  if (runtime_) s = runtime_->state();
  attached_ = s.attached;
  status_ = s.status;
  const QStringList items = itemsFor(s);
  // Empty means not attached or no status yet.
  if (items.isEmpty()) {
    text_->setText(AppLocalizations::of().homeNotConnected());
    text_->setEnabled(false);
  } else {
    text_->setText(items.join(QStringLiteral("    ")));
    text_->setEnabled(true);
  }
}

}  // namespace orbel
