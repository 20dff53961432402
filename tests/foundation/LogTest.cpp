// The log file's bytes, its line format, repeats, appending after a crash, many threads, the
// printf cuts and the lock that keeps a second process from writing.
#include "foundation/AppUiHooks.h"
#include "foundation/Log.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

QByteArray logReadBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// The file decoded from UTF-16LE, without checking the marks.
QString logDecodeUtf16le(const QByteArray& bytes)
{
    QString text;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        text += QChar(char16_t(uchar(bytes[i]) | (uchar(bytes[i + 1]) << 8)));
    return text;
}

// The lines of one opening: the file after its leading byte-order mark, split at line feeds.
QStringList logLinesAfterBom(const QByteArray& bytes)
{
    EXPECT_GE(bytes.size(), 2);
    EXPECT_EQ(uchar(bytes[0]), 0xFF);
    EXPECT_EQ(uchar(bytes[1]), 0xFE);
    QString text = logDecodeUtf16le(bytes.mid(2));
    EXPECT_TRUE(text.endsWith(QLatin1Char('\n')));
    text.chop(1);
    return text.split(QLatin1Char('\n'));
}

const QRegularExpression& logLinePattern()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^(\d\d)/(\d\d)/(\d\d) (\d\d):(\d\d):(\d\d): (.*)$)"),
        QRegularExpression::DotMatchesEverythingOption);
    return pattern;
}

// The part of a line after "MM/DD/YY HH:MM:SS: ", checking that prefix.
QString logLineBody(const QString& line)
{
    const QRegularExpressionMatch match = logLinePattern().match(line);
    EXPECT_TRUE(match.hasMatch()) << line.toStdString();
    if (!match.hasMatch())
        return QString();
    EXPECT_GE(match.captured(1).toInt(), 1);
    EXPECT_LE(match.captured(1).toInt(), 12);
    EXPECT_LE(match.captured(4).toInt(), 23);
    return match.captured(7);
}

// Sets the global logger's level for one test and restores it.
class LogLevelScope
{
public:
    explicit LogLevelScope(int level) : previous(Logger::instance().level()) { Logger::instance().setLevel(level); }
    ~LogLevelScope() { Logger::instance().setLevel(previous); }

private:
    int previous;
};

} // namespace

TEST(LogFile, StartsWithBomAndWritesUtf16LeLinesWithExactTags)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sub folder/Quorindel.log"));
    {
        Logger logger;
        logger.open(path.toUtf8().constData(), LogDebug, true);
        ASSERT_TRUE(logger.hasFile());
        for (int level = LogNoLogging; level <= LogDebug; ++level)
            logger.write(level, L"level " + std::to_wstring(level));
        logger.write(LogMessage, L"\u00e9t\u00e9 \U0001F600");
    }
    const QByteArray bytes = logReadBytes(path);
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_FALSE(bytes.contains("\r\0"));
    // The supplementary character is written as its surrogate pair, little-endian.
    EXPECT_TRUE(bytes.contains(QByteArray("\x3D\xD8\x00\xDE", 4)));

    const QStringList lines = logLinesAfterBom(bytes);
    const QStringList expected = {
        QStringLiteral("(Message) Program started"), QStringLiteral("(NoLogging) level 0"),
        QStringLiteral("(Error)   level 1"),         QStringLiteral("(Warning) level 2"),
        QStringLiteral("(Message) level 3"),         QStringLiteral(",Event,level 4"),
        QStringLiteral("(Debug)   level 5"),         QStringLiteral("(Message) \u00e9t\u00e9 ") + QString::fromUcs4(U"\U0001F600"),
    };
    ASSERT_EQ(lines.size(), expected.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        EXPECT_EQ(logLineBody(lines[i]), expected[i]);
}

TEST(LogFile, LinesAboveTheLevelAreNotWritten)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.log"));
    {
        Logger logger;
        logger.open(path.toUtf8().constData(), LogMessage, true);
        logger.write(LogEvent, L"event");
        logger.write(LogDebug, L"debug");
        logger.write(LogWarning, L"warning");
        EXPECT_EQ(logger.lastText(), L"warning");
    }
    const QStringList lines = logLinesAfterBom(logReadBytes(path));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(logLineBody(lines[1]), QStringLiteral("(Warning) warning"));
}

TEST(LogFile, RepeatedTextGivesOneLineWhateverTheLevel)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.log"));
    {
        Logger logger;
        logger.open(path.toUtf8().constData(), LogDebug, true);
        logger.write(LogError, L"A");
        logger.write(LogMessage, L"A");
        logger.write(LogMessage, L"B");
        logger.write(LogMessage, L"A");
    }
    const QStringList lines = logLinesAfterBom(logReadBytes(path));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(logLineBody(lines[1]), QStringLiteral("(Error)   A"));
    EXPECT_EQ(logLineBody(lines[2]), QStringLiteral("(Message) B"));
    EXPECT_EQ(logLineBody(lines[3]), QStringLiteral("(Message) A"));
}

