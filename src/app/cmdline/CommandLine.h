// The command line. A few raw arguments are compared as whole, case-sensitive strings by the
// start-up (RawArguments); when the program gets at least one argument besides its path, the
// start-up also runs the option parser (CommandLine) before crash handling is armed. The parser
// fills the process-wide StartupOptions and CommandLineFlags that the rest of the program reads.
// GUI thread, before the main window exists.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QCommandLineParser;
class QTextStream;

// What the parser found for the start-up of the main window.
struct StartupOptions
{
    // "safemode"/"s". Nothing reads it: safe mode itself comes from the raw arguments.
    bool safeMode = false;
    // "record"/"r": the main window starts recording when it is first shown.
    bool startRecording = false;
    // "loop"/"l" as a decimal integer, 0 when the text is no number. Kept, not acted on.
    int loopSeconds = 0;

    // The one record of the process.
    static StartupOptions& instance();
};

// Values the parser sets for other parts of the program.
struct CommandLineFlags
{
    // "debugCrash": opening the About box crashes, to try the crash report.
    bool debugCrash = false;
    // "dxdiag": the start-up system report makes the graphics report at once.
    bool synchronousGraphicsReport = false;
    // "forceUpdate" / "forceUpdateURL": the update check shows a release as ready to install.
    bool forceUpdate = false;
    QString forceUpdateUrl;
    // "forceMinRequiredOS" / "forceMinOSDisplay": minimum system of an offered release.
    QString forceMinRequiredOS;
    QString forceMinOSDisplay;

    static CommandLineFlags& instance();
};

// Whole-argument checks of the raw argument list (the program path first).
namespace RawArguments
{
bool contains(const QStringList& arguments, const QString& argument);
// "/safemode", "--safemode" or "-s".
bool safeMode(const QStringList& arguments);
// "/install": no engine; the sample files are written and the process ends.
bool install(const QStringList& arguments);
// "/install" or "/verify": initialisation skips the engine.
bool skipEngine(const QStringList& arguments);
// "--crash": this run follows a crash; its log is appended to the crashed run's log.
bool crashRun(const QStringList& arguments);
// "--useAngle" or "/ANGLE": the software OpenGL renderer, chosen before the application exists.
bool softwareRenderer(const QStringList& arguments);
} // namespace RawArguments

class CommandLine
{
public:
    struct Result
    {
        // The process ends now with exitCode (help text, crash-report run, parser error).
        bool exitNow = false;
        int exitCode = 0;
        // The positional arguments: the files to open (names beginning with "/" included).
        QStringList filesToOpen;
        // Arguments the parser took for an option they are no use of: a name beginning with "-"
        // and "l" read as "loop" with a value that is no number ("-lead.wav"). They are kept
        // (as "loop" 0) and named to the user at start-up.
        QStringList ignoredArguments;
        // "softwareRender"/"useAngle" was given.
        bool softwareRender = false;
    };
    // What the options need from the rest of the program; empty members do nothing.
    struct Actions
    {
        // The crash-report run of "crash".
        std::function<void()> crashReport;
        // The web-link switch of "enableWeblinks"/"disableWeblinks" (true: enable); it prints its
        // own result.
        std::function<void(bool)> setWebLinks;
    };

    // Builds the parser with every option, in the order the help text lists them.
    CommandLine();
    ~CommandLine();
    CommandLine(const CommandLine&) = delete;
    CommandLine& operator=(const CommandLine&) = delete;

    // Runs the parser over the arguments (the program path first) and acts on them. The help text
    // goes to out, a parser error to err. Fills StartupOptions and CommandLineFlags.
    Result process(const QStringList& arguments, QTextStream& out, QTextStream& err, const Actions& actions);
    // The parser's help text (only the options that are not hidden).
    QString helpText() const;

    // "Quorindel 5.10.0.8802".
    static QString applicationDescription();
    // The start-up's entry: does nothing but return "go on" when the program path is the only
    // argument; otherwise builds the parser and processes the arguments.
    static Result handle(const QStringList& arguments, QTextStream& out, QTextStream& err, const Actions& actions);

private:
    std::unique_ptr<QCommandLineParser> m_parser;
};
