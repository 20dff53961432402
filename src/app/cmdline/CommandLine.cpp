#include "app/cmdline/CommandLine.h"

#include "options-gui/ProgramObjects.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QTextStream>

#include <vector>

#ifndef QD_PRODUCT_VERSION
#define QD_PRODUCT_VERSION "5.10.0.8802"
#endif

namespace CommandLineDetail
{
struct OptionRow
{
    QStringList names;
    const char* description;
    const char* valueName; // null: the option takes no value
    bool hidden;
};

// In the order the help text lists them.
const std::vector<OptionRow>& optionRows()
{
    static const std::vector<OptionRow> rows = {
        {{QStringLiteral("h"), QStringLiteral("help")}, "Displays this help.", nullptr, false},
        {{QStringLiteral("crash")}, "Display crash report dialog.", nullptr, true},
        {{QStringLiteral("debugCrash")}, "Opening the About screen will crash (for testing the crash reporter).", nullptr,
         true},
        {{QStringLiteral("i"), QStringLiteral("init")}, "Generate sample files.", nullptr, true},
        {{QStringLiteral("s"), QStringLiteral("safemode")}, "Start in safe mode.", nullptr, false},
        {{QStringLiteral("r"), QStringLiteral("record")}, "Start recording immediately.", nullptr, false},
        {{QStringLiteral("l"), QStringLiteral("loop")}, "Clear recording after this many seconds.", "seconds", false},
        {{QStringLiteral("softwareRender"), QStringLiteral("useAngle")}, "Use the software renderer", nullptr, false},
        {{QStringLiteral("dxdiag")}, "Include the dxDiag system info", nullptr, false},
        {{QStringLiteral("forceUpdate")}, "Show latest release as ready to install.", nullptr, true},
        {{QStringLiteral("forceUpdateURL")}, "Show release with the url <forceUpdateURL> as ready to install.",
         "forceUpdateURL", true},
        {{QStringLiteral("forceMinRequiredOS")}, "Set the min required OS Version for the new update.",
         "forceMinRequiredOS", true},
        {{QStringLiteral("forceMinOSDisplay")}, "Set the min required OS Display.", "forceMinOSDisplay", true},
        {{QStringLiteral("enableWeblinks")},
         "Enable  downloading media from external links (requires admin rights).", nullptr, false},
        {{QStringLiteral("disableWeblinks")}, "Disable downloading media from external links (requires admin rights).",
         nullptr, false},
    };
    return rows;
}

// The arguments as given that carried a "loop" value which is no decimal number: "-lead.wav"
// (short options run together, "l" taking the rest), "-l x", "--loop x", "--loop=x".
QStringList argumentsWithoutANumber(const QStringList& arguments, const QStringList& loopValues)
{
    QStringList named;
    for (const QString& value : loopValues) {
        bool number = false;
        value.toInt(&number, 10);
        if (number)
            continue;
        for (qsizetype i = 1; i < arguments.size(); ++i) {
            const QString& a = arguments[i];
            const bool separate = (a == QStringLiteral("-l") || a == QStringLiteral("--loop")) &&
                                  i + 1 < arguments.size() && arguments[i + 1] == value;
            if (separate) {
                named << a + QLatin1Char(' ') + value;
                break;
            }
            const bool joined = a == QStringLiteral("--loop=") + value ||
                                (a.startsWith(QLatin1Char('-')) && !a.startsWith(QStringLiteral("--")) &&
                                 a.size() > value.size() + 1 && a.endsWith(value) &&
                                 a.at(a.size() - value.size() - 1) == QLatin1Char('l'));
            if (joined) {
                named << a;
                break;
            }
        }
    }
    named.removeDuplicates();
    return named;
}
} // namespace CommandLineDetail

StartupOptions& StartupOptions::instance()
{
    static StartupOptions options;
    return options;
}

CommandLineFlags& CommandLineFlags::instance()
{
    static CommandLineFlags flags;
    return flags;
}

namespace RawArguments
{
bool contains(const QStringList& arguments, const QString& argument)
{
    return arguments.contains(argument, Qt::CaseSensitive);
}

bool safeMode(const QStringList& arguments)
{
    return contains(arguments, QStringLiteral("/safemode")) || contains(arguments, QStringLiteral("--safemode")) ||
           contains(arguments, QStringLiteral("-s"));
}

bool install(const QStringList& arguments)
{
    return contains(arguments, QStringLiteral("/install"));
}

bool skipEngine(const QStringList& arguments)
{
    return install(arguments) || contains(arguments, QStringLiteral("/verify"));
}

bool crashRun(const QStringList& arguments)
{
    return contains(arguments, QStringLiteral("--crash"));
}

bool softwareRenderer(const QStringList& arguments)
{
    return contains(arguments, QStringLiteral("--useAngle")) || contains(arguments, QStringLiteral("/ANGLE"));
}
} // namespace RawArguments

