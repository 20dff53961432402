#include "render/OpenGLCheckCache.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

namespace OpenGLCheckCacheTestDetail {

TEST(OpenGLCheckCache, KeptAnswerHoldsOnlyForItsKeyAndItsRenderer)
{
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("check.ini")), QSettings::IniFormat);
    const QString key = OpenGLCheckCache::environmentKey();
    EXPECT_FALSE(OpenGLCheckCache::storedAnswer(settings, key).has_value());
    EXPECT_FALSE(OpenGLCheckCache::confirmRenderer(settings, QStringLiteral("llvmpipe / 4.5")));

    for (const bool answer : {true, false}) {
        SCOPED_TRACE(answer);
        OpenGLCheckCache::storeAnswer(settings, key, QStringLiteral("llvmpipe / 4.5"), answer);
        EXPECT_EQ(OpenGLCheckCache::storedAnswer(settings, key), std::optional<bool>(answer));
        EXPECT_FALSE(OpenGLCheckCache::storedAnswer(settings, key + QStringLiteral("|other")).has_value());
        EXPECT_TRUE(OpenGLCheckCache::confirmRenderer(settings, QStringLiteral("llvmpipe / 4.5")));
        EXPECT_TRUE(OpenGLCheckCache::storedAnswer(settings, key).has_value());
        // Another renderer drops the record: the next start probes again.
        EXPECT_FALSE(OpenGLCheckCache::confirmRenderer(settings, QStringLiteral("radeonsi / 4.6")));
        EXPECT_FALSE(OpenGLCheckCache::storedAnswer(settings, key).has_value());
    }
}

TEST(OpenGLCheckCache, KeyFollowsTheVariablesThatPickTheDriver)
{
    const QByteArray previous = qgetenv("LIBGL_ALWAYS_SOFTWARE");
    const bool had = qEnvironmentVariableIsSet("LIBGL_ALWAYS_SOFTWARE");
    qputenv("LIBGL_ALWAYS_SOFTWARE", "0");
    const QString before = OpenGLCheckCache::environmentKey();
    EXPECT_EQ(OpenGLCheckCache::environmentKey(), before);
    qputenv("LIBGL_ALWAYS_SOFTWARE", "1");
    EXPECT_NE(OpenGLCheckCache::environmentKey(), before);
    if (had)
        qputenv("LIBGL_ALWAYS_SOFTWARE", previous);
    else
        qunsetenv("LIBGL_ALWAYS_SOFTWARE");
}

} // namespace OpenGLCheckCacheTestDetail
