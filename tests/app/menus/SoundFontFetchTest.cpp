// The sound font fetched after start-up when the system has none: the main window downloads
// Debian's file from a local HTTPS server under its progress window, keeps it by size and digest
// and makes it the synthesiser's; in safe mode nothing is fetched.
#include "../core/AppTestSupport.h"
#include "../../net/NetTestSupport.h"

#include "engine/audio-io/midi/SoundFontLookup.h"
#include "net/ui/DownloadProgressDialog.h"
#include "options-gui/BrisantoGraphOptions.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace SoundFontFetchTestDetail {

class SoundFontFetchFixture : public AppTest::WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        nettest::trustTestCa();
        ASSERT_TRUE(site.isValid());
        if (!QFileInfo::exists(QString::fromLatin1(SoundFontLookup::systemFile)))
            GTEST_SKIP() << "fluid-soundfont-gm is not installed";
        // The server offers Debian's file; the system place of this run is empty.
        ASSERT_TRUE(QFile::link(QString::fromLatin1(SoundFontLookup::systemFile), site.filePath(QStringLiteral("FluidR3_GM2-2.SF2"))));
        server = std::make_unique<nettest::LocalServer>(nettest::LocalServer::Trusted, site.path());
        ASSERT_TRUE(server->isRunning());
        QSettings().setValue(QStringLiteral("SoundFontServerAddress"), server->url(QStringLiteral("/")));
        target = path(QStringLiteral("data/SoundFont/FluidR3_GM.sf2"));
        SoundFontLookup::locateSoundFont(QStringList{path(QStringLiteral("system/FluidR3_GM.sf2")), target});
        prompts.answerDialog = [this](QDialog& dialog) {
            if (qobject_cast<DownloadProgressDialog*>(&dialog)) {
                ++downloads;
                return dialog.exec();
            }
            return int(QDialog::Rejected);
        };
    }
    void TearDown() override
    {
        QSettings settings;
        settings.remove(QStringLiteral("SoundFontServerAddress"));
        settings.remove(QStringLiteral("SoundFont"));
        SoundFontLookup::locateSoundFont(QStringList{QString::fromLatin1(SoundFontLookup::systemFile)});
        WindowFixture::TearDown();
    }

    QTemporaryDir site;
    std::unique_ptr<nettest::LocalServer> server;
    QString target;
    int downloads = 0;
};

} // namespace SoundFontFetchTestDetail

using SoundFontFetch = SoundFontFetchTestDetail::SoundFontFetchFixture;

TEST_F(SoundFontFetch, AMissingSoundFontIsDownloadedCheckedAndUsed)
{
    window->ensureSoundFont();
    EXPECT_EQ(downloads, 1);
    EXPECT_EQ(QFileInfo(target).size(), SoundFontLookup::expectedSize);
    EXPECT_EQ(SoundFontLookup::soundFontPath(), target);
    EXPECT_TRUE(SoundFontLookup::soundFontOk());
    // No message: the download was good.
    for (const AppTest::Shown& shown : prompts.shown)
        EXPECT_EQ(shown.kind, QStringLiteral("dialog")) << shown.text.toStdString();
}

TEST_F(SoundFontFetch, SafeModeFetchesNothing)
{
    engine->options().setSafeMode(true);
    window->ensureSoundFont();
    engine->options().setSafeMode(false);
    EXPECT_EQ(downloads, 0);
    EXPECT_FALSE(QFileInfo::exists(target));
}