CommandLine::CommandLine() : m_parser(std::make_unique<QCommandLineParser>())
{
    m_parser->setApplicationDescription(applicationDescription());
    m_parser->addPositionalArgument(QStringLiteral("file(s)"), QStringLiteral("The file or files to open"),
                                    QString());
    for (const CommandLineDetail::OptionRow& row : CommandLineDetail::optionRows()) {
        QCommandLineOption option(row.names, QString::fromUtf8(row.description));
        if (row.valueName)
            option.setValueName(QString::fromUtf8(row.valueName));
        if (row.hidden)
            option.setFlags(QCommandLineOption::HiddenFromHelp);
        m_parser->addOption(option);
    }
}

CommandLine::~CommandLine() = default;

QString CommandLine::applicationDescription()
{
    return QStringLiteral("Quorindel ") + QStringLiteral(QD_PRODUCT_VERSION);
}

QString CommandLine::helpText() const
{
    return m_parser->helpText();
}

CommandLine::Result CommandLine::process(const QStringList& arguments, QTextStream& out, QTextStream& err,
                                         const Actions& actions)
{
    Result result;
    QCommandLineParser& p = *m_parser;
    if (!p.parse(arguments)) {
        // What the parser does by itself: the error on standard error and exit code 1.
        err << QStringLiteral("Quorindel: ") << p.errorText() << '\n';
        err.flush();
        result.exitNow = true;
        result.exitCode = 1;
        return result;
    }
    result.filesToOpen = p.positionalArguments();
    result.ignoredArguments = CommandLineDetail::argumentsWithoutANumber(arguments, p.values(QStringLiteral("loop")));

    StartupOptions& startup = StartupOptions::instance();
    startup.safeMode = p.isSet(QStringLiteral("safemode"));
    startup.startRecording = p.isSet(QStringLiteral("record"));
    startup.loopSeconds = p.value(QStringLiteral("loop")).toInt(nullptr, 10);

    // A terminal's output is inherited here, so printing needs no console of its own.
    if (p.isSet(QStringLiteral("help"))) {
        out << p.helpText() << '\n';
        out.flush();
        result.exitNow = true;
        result.exitCode = 0;
        return result;
    }

    CommandLineFlags& flags = CommandLineFlags::instance();
    result.softwareRender = p.isSet(QStringLiteral("softwareRender"));
    if (p.isSet(QStringLiteral("dxdiag")))
        flags.synchronousGraphicsReport = true;
    if (p.isSet(QStringLiteral("forceUpdate")))
        flags.forceUpdate = true;
    if (p.isSet(QStringLiteral("forceUpdateURL"))) {
        flags.forceUpdate = true;
        flags.forceUpdateUrl = p.value(QStringLiteral("forceUpdateURL"));
        if (ProgramObjects* objects = ProgramObjects::instance())
            objects->forceUpdateUrl = flags.forceUpdateUrl;
    }
    if (p.isSet(QStringLiteral("forceMinRequiredOS")))
        flags.forceMinRequiredOS = p.value(QStringLiteral("forceMinRequiredOS"));
    if (p.isSet(QStringLiteral("forceMinOSDisplay")))
        flags.forceMinOSDisplay = p.value(QStringLiteral("forceMinOSDisplay"));

    const bool disable = p.isSet(QStringLiteral("disableWeblinks"));
    if ((disable || p.isSet(QStringLiteral("enableWeblinks"))) && actions.setWebLinks)
        actions.setWebLinks(!disable);

    if (p.isSet(QStringLiteral("debugCrash")))
        flags.debugCrash = true;

    if (p.isSet(QStringLiteral("crash"))) {
        if (actions.crashReport)
            actions.crashReport();
        result.exitNow = true;
        result.exitCode = 0;
    }
    return result;
}

CommandLine::Result CommandLine::handle(const QStringList& arguments, QTextStream& out, QTextStream& err,
                                        const Actions& actions)
{
    if (arguments.size() <= 1)
        return {};
    CommandLine commandLine;
    return commandLine.process(arguments, out, err, actions);
}
