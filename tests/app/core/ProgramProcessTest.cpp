// The built program run as a child process with its own configuration, data, cache and temporary
// folders: the log header of a normal and of a crash start, and what a clean exit leaves behind.
#include "AppTestSupport.h"
#include "X11WindowProbe.h"
#include "engine/store/database/MarkerDB.h"
#include "engine/store/database/ProcessTable.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSharedMemory>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace ProgramProcessTestDetail {

struct ProgramRun
{
    int exitCode = -1;
    qint64 pid = 0;
    QString output;
};

class ProgramProcess : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(home.isValid()); }

    // Starts the program, which leaves through its Exit command as soon as start-up is done.
    ProgramRun run(const QStringList& arguments)
    {
        const QProcessEnvironment env = AppTest::programEnvironment(home);
        QProcess process;
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(QD_PROGRAM_PATH), arguments);
        ProgramRun result;
        if (!process.waitForStarted(10000))
            return result;
        result.pid = process.processId();
        if (!process.waitForFinished(120000)) {
            process.kill();
            process.waitForFinished();
            return result;
        }
        result.output = QString::fromUtf8(process.readAll());
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        return result;
    }

    QString dataFolder() const
    {
        return home.filePath(QStringLiteral("XDG_DATA_HOME/Kelmar Software/Quorindel/"));
    }

    QByteArray logBytes() const
    {
        QFile file(dataFolder() + QStringLiteral("Quorindel.log"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static QString logText(const QByteArray& bytes)
    {
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    }

    QTemporaryDir home;
};

// Slots of the table of running instances that still name a process (slot id, process id).
bool tableNamesProcess(qint64 pid, const QString& databasePath)
{
    QSharedMemory memory(ProcessTable::defaultKey(databasePath));
    if (!memory.attach(QSharedMemory::ReadOnly))
        return false;  // no instance runs: the table is gone with the last one
    bool found = false;
    memory.lock();
    const auto* data = static_cast<const unsigned char*>(memory.constData());
    for (int i = 0; i < ProcessTable::kSlotCount; ++i) {
        std::int64_t slotPid = 0;
        std::memcpy(&slotPid, data + ProcessTable::kSlotCount * ProcessTable::kSlotBytes + i * 8, 8);
        std::int64_t id = 0;
        std::memcpy(&id, data + i * ProcessTable::kSlotBytes, 8);
        if (slotPid == pid && id != 0)
            found = true;
    }
    memory.unlock();
    memory.detach();
    return found;
}

// Three seconds of a loud 1 kHz tone.
bool writeTone(const QString& path)
{
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.toUtf8().constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    std::vector<short> samples(std::size_t(3 * info.samplerate));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = short(16000.0 * std::sin(2.0 * M_PI * 1000.0 * double(i) / info.samplerate));
    const sf_count_t written = sf_writef_short(file, samples.data(), sf_count_t(samples.size()));
    sf_close(file);
    return written == sf_count_t(samples.size());
}

// The rows that hold a run of at least 200 warm pixels (the upper colours of the analysis colour
// maps: much red, little blue). A steady tone draws a band of such rows across the spectrogram; the
// window's chrome is grey, white or blue, its icons are far shorter, and a lone cursor line is one
// row high.
int warmRows(const QImage& image)
{
    int rows = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        int run = 0;
        int longest = 0;
        for (int x = 0; x < image.width(); ++x) {
            const bool warm = qRed(row[x]) >= 150 && qBlue(row[x]) <= 120;
            run = warm ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        if (longest >= 200)
            ++rows;
    }
    return rows;
}

} // namespace ProgramProcessTestDetail

using ProgramProcessTestDetail::ProgramProcess;

TEST_F(ProgramProcess, NormalStartWritesAFreshLogHeaderAndExitLeavesNoInstanceBehind)
{
    const ProgramProcessTestDetail::ProgramRun first = run({});
    ASSERT_EQ(first.exitCode, 0) << first.output.toStdString();
    const QByteArray bytes = logBytes();
    ASSERT_GE(bytes.size(), 2);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xFE);
    const QString text = logText(bytes.mid(2));
    const QStringList expectedInOrder = {
        QStringLiteral("(Message) Program started"),
        QStringLiteral("(Message) running Quorindel 5.10.0.8802"),
        QStringLiteral("(Message) App path: '"),
        QStringLiteral("(Message) Working dir: '"),
        QStringLiteral("(Message) GUI thread: "),
        QStringLiteral("(Message) ### Command Line Arguments: ###"),
        QStringLiteral("(Message) argc: 1"),
        QStringLiteral("(Message) 0: ") + QStringLiteral(QD_PROGRAM_PATH),
        QStringLiteral("(Message) completed initialization"),
        QStringLiteral("(Message) start shutdown"),
        QStringLiteral("(Message) main window deleted"),
        QStringLiteral("(Message) AppEngine: begin shutdown"),
        QStringLiteral("(Message) AppEngine: finished shutdown"),
    };
    qsizetype from = 0;
    for (const QString& line : expectedInOrder) {
        const qsizetype at = text.indexOf(line, from);
        ASSERT_GE(at, 0) << "missing or out of order: " << line.toStdString() << "\n" << text.toStdString();
        from = at + line.size();
    }
    // The media converter's version (or why there is none) is written once the window is up, and
    // still before the program ends, even when it ends right after its start.
    const qsizetype initialized = text.indexOf(QStringLiteral("(Message) completed initialization"));
    const qsizetype converter =
        text.indexOf(QRegularExpression(QStringLiteral("\\(Message\\) (\"[^\"]*ffmpeg\"\\s+ffmpeg version|ERROR: could not find ffmpeg)")));
    EXPECT_GT(converter, initialized) << text.toStdString();

    // The run's instance record is closed and its slot freed.
    MarkerDB db;
    ASSERT_TRUE(db.openOrCreateFileMarkerDB((dataFolder() + QStringLiteral("hxMetaData.db")).toStdWString()));
    std::vector<std::int64_t> open;
    // The list answers false when it is empty.
    EXPECT_FALSE(db.getOpenAppInstanceIDs(open));
    EXPECT_TRUE(open.empty());
    EXPECT_FALSE(ProgramProcessTestDetail::tableNamesProcess(first.pid, dataFolder() + QStringLiteral("hxMetaData.db")));

    // The first exit made the user's settings file, with a tag. It holds settings only: no text
    // (such as the notes the default documents carry for their authors) between its elements.
    QFile settings(dataFolder() + QStringLiteral("UserSettings.hx"));
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    const QString settingsText = QString::fromUtf8(settings.readAll());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("<Harmexa[^>]* tag=\"\\{[0-9a-f-]{36}\\}\"")).match(settingsText).hasMatch());
    const QRegularExpressionMatch stray = QRegularExpression(QStringLiteral(">\\s*([^<\\s][^<]*)<")).match(settingsText);
    EXPECT_FALSE(stray.hasMatch()) << "text in the settings file: " << stray.captured(1).left(200).toStdString();
}

