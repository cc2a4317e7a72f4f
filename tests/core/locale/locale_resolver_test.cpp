/*
 * Checks locale choice. resolveLocale returns the preferred locale's language if it is supported,
 * otherwise the first system locale whose language is supported, otherwise "en". languageOf
 * reduces a tag to its language and maps deprecated codes to current ones.
 */
#include "core/locale/locale_resolver.h"

#include <gtest/gtest.h>

namespace orbel {
namespace {

TEST(LocaleResolverTest, PreferredThenSystemListThenEnglish) {
  struct Case {
    std::optional<QString> preferred;
    QStringList system;
    QString expected;
  };
  // An unsupported preference ("es") falls through to the system list, where "es" is skipped and
  // "pt_BR" gives "pt". "zh_Hant_TW" keeps only its language, and a supported preference wins over
  // the system list.
  const std::vector<Case> cases{
      {std::nullopt, {QStringLiteral("fr-CA"), QStringLiteral("en-US")}, QStringLiteral("fr")},
      {std::nullopt, {QStringLiteral("es-ES")}, QStringLiteral("en")},
      {QStringLiteral("ja"), {QStringLiteral("fr-CA"), QStringLiteral("de")}, QStringLiteral("ja")},
      {QStringLiteral("es"), {QStringLiteral("es"), QStringLiteral("pt_BR")}, QStringLiteral("pt")},
      {QStringLiteral("zh_Hant_TW"), {}, QStringLiteral("zh")},
      {std::nullopt, {}, QStringLiteral("en")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(resolveLocale(c.preferred, supportedLocales(), c.system), c.expected)
        << c.preferred.value_or(QStringLiteral("-")).toStdString();
  }
}

TEST(LocaleResolverTest, DeprecatedLanguageCodesAreReplaced) {
  EXPECT_EQ(languageOf(QStringLiteral("iw_IL")), QStringLiteral("he"));
  EXPECT_EQ(languageOf(QStringLiteral("in")), QStringLiteral("id"));
  EXPECT_EQ(languageOf(QStringLiteral("ji")), QStringLiteral("yi"));
  const QStringList supported{QStringLiteral("he"), QStringLiteral("en")};
  // A deprecated code is mapped before it is compared with the supported list.
  EXPECT_EQ(resolveLocale(QStringLiteral("iw"), supported, {}), QStringLiteral("he"));
}

TEST(LocaleResolverTest, TenSupportedLocalesInOrder) {
  // The supported list is exactly these ten codes in alphabetical order, and "es" is not among
  // them.
  EXPECT_EQ(supportedLocales().join(QLatin1Char(',')), QStringLiteral("ar,de,en,fr,it,ja,ko,pt,ru,zh"));
}

}  // namespace
}  // namespace orbel
