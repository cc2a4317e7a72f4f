#include "features/app_update/app_update_platform.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QHostAddress>
#include <QProcess>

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

#ifndef ORBEL_INSTALLER_PUBLISHER
#error "ORBEL_INSTALLER_PUBLISHER is set by the build"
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
// The installer must carry a valid Authenticode signature whose signer is the maker.
std::optional<QString> verifyAuthenticode(const QString& path) {
  const std::wstring file = QDir::toNativeSeparators(path).toStdWString();
  WINTRUST_FILE_INFO fileInfo{};
  fileInfo.cbStruct = sizeof(fileInfo);
  fileInfo.pcwszFilePath = file.c_str();
  WINTRUST_DATA data{};
  data.cbStruct = sizeof(data);
  data.dwUIChoice = WTD_UI_NONE;
  data.fdwRevocationChecks = WTD_REVOKE_WHOLECHAIN;
  data.dwUnionChoice = WTD_CHOICE_FILE;
  data.pFile = &fileInfo;
  data.dwStateAction = WTD_STATEACTION_VERIFY;
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  const LONG status = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  std::optional<QString> failure;
  if (status != ERROR_SUCCESS) {
    failure = QStringLiteral("安装包签名无效（0x") +
              QString::number(static_cast<quint32>(status), 16).toUpper() + QStringLiteral("）");
  } else {
    CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(data.hWVTStateData);
    CRYPT_PROVIDER_SGNR* signer = provider ? WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : nullptr;
    CRYPT_PROVIDER_CERT* certificate = signer ? WTHelperGetProvCertFromChain(signer, 0) : nullptr;
    if (!certificate) {
      failure = QStringLiteral("安装包没有签名者");
    } else {
      wchar_t name[256] = {};
      CertGetNameStringW(certificate->pCert, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, name, 256);
      const QString publisher = QString::fromWCharArray(name);
      if (publisher != QStringLiteral(ORBEL_INSTALLER_PUBLISHER)) {
        failure = QStringLiteral("安装包发布者不符：") + publisher;
      }
    }
  }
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

bool SystemAppUpdatePlatform::supportsOneClick() const {
#ifdef Q_OS_WIN
  return true;
#else
  return false;
#endif
}

QString SystemAppUpdatePlatform::programFolder() const {
  return QCoreApplication::applicationDirPath();
}

std::optional<QString> SystemAppUpdatePlatform::verifyInstaller(const QString& path) {
#ifdef Q_OS_WIN
  return verifyAuthenticode(path);
#else
  Q_UNUSED(path);
  return QStringLiteral("此平台不能校验安装包签名");
#endif
}

std::optional<QString> SystemAppUpdatePlatform::launchInstaller(const QString& path,
                                                                const QStringList& arguments) {
  if (!QProcess::startDetached(path, arguments)) return QStringLiteral("无法启动安装程序 ") + path;
  return std::nullopt;
}

void SystemAppUpdatePlatform::exitApplication(int code) {
  QCoreApplication::exit(code);
}

std::optional<QString> SystemAppUpdatePlatform::openUrl(const QUrl& url) {
  if (!QDesktopServices::openUrl(url)) return QStringLiteral("系统没有打开 ") + url.toString();
  return std::nullopt;
}

}  // namespace orbel