// The program installs the desktop's display probe before its start-up report: the report and the
// system log describe the screens, and the OpenGL context block follows once the window is up.
TEST_F(ProgramProcess, TheStartLogDescribesTheDisplay)
{
    const ProgramProcessTestDetail::ProgramRun first = run({});
    ASSERT_EQ(first.exitCode, 0) << first.output.toStdString();
    const QString text = logText(logBytes().mid(2));
    EXPECT_TRUE(text.contains(QStringLiteral("\nEnumerating Screens:\nScreen 1: "))) << text.toStdString();
    const QRegularExpressionMatch display =
        QRegularExpression(QStringLiteral("\nDisplay: ([^\n]*)\n")).match(text);
    ASSERT_TRUE(display.hasMatch()) << text.toStdString();
    // The offscreen platform's screen has no name.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^.* \\d+x\\d+ @ [0-9.]+ Hz, \\d+ bit, ratio [0-9.]+$"))
                    .match(display.captured(1))
                    .hasMatch())
        << display.captured(1).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("*** Context information ***\nVendor: "))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("no display probe"))) << text.toStdString();
}

TEST_F(ProgramProcess, NextNormalStartEmptiesTheLogAndACrashStartAppendsToIt)
{
    ASSERT_EQ(run({}).exitCode, 0);
    ASSERT_EQ(run({}).exitCode, 0);
    EXPECT_EQ(logText(logBytes()).count(QStringLiteral("Program started")), 1);

    const ProgramProcessTestDetail::ProgramRun crash = run({QStringLiteral("--crash")});
    ASSERT_EQ(crash.exitCode, 0) << crash.output.toStdString();
    const QString text = logText(logBytes());
    EXPECT_EQ(text.count(QStringLiteral("Program started")), 2);
    EXPECT_TRUE(text.contains(QStringLiteral("(Message) argc: 2")));
    EXPECT_TRUE(text.contains(QStringLiteral("(Message) 1: --crash")));
}

