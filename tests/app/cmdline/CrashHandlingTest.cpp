// Process-level runs of the start-up pieces in a child program (app_crash_child): exit codes of
// the command line, the safe-mode message, and a crash that relaunches the program with "--crash"
// whose log continues the crashed run's log. Then the crash-report run in this process: which dump
// is packed, what the report gets, what is restarted and what is deleted.
#include "app/cmdline/CrashHandling.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

namespace CrashHandlingTests
{

QString childProgram()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/app_crash_child");
}

// The log as text (UTF-16LE with a byte-order mark, as the logger writes it).
QString readLog(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 2)
        return {};
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
}

struct ChildRun
{
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QString out;
    QString err;
};

ChildRun runChild(const QStringList& arguments, const QProcessEnvironment& environment)
{
    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(childProgram(), arguments);
    ChildRun run;
    if (!child.waitForFinished(30000)) {
        child.kill();
        child.waitForFinished();
        return run;
    }
    run.exitCode = child.exitCode();
    run.status = child.exitStatus();
    run.out = QString::fromUtf8(child.readAllStandardOutput());
    run.err = QString::fromUtf8(child.readAllStandardError());
    return run;
}

class CrashChildTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QFileInfo(childProgram()).isExecutable()) << childProgram().toStdString();
        logPath = dir.filePath(QStringLiteral("data/Quorindel.log"));
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QD_CHILD_LOG"), logPath);
        environment.insert(QStringLiteral("QD_CHILD_DUMPS"), dir.filePath(QStringLiteral("data/CrashDumps")));
        environment.remove(QStringLiteral("QD_CHILD_RECORD"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("share")));
    }

    // Waits until the log holds the text (the relaunched run writes it after this one ended).
    bool waitForLog(const QString& text, int milliseconds = 20000)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < milliseconds) {
            if (readLog(logPath).contains(text))
                return true;
            QThread::msleep(50);
        }
        return false;
    }

    QTemporaryDir dir;
    QString logPath;
    QProcessEnvironment environment;
};

TEST_F(CrashChildTest, HelpEndsWithZeroAndAnUnknownOptionWithOne)
{
    const ChildRun help = runChild({QStringLiteral("--help")}, environment);
    EXPECT_EQ(help.status, QProcess::NormalExit);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains(QStringLiteral("Quorindel 5.10.0.8802")));
    EXPECT_TRUE(help.out.contains(QStringLiteral("--safemode")));

    const ChildRun unknown = runChild({QStringLiteral("--no-such-option")}, environment);
    EXPECT_EQ(unknown.status, QProcess::NormalExit);
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_TRUE(unknown.err.contains(QStringLiteral("no-such-option")));
    EXPECT_FALSE(readLog(logPath).contains(QStringLiteral("child ended normally")));
}

TEST_F(CrashChildTest, EverySafeModeSpellingSaysSoAndOthersDoNot)
{
    struct Case
    {
        QString argument;
        bool safe;
    };
    const Case cases[] = {{QStringLiteral("-s"), true},
                          {QStringLiteral("--safemode"), true},
                          {QStringLiteral("/safemode"), true},
                          {QStringLiteral("-r"), false},
                          {QStringLiteral("/SafeMode"), false}};
    for (const Case& c : cases) {
        const ChildRun run = runChild({c.argument}, environment);
        EXPECT_EQ(run.exitCode, 0) << c.argument.toStdString();
        EXPECT_EQ(run.out.contains(QStringLiteral("Starting in Safe Mode.\n")), c.safe) << c.argument.toStdString();
        EXPECT_EQ(readLog(logPath).contains(QStringLiteral("(Message) Starting in Safe Mode.")), c.safe);
    }
}

