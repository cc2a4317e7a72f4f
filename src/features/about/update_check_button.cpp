/*
 * Shows the update icon normally. While checking, the button is disabled, and a looping
 * QVariantAnimation moves angle_ from 0 to 360 once per second; each step redraws a rotating arc
 * as the icon. paintEvent draws the badge dot over the finished button.
 */
#include "features/about/update_check_button.h"

#include <QPainter>
#include <QPixmap>
#include <QVariantAnimation>

#include "core/ui/app_icons.h"

namespace orbel {

UpdateCheckButton::UpdateCheckButton(QWidget* parent) : QPushButton(parent) {
  setObjectName(QStringLiteral("AboutUpdateButton"));
  setIconSize(QSize(18, 18));
  spinner_ = new QVariantAnimation(this);
  spinner_->setStartValue(0.0);
  spinner_->setEndValue(360.0);
  spinner_->setDuration(1000);
  // A loop count of -1 repeats until stop is called.
  spinner_->setLoopCount(-1);
  connect(spinner_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    angle_ = value.toReal();
    refreshIcon();
  });
  refreshIcon();
}

void UpdateCheckButton::setChecking(bool checking) {
  // The equality guard stops repeated render calls from restarting the spinner at 0.
  if (checking == checking_) return;
  checking_ = checking;
  setEnabled(!checking);
  if (checking) {
    spinner_->start();
  } else {
    spinner_->stop();
  }
  refreshIcon();
}

void UpdateCheckButton::setBadge(bool badge) {
  if (badge == badge_) return;
  badge_ = badge;
  update();
}

void UpdateCheckButton::refreshIcon() {
  if (!checking_) {
    setIcon(appIcon(AppIcon::update));
    return;
  }
  const qreal dpr = devicePixelRatioF();
  // The pixmap is sized in device pixels, for example 36 by 36 at ratio 2, and tagged with that
  // ratio so it still draws at 18 by 18 logical pixels.
  QPixmap pixmap(QSize(18, 18) * dpr);
  pixmap.setDevicePixelRatio(dpr);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  QPen pen(palette().color(QPalette::Disabled, QPalette::ButtonText), 2);
  pen.setCapStyle(Qt::RoundCap);
  painter.setPen(pen);
  // Qt arc angles are in sixteenths of a degree and run counterclockwise, so negating angle_ turns
  // the 270-degree arc clockwise.
  painter.drawArc(QRectF(2, 2, 14, 14), static_cast<int>(-angle_ * 16), 270 * 16);
  painter.end();
  setIcon(QIcon(pixmap));
}

void UpdateCheckButton::paintEvent(QPaintEvent* event) {
  QPushButton::paintEvent(event);
  if (!badge_) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0xE5, 0x39, 0x35));
  const int side = 8;
  // The 8-pixel dot sits 3 pixels from the top and from the trailing edge, which is the left edge
  // in right-to-left layouts, inside the 16 pixels that the size hints add.
  const int x = layoutDirection() == Qt::RightToLeft ? 3 : width() - side - 3;
  painter.drawEllipse(QRect(x, 3, side, side));
}

}  // namespace orbel