TEST_F(ProgramProcess, InstallWritesTheSampleFilesAndEndsWithoutWindowOrEngine)
{
    const ProgramProcessTestDetail::ProgramRun install = run({QStringLiteral("/install")});
    // 231158 as POSIX passes it on: its low byte.
    EXPECT_EQ(install.exitCode, 231158 & 0xFF) << install.output.toStdString();
    const QString text = logText(logBytes());
    EXPECT_TRUE(text.contains(QStringLiteral("(Message) exit 5 231158")));
    EXPECT_FALSE(text.contains(QStringLiteral("completed initialization")));
    EXPECT_FALSE(text.contains(QStringLiteral("AppEngine")));
    EXPECT_TRUE(QFile::exists(dataFolder() + QStringLiteral("Sample Files/04a_clickTrack10.flac")));

    MarkerDB db;
    ASSERT_TRUE(db.openOrCreateFileMarkerDB((dataFolder() + QStringLiteral("hxMetaData.db")).toStdWString()));
    std::vector<std::int64_t> open;
    // The list answers false when it is empty.
    EXPECT_FALSE(db.getOpenAppInstanceIDs(open));
    EXPECT_TRUE(open.empty());
}

TEST_F(ProgramProcess, AWavGivenOnTheCommandLineIsShownUntilTheWindowIsClosed)
{
    X11WindowProbe display;
    if (qEnvironmentVariableIsEmpty("DISPLAY") || !display.connected())
        GTEST_SKIP() << "needs an X display (run the tests under xvfb-run)";
    const QString wav = home.filePath(QStringLiteral("tone.wav"));
    ASSERT_TRUE(ProgramProcessTestDetail::writeTone(wav));

    QProcessEnvironment env = AppTest::programEnvironment(home);
    env.remove(QStringLiteral("QD_EXIT_AFTER_START"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(QD_PROGRAM_PATH), {wav});
    ASSERT_TRUE(process.waitForStarted(10000));
    auto stop = qScopeGuard([&process] {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
    });

    // The window comes up and its document draws the tone as a band across the spectrogram.
    std::uint32_t window = 0;
    int band = 0;
    QImage shot;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 90000 && process.state() == QProcess::Running) {
        if (!window)
            window = display.findWindow(process.processId());
        if (window) {
            shot = display.grab(window);
            band = ProgramProcessTestDetail::warmRows(shot);
            if (band >= 3)
                break;
        }
        process.waitForFinished(500);
    }
    ASSERT_EQ(process.state(), QProcess::Running) << QString::fromUtf8(process.readAll()).toStdString();
    ASSERT_NE(window, 0u) << "no shown window of the program";
    ASSERT_GE(band, 3) << "the tone is not drawn; the last picture was " << shot.width() << "x" << shot.height();

    // A close request ends the program normally.
    ASSERT_TRUE(display.requestClose(window));
    ASSERT_TRUE(process.waitForFinished(60000)) << "the program did not end on the close request";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << QString::fromUtf8(process.readAll()).toStdString();
}

// The engine's rulers (those shared by all windows, or the current window's at exit) are a part
// of the user's settings file: written at exit, read at the next start and written again.
TEST_F(ProgramProcess, TheEnginesRulersGoThroughTheUserSettingsFile)
{
    ASSERT_EQ(run({}).exitCode, 0);
    const QString path = dataFolder() + QStringLiteral("UserSettings.hx");
    auto readText = [&path]() {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    QString text = readText();
    const QRegularExpression part(QStringLiteral("<RulerData\\s*/>|<RulerData>.*</RulerData>"),
                                  QRegularExpression::DotMatchesEverythingOption
                                      | QRegularExpression::InvertedGreedinessOption);
    ASSERT_TRUE(part.match(text).hasMatch()) << "the part is written even without rulers\n" << text.toStdString();
    text.replace(part, QStringLiteral("<RulerData><Ruler f=\"555\"/><Ruler f=\"1234.5\"/></RulerData>"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    }

    ASSERT_EQ(run({}).exitCode, 0);
    const QRegularExpressionMatch written = part.match(readText());
    ASSERT_TRUE(written.hasMatch());
    const QString rulers = written.captured(0);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("<Ruler f=\"555(\\.0*)?\"\\s*/>")).match(rulers).hasMatch())
        << rulers.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("<Ruler f=\"1234\\.50*\"\\s*/>")).match(rulers).hasMatch())
        << rulers.toStdString();
}