// The crashed run ends with 1 after its log line; the relaunched run appends to its log, runs the
// crash report and ends. Each log line carries the local date.
TEST_F(CrashChildTest, ACrashRelaunchesWithCrashAndTheLogGoesOn)
{
    struct Case
    {
        const char* crash;
        QString line;
    };
    const Case cases[] = {{"SEGV", QStringLiteral("(Error)   Unexpected signal 11 received")},
                          {"ABRT", QStringLiteral("(Error)   SIGABRT received")},
                          // The handler runs on a stack of its own.
                          {"STACK", QStringLiteral("(Error)   Unexpected signal 11 received")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.crash);
        QFile::remove(logPath);
        QProcessEnvironment crashing = environment;
        crashing.insert(QStringLiteral("QD_CHILD_CRASH"), QString::fromLatin1(c.crash));
        const QString today = QDate::currentDate().toString(QStringLiteral("MM/dd/yy"));
        const ChildRun run = runChild({}, crashing);
        EXPECT_EQ(run.status, QProcess::NormalExit);
        EXPECT_EQ(run.exitCode, 1);
        ASSERT_TRUE(waitForLog(QStringLiteral("crash report run finished"))) << readLog(logPath).toStdString();

        const QString log = readLog(logPath);
        const QStringList order = {QStringLiteral("child started []"),
                                   c.line,
                                   QStringLiteral("(Message) calling app at \"%1\"").arg(childProgram()),
                                   QStringLiteral("Program started"),
                                   QStringLiteral("child started [--crash]"),
                                   QStringLiteral("Sending crash dump"),
                                   QStringLiteral("crash report run finished")};
        qsizetype at = 0;
        for (const QString& text : order) {
            const qsizetype found = log.indexOf(text, at);
            EXPECT_GE(found, 0) << text.toStdString() << "\n" << log.toStdString();
            if (found >= 0)
                at = found;
        }
        EXPECT_FALSE(log.contains(QStringLiteral("child ended normally")));
        const QRegularExpression stamped(QStringLiteral("^(\\d\\d/\\d\\d/\\d\\d) \\d\\d:\\d\\d:\\d\\d: ") +
                                             QRegularExpression::escape(c.line) + QStringLiteral("$"),
                                         QRegularExpression::MultilineOption);
        const QRegularExpressionMatch match = stamped.match(log);
        ASSERT_TRUE(match.hasMatch()) << log.toStdString();
        EXPECT_TRUE(match.captured(1) == today ||
                    match.captured(1) == QDate::currentDate().toString(QStringLiteral("MM/dd/yy")));
    }
}

// A clean-up that never returns, and an exit() during the run whose static destructors would never
// return: the process ends all the same, with its code, a line in its log and the log released.
TEST_F(CrashChildTest, AStuckEndIsCutShortWithTheLogEndedAndReleased)
{
    struct Case
    {
        const char* hang;
        int exitCode;
        QString line;
    };
    const Case cases[] = {
        {"CLEANUP", 5, QStringLiteral("(Error)   The clean-up at the end did not finish within 300 ms; the program ends now")},
        {"EXIT", 3, QStringLiteral("(Error)   exit(3) was called during the run")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hang);
        QProcessEnvironment hanging = environment;
        hanging.insert(QStringLiteral("QD_CHILD_HANG"), QString::fromLatin1(c.hang));
        const ChildRun run = runChild({}, hanging);
        EXPECT_EQ(run.status, QProcess::NormalExit);
        EXPECT_EQ(run.exitCode, c.exitCode);
        const QString log = readLog(logPath);
        EXPECT_TRUE(log.contains(c.line)) << log.toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("child ended normally")));
        EXPECT_FALSE(QFile::exists(logPath + QStringLiteral(".lock")));
    }
}

class CrashReportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        dumps = dir.filePath(QStringLiteral("CrashDumps"));
        ASSERT_TRUE(QDir().mkpath(dumps));
        recordFile = dir.filePath(QStringLiteral("restarted-with"));
        CrashHandling::setRelaunchTarget(childProgram());
    }
    void TearDown() override { qunsetenv("QD_CHILD_RECORD"); }

    void writeFile(const QString& path, const QByteArray& content)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // The names inside a 7z archive.
    static QStringList archiveEntries(const QString& archive)
    {
        QProcess list;
        list.start(QStandardPaths::findExecutable(QStringLiteral("7z")), {QStringLiteral("l"), QStringLiteral("-slt"), archive});
        list.waitForFinished(30000);
        QStringList names;
        for (const QString& line : QString::fromUtf8(list.readAllStandardOutput()).split(QLatin1Char('\n'))) {
            if (line.startsWith(QStringLiteral("Path = ")) && !line.endsWith(QStringLiteral(".7z")))
                names << line.mid(7).trimmed();
        }
        return names;
    }

    QString waitForRestart()
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 10000) {
            QFile file(recordFile);
            if (file.exists() && file.open(QIODevice::ReadOnly))
                return QString::fromUtf8(file.readAll());
            QThread::msleep(20);
        }
        return QStringLiteral("<not restarted>");
    }

    QTemporaryDir dir;
    QString dumps;
    QString recordFile;
};