TEST(LogFile, CrashStartAppendsAfterASecondBomAndNormalStartReplaces)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.log"));
    const QByteArray name = path.toUtf8();
    {
        Logger first;
        first.open(name.constData(), LogMessage, true);
        first.write(LogError, L"before the crash");
    }
    const QByteArray firstRun = logReadBytes(path);
    {
        Logger afterCrash;
        afterCrash.open(name.constData(), LogMessage, false);
        afterCrash.write(LogError, L"after the crash");
    }
    const QByteArray appended = logReadBytes(path);
    ASSERT_TRUE(appended.startsWith(firstRun));
    const QByteArray second = appended.mid(firstRun.size());
    const QStringList secondLines = logLinesAfterBom(second);
    ASSERT_EQ(secondLines.size(), 2);
    EXPECT_EQ(logLineBody(secondLines[0]), QStringLiteral("(Message) Program started"));
    EXPECT_EQ(logLineBody(secondLines[1]), QStringLiteral("(Error)   after the crash"));

    {
        Logger normal;
        normal.open(name.constData(), LogMessage, true);
    }
    const QStringList replaced = logLinesAfterBom(logReadBytes(path));
    ASSERT_EQ(replaced.size(), 1);
    EXPECT_EQ(logLineBody(replaced[0]), QStringLiteral("(Message) Program started"));
}

TEST(LogFile, EightThreadsWriteEveryLineWhole)
{
    constexpr int kThreads = 8;
    constexpr int kLines = 10000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("threads.log"));
    {
        Logger logger;
        logger.open(path.toUtf8().constData(), LogMessage, true);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&logger, t] {
                for (int i = 0; i < kLines; ++i)
                    logger.write(LogMessage, L"thread " + std::to_wstring(t) + L" line " + std::to_wstring(i) +
                                                 L" with some text to make the line longer");
            });
        }
        for (std::thread& thread : threads)
            thread.join();
    }
    const QStringList lines = logLinesAfterBom(logReadBytes(path));
    ASSERT_EQ(lines.size(), 1 + kThreads * kLines);
    static const QRegularExpression entry(
        QStringLiteral(R"(^\(Message\) thread (\d) line (\d+) with some text to make the line longer$)"));
    std::set<std::pair<int, int>> seen;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QRegularExpressionMatch match = entry.match(logLineBody(lines[i]));
        ASSERT_TRUE(match.hasMatch()) << lines[i].toStdString();
        seen.emplace(match.captured(1).toInt(), match.captured(2).toInt());
    }
    EXPECT_EQ(seen.size(), size_t(kThreads * kLines));
}

TEST(LogFunctions, PrintfTextsAreCutToTheBufferSizes)
{
    LogLevelScope level(LogMessage);
    const std::string longText(3000, 'n');
    logPrintf(LogMessage, "%s", longText.c_str());
    EXPECT_EQ(Logger::instance().lastText(), std::wstring(2046, L'n'));

    const std::wstring longWide(3000, L'w');
    logPrintf(LogMessage, L"%s", longWide.c_str());
    EXPECT_EQ(Logger::instance().lastText(), std::wstring(2047, L'w'));

    // "%s" in a wide template takes a wide string.
    logPrintf(LogMessage, L"%s=%d", L"\u00fcber", 5);
    EXPECT_EQ(Logger::instance().lastText(), L"\u00fcber=5");
}

TEST(LogFunctions, LinesAboveTheLevelLeaveLastTextAlone)
{
    LogLevelScope level(LogMessage);
    logMessage(L"kept");
    logPrintf(LogEvent, "event %d", 1);
    logPrintf(LogDebug, L"debug %d", 2);
    logDebug("debug text");
    EXPECT_EQ(Logger::instance().lastText(), L"kept");
}

TEST(LogFunctions, NarrowMessagesAreTrimmedButWarningsAreNot)
{
    LogLevelScope level(LogDebug);
    logMessage("  text \r\n");
    EXPECT_EQ(Logger::instance().lastText(), L"text");
    logWarning("  text \r\n");
    EXPECT_EQ(Logger::instance().lastText(), L"  text \r\n");
    logDebug("\tdebug\n");
    EXPECT_EQ(Logger::instance().lastText(), L"debug");
    logError("caf\xC3\xA9");
    EXPECT_EQ(Logger::instance().lastText(), L"caf\u00e9");
}

TEST(LogFunctions, ErrorWithReasonAndSystemErrorTexts)
{
    LogLevelScope level(LogMessage);
    logErrorWithReason(L"GetShortPathName", L"/x", "bad");
    EXPECT_EQ(Logger::instance().lastText(), L"GetShortPathName '/x'  Reason: bad");

    errno = ENOENT;
    logLastWindowsError(L"Error calling getFreeDiskSpace for path '%s': ", L"/nowhere");
    EXPECT_EQ(Logger::instance().lastText(), L"Error calling getFreeDiskSpace for path '/nowhere': No such file or directory");
    EXPECT_EQ(errno, ENOENT);
}

