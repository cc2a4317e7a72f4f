/*
 * Checks how a pinned code-signing setting is parsed into SHA-256 fingerprints, and that a
 * certificate passes only when the hash of its DER bytes is among them; each row pairs a setting
 * text with the list it must yield and whether the maker's certificate passes.
 */
#include "features/app_update/app_update_platform.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>

namespace orbel {
namespace {

// The Windows trust check itself cannot run here; what decides between trusted certificates is
// the pinned fingerprint, checked on every platform.
TEST(AppUpdatePlatformTest, OnlyAPinnedCertificatePasses) {
  const QByteArray maker("DER bytes of the maker's code-signing certificate");
  const QByteArray other("DER bytes of another certificate with the same display name");
  const QString makerHex =
      QString::fromLatin1(QCryptographicHash::hash(maker, QCryptographicHash::Sha256).toHex());
  // Writes the same fingerprint as colon-separated upper-case byte pairs, so "ab12…" becomes
  // "AB:12:…"; the row using it shows the parser drops the colons and lower-cases the digits.
  QString makerColons;
  for (qsizetype i = 0; i < makerHex.size(); i += 2) {
    makerColons += (i ? QStringLiteral(":") : QString()) + makerHex.mid(i, 2).toUpper();
  }
  struct Row {
    QString setting;
    QStringList pinned;
    bool makerPasses;
  };
  // Sixty-four zeros has the shape of a fingerprint but matches neither certificate, so a list
  // holding only it still rejects the maker.
  const QString zeros(64, QLatin1Char('0'));
  const std::vector<Row> rows{
      {QString(), {}, false},
      {makerHex, {makerHex}, true},
      {makerColons, {makerHex}, true},
      {QStringLiteral(" ") + makerHex.toUpper() + QStringLiteral(" ; ") + zeros, {makerHex, zeros}, true},
      {zeros + QStringLiteral(",") + makerHex + QStringLiteral(",") + makerHex, {zeros, makerHex}, true},
      {zeros, {zeros}, false},
      {makerHex.left(63), {}, false},                         // too short
      {makerHex + QStringLiteral("0"), {}, false},            // too long
      {makerHex.left(62) + QStringLiteral("zz"), {}, false},  // not hex
      {QStringLiteral("RUVA"), {}, false},                    // a name is no fingerprint
  };
  for (const Row& row : rows) {
    const QStringList pinned = AppUpdatePlatform::pinnedCertificateFingerprints(row.setting);
    EXPECT_EQ(pinned, row.pinned) << row.setting.toStdString();
    EXPECT_EQ(AppUpdatePlatform::isPinnedCertificate(maker, pinned), row.makerPasses)
        << row.setting.toStdString();
    // The other certificate and empty bytes must fail for every row, whether the pinned list is
    // empty or not.
    EXPECT_FALSE(AppUpdatePlatform::isPinnedCertificate(other, pinned)) << row.setting.toStdString();
    EXPECT_FALSE(AppUpdatePlatform::isPinnedCertificate(QByteArray(), pinned));
  }
}

}  // namespace
}  // namespace orbel
