#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

namespace orbel {

// What installing an update needs from the operating system, behind one seam so the holder is
// tested without starting programs or browsers.
class AppUpdatePlatform {
 public:
  virtual ~AppUpdatePlatform() = default;

  // The catalogue's key for this build's platform.
  static QString platformKey();
  // http or https; plain http only for loopback hosts. Nothing else reaches the browser.
  static bool isBrowsableUrl(const QUrl& url);

  // Whether a downloaded installer can be started from here (Windows).
  virtual bool supportsOneClick() const = 0;
  // The folder of the running program; empty when unknown.
  virtual QString programFolder() const = 0;
  // None when the installer carries a valid signature of the maker; else why it may not run.
  virtual std::optional<QString> verifyInstaller(const QString& path) = 0;
  // Starts the installer detached; none on success, else the failure text.
  virtual std::optional<QString> launchInstaller(const QString& path, const QStringList& arguments) = 0;
  virtual void exitApplication(int code) = 0;
  // Hands the address to the system browser; none on success, else the failure text.
  virtual std::optional<QString> openUrl(const QUrl& url) = 0;
};

// The running system's facilities.
class SystemAppUpdatePlatform : public AppUpdatePlatform {
 public:
  bool supportsOneClick() const override;
  QString programFolder() const override;
  std::optional<QString> verifyInstaller(const QString& path) override;
  std::optional<QString> launchInstaller(const QString& path, const QStringList& arguments) override;
  void exitApplication(int code) override;
  std::optional<QString> openUrl(const QUrl& url) override;
};

}  // namespace orbel
