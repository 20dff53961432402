// The built program run as a child with folders of its own: what the command line does to the
// whole start (help, an unknown option), the run of "/install", and the last session reopened
// by a normal start but not by a safe-mode start.
#include "../core/AppTestSupport.h"
#include "app/cmdline/SampleFiles.h"

#include <gtest/gtest.h>

#include <sndfile.h>
#include <sqlite3.h>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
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

    // The program started in the folder with argument bytes as they stand (QProcess would encode
    // them as text); the exit code, or -1 when it did not end within two minutes.
    int startWithBytes(const QByteArray& folder, const QByteArray& argument)
    {
        std::vector<std::string> environment;
        for (const QString& entry : AppTest::programEnvironment(home).toStringList())
            environment.push_back(QFile::encodeName(entry).toStdString());
        std::vector<char*> envp;
        for (std::string& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        QByteArray program = QByteArrayLiteral(QD_PROGRAM_PATH);
        QByteArray given = argument;
        char* argv[] = {program.data(), given.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, folder.constData());
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, program.constData(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
            return -1;
        QElapsedTimer clock;
        clock.start();
        int status = 0;
        while (::waitpid(pid, &status, WNOHANG) == 0) {
            if (clock.elapsed() > 120000) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                return -1;
            }
            ::usleep(50000);
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    QTemporaryDir home;
};

// The lengths the marker database keeps for files whose stored path ends with the name.
std::vector<std::int64_t> storedFrameCounts(const QString& databasePath, const QString& name)
{
    std::vector<std::int64_t> frames;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(databasePath).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT fullpath, numframes FROM files", -1, &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW) {
                const auto* path = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
                if (path && QString::fromUtf8(path).endsWith(QLatin1Char('/') + name))
                    frames.push_back(sqlite3_column_int64(statement, 1));
            }
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return frames;
}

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

// A file whose name is not valid UTF-8 (Latin-1 bytes, as an old archive or a shell in another
// locale leaves them), given on the command line as a relative name: the program opens it by its
// bytes, with its whole length, and keeps it under the name it shows for it.
TEST_F(ProgramCommandLine, AFileNamedInBytesThatAreNotUtf8OpensFromTheCommandLine)
{
    const QByteArray name("voice-\xff\xfe.wav");
    const QByteArray folder = QFile::encodeName(home.path()) + '/';
    constexpr int kFrames = 12345;
    {
        SF_INFO info{};
        info.samplerate = 44100;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* file = sf_open((folder + name).constData(), SFM_WRITE, &info);
        ASSERT_NE(file, nullptr);
        std::vector<short> samples(kFrames, 1000);
        sf_writef_short(file, samples.data(), kFrames);
        sf_close(file);
    }
    // Qt's own reading of the name finds no such file.
    ASSERT_FALSE(QFileInfo::exists(QFile::decodeName(folder + name)));

    EXPECT_EQ(startWithBytes(folder, name), 0);
    ::unlink((folder + name).constData()); // QTemporaryDir cannot reach the name
    EXPECT_FALSE(log().contains(QStringLiteral("not found"))) << log().toStdString();
    const std::vector<std::int64_t> frames =
        storedFrameCounts(dataFolder() + QStringLiteral("hxMetaData.db"), QStringLiteral("voice-\\xFF\\xFE.wav"));
    EXPECT_EQ(frames, std::vector<std::int64_t>{kFrames}) << log().toStdString();
}

} // namespace ProgramCommandLineTests
