#pragma once

#include <QByteArray>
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
  // The SHA-256 fingerprints of the maker's code-signing certificates this build accepts, from
  // the build setting ORBEL_INSTALLER_CERT_SHA256: hex, any case, with or without ':' or spaces,
  // several separated by ';' or ','. Entries that are not 64 hex digits are ignored.
  static QStringList pinnedCertificateFingerprints(const QString& setting);
  static QStringList pinnedCertificateFingerprints();
  // Whether the certificate (its DER bytes) is one of the pinned ones. None pinned: no match.
  static bool isPinnedCertificate(const QByteArray& certificateDer, const QStringList& pinned);

  // Whether a downloaded installer can be started from here (Windows).
  virtual bool supportsOneClick() const = 0;
  // The folder of the running program; empty when unknown.
  virtual QString programFolder() const = 0;
  // None when the system trusts the installer's signature and its signing certificate is one
  // pinned at build time; else why it may not run.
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
