// The option parser over argument lists: what each option sets, which runs end at once and with
// which code, what the help text lists, and the whole-argument checks of the start-up.
#include "app/cmdline/CommandLine.h"
#include "app/cmdline/WebLinkSetting.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>

namespace CommandLineTests
{

QStringList withProgram(QStringList arguments)
{
    arguments.prepend(QStringLiteral("/opt/quorindel/quorindel"));
    return arguments;
}

struct ParseRun
{
    CommandLine::Result result;
    QString out;
    QString err;
    int crashReports = 0;
    std::vector<bool> webLinkSwitches;
};

ParseRun run(const QStringList& arguments)
{
    StartupOptions::instance() = StartupOptions();
    CommandLineFlags::instance() = CommandLineFlags();
    ParseRun r;
    QTextStream out(&r.out);
    QTextStream err(&r.err);
    CommandLine::Actions actions;
    actions.crashReport = [&r] { ++r.crashReports; };
    actions.setWebLinks = [&r](bool on) { r.webLinkSwitches.push_back(on); };
    r.result = CommandLine::handle(withProgram(arguments), out, err, actions);
    return r;
}

struct Case
{
    QStringList arguments;
    bool exitNow;
    int exitCode;
    QStringList files;
    bool safeMode;
    bool record;
    int loop;
    bool softwareRender;
    // Arguments named to the user as neither an option nor a file.
    QStringList ignored = {};
};

TEST(CommandLine, OptionsFillTheStartupRecordAndDecideWhetherTheRunGoesOn)
{
    const Case cases[] = {
        {{}, false, 0, {}, false, false, 0, false},
        {{QStringLiteral("-s")}, false, 0, {}, true, false, 0, false},
        {{QStringLiteral("--safemode")}, false, 0, {}, true, false, 0, false},
        // Arguments beginning with "/" are no options here: they are positional.
        {{QStringLiteral("/safemode"), QStringLiteral("take.wav")}, false, 0,
         {QStringLiteral("/safemode"), QStringLiteral("take.wav")}, false, false, 0, false},
        {{QStringLiteral("-r"), QStringLiteral("--loop"), QStringLiteral("30")}, false, 0, {}, false, true, 30, false},
        {{QStringLiteral("-rl30")}, false, 0, {}, false, true, 30, false},
        // A "loop" that is no number is kept as 0, and the argument is named.
        {{QStringLiteral("-l"), QStringLiteral("soon")}, false, 0, {}, false, false, 0, false, {QStringLiteral("-l soon")}},
        {{QStringLiteral("-lead.wav"), QStringLiteral("a.wav")}, false, 0, {QStringLiteral("a.wav")}, false, false, 0,
         false, {QStringLiteral("-lead.wav")}},
        {{QStringLiteral("-rlead.wav")}, false, 0, {}, false, true, 0, false, {QStringLiteral("-rlead.wav")}},
        {{QStringLiteral("--loop=x.wav")}, false, 0, {}, false, false, 0, false, {QStringLiteral("--loop=x.wav")}},
        {{QStringLiteral("--useAngle"), QStringLiteral("a.wav"), QStringLiteral("b.flac")}, false, 0,
         {QStringLiteral("a.wav"), QStringLiteral("b.flac")}, false, false, 0, true},
        {{QStringLiteral("--softwareRender")}, false, 0, {}, false, false, 0, true},
        {{QStringLiteral("-i"), QStringLiteral("--dxdiag")}, false, 0, {}, false, false, 0, false},
        // Unknown options (other spellings included) and missing values end the run with 1.
        {{QStringLiteral("--useangle")}, true, 1, {}, false, false, 0, false},
        {{QStringLiteral("--bogus"), QStringLiteral("a.wav")}, true, 1, {}, false, false, 0, false},
        {{QStringLiteral("--loop")}, true, 1, {}, false, false, 0, false},
        {{QStringLiteral("-h")}, true, 0, {}, false, false, 0, false},
        {{QStringLiteral("--help"), QStringLiteral("a.wav")}, true, 0, {QStringLiteral("a.wav")}, false, false, 0, false},
        {{QStringLiteral("--crash")}, true, 0, {}, false, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const ParseRun r = run(c.arguments);
        EXPECT_EQ(r.result.exitNow, c.exitNow);
        EXPECT_EQ(r.result.exitCode, c.exitCode);
        if (c.exitCode == 1) {
            EXPECT_FALSE(r.err.isEmpty());
            continue;
        }
        EXPECT_EQ(r.result.filesToOpen, c.files);
        EXPECT_EQ(StartupOptions::instance().safeMode, c.safeMode);
        EXPECT_EQ(StartupOptions::instance().startRecording, c.record);
        EXPECT_EQ(StartupOptions::instance().loopSeconds, c.loop);
        EXPECT_EQ(r.result.softwareRender, c.softwareRender);
        EXPECT_EQ(r.result.ignoredArguments, c.ignored);
    }
}

TEST(CommandLine, HelpListsTheVisibleOptionsAndEndsBeforeAnythingElseActs)
{
    const ParseRun r = run({QStringLiteral("--help"), QStringLiteral("--crash"), QStringLiteral("--enableWeblinks")});
    EXPECT_TRUE(r.result.exitNow);
    EXPECT_EQ(r.result.exitCode, 0);
    EXPECT_EQ(r.crashReports, 0);
    EXPECT_TRUE(r.webLinkSwitches.empty());
    EXPECT_TRUE(r.out.contains(QStringLiteral("Quorindel 5.10.0.8802")));
    for (const char* shown : {"--safemode", "--record", "--loop <seconds>", "--softwareRender", "--dxdiag",
                              "Enable  downloading media from external links",
                              "--disableWeblinks", "The file or files to open", "Displays this help."})
        EXPECT_TRUE(r.out.contains(QString::fromUtf8(shown))) << shown;
    for (const char* hidden : {"--crash", "--debugCrash", "--init", "--forceUpdate", "--forceUpdateURL",
                               "--forceMinRequiredOS", "--forceMinOSDisplay"})
        EXPECT_FALSE(r.out.contains(QString::fromUtf8(hidden))) << hidden;
    EXPECT_TRUE(r.err.isEmpty());
}

TEST(CommandLine, FlagsForOtherPartsAreSet)
{
    const ParseRun r = run({QStringLiteral("--debugCrash"), QStringLiteral("--dxdiag"), QStringLiteral("--forceUpdateURL"),
                       QStringLiteral("https://example.invalid/r.exe"), QStringLiteral("--forceMinRequiredOS"),
                       QStringLiteral("10.0.19041"), QStringLiteral("--forceMinOSDisplay"), QStringLiteral("Win 10")});
    EXPECT_FALSE(r.result.exitNow);
    const CommandLineFlags& flags = CommandLineFlags::instance();
    EXPECT_TRUE(flags.debugCrash);
    EXPECT_TRUE(flags.synchronousGraphicsReport);
    EXPECT_TRUE(flags.forceUpdate);
    EXPECT_EQ(flags.forceUpdateUrl, QStringLiteral("https://example.invalid/r.exe"));
    EXPECT_EQ(flags.forceMinRequiredOS, QStringLiteral("10.0.19041"));
    EXPECT_EQ(flags.forceMinOSDisplay, QStringLiteral("Win 10"));

    EXPECT_FALSE(run({QStringLiteral("--forceUpdate")}).result.exitNow);
    EXPECT_TRUE(CommandLineFlags::instance().forceUpdate);
    EXPECT_TRUE(CommandLineFlags::instance().forceUpdateUrl.isEmpty());
}

TEST(CommandLine, CrashRunsTheReportAndTheWebLinkSwitchGoesOnStarting)
{
    const ParseRun crash = run({QStringLiteral("--crash")});
    EXPECT_EQ(crash.crashReports, 1);
    EXPECT_TRUE(crash.result.exitNow);
    EXPECT_EQ(crash.result.exitCode, 0);

    struct SwitchCase
    {
        QStringList arguments;
        std::vector<bool> switches;
    };
    const SwitchCase cases[] = {
        {{QStringLiteral("--enableWeblinks")}, {true}},
        {{QStringLiteral("--disableWeblinks")}, {false}},
        {{QStringLiteral("--enableWeblinks"), QStringLiteral("--disableWeblinks")}, {false}},
        {{QStringLiteral("-r")}, {}},
    };
    for (const SwitchCase& c : cases) {
        const ParseRun r = run(c.arguments);
        EXPECT_EQ(r.webLinkSwitches, c.switches);
        EXPECT_FALSE(r.result.exitNow);
        EXPECT_EQ(r.crashReports, 0);
    }
}

TEST(CommandLine, RawArgumentsAreWholeCaseSensitiveStrings)
{
    const QStringList safe[] = {{QStringLiteral("/safemode")}, {QStringLiteral("--safemode")}, {QStringLiteral("-s")}};
    for (const QStringList& a : safe)
        EXPECT_TRUE(RawArguments::safeMode(withProgram(a))) << a.first().toStdString();
    EXPECT_FALSE(RawArguments::safeMode(withProgram({QStringLiteral("-S"), QStringLiteral("--safeMode"),
                                                     QStringLiteral("-sr"), QStringLiteral("/safemode2")})));
    EXPECT_TRUE(RawArguments::install(withProgram({QStringLiteral("/install")})));
    EXPECT_FALSE(RawArguments::install(withProgram({QStringLiteral("/verify")})));
    EXPECT_TRUE(RawArguments::skipEngine(withProgram({QStringLiteral("/verify")})));
    EXPECT_TRUE(RawArguments::crashRun(withProgram({QStringLiteral("--crash")})));
    EXPECT_FALSE(RawArguments::crashRun(withProgram({QStringLiteral("-crash")})));
    EXPECT_TRUE(RawArguments::softwareRenderer(withProgram({QStringLiteral("/ANGLE")})));
    EXPECT_TRUE(RawArguments::softwareRenderer(withProgram({QStringLiteral("--useAngle")})));
    EXPECT_FALSE(RawArguments::softwareRenderer(withProgram({QStringLiteral("--useangle")})));
}

// The system-wide switch: written where the settings can be written, refused with the message
// where they cannot (a location below a plain file cannot be made, even by the administrator).
TEST(WebLinkSetting, WritesTheSystemWideValueOrSaysThatRightsAreNeeded)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, dir.path());
    for (const bool enable : {false, true}) {
        QString printed;
        QTextStream out(&printed);
        EXPECT_TRUE(setWebLinksEnabled(enable, out));
        EXPECT_EQ(printed, enable ? QStringLiteral("Opening weblinks was enabled\n")
                                  : QStringLiteral("Opening weblinks was disabled\n"));
        QSettings readBack;
        EXPECT_EQ(readBack.value(QStringLiteral("EnableWebLinks"), !enable).toBool(), enable);
    }

    QFile blocker(dir.filePath(QStringLiteral("plain-file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, blocker.fileName());
    QString printed;
    QTextStream out(&printed);
    EXPECT_FALSE(setWebLinksEnabled(true, out));
    EXPECT_EQ(printed, QStringLiteral("Enabling/disabling weblinks requires admin rights.\n"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, QStringLiteral("/etc/xdg"));
}

} // namespace CommandLineTests