// The data folder and the files in it that hold the user's markers, settings and log are the
// user's alone, and so is the settings store with the support address and service passwords:
// made so on the first start, and tightened at a start that finds them open to others (a file
// the user made read-only stays read-only).
TEST_F(ProgramProcess, TheDataFolderAndItsPrivateFilesAreTheUsersAlone)
{
    const QStringList files = {QStringLiteral("hxMetaData.db"), QStringLiteral("UserSettings.hx"),
                               QStringLiteral("Quorindel.log")};
    auto modeOf = [](const QString& path) {
        struct stat status {};
        return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
    };
    const QString storeFolder = home.filePath(QStringLiteral("XDG_CONFIG_HOME/Kelmar Software"));
    const QString store = storeFolder + QStringLiteral("/Quorindel.conf");
    ASSERT_EQ(run({}).exitCode, 0);
    EXPECT_EQ(modeOf(dataFolder()), 0700);
    for (const QString& file : files)
        EXPECT_EQ(modeOf(dataFolder() + file), 0600) << file.toStdString();
    EXPECT_EQ(modeOf(storeFolder), 0700);
    EXPECT_EQ(modeOf(store), 0600);
    // The store's rewrites keep the mode.
    QSettings(store, QSettings::IniFormat).setValue(QStringLiteral("Support/name"), QStringLiteral("Ann"));
    EXPECT_EQ(modeOf(store), 0600);
    ASSERT_EQ(::chmod(QFile::encodeName(store).constData(), 0644), 0);

    ASSERT_EQ(::chmod(QFile::encodeName(dataFolder()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(dataFolder() + files[0]).constData(), 0644), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(dataFolder() + files[1]).constData(), 0666), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(dataFolder() + files[2]).constData(), 0444), 0);
    ASSERT_EQ(run({}).exitCode, 0);
    EXPECT_EQ(modeOf(dataFolder()), 0700);
    EXPECT_EQ(modeOf(dataFolder() + files[0]), 0600);
    EXPECT_EQ(modeOf(dataFolder() + files[1]), 0600);
    EXPECT_EQ(modeOf(dataFolder() + files[2]), 0400);
    EXPECT_EQ(modeOf(store), 0600);
}

// A colour scheme chosen in the user's settings colours the views from the start: the next start
// draws the frequency scale in the stored colour, not in the default grey.
TEST_F(ProgramProcess, TheStoredColourSchemeColoursTheViewsAfterAStart)
{
    X11WindowProbe display;
    if (qEnvironmentVariableIsEmpty("DISPLAY") || !display.connected())
        GTEST_SKIP() << "needs an X display (run the tests under xvfb-run)";
    ASSERT_EQ(run({}).exitCode, 0);
    const QString path = dataFolder() + QStringLiteral("UserSettings.hx");
    QString text;
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        text = QString::fromUtf8(file.readAll());
    }
    // The user's own scheme, current, with a green scale background.
    const QString scheme = QStringLiteral(
        "<FontAndColorTable current=\"Green Scale\"><FontAndColorSchema name=\"Green Scale\"><Colors>"
        "<Color name=\"ScaleBackground\" value=\"00C800\"/></Colors></FontAndColorSchema></FontAndColorTable>");
    const QRegularExpression table(QStringLiteral("<FontAndColorTable[^>]*/>|<FontAndColorTable[^>]*>.*</FontAndColorTable>"),
                                   QRegularExpression::DotMatchesEverythingOption
                                       | QRegularExpression::InvertedGreedinessOption);
    if (table.match(text).hasMatch())
        text.replace(table, scheme);
    else
        text.replace(QStringLiteral("</Harmexa>"), scheme + QStringLiteral("</Harmexa>"));
    ASSERT_TRUE(text.contains(scheme)) << text.toStdString();
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    }
    const QString wav = home.filePath(QStringLiteral("tone.wav"));
    ASSERT_TRUE(ProgramProcessTestDetail::writeTone(wav));

    QProcessEnvironment env = AppTest::programEnvironment(home);
    env.remove(QStringLiteral("QD_EXIT_AFTER_START"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(QD_PROGRAM_PATH), {wav});
    ASSERT_TRUE(process.waitForStarted(10000));
    auto stop = qScopeGuard([&process] {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
    });
    auto greenPixels = [](const QImage& image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                count += qRed(row[x]) == 0 && qGreen(row[x]) == 200 && qBlue(row[x]) == 0;
        }
        return count;
    };
    // The document is drawn once its tone shows; the scale is drawn with it.
    std::uint32_t window = 0;
    int band = 0;
    int green = 0;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 90000 && process.state() == QProcess::Running) {
        if (!window)
            window = display.findWindow(process.processId());
        if (window) {
            const QImage shot = display.grab(window).convertToFormat(QImage::Format_RGB32);
            band = ProgramProcessTestDetail::warmRows(shot);
            green = greenPixels(shot);
            if (band >= 3 && green >= 2000)
                break;
        }
        process.waitForFinished(500);
    }
    ASSERT_NE(window, 0u) << "no shown window of the program";
    ASSERT_GE(band, 3) << "the document is not drawn";
    EXPECT_GE(green, 2000) << "the scale is not in the stored colour";
    ASSERT_TRUE(display.requestClose(window));
    EXPECT_TRUE(process.waitForFinished(60000));
}
