// The built program run as a child with folders of its own: what the command line does to the
// whole start (help, an unknown option), the run of "/install", and the last session reopened
// by a normal start but not by a safe-mode start.
#include "../core/AppTestSupport.h"
#include "app/cmdline/SampleFiles.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSize>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace ProgramCommandLineTests
{

struct ProgramRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

class ProgramCommandLine : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(home.isValid()); }

    ProgramRun start(const QStringList& arguments)
    {
        const QProcessEnvironment env = AppTest::programEnvironment(home);
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(QD_PROGRAM_PATH), arguments);
        ProgramRun run;
        if (!process.waitForFinished(120000)) {
            process.kill();
            process.waitForFinished();
            return run;
        }
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromUtf8(process.readAllStandardError());
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        return run;
    }

    QString dataFolder() const { return home.filePath(QStringLiteral("XDG_DATA_HOME/Kelmar Software/Quorindel/")); }

    QString configFile() const { return home.filePath(QStringLiteral("XDG_CONFIG_HOME/Kelmar Software/Quorindel.conf")); }

    QString log() const
    {
        QFile file(dataFolder() + QStringLiteral("Quorindel.log"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QByteArray bytes = file.readAll().mid(2);
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    }

    QTemporaryDir home;
};

TEST_F(ProgramCommandLine, HelpAndUnknownOptionsEndTheProgramAtOnce)
{
    const ProgramRun help = start({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains(QStringLiteral("Quorindel 5.10.0.8802")));
    EXPECT_TRUE(help.out.contains(QStringLiteral("--record")));
    EXPECT_FALSE(help.out.contains(QStringLiteral("Starting in Safe Mode.")));

    const ProgramRun unknown = start({QStringLiteral("--frobnicate")});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_TRUE(unknown.err.contains(QStringLiteral("frobnicate")));
}

// Linux keeps the low 8 bits of an exit code: 231158 reaches the parent as 246.
TEST_F(ProgramCommandLine, InstallWritesTheSampleFilesAndEndsWith231158)
{
    const ProgramRun run = start({QStringLiteral("/install")});
    EXPECT_EQ(run.exitCode, 231158 % 256);
    for (const std::wstring& name : sampleFileNames()) {
        const QFileInfo file(dataFolder() + QStringLiteral("Sample Files/") + QString::fromStdWString(name));
        EXPECT_TRUE(file.isFile()) << file.filePath().toStdString();
        EXPECT_GT(file.size(), 1000);
    }
}

// A settings group naming one existing recording: a safe-mode start removes the group and opens
// nothing of it; a normal start reopens the file, keeps it in the group, shows the window
// maximised and so keeps the stored normal size.
TEST_F(ProgramCommandLine, SafeModeForgetsTheLastSessionWhichANormalStartReopens)
{
    const QString sound = home.filePath(QStringLiteral("take.wav"));
    {
        SF_INFO info{};
        info.samplerate = 44100;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* file = sf_open(QFile::encodeName(sound).constData(), SFM_WRITE, &info);
        ASSERT_NE(file, nullptr);
        std::vector<short> samples(44100, 1000);
        sf_writef_short(file, samples.data(), static_cast<sf_count_t>(samples.size()));
        sf_close(file);
    }
    auto nameTheSession = [&] {
        QSettings settings(configFile(), QSettings::IniFormat);
        settings.remove(QStringLiteral("mainwindow"));
        settings.setValue(QStringLiteral("mainwindow/sessionFiles"), QStringList{sound});
        settings.setValue(QStringLiteral("mainwindow/size"), QSize(800, 600));
    };

    nameTheSession();
    const ProgramRun safe = start({QStringLiteral("--safemode")});
    EXPECT_EQ(safe.exitCode, 0);
    EXPECT_TRUE(safe.out.contains(QStringLiteral("Starting in Safe Mode.")));
    EXPECT_FALSE(log().contains(QStringLiteral("reopenSessionFiles")));
    EXPECT_FALSE(log().contains(QStringLiteral("autostart recording")));
    {
        QSettings settings(configFile(), QSettings::IniFormat);
        EXPECT_FALSE(settings.value(QStringLiteral("mainwindow/sessionFiles")).toStringList().contains(sound));
        EXPECT_NE(settings.value(QStringLiteral("mainwindow/size")).toSize(), QSize(800, 600));
    }

    nameTheSession();
    const ProgramRun normal = start({});
    EXPECT_EQ(normal.exitCode, 0);
    EXPECT_TRUE(log().contains(QStringLiteral("reopenSessionFiles: %1").arg(sound))) << log().toStdString();
    EXPECT_TRUE(log().contains(QStringLiteral("reopened 1 files")));
    QSettings settings(configFile(), QSettings::IniFormat);
    EXPECT_EQ(settings.value(QStringLiteral("mainwindow/sessionFiles")).toStringList(), QStringList{sound});
    EXPECT_TRUE(settings.value(QStringLiteral("mainwindow/maximized")).toBool());
    EXPECT_EQ(settings.value(QStringLiteral("mainwindow/size")).toSize(), QSize(800, 600));
}

} // namespace ProgramCommandLineTests
