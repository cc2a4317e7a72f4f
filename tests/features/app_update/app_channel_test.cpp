/*
 * Checks AppChannel's reading of a build type string such as "preview_2" into a channel, a number
 * and a type code, and what it shows and announces. The cases show that the channel name is read
 * without regard to case and with spaces ignored, that anything malformed falls back to release 0,
 * and that release, preview and debug map to codes 200, 100 + n and n. Further tests cover the
 * current build's identity, the display and window-title text, and which channels each build shows
 * a popup or a dot for.
 */
#include "features/app_update/app_channel.h"

#include <gtest/gtest.h>

namespace orbel {
namespace {

TEST(AppChannelTest, ChannelTypeText) {
  struct Case {
    const char* text;
    const char* channel;
    int number;
    int typeCode;
  };
  // Malformed types (a non-number, a negative, an unknown channel, a missing number, empty text)
  // all fall back to release 0 with code 200; plain "debug" is debug 0.
  for (const Case& c :
       {Case{"release_0", "release", 0, 200}, Case{"Preview_2", "preview", 2, 102},
        Case{"debug", "debug", 0, 0}, Case{" debug_ 7 ", "debug", 7, 7}, Case{"debug_x", "release", 0, 200},
        Case{"debug_-1", "release", 0, 200}, Case{"beta_1", "release", 0, 200},
        Case{"debug_", "release", 0, 200}, Case{"", "release", 0, 200}}) {
    const AppChannel channel(QStringLiteral("1.2.3"), QString::fromUtf8(c.text));
    EXPECT_EQ(channel.channel(), QString::fromUtf8(c.channel)) << c.text;
    EXPECT_EQ(channel.channelNum(), c.number) << c.text;
    EXPECT_EQ(channel.typeCode(), c.typeCode) << c.text;
    // Only the debug channel counts as debug.
    EXPECT_EQ(channel.isDebug(), QString::fromUtf8(c.channel) == QStringLiteral("debug")) << c.text;
  }
}

TEST(AppChannelTest, BuildIdentity) {
  // current() describes this build: release 0 at 7.0.1.
  const AppChannel& build = AppChannel::current();
  EXPECT_EQ(build.channel(), QStringLiteral("release"));
  EXPECT_EQ(build.channelNum(), 0);
  EXPECT_EQ(build.version(), (RuvaVersion{7, 0, 1}));
  EXPECT_EQ(build.typeCode(), 200);
  EXPECT_FALSE(build.isDebug());
  EXPECT_EQ(build.display(), QStringLiteral("v7.0.1"));
  EXPECT_EQ(windowTitleText(build, QStringLiteral("release")), QStringLiteral("Ruva Orbel v7.0.1"));
}

TEST(AppChannelTest, VersionThatDoesNotParseIsZero) {
  // An unreadable version gives the default RuvaVersion rather than failing.
  EXPECT_EQ(AppChannel(QStringLiteral("seven"), QStringLiteral("release_0")).version(), RuvaVersion{});
}

TEST(AppChannelTest, TitleAndDisplayForOtherChannels) {
  const AppChannel preview(QStringLiteral("1.2.3"), QStringLiteral("preview_2"));
  EXPECT_EQ(windowTitleText(preview, QStringLiteral("preview")),
            QStringLiteral("Ruva Orbel v1.2.3 preview 2"));
  EXPECT_EQ(preview.display(), QStringLiteral("v1.2.3 预览版 2"));
  // For a release 0 build the second argument adds nothing to the title, as the "x" case shows;
  // release_3 still shows its number in display().
  EXPECT_EQ(
      windowTitleText(AppChannel(QStringLiteral("1.2.3"), QStringLiteral("release_0")), QStringLiteral("x")),
      QStringLiteral("Ruva Orbel v1.2.3"));
  EXPECT_EQ(AppChannel(QStringLiteral("1.2.3"), QStringLiteral("release_3")).display(),
            QStringLiteral("v1.2.3 正式版 3"));
}

TEST(AppChannelTest, AnnouncedChannels) {
  using Set = QSet<QString>;
  const QString r = QStringLiteral("release"), p = QStringLiteral("preview"), d = QStringLiteral("debug");
  const AppChannel release(QStringLiteral("1.0.0"), QStringLiteral("release_0"));
  const AppChannel preview(QStringLiteral("1.0.0"), QStringLiteral("preview_1"));
  const AppChannel debug(QStringLiteral("1.0.0"), QStringLiteral("debug_1"));
  // A release build pops up only for releases but shows the dot for previews too; preview builds
  // use both channels for both; debug builds add debug to both.
  EXPECT_EQ(release.popupChannels(), Set{r});
  EXPECT_EQ(release.dotChannels(), (Set{r, p}));
  EXPECT_EQ(preview.popupChannels(), (Set{r, p}));
  EXPECT_EQ(preview.dotChannels(), (Set{r, p}));
  EXPECT_EQ(debug.popupChannels(), (Set{r, p, d}));
  EXPECT_EQ(debug.dotChannels(), (Set{r, p, d}));
}

}  // namespace
}  // namespace orbel
