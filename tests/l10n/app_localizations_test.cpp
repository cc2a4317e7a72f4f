/*
 * Checks the message catalogue across every supported language: that the key list is complete,
 * that each text is non-empty, that each template places every argument exactly once and leaves no
 * raw placeholder, that English composes as written, and how locale codes map to catalogues.
 * allMessages builds one entry per key by expanding the key list with four macros, so every test
 * drives the real accessors rather than a copy of the table. allCatalogues resolves each supported
 * locale to its catalogue. The only shared state the tests touch is the process-wide default
 * QLocale, which one test changes and then restores.
 */
#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QRegularExpression>
#include <functional>
#include <vector>

#include "core/locale/locale_resolver.h"
#include "l10n/app_localizations_languages.h"

namespace orbel {
namespace {

// One key as the tests see it: its name as text, the number of arguments its accessor takes (0 for
// a plain message, 1 to 3 for a template), and a wrapper that reads only the first arity entries
// of the vector it is given, so every caller must pass at least that many.
struct Message {
  const char* key;
  int arity;
  // Calls the accessor; templates get the given arguments in order.
  std::function<QString(const AppLocalizations&, const std::vector<MessageArg>&)> call;
};

// Every key, through its real accessor.
const std::vector<Message>& allMessages() {
  // Built once, on first use. The key list is included with each macro defined to produce one
  // initializer, so a key added to the list appears here with no edit; a template macro's extra
  // parameters are the argument names and are dropped. The macros are undefined right after the
  // include so they cannot affect later includes.
  static const std::vector<Message> messages{
#define ORBEL_L10N_MESSAGE(k) \
  {#k, 0, [](const AppLocalizations& l, const std::vector<MessageArg>&) { return l.k(); }},
#define ORBEL_L10N_TEMPLATE1(k, a) \
  {#k, 1, [](const AppLocalizations& l, const std::vector<MessageArg>& v) { return l.k(v[0]); }},
#define ORBEL_L10N_TEMPLATE2(k, a, b) \
  {#k, 2, [](const AppLocalizations& l, const std::vector<MessageArg>& v) { return l.k(v[0], v[1]); }},
#define ORBEL_L10N_TEMPLATE3(k, a, b, c) \
  {#k, 3, [](const AppLocalizations& l, const std::vector<MessageArg>& v) { return l.k(v[0], v[1], v[2]); }},
#include "l10n/message_keys.inc"
#undef ORBEL_L10N_MESSAGE
#undef ORBEL_L10N_TEMPLATE1
#undef ORBEL_L10N_TEMPLATE2
#undef ORBEL_L10N_TEMPLATE3
  };
  return messages;
}

// One pointer per supported locale, in the order supportedLocales gives, taken from the references
// that lookupAppLocalizations returns.
std::vector<const AppLocalizations*> allCatalogues() {
  std::vector<const AppLocalizations*> result;
  for (const QString& locale : supportedLocales()) result.push_back(&lookupAppLocalizations(locale));
  return result;
}

// Sentinels that no translation contains, one per argument position.
const std::vector<MessageArg> kSentinels{QStringLiteral("«A0»"), QStringLiteral("«B1»"),
                                         QStringLiteral("«C2»")};

// The list expanded here and the count the library declares are checked against the same figure,
// so a key added to one and not the other fails.
TEST(AppLocalizationsTest, HasAllKeysOfTheCatalogue) {
  // The 560 screen texts plus the speed group name of the settings table, the home and About
  // page texts, the questions before quitting, the settings-reset notice, the firmware screens'
  // note on a machine too busy to flash, and the texts of the design file, the G-code build and
  // orbel-gcode, and the home page's delete, not-connected and advanced-section texts, and the device page's
  // simulated engraver and permission texts, and the drawing import and tracing texts.
  EXPECT_EQ(allMessages().size(), 696u);
  EXPECT_EQ(l10n::kMessageKeyCount, 696u);
}

TEST(AppLocalizationsTest, EveryTextIsNonEmptyInEveryLanguage) {
  // Three empty strings cover every arity, since the largest template macro takes three arguments.
  const std::vector<MessageArg> empty{QString(), QString(), QString()};
  for (const AppLocalizations* l10n : allCatalogues()) {
    for (const Message& message : allMessages()) {
      const QString key = QString::fromLatin1(message.key);
      // Only glue around their arguments: empty when the arguments are.
      if (key == QLatin1String("firmwareStepCounter") || key == QLatin1String("deviceModuleValue")) continue;
      // Templates with empty arguments keep their fixed text, which may be only spaces (the
      // version label); a plain message needs visible text.
      const QString text = message.call(*l10n, empty);
      // For a template the check is only that something came back, so spaces alone pass; for a
      // plain message, text that is only whitespace counts as empty.
      EXPECT_FALSE(message.arity == 0 ? text.trimmed().isEmpty() : text.isEmpty())
          << l10n->localeName().toStdString() << " " << message.key;
    }
  }
}

// Distinct sentinels let each argument position be counted on its own. Positions at or beyond the
// arity must not appear at all, because the wrapper never passes them; positions below it must
// appear exactly once.
TEST(AppLocalizationsTest, EveryTemplateInsertsEachArgumentOnceInEveryLanguage) {
  for (const AppLocalizations* l10n : allCatalogues()) {
    for (const Message& message : allMessages()) {
      const QString text = message.call(*l10n, kSentinels);
      for (int i = 0; i < 3; ++i) {
        // For a two-argument template this gives 1, 1 and 0 for positions 0, 1 and 2.
        const int expected = i < message.arity ? 1 : 0;
        EXPECT_EQ(text.count(kSentinels[i].text()), expected)
            << l10n->localeName().toStdString() << " " << message.key << " argument " << i << ": "
            << text.toStdString();
      }
      // Catches a placeholder such as {0} that was left in the composed text instead of being
      // replaced.
      EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("\\{\\d\\}"))))
          << l10n->localeName().toStdString() << " " << message.key;
    }
  }
}

// Spot-checks English composition, including the spacing around arguments. For example,
// firmwareStepWriting given " (2/5)" shows two spaces: one comes from the argument and one from
// the fixed text.
TEST(AppLocalizationsTest, EnglishTemplatesComposeAsWritten) {
  const AppLocalizations& en = lookupAppLocalizations(QStringLiteral("en"));
  struct Case {
    QString actual;
    QString expected;
  };
  const std::vector<Case> cases{
      {en.channelVersionWithLabel("v1.2.3", "preview", 4), "v1.2.3 preview 4"},
      {en.confirmDeviceStateTitle("Alarm"), "Device state is Alarm"},
      {en.confirmDirLeftMm("2.5"), "Left 2.5mm"},
      {en.confirmDirBottomMm("0.1"), "Bottom 0.1mm"},
      {en.confirmFirmwareTooOldBody("v2.1.0"),
       "Reliable jobs require firmware bundle v3.0.0 or later.\n\nCurrent bundle: v2.1.0."},
      {en.confirmOpenContoursBody("Vector group 1", 3),
       "Vector group 1 contains 3 open contour(s). Lines have no area and cannot be filled, so "
       "they will be processed as shown on the canvas (outlined)."},
      {en.confirmStorageMaxedBody("3.2 MB", "1.0 MB"),
       "This job needs 3.2 MB, but the device only has 1.0 MB free, which is already the maximum "
       "capacity.\n\nThis job must run online."},
      {en.connectionIndicatorTooltip("Connected"), "Connected (tap to open the Device page)"},
      {en.ctrlFeedInvalid("1", "6000", "mm/min"), "Enter a speed between 1 and 6000 mm/min"},
      {en.deviceModuleValue("JDY-23", "fast Bluetooth"), "JDY-23 · fast Bluetooth"},
      {en.firmwareDownloading(1, 3), "Downloading firmware (1/3)…"},
      {en.firmwareStepCounter(2, 5), " (2/5)"},
      {en.firmwareStepWriting(" (2/5)"), "Writing firmware…  (2/5)"},
      {en.firmwareVerifyFailedBody("CRC"),
       "CRC\n\nYou can reflash the whole firmware package, or cancel this update."},
      {en.groupVectorName(2), "Vector group 2"},
      {en.groupSettingsAllTitle("Image group 1"), "Image group 1 - All settings"},
      {en.imgEditRotate(270), "Rotate 270°"},
      {en.importDxfUnsupported(2, "SPLINE, HATCH"),
       "DXF contains 2 unsupported entities that were skipped: SPLINE, HATCH"},
      {en.importTooLarge("500 x 500", "400 x 400"),
       "The design is 500 x 500 mm, which exceeds the work area of 400 x 400 mm."},
      {en.offlineBytesProgress(1024, 4096), "1024/4096 bytes"},
      {en.offlineDurationHoursMinutes(1, 5), "1 h 5 min"},
      {en.offlineDurationMinutesSeconds(3, 7), "3 min 7 s"},
      {en.offlineSpeedWithEta("2.0 KB/s", "3 min"), "2.0 KB/s · 3 min left"},
      {en.parkingAreaHint("400", "415"), "Based on work area 400 x 415 mm"},
      {en.selectionMoveToGroupTitle(2), "Move to group (2 elements)"},
      {en.updateDownloadingPercent(42), "Downloading… 42%"},
      {en.labelBytes(512), "512 bytes"},
      {en.textDlgFontNameCjk("Noto Sans"), "Noto Sans (CJK)"},
      {en.ctrlIdleConnectDevice(), "Connect a device on the \"Device\" page first"},
      {en.commonOk(), "OK"},
      {en.commonCancel(), "Cancel"},
      {en.commonClose(), "Close"},
      {en.channelRelease(), "release"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected);
}

TEST(AppLocalizationsTest, ArgumentsAreInsertedVerbatimAndIntegersWithoutGrouping) {
  // A German default locale would group 1234567 as 1.234.567 if the catalogue used it.
  const QLocale previous;
  // The default locale is process-wide, so it is saved before the change and put back at the end
  // for the tests that follow.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  for (const AppLocalizations* l10n : allCatalogues()) {
    // 5000000000 does not fit in 32 bits, so the second argument has to go through as a 64-bit
    // integer to appear intact.
    const QString bytes = l10n->offlineBytesProgress(1234567, qint64{5000000000});
    EXPECT_TRUE(bytes.contains(QLatin1String("1234567")) && bytes.contains(QLatin1String("5000000000")))
        << bytes.toStdString();
    // Placeholders or Qt's %1 inside an argument stay literal: composition is one pass.
    const QString saved = l10n->offlineSavedProgress(QStringLiteral("{1}%1"), QStringLiteral("x"));
    EXPECT_EQ(saved.count(QLatin1String("{1}%1")), 1) << saved.toStdString();
    // Comparing against the same template with empty arguments sets aside any x in the language's
    // own fixed text, so exactly one extra x must show up.
    EXPECT_EQ(saved.count(u'x'), l10n->offlineSavedProgress("", "").count(u'x') + 1);
  }
  QLocale::setDefault(previous);
}

TEST(AppLocalizationsTest, FixedTextsAreTheSameInEveryLanguage) {
  for (const AppLocalizations* l10n : allCatalogues()) {
    const std::string locale = l10n->localeName().toStdString();
    // The product name and this group name must stay as written in every catalogue.
    EXPECT_EQ(l10n->appName(), QLatin1String("Ruva Orbel")) << locale;
    EXPECT_EQ(l10n->grblCfgGroupRuva(), QLatin1String("RUVA")) << locale;
    // The window title reads version, space, label, space, number in every language.
    EXPECT_EQ(l10n->channelVersionWithLabel("v1.0.0", "L", 2), QLatin1String("v1.0.0 L 2")) << locale;
  }
}

TEST(AppLocalizationsTest, WrittenTablesAreCompiledIn) {
  // German and French must each carry their own compiled table.
  EXPECT_TRUE(lookupAppLocalizations("de").hasOwnTable());
  EXPECT_TRUE(lookupAppLocalizations("fr").hasOwnTable());
  const QString english = lookupAppLocalizations("en").settingsTitle();
  for (const AppLocalizations* l10n : allCatalogues()) {
    // A catalogue without its own table is skipped, since its texts may match English. For the
    // rest, a settings title equal to English marks a table that copies the English texts.
    if (!l10n->hasOwnTable() || l10n->localeName() == QLatin1String("en")) continue;
    EXPECT_NE(l10n->settingsTitle(), english) << l10n->localeName().toStdString();
  }
}

// Region, script and letter case do not matter, and underscore or hyphen may separate the parts;
// only the language part picks the catalogue. For example, zh-Hant-TW resolves to zh.
TEST(AppLocalizationsTest, LookupPicksTheLanguageByItsCode) {
  struct Case {
    QString locale;
    QString expected;
  };
  const std::vector<Case> cases{
      {"zh_Hant_TW", "zh"}, {"zh-Hant-TW", "zh"}, {"pt_BR", "pt"}, {"de-AT", "de"},
      {"en", "en"},         {"AR_EG", "ar"},      {"ja", "ja"},    {"ko_KR", "ko"},
      {"ru", "ru"},         {"it_CH", "it"},      {"fr_CA", "fr"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lookupAppLocalizations(c.locale).localeName(), c.expected) << c.locale.toStdString();
    EXPECT_TRUE(AppLocalizations::isSupported(c.locale)) << c.locale.toStdString();
  }
  // Regional codes resolve to the language's own catalogue class, and a language with or without
  // its region returns the very same object.
  EXPECT_NE(dynamic_cast<const AppLocalizationsPt*>(&lookupAppLocalizations("pt_BR")), nullptr);
  EXPECT_NE(dynamic_cast<const AppLocalizationsZh*>(&lookupAppLocalizations("zh_TW")), nullptr);
  EXPECT_EQ(&lookupAppLocalizations("de"), &lookupAppLocalizations("de_DE"));
}

// Each rejected code must fail isSupported and must also make lookup throw an error that carries
// the exact input, quoted in its message. The empty string is on the list too, so a missing
// language is not quietly mapped to some default.
TEST(AppLocalizationsTest, UnsupportedLocaleFailsNamingIt) {
  // Hebrew under its deprecated code and its current one; Indonesian likewise; no language.
  for (const QString locale : {"iw", "he_IL", "in", "es", ""}) {
    EXPECT_FALSE(AppLocalizations::isSupported(locale)) << locale.toStdString();
    try {
      lookupAppLocalizations(locale);
      // Reached only when lookup did not throw.
      ADD_FAILURE() << "no error for " << locale.toStdString();
    } catch (const UnsupportedLocaleError& error) {
      EXPECT_EQ(error.locale(), locale);
      EXPECT_NE(std::string(error.what()).find("\"" + locale.toStdString() + "\""), std::string::npos)
          << error.what();
    }
  }
}

}  // namespace
}  // namespace orbel
