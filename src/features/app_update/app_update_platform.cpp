/*
 * Supplies the platform facts and system actions the update holder needs: the catalogue platform
 * key chosen at compile time, a rule for which addresses may reach the browser, parsing and
 * matching of the build's pinned certificate fingerprints, and the system implementation that
 * verifies and starts installers and ends the application. On Windows an installer passes only
 * when WinVerifyTrust accepts its signature and the SHA-256 of the leaf signing certificate is
 * among the pinned fingerprints; other systems refuse every installer and report no one-click
 * support. Failures are returned as text rather than flags.
 */
#include "features/app_update/app_update_platform.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDir>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>

#ifdef Q_OS_WIN
// clang-format off
#include <windows.h>
#include <wincrypt.h>
#include <wintrust.h>
#include <softpub.h>
// clang-format on
#pragma comment(lib, "wintrust")
#pragma comment(lib, "crypt32")
#endif

#ifndef ORBEL_INSTALLER_CERT_SHA256
#error "ORBEL_INSTALLER_CERT_SHA256 is set by the build"
#endif

namespace orbel {

namespace {

bool isLoopbackHost(const QString& host) {
  if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
  const QHostAddress address(host);
  return address == QHostAddress(QHostAddress::LocalHost) ||
         address == QHostAddress(QHostAddress::LocalHostIPv6);
}

#ifdef Q_OS_WIN
// The installer must carry an Authenticode signature the system trusts (chain, time, revocation),
// made with one of the certificates pinned at build time. A display name proves nothing: any
// code-signing certificate can carry any name.
std::optional<QString> verifyAuthenticode(const QString& path) {
  const QStringList pinned = AppUpdatePlatform::pinnedCertificateFingerprints();
  // With nothing pinned no certificate could match, so verification stops before asking the
  // system.
  if (pinned.isEmpty()) return QStringLiteral("本版本没有配置安装包证书指纹，不能一键安装");
  const std::wstring file = QDir::toNativeSeparators(path).toStdWString();
  WINTRUST_FILE_INFO fileInfo{};
  fileInfo.cbStruct = sizeof(fileInfo);
  fileInfo.pcwszFilePath = file.c_str();
  WINTRUST_DATA data{};
  data.cbStruct = sizeof(data);
  data.dwUIChoice = WTD_UI_NONE;
  // Revocation is checked for the whole chain, and no user interface is shown.
  data.fdwRevocationChecks = WTD_REVOKE_WHOLECHAIN;
  data.dwUnionChoice = WTD_CHOICE_FILE;
  data.pFile = &fileInfo;
  // VERIFY keeps state data open so the signer can be read below; it is released by the CLOSE call
  // at the end on every path.
  data.dwStateAction = WTD_STATEACTION_VERIFY;
  data.dwProvFlags = WTD_REVOCATION_CHECK_CHAIN;
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  const LONG status = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  std::optional<QString> failure;
  if (status != ERROR_SUCCESS) {
    // The status code goes into the text as upper-case hexadecimal.
    failure = QStringLiteral("安装包签名无效（0x") +
              QString::number(static_cast<quint32>(status), 16).toUpper() + QStringLiteral("）");
  } else {
    CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(data.hWVTStateData);
    CRYPT_PROVIDER_SGNR* signer = provider ? WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : nullptr;
    // Index 0 is the leaf: the certificate that made the signature.
    CRYPT_PROVIDER_CERT* certificate = signer ? WTHelperGetProvCertFromChain(signer, 0) : nullptr;
    if (!certificate || !certificate->pCert) {
      failure = QStringLiteral("安装包没有签名者");
    } else {
      const QByteArray der(reinterpret_cast<const char*>(certificate->pCert->pbCertEncoded),
                           static_cast<qsizetype>(certificate->pCert->cbCertEncoded));
      if (!AppUpdatePlatform::isPinnedCertificate(der, pinned)) {
        // The text carries the actual fingerprint so it can be compared with the pinned list.
        failure = QStringLiteral("安装包签名证书不是发布者的证书（SHA-256 ") +
                  QString::fromLatin1(QCryptographicHash::hash(der, QCryptographicHash::Sha256).toHex()) +
                  QStringLiteral("）");
      }
    }
  }
  // Runs whether verification passed or failed, releasing the state that the VERIFY call left
  // open.
  data.dwStateAction = WTD_STATEACTION_CLOSE;
  WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  return failure;
}
#endif

}  // namespace

QString AppUpdatePlatform::platformKey() {
#if defined(Q_OS_WIN)
  return QStringLiteral("ruva_orbel_windows");
#elif defined(Q_OS_MACOS)
  return QStringLiteral("ruva_orbel_macos");
#else
  return QStringLiteral("ruva_orbel_linux");
#endif
}

bool AppUpdatePlatform::isBrowsableUrl(const QUrl& url) {
  if (!url.isValid() || url.host().isEmpty()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("https")) return true;
  return scheme == QLatin1String("http") && isLoopbackHost(url.host());
}

QStringList AppUpdatePlatform::pinnedCertificateFingerprints(const QString& setting) {
  static const QRegularExpression separators(QStringLiteral("[;,]"));
  static const QRegularExpression noise(QStringLiteral("[:\\s]"));
  static const QRegularExpression fingerprint(QStringLiteral("^[0-9a-f]{64}$"));
  QStringList pinned;
  // Each entry loses colons and whitespace and is lower-cased; one that is then not exactly 64 hex
  // digits is dropped, as is a repeat, so two entries differing only in case and colons give one
  // fingerprint.
  for (QString entry : setting.split(separators, Qt::SkipEmptyParts)) {
    entry = entry.remove(noise).toLower();
    if (fingerprint.match(entry).hasMatch() && !pinned.contains(entry)) pinned << entry;
  }
  return pinned;
}

QStringList AppUpdatePlatform::pinnedCertificateFingerprints() {
  // An empty or malformed build setting yields an empty list, which makes every installer fail and
  // turns one-click off.
  return pinnedCertificateFingerprints(QStringLiteral(ORBEL_INSTALLER_CERT_SHA256));
}

bool AppUpdatePlatform::isPinnedCertificate(const QByteArray& certificateDer, const QStringList& pinned) {
  // Empty bytes never match; otherwise the lower-case hex of the SHA-256 is compared with the
  // normalised pinned entries.
  if (certificateDer.isEmpty()) return false;
  const QString actual =
      QString::fromLatin1(QCryptographicHash::hash(certificateDer, QCryptographicHash::Sha256).toHex());
  return pinned.contains(actual);
}

bool SystemAppUpdatePlatform::supportsOneClick() const {
#ifdef Q_OS_WIN
  // Without a pinned certificate no installer could pass: offer the download page instead.
  return !pinnedCertificateFingerprints().isEmpty();
#else
  return false;
#endif
}

QString SystemAppUpdatePlatform::programFolder() const {
  // Qt's directory of the running executable.
  return QCoreApplication::applicationDirPath();
}

std::optional<QString> SystemAppUpdatePlatform::verifyInstaller(const QString& path) {
#ifdef Q_OS_WIN
  return verifyAuthenticode(path);
#else
  Q_UNUSED(path);
  // Every installer is refused here, matching supportsOneClick returning false on these systems.
  return QStringLiteral("此平台不能校验安装包签名");
#endif
}

std::optional<QString> SystemAppUpdatePlatform::launchInstaller(const QString& path,
                                                                const QStringList& arguments) {
  // Started detached, so the installer keeps running after exitApplication ends this program.
  if (!QProcess::startDetached(path, arguments)) return QStringLiteral("无法启动安装程序 ") + path;
  return std::nullopt;
}

void SystemAppUpdatePlatform::exitApplication(int code) {
  // Asks the main event loop to return with this code rather than ending the process on the spot.
  QCoreApplication::exit(code);
}

std::optional<QString> SystemAppUpdatePlatform::openUrl(const QUrl& url) {
  // The failure text names the address that was not opened.
  if (!QDesktopServices::openUrl(url)) return QStringLiteral("系统没有打开 ") + url.toString();
  return std::nullopt;
}

}  // namespace orbel
