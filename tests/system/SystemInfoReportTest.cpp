// The "System Info:" block from fixture files, its screens under the offscreen platform, where
// the diagnostics go, and the shared folder functions.
#include "FakeMachine.h"

#include "foundation/Log.h"
#include "machine/SystemInfoLog.h"
#include "machine/SystemInfoReport.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QUuid>

#include <gtest/gtest.h>

namespace SystemInfoReportTestDetail {

// Restores the process-wide switch after a test.
struct DiagnosticsInBlock
{
    // The initialiser list runs before the body, so saved takes the old value before the switch is
    // overwritten. The destructor puts it back even when a failed ASSERT leaves the test early.
    explicit DiagnosticsInBlock(bool on) : saved(includeDxDiagInReport) { includeDxDiagInReport = on; }
    ~DiagnosticsInBlock() { includeDxDiagInReport = saved; }
    bool saved;
};

// Restores the application's names after a test.
struct ApplicationNames
{
    // Both old names are read in the initialiser list, before the body sets the new ones. Reading
    // them later would save the test's own names and leave them in force for the tests that
    // follow.
    ApplicationNames(const QString& organisation, const QString& application)
        : savedOrganisation(QCoreApplication::organizationName()), savedApplication(QCoreApplication::applicationName())
    {
        QCoreApplication::setOrganizationName(organisation);
        QCoreApplication::setApplicationName(application);
    }
    ~ApplicationNames()
    {
        QCoreApplication::setOrganizationName(savedOrganisation);
        QCoreApplication::setApplicationName(savedApplication);
    }
    QString savedOrganisation;
    QString savedApplication;
};

} // namespace SystemInfoReportTestDetail

namespace SirDetail = SystemInfoReportTestDetail;

// The lines are checked by their index, so a line added to or dropped from the block shifts every
// check after it. The dxdiag switch is forced off because it is process-wide and would otherwise
// decide what the text contains.
TEST(SystemInfoReport, TheBlockHoldsItsLinesWithTheOsReleaseFieldsAligned)
{
    FakeMachine machine;
    FakeMachine::describeTypical(machine);
    SirDetail::DiagnosticsInBlock inBlock(false);
    SystemInfoReport report;
    const QString text = report.reportText(machine.files());
    const QStringList lines = text.split(QLatin1Char('\n'));

    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines[0], QStringLiteral("System Info:"));
    EXPECT_EQ(lines[1], QStringLiteral("Running on ") + QSysInfo::prettyProductName());
    EXPECT_EQ(lines[2], QStringLiteral("Version: ") + QSysInfo::productVersion());
    EXPECT_EQ(lines[3], QStringLiteral("WMI Caption: Debian GNU/Linux 12 (bookworm)"));
    // Names padded with blanks to 23 characters; os-release has no BUILD_ID here.
    EXPECT_EQ(lines[4], QStringLiteral("NAME                   : Debian GNU/Linux"));
    // VERSION_ID has ten characters, so thirteen blanks bring its colon to the same column as that
    // of NAME, which gets nineteen.
    EXPECT_EQ(lines[5], QStringLiteral("VERSION_ID             : 12"));
    EXPECT_EQ(lines[6], QStringLiteral("VERSION_CODENAME       : bookworm"));
    EXPECT_TRUE(lines[7].startsWith(QStringLiteral("Kernel type: ")));
    EXPECT_TRUE(lines[8].startsWith(QStringLiteral("CPU (build / current): ")));
    EXPECT_TRUE(lines[9].startsWith(QStringLiteral("buildAbi: ")));
    EXPECT_EQ(lines[10], QStringLiteral("Locale: ") + QLocale::system().name());
    // Nothing has called setUiLanguage on this report yet, so the line shows its placeholder.
    EXPECT_EQ(lines[11], QStringLiteral("UI language: not set"));
    EXPECT_EQ(lines[12], QString());
    EXPECT_TRUE(lines[13].startsWith(QStringLiteral("libsndfile version: libsndfile-1."))) << lines[13].toStdString();
    EXPECT_EQ(lines[14], QStringLiteral("User: ") + QString::fromStdWString(SystemInfo::userName()));
    EXPECT_FALSE(SystemInfo::userName().empty());
    EXPECT_EQ(lines[15], QString());
    EXPECT_EQ(lines[16], QStringLiteral("Enumerating Screens:"));
    EXPECT_FALSE(text.contains(QStringLiteral("dxdiag"))) << "the diagnostics come later, in an entry of their own";

    // The second call replaces the first, and the next reportText shows the change, so the text is
    // built from the report's current state. The line feeds around the expected text make sure
    // that it is the whole line.
    report.setUiLanguage(QStringLiteral("de"));
    report.setUiLanguage(QStringLiteral("en"));
    EXPECT_TRUE(report.reportText(machine.files()).contains(QStringLiteral("\nUI language: en\n")));
}

// This machine is not passed to describeTypical, so there is no os-release to read. The lines that
// come from elsewhere must still appear.
TEST(SystemInfoReport, MissingOsReleaseLeavesItsLinesOutAndTheRestStays)
{
    FakeMachine machine;
    SystemInfoReport report;
    const QString text = report.reportText(machine.files());
    EXPECT_FALSE(text.contains(QStringLiteral("WMI Caption")));
    // The blank after NAME matches the padded field name. It would also find a VERSION_CODENAME
    // line, whose name ends the same way.
    EXPECT_FALSE(text.contains(QStringLiteral("NAME ")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nKernel type: ")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nEnumerating Screens:\n")));
}

