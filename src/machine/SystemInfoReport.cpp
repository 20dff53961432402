/*
 * Builds a multi-line text about the system and logs it, starts the slower diagnostics separately,
 * and maps folder ids to the platform's standard folders. collect() logs what reportText()
 * assembles from Qt, the release file, the display probe and, when the flag is set, the DxDiag
 * section. The flag links the two steps: runLaterDiagnostics() starts the background DxDiag run
 * just when the report does not include it. The interface language is state shared under a mutex,
 * so it has to be set before the report is built to appear in it.
 */
#include "machine/SystemInfoReport.h"

#include "foundation/CrossThreadCall.h"
#include "foundation/Log.h"
#include "machine/DisplayProbe.h"
#include "machine/DxDiagReport.h"
#include "machine/SystemInfoLog.h"
#include "machine/Wmi.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QLocale>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTextStream>
#include <QThreadPool>
#include <QUuid>

#include <sndfile.h>

#include <cmath>
#include <vector>

// Atomic because it can be read and set from different threads without a lock. reportText() and
// runLaterDiagnostics() read it separately, so it should keep one value across both for DxDiag to
// run once.
std::atomic<bool> includeDxDiagInReport{false};

namespace KnownFolder {
// These ids are built at program start, so knownFolderPath() must not be called from the
// initializer of a global in another source file, which may run earlier.
const QUuid ProgramData(QStringLiteral("{62AB5D82-FDC1-4DC3-A9DD-070D1D495D97}"));
const QUuid Documents(QStringLiteral("{FDD39AD0-238F-46AF-ADB4-6C85480369C7}"));
const QUuid Pictures(QStringLiteral("{33E28130-4E1E-4676-835A-98395C3BC3BB}"));
const QUuid Videos(QStringLiteral("{18989B1D-99B5-455B-841C-AB7C74E4DDFC}"));
} // namespace KnownFolder

namespace SystemInfoReportDetail {

// The longest of the build-value names the block has always aligned to ("BaseBuildRevisionNumber").
constexpr int kNameWidth = 23;

} // namespace SystemInfoReportDetail

SystemInfoReport& SystemInfoReport::instance()
{
    // Created at the first call; the language guarantees a single construction even when threads
    // arrive together.
    static SystemInfoReport report;
    return report;
}

void SystemInfoReport::collect()
{
    logMessage(reportText().toUtf8().constData());
}

QString SystemInfoReport::reportText(const SystemFiles& files)
{
    QString text;
    QTextStream stream(&text, QIODevice::WriteOnly);
    stream << "System Info:\n";
    stream << "Running on " << QSysInfo::prettyProductName() << "\n";
    stream << "Version: " << QSysInfo::productVersion() << "\n";
    writeWindowsDetails(stream, files);
    stream << "Kernel type: " << QSysInfo::kernelType() << " " << QSysInfo::kernelVersion() << "\n";
    stream << "CPU (build / current): " << QSysInfo::buildCpuArchitecture() << " / "
           << QSysInfo::currentCpuArchitecture() << "\n";
    stream << "buildAbi: " << QSysInfo::buildAbi() << "\n";
    stream << "Locale: " << QLocale::system().name() << "\n";
    {
        // The lock covers the language lookup alone, so setUiLanguage() on another thread does not
        // wait for the slower parts of the report.
        std::lock_guard lock(m_mutex);
        const QJsonValue language = m_values.value(QStringLiteral("ui_lang"));
        // "not set" means the key is absent; a language stored as an empty string prints as an
        // empty value.
        stream << "UI language: " << (language.isUndefined() ? QStringLiteral("not set") : language.toString()) << "\n";
    }
    char version[128] = {};
    // The version query needs no open sound file, hence the null handle. The zeroed buffer prints
    // as empty text if nothing is written to it.
    sf_command(nullptr, SFC_GET_LIB_VERSION, version, sizeof version);
    stream << "\nlibsndfile version: " << version << "\n";
    stream << "User: " << QString::fromStdWString(SystemInfo::userName()) << "\n";
    writeScreens(stream);
    if (includeDxDiagInReport)
        writeDxDiagReport(stream, machineDxDiagSource(files));
    stream.flush();
    return text;
}

void SystemInfoReport::runLaterDiagnostics()
{
    if (DisplayProbe* probe = displayProbe())
        probe->logOpenGLInfoOnce();
    else
        logMessage("OpenGL context not described (no display probe)");
    // The result is discarded, so neither the outcome nor a failure of the run is reported to the
    // caller here.
    if (!includeDxDiagInReport)
        (void)CrossThreadCall::run(QThreadPool::globalInstance(), [] { runDxDiagInBackground(); });
}

void SystemInfoReport::setUiLanguage(const QString& code)
{
    std::lock_guard lock(m_mutex);
    // A later call replaces the earlier language; a report already built keeps the old one.
    m_values.insert(QStringLiteral("ui_lang"), code);
}

