/*
 * Checks how shader sources are rewritten into an older dialect, how the process settles whether
 * OpenGL 3.3 can be used, and how linked programs are kept by pairs of ids. The availability
 * answer is state of the whole process: the first call fixes it for later ones, so cases that need
 * another answer run in child processes and report through their exit code. The cache case needs a
 * GL context and creates one first.
 */
#include "GLTestSupport.h"
#include "common/XDisplayChild.h"
#include "render/OpenGLCheckCache.h"
#include "render/ShaderProgramCache.h"

#include <gtest/gtest.h>

#include <QOpenGLShaderProgram>
#include <QSettings>
#include <QTemporaryDir>

TEST(ShaderDowngrade, RewritesIntoTheOlderDialect)
{
    QString fragment = QStringLiteral("#version 330\nin vec2 uv;\nuniform sampler2D image;\nout vec4 fragment_color;\n"
                                      "void main() { fragment_color = texture(image, uv); }\n");
    // With kind 1, "in" becomes "varying" and the declared output gives way to gl_FragColor. The
    // output's line is emptied but its newline stays, hence the blank line in the expected text.
    downgradeShaderSource(fragment, 1);
    EXPECT_EQ(fragment, QStringLiteral("precision highp float;\nvarying vec2 uv;\nuniform sampler2D image;\n\n"
                                       "void main() { gl_FragColor = texture2D(image, uv); }\n"));

    // The name "begin" ends in "in" and is followed by a space, so it shows that only whole words
    // are replaced.
    QString vertex = QStringLiteral("#version 330\nin vec2 position;\nout vec4 shade;\nvoid main() { begin = 1; }\n");
    downgradeShaderSource(vertex, 0);
    EXPECT_EQ(vertex, QStringLiteral("precision highp float;\nattribute vec2 position;\nvarying vec4 shade;\n"
                                     "void main() { begin = 1; }\n"));

    // A kind other than 0 and 1 has only its version line exchanged; its "in" stays.
    QString other = QStringLiteral("#version 330\nin vec2 p;\n");
    downgradeShaderSource(other, 2);
    EXPECT_EQ(other, QStringLiteral("precision highp float;\nin vec2 p;\n"));
}

TEST(OpenGLAvailability, VersionTable)
{
    // 3.2 and 3.3 sit on either side of the limit. 4.0 has a smaller minor number than 3.3 yet
    // passes, so the major number has to decide first.
    struct Case { int major, minor; bool available; } cases[] = {
        {2, 1, false}, {3, 0, false}, {3, 2, false}, {3, 3, true}, {4, 0, true}, {4, 5, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(versionOffersOpenGL33(c.major, c.minor), c.available) << c.major << "." << c.minor;
}

TEST(OpenGLAvailability, SoftwareRendererProbesTrue)
{
    EXPECT_TRUE(isOpenGL33Available());
    // Once probed the answer stays, whatever a later call asks.
    EXPECT_TRUE(isOpenGL33Available(true));
}

TEST(OpenGLAvailabilityDeathTest, ForcedUnavailableSticksForTheProcess)
{
    // The threadsafe style starts the test binary again for the child, so an answer probed by an
    // earlier test in this process is not inherited.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const bool first = isOpenGL33Available(true);
            const bool second = isOpenGL33Available(false);
            std::exit(!first && !second ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The check of a first start runs on a worker; its answer is the probe's and is kept for the next
// start, whose kept answer is taken without a probe (a stored "unavailable" shows which it was).
TEST(OpenGLAvailabilityDeathTest, TheCheckBegunOnAWorkerIsKeptAndAKeptAnswerIsTaken)
{
    // The worker makes its surface on X only.
    RUN_CASE_ON_X_DISPLAY(60000);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Called inside the children only, so the settings paths of the parent process stay as they
    // were.
    const auto inFolder = [&dir] {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
        setOpenGLCheckKept(true);
    };
    EXPECT_EXIT(
        {
            inFolder();
            beginOpenGLCheck();
            const bool answer = isOpenGL33Available();
            QSettings settings;
            const std::optional<bool> kept = OpenGLCheckCache::storedAnswer(settings, OpenGLCheckCache::environmentKey());
            std::exit(answer && kept == std::optional<bool>(true) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // The probe answers true in the child above, so a false here can only come from the stored
    // value. The child runs the test body afresh with a temporary folder of its own, and so has to
    // store the answer itself.
    EXPECT_EXIT(
        {
            inFolder();
            {
                QSettings settings;
                OpenGLCheckCache::storeAnswer(settings, OpenGLCheckCache::environmentKey(), QStringLiteral("kept"), false);
            }
            beginOpenGLCheck();
            waitForOpenGLCheck();
            std::exit(!isOpenGL33Available() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ShaderProgramCache, CompilesEachPairOnceAndAnswersFailuresWithTheFailureProgram)
{
    GLTestContext gl(16, 16);
    ASSERT_TRUE(gl.valid());
    ShaderProgramCache cache;
    QOpenGLShaderProgram* first = cache.program(27, 14);
    ASSERT_NE(first, ShaderProgramCache::failureProgram());
    EXPECT_TRUE(first->isLinked());
    QOpenGLShaderProgram* again = cache.program(27, 14);
    EXPECT_EQ(again, first);
    EXPECT_EQ(cache.compiledCount(), 1);

    // An id the store does not know compiles to nothing.
    EXPECT_EQ(cache.program(999, 14), ShaderProgramCache::failureProgram());
    EXPECT_EQ(cache.program(999, 14), ShaderProgramCache::failureProgram());
    // The count was 1 before the two requests for the unknown id, so the failed pair adds one and
    // the repeat adds none.
    EXPECT_EQ(cache.compiledCount(), 2) << "a failed pair is not compiled again";
    EXPECT_FALSE(ShaderProgramCache::failureProgram()->isLinked());

    // Every program the sinks use compiles and links.
    const int pairs[][2] = {{4, 14}, {0, 75}, {0, 41}, {0, 53}, {30, 75}};
    for (const auto& p : pairs)
        EXPECT_NE(cache.program(p[0], p[1]), ShaderProgramCache::failureProgram()) << p[0] << "," << p[1];
}