TEST(SystemInfoReport, EveryScreenHasASectionClosedByAnEmptyLine)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    ASSERT_FALSE(screens.isEmpty());
    // Run once more with a platform of two screens (see CMakeLists.txt).
    if (qEnvironmentVariableIsSet("QD_EXPECTED_SCREENS")) {
        // The variable lets a run demand an exact number of screens, so a platform plugin that
        // ignores its setup fails here instead of passing with one screen.
        ASSERT_EQ(screens.size(), qEnvironmentVariableIntValue("QD_EXPECTED_SCREENS"));
    }
    QString text;
    QTextStream stream(&text);
    SystemInfoReport().writeScreens(stream);
    stream.flush();

    // An empty line and the header, eleven lines and an empty line per screen, one more empty
    // line, and the line feed that ends it.
    const QStringList lines = text.split(QLatin1Char('\n'));
    // One screen gives 16 pieces and two give 28. The last piece is the empty string after the
    // final line feed. This check must stop the test, because the indexes below rely on the count.
    ASSERT_EQ(lines.size(), 4 + 12 * screens.size()) << text.toStdString();
    EXPECT_EQ(lines[0], QString());
    EXPECT_EQ(lines[1], QStringLiteral("Enumerating Screens:"));
    const char* const labels[] = {"devicePixelRatio  :  ", "logicalDotsPerInch:  ", "physicalDotsPerInch: ",
                                  "physicalSize:        ", "logicalSize:         ", "availableSize:       ",
                                  "logical resolution:  ", "physical resolution: ", "refresh rate:        ",
                                  "geometry:            "};
    for (int i = 0; i < screens.size(); ++i) {
        const QStringList section = lines.mid(2 + 12 * i, 12);
        EXPECT_EQ(section[0], QStringLiteral("Screen %1: %2").arg(i + 1).arg(screens[i]->name()));
        for (int l = 0; l < 10; ++l)
            EXPECT_TRUE(section[l + 1].startsWith(QLatin1String(labels[l]))) << section[l + 1].toStdString();
        EXPECT_TRUE(section[4].contains(QStringLiteral("mm  Diagonal: "))) << section[4].toStdString();
        const QRect geometry = screens[i]->geometry();
        // QRect's right and bottom are the last pixels inside, not the first ones outside: a
        // screen 1920 wide at x = 0 gives 1919 here.
        EXPECT_EQ(section[10], QStringLiteral("geometry:            %1,%2,%3,%4")
                                   .arg(geometry.left())
                                   .arg(geometry.top())
                                   .arg(geometry.right())
                                   .arg(geometry.bottom()));
        EXPECT_EQ(section[11], QString());
    }
    // The three line feeds end the last geometry line, the empty line that closes its section and
    // the extra empty line after all screens.
    EXPECT_TRUE(text.endsWith(QStringLiteral("\n\n\n")));
}

TEST(SystemInfoReport, WithTheDxdiagOptionTheDiagnosticsFollowTheScreensInTheBlock)
{
    FakeMachine machine;
    FakeMachine::describeTypical(machine);
    SirDetail::DiagnosticsInBlock inBlock(true);
    const QString text = SystemInfoReport().reportText(machine.files());
    const qsizetype at = text.indexOf(QStringLiteral("dxdiag result: "));
    // indexOf gives -1 when the text is missing, and the left and mid calls below need a real
    // position, so the test stops here in that case.
    ASSERT_GT(at, 0) << text.toStdString();
    EXPECT_TRUE(text.left(at).endsWith(QStringLiteral("\n\n")));
    EXPECT_TRUE(text.mid(at).contains(QStringLiteral("<VendorID>0x8086</VendorID>")));
    EXPECT_TRUE(text.trimmed().endsWith(QStringLiteral("</DxDiag>")));
}

TEST(SystemInfoReport, FolderFunctionsFollowTheStandardLocations)
{
    const QString generic = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // ProgramData maps to the user's own writable data location, not to a folder shared by all
    // users.
    EXPECT_EQ(knownFolderPath(KnownFolder::ProgramData), generic);
    EXPECT_EQ(knownFolderPath(KnownFolder::Documents), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    EXPECT_EQ(knownFolderPath(KnownFolder::Videos), QStandardPaths::writableLocation(QStandardPaths::MoviesLocation));
    // The per-user data folder is the one Qt gives the application.
    EXPECT_EQ(programDataFolder(), QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    {
        // With an empty organisation name that part drops out of the path, leaving the
        // application's name directly under the generic data folder. The inner block ends the
        // override before the rest of the test runs.
        SirDetail::ApplicationNames names(QString(), QStringLiteral("Quorindel"));
        EXPECT_EQ(programDataFolder(), generic + QStringLiteral("/Quorindel"));
    }

    Logger& log = Logger::instance();
    const int savedLevel = log.level();
    // The level is set so that the message about an unknown folder is recorded and lastText can
    // return it. The saved level is put back at the end because the logger is shared by the whole
    // process.
    log.setLevel(LogMessage);
    // A freshly made id matches no known folder. The result must be empty, and the log must name
    // the id that was asked for.
    const QUuid unknown = QUuid::createUuid();
    EXPECT_TRUE(knownFolderPath(unknown).isEmpty());
    EXPECT_NE(log.lastText().find(unknown.toString().toStdWString()), std::wstring::npos);
    log.setLevel(savedLevel);
}
