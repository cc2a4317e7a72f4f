/*
 * Shows a word-wrapped notice floating over the bottom of its host and hides it when the screen
 * timer fires. The bar watches its host's resizes and shows to stay centred, at most 560 pixels
 * wide and 16 pixels above the bottom edge.
 */
#include "core/ui/notice_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

#include "core/ui/screen_timers.h"

namespace orbel {

NoticeBar::NoticeBar(QWidget* host) : QFrame(host), host_(host), timer_(makeScreenTimer()) {
  setObjectName(QStringLiteral("NoticeBar"));
  setAttribute(Qt::WA_StyledBackground);
  setFrameShape(QFrame::NoFrame);
  setProperty("role", QStringLiteral("notice"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(16, 10, 16, 10);
  label_ = new QLabel(this);
  label_->setObjectName(QStringLiteral("NoticeText"));
  label_->setWordWrap(true);
  label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(label_);
  hide();
  host_->installEventFilter(this);
}

NoticeBar::~NoticeBar() = default;

NoticeBar& NoticeBar::of(QWidget* widget) {
  // The nearest host up the parents (the shell has one), else one on the window.
  for (QWidget* host = widget; host; host = host->parentWidget()) {
    if (auto* bar = host->findChild<NoticeBar*>(QStringLiteral("NoticeBar"), Qt::FindDirectChildrenOnly))
      return *bar;
    if (host->isWindow()) break;
  }
  // The new bar is parented to the window, which owns it, so later calls find it there as a direct
  // child.
  return *new NoticeBar(widget->window());
}

void NoticeBar::showNotice(const QString& text, std::chrono::milliseconds duration) {
  label_->setText(text);
  place();
  show();
  raise();
  timer_->start(duration, [this] { dismiss(); });
}

void NoticeBar::dismiss() {
  timer_->stop();
  hide();
}

QString NoticeBar::text() const {
  // A hidden bar reports no text, even though its label keeps the last one.
  return isVisible() ? label_->text() : QString();
}

bool NoticeBar::eventFilter(QObject* watched, QEvent* event) {
  // Explicitly shown counts, so a notice raised before its window appears is placed when it does.
  if (watched == host_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show) && !isHidden())
    place();
  return QFrame::eventFilter(watched, event);
}

void NoticeBar::place() {
  const int margin = 16;
  // The host width less two margins, clamped to 160..560. A 400-pixel host gives 368 and a
  // 1000-pixel one 560. A 150-pixel host gives 160, placed at x −5.
  const int width = qMin(560, qMax(160, host_->width() - 2 * margin));
  label_->setMinimumWidth(0);
  // The word-wrapped label makes the height depend on the width.
  const int height = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
  setGeometry((host_->width() - width) / 2, host_->height() - height - margin, width, height);
}

}  // namespace orbel