// The first dump in case-insensitive name order is packed into "<dump>.7z", which the report
// gets; afterwards the dumps and the archive are gone and the program starts as chosen.
TEST_F(CrashReportTest, TheFirstDumpIsPackedReportedAndEverythingDeleted)
{
    if (QStandardPaths::findExecutable(QStringLiteral("7z")).isEmpty())
        GTEST_SKIP() << "7z is not installed (scripts/install-deps.sh)";
    struct Case
    {
        CrashHandling::ReportChoice choice;
        QString restartedWith;
    };
    const Case cases[] = {{{true, true}, QStringLiteral("-s")},
                          {{true, false}, QString()},
                          {{false, true}, QStringLiteral("<not restarted>")}};
    for (const Case& c : cases) {
        QFile::remove(recordFile);
        writeFile(dumps + QStringLiteral("/b.dmp"), QByteArray(5000, 'b'));
        writeFile(dumps + QStringLiteral("/A.dmp"), QByteArray(4000, 'a'));
        writeFile(dumps + QStringLiteral("/notes.txt"), "x");
        qputenv("QD_CHILD_RECORD", recordFile.toUtf8());

        QStringList packed;
        QString attached;
        CrashHandling::CrashReportContext context;
        context.dumpsFolder = dumps;
        context.showReport = [&](const QString& attachment, CrashHandling::ReportChoice& choice) {
            attached = attachment;
            packed = archiveEntries(attachment);
            EXPECT_TRUE(choice.restartApp) << "restarting is offered checked";
            EXPECT_FALSE(choice.restartInSafeMode);
            choice = c.choice;
            return true;
        };
        EXPECT_EQ(CrashHandling::runCrashReport(context), dumps + QStringLiteral("/A.dmp.7z"));
        EXPECT_EQ(attached, dumps + QStringLiteral("/A.dmp.7z"));
        EXPECT_EQ(packed, QStringList{QStringLiteral("A.dmp")});
        EXPECT_TRUE(QDir(dumps).entryList(QDir::Files | QDir::Hidden).isEmpty());
        if (c.restartedWith == QStringLiteral("<not restarted>")) {
            QThread::msleep(300);
            EXPECT_FALSE(QFile::exists(recordFile));
        } else {
            EXPECT_EQ(waitForRestart(), c.restartedWith);
        }
    }
}

TEST_F(CrashReportTest, WithoutDumpsTheFolderIsPackedAndWithoutArchiverTheDumpIsAttached)
{
    if (QStandardPaths::findExecutable(QStringLiteral("7z")).isEmpty())
        GTEST_SKIP() << "7z is not installed (scripts/install-deps.sh)";
    QString attached;
    bool attachmentExisted = false;
    CrashHandling::CrashReportContext context;
    context.dumpsFolder = dumps;
    context.showReport = [&](const QString& attachment, CrashHandling::ReportChoice& choice) {
        attached = attachment;
        attachmentExisted = QFileInfo::exists(attachment);
        choice.restartApp = false;
        return true;
    };
    CrashHandling::runCrashReport(context);
    EXPECT_EQ(attached, dumps + QStringLiteral(".7z"));
    EXPECT_TRUE(attachmentExisted);
    EXPECT_FALSE(QFileInfo::exists(dumps + QStringLiteral(".7z")));

    writeFile(dumps + QStringLiteral("/only.dmp"), "dump");
    context.archiver = dir.filePath(QStringLiteral("no-archiver-here/7za"));
    CrashHandling::runCrashReport(context);
    EXPECT_EQ(attached, dumps + QStringLiteral("/only.dmp"));
    EXPECT_TRUE(attachmentExisted);
    EXPECT_FALSE(QFileInfo::exists(dumps + QStringLiteral("/only.dmp")));
}

// Until a report can be shown, nothing that the user has not seen is deleted.
TEST_F(CrashReportTest, WithoutAReportTheDumpsAreKept)
{
    writeFile(dumps + QStringLiteral("/z.dmp"), QByteArray(100, 'z'));
    qputenv("QD_CHILD_RECORD", recordFile.toUtf8());
    CrashHandling::CrashReportContext context;
    context.dumpsFolder = dumps;
    CrashHandling::runCrashReport(context);
    EXPECT_TRUE(QFileInfo::exists(dumps + QStringLiteral("/z.dmp")));
    EXPECT_FALSE(QFileInfo::exists(dumps + QStringLiteral("/z.dmp.7z")));
    QThread::msleep(300);
    EXPECT_FALSE(QFile::exists(recordFile));
}

} // namespace CrashHandlingTests