namespace
{
class LogRecordingHooks : public AppUiHooks
{
public:
    void resetCursor() override { events.push_back("reset"); }
    void showWarningBox(QWidget* parent, const QString& title, const QString& text) override
    {
        events.push_back("box");
        parentSeen = parent;
        this->title = title;
        this->text = text;
    }
    std::vector<std::string> events;
    QWidget* parentSeen = reinterpret_cast<QWidget*>(1);
    QString title;
    QString text;
};
} // namespace

TEST(LogFunctions, WarningBoxResetsTheCursorFirstAndLogsOnlyWhenAsked)
{
    LogLevelScope level(LogMessage);
    LogRecordingHooks hooks;
    setAppUiHooks(&hooks);
    logMessage(L"before");
    showWarning(QStringLiteral("not logged"), false);
    EXPECT_EQ(Logger::instance().lastText(), L"before");
    showWarning("logged \xC3\xA9", true);
    setAppUiHooks(nullptr);

    EXPECT_EQ(Logger::instance().lastText(), L"logged \u00e9");
    EXPECT_EQ(hooks.events, (std::vector<std::string>{"reset", "box", "reset", "box"}));
    EXPECT_EQ(hooks.parentSeen, nullptr);
    EXPECT_EQ(hooks.text, QStringLiteral("logged \u00e9"));
    EXPECT_FALSE(hooks.title.isEmpty());
}

// Runs in a child process started by the tests below (disabled otherwise).
TEST(LogChildProcess, DISABLED_OpensTheLogNamedByTheEnvironment)
{
    const char* path = std::getenv("QD_LOG_CHILD_PATH");
    const char* mode = std::getenv("QD_LOG_CHILD_MODE");
    if (!path || !mode)
        GTEST_SKIP() << "helper of LogFile.SecondProcessWithTheLockHeldWritesNothing";
    Logger& logger = Logger::instance();
    if (std::string(mode) == "normal") {
        // A normal exit follows the end of this test.
        logger.open(path, LogMessage, true);
        logger.write(LogError, L"normal child line");
        EXPECT_TRUE(logger.hasFile());
    } else if (std::string(mode) == "locked") {
        logger.open(path, LogMessage, true);
        logger.write(LogError, L"child line");
        EXPECT_FALSE(logger.hasFile());
    } else {
        // Crash: leave without releasing the lock.
        logger.open(path, LogMessage, true);
        logger.write(LogError, L"crashing child line");
        std::fflush(nullptr);
        ::_exit(logger.hasFile() ? 3 : 4);
    }
}

namespace
{
int runLogChild(const QString& path, const char* mode)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QD_LOG_CHILD_PATH"), path);
    environment.insert(QStringLiteral("QD_LOG_CHILD_MODE"), QString::fromLatin1(mode));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=LogChildProcess.DISABLED_OpensTheLogNamedByTheEnvironment")});
    if (!child.waitForFinished(60000) || child.exitStatus() != QProcess::NormalExit)
        return -1;
    return child.exitCode();
}
} // namespace

TEST(LogFile, SecondProcessWithTheLockHeldWritesNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shared.log"));
    Logger logger;
    logger.open(path.toUtf8().constData(), LogMessage, true);
    logger.write(LogError, L"parent line");
    const QByteArray before = logReadBytes(path);

    // The child opens with overwrite: it must neither truncate nor write.
    EXPECT_EQ(runLogChild(path, "locked"), 0);
    EXPECT_EQ(logReadBytes(path), before);

    logger.write(LogError, L"parent again");
    const QStringList lines = logLinesAfterBom(logReadBytes(path));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(logLineBody(lines[2]), QStringLiteral("(Error)   parent again"));
}

TEST(LogFile, ANormalExitRemovesTheLockFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("normal.log"));
    ASSERT_EQ(runLogChild(path, "normal"), 0);
    EXPECT_TRUE(logDecodeUtf16le(logReadBytes(path)).contains(QStringLiteral("normal child line")));
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".lock")));
}

// The folder of the log is made only when there is a log to write.
TEST(LogFile, TheLogFolderIsCreatedOnlyAboveLevelZero)
{
    for (const int level : {LogNoLogging, LogError, LogMessage}) {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("data/logs"));
        Logger logger;
        logger.open((folder + QStringLiteral("/Quorindel.log")).toUtf8().constData(), level, true);
        EXPECT_EQ(QFileInfo::exists(folder), level > 0) << "level " << level;
        EXPECT_EQ(logger.hasFile(), level > 0) << "level " << level;
    }
}

TEST(LogFile, LockOfACrashedProcessIsTakenOver)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("crashed.log"));
    ASSERT_EQ(runLogChild(path, "crash"), 3);
    ASSERT_TRUE(QFile::exists(path + QStringLiteral(".lock")));

    Logger logger;
    logger.open(path.toUtf8().constData(), LogMessage, false);
    EXPECT_TRUE(logger.hasFile());
    logger.write(LogError, L"after the crash");
    const QByteArray bytes = logReadBytes(path);
    EXPECT_TRUE(logDecodeUtf16le(bytes).contains(QStringLiteral("crashing child line")));
    EXPECT_TRUE(logDecodeUtf16le(bytes).endsWith(QStringLiteral("(Error)   after the crash\n")));
}