void SystemInfoReport::writeWindowsDetails(QTextStream& stream, const SystemFiles& files)
{
    // The stream is written after the query and the lookup, so a WmiException from either leaves
    // no half line. Other exception types pass on to the caller.
    try {
        Wmi::Rows rows;
        Wmi::query("Select * From Win32_OperatingSystem", "cimv2", rows, files);
        std::string caption;
        Wmi::getString(rows, 0, "Caption", caption);
        stream << "WMI Caption: " << QString::fromStdString(caption) << "\n";
    } catch (const Wmi::WmiException&) {
        // Without the operating system's description the line is left out.
    }
    const std::map<QString, QString> release = files.osRelease();
    // The list fixes the order of the lines, which the map would sort by name. Absent fields are
    // skipped, and the padding lines up the colons: "NAME" gets 19 spaces to reach 23 characters.
    for (const char* name : {"NAME", "VERSION_ID", "VERSION_CODENAME", "BUILD_ID"}) {
        const auto found = release.find(QString::fromLatin1(name));
        if (found == release.end())
            continue;
        stream << QString::fromLatin1(name).leftJustified(SystemInfoReportDetail::kNameWidth, QLatin1Char(' '))
               << ": " << found->second << "\n";
    }
}

void SystemInfoReport::writeScreens(QTextStream& stream)
{
    stream << "\nEnumerating Screens:\n";
    DisplayProbe* probe = displayProbe();
    if (!probe) {
        stream << "not described (no display probe)\n\n";
        return;
    }
    // A probe that cannot answer is treated like one without screens: the heading is followed by
    // an empty line and no entries.
    const std::vector<ScreenDescription> screens = probe->screens().value_or(std::vector<ScreenDescription>());
    int number = 0;
    for (const ScreenDescription& screen : screens) {
        const QSizeF physical = screen.physicalSize;
        // The physical size is in millimetres and 25.4 of them make an inch: 600 x 340 mm has a
        // diagonal of about 689.6 mm, or 27.2 inches.
        const double diagonal = std::sqrt(physical.width() * physical.width() + physical.height() * physical.height()) / 25.4;
        const QRect geometry = screen.geometry;
        stream << "Screen " << ++number << ": " << screen.name << "\n";
        stream << "devicePixelRatio  :  " << screen.devicePixelRatio << "\n";
        stream << "logicalDotsPerInch:  " << screen.logicalDotsPerInchX << "*" << screen.logicalDotsPerInchY << "\n";
        stream << "physicalDotsPerInch: " << screen.physicalDotsPerInchX << "*" << screen.physicalDotsPerInchY << "\n";
        stream << "physicalSize:        " << physical.width() << "*" << physical.height() << "mm  Diagonal: " << diagonal
               << "in\n";
        stream << "logicalSize:         " << screen.virtualSize.width() << "*" << screen.virtualSize.height() << "\n";
        stream << "availableSize:       " << screen.availableSize.width() << "*" << screen.availableSize.height()
               << "\n";
        stream << "logical resolution:  " << screen.size.width() << "*" << screen.size.height() << "\n";
        // Pixels are worked out as inches times dots per inch: 508 mm / 25.4 = 20 inches, at 96
        // dots per inch 1920. They derive from the reported physical size, so they may be
        // fractional and differ from the logical resolution.
        stream << "physical resolution: " << physical.width() / 25.4 * screen.physicalDotsPerInchX << "*"
               << screen.physicalDotsPerInchY * physical.height() / 25.4 << "\n";
        stream << "refresh rate:        " << screen.refreshRate << "\n";
        // QRect's right and bottom are the last positions inside it, so a screen 1920 wide
        // starting at 0 prints 1919.
        stream << "geometry:            " << geometry.left() << "," << geometry.top() << "," << geometry.right() << ","
               << geometry.bottom() << "\n";
        stream << "\n";
    }
    stream << "\n";
}

QString knownFolderPath(const QUuid& id)
{
    // A new folder id needs a row here; an id without one ends in the warning and an empty path
    // below.
    const std::pair<const QUuid*, QStandardPaths::StandardLocation> folders[] = {
        {&KnownFolder::ProgramData, QStandardPaths::GenericDataLocation},
        {&KnownFolder::Documents, QStandardPaths::DocumentsLocation},
        {&KnownFolder::Pictures, QStandardPaths::PicturesLocation},
        {&KnownFolder::Videos, QStandardPaths::MoviesLocation},
    };
    for (const auto& [known, location] : folders) {
        // The result is empty when Qt knows no such location, and that case logs no warning.
        if (*known == id)
            return QDir::fromNativeSeparators(QStandardPaths::writableLocation(location));
    }
    logPrintf(LogWarning, "knownFolderPath: no folder for id %s", id.toString().toLatin1().constData());
    return QString();
}

QString programDataFolder()
{
    QString folder = knownFolderPath(KnownFolder::ProgramData);
    // Returning early keeps the names from being appended to nothing, which would give a path at
    // the file system's root such as "/Org/App".
    if (folder.isEmpty())
        return folder;
    for (const QString& name : {QCoreApplication::organizationName(), QCoreApplication::applicationName()}) {
        // An unset name is skipped so that no doubled slash appears. With both set, "/data"
        // becomes "/data/Org/App". The folder is not created here.
        if (!name.isEmpty())
            folder += QLatin1Char('/') + name;
    }
    return folder;
}

QString programFilesFolder()
{
#ifdef QD_INSTALL_PREFIX
    // QStringLiteral needs a string literal, so the build must define the macro with its quotes.
    // Without the macro the function returns an empty string, which callers have to expect.
    return QStringLiteral(QD_INSTALL_PREFIX);
#else
    return QString();
#endif
}

QString formatShortDate(const QDate& date)
{
    // Uses the system's locale rather than the application's default one. The text varies between
    // computers, so it is for display and not for parsing or file names.
    return QLocale::system().toString(date, QLocale::ShortFormat);
}
