/*
 * Gives the device screens default behaviour for their replaceable facilities and builds the
 * address of the manual's GRBL settings page. fillDefaults fills only the facilities that are
 * still empty, so anything a test set beforehand is kept.
 */
#include "features/device/device_screen_context.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QPointer>
#include <QToolTip>
#include <QWidget>

namespace orbel {

void DeviceScreenContext::fillDefaults() {
  if (!notice) {
    notice = [](QWidget* anchor, const QString& text) {
      if (anchor == nullptr) return;
      QWidget* window = anchor->window();
      // The notice is centred 48 pixels above the window's bottom edge and disappears after 2000
      // ms.
      QToolTip::showText(window->mapToGlobal(QPoint(window->width() / 2, window->height() - 48)), text,
                         window, {}, 2000);
    };
  }
  if (!confirm) {
    confirm = [](QWidget* parent, const QString& text, std::function<void(bool)> done) {
      auto* box =
          new QMessageBox(QMessageBox::Warning, QString(), text, QMessageBox::Yes | QMessageBox::No, parent);
      box->setObjectName(QStringLiteral("deviceConfirm"));
      box->setAttribute(Qt::WA_DeleteOnClose);
      box->setDefaultButton(QMessageBox::No);
      QObject::connect(box, &QMessageBox::finished, box,
                       [done, box](int) { done(box->clickedButton() == box->button(QMessageBox::Yes)); });
      box->open();
    };
  }
  if (!openUrl) {
    openUrl = [](const QUrl& url) {
      // Only the manual's own https address ever reaches the browser.
      if (url.scheme() == QLatin1String("https")) QDesktopServices::openUrl(url);
    };
  }
}

QUrl grblSettingsManualUrl() {
  QUrl url(QStringLiteral(ORBEL_MANUAL_SITE_URL));
  // This path replaces any path already in the configured site address.
  url.setPath(QStringLiteral("/en/manual/grbl-config"));
  return url;
}

}  // namespace orbel
