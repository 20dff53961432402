/*
 * Turns facts about the account, processor, memory, displays and disks into text for the log, and
 * answers small platform questions. logSystemInfo() gathers the parts from the other functions and
 * writes them as one entry; a part that cannot be found is left out or replaced by a fixed text,
 * so the rest still appears. The account lookup is shared by the user name functions and the log
 * block, and the processor text also serves the vendor test for KMP_AFFINITY. Nothing is cached
 * between calls, apart from the constant version flags.
 */
#include "machine/SystemInfoLog.h"

#include "foundation/IO.h"
#include "foundation/Log.h"
#include "foundation/StringUtils.h"
#include "machine/DisplayProbe.h"

#include <QDir>
#include <QStandardPaths>
#include <QStringList>
#include <QSysInfo>
#include <QThread>

#include <pwd.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <vector>

namespace SystemInfoLogDetail {

// The strings are copies, because the pointers in a passwd record lead into a buffer that ends
// with passwordEntry(). When found is false, error holds a nonzero errno value.
struct PasswordEntry
{
    std::string login;
    std::string fullName;
    int error = 0;
    bool found = false;
};

PasswordEntry passwordEntry()
{
    PasswordEntry entry;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf may answer -1 for "no fixed limit"; 16384 bytes is then the starting size.
    std::vector<char> buffer(size > 0 ? std::size_t(size) : 16384);
    passwd record{};
    passwd* result = nullptr;
    int rc = 0;
    // ERANGE means the buffer was too small, so it is doubled and the lookup repeated. From 16384
    // bytes, six doublings reach 1 MiB; an ERANGE at that size ends the loop and is reported as
    // the error.
    while ((rc = getpwuid_r(getuid(), &record, buffer.data(), buffer.size(), &result)) == ERANGE &&
           buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    if (rc != 0 || !result) {
        // getpwuid_r returns 0 with a null result when the account has no entry; ENOENT stands in
        // so that the log shows a nonzero error.
        entry.error = rc != 0 ? rc : ENOENT;
        return entry;
    }
    entry.found = true;
    entry.login = record.pw_name ? record.pw_name : "";
    // The comment field holds the full name before its first comma.
    const std::string gecos = record.pw_gecos ? record.pw_gecos : "";
    // Without a comma, find gives npos and substr keeps the whole field: "First Last,Room 4" and
    // "First Last" both give "First Last".
    entry.fullName = gecos.substr(0, gecos.find(','));
    return entry;
}

std::wstring fromUtf8(const std::string& text)
{
    return QString::fromStdString(text).toStdWString();
}

QString fieldOr(const std::map<QString, QString>& fields, const char* key, const QString& fallback = QString())
{
    const auto found = fields.find(QString::fromLatin1(key));
    return found != fields.end() ? found->second : fallback;
}

// The largest address space the process may map: its limit, else what the processor gives a
// user process (47 bits on 64-bit x86, the common case; 3 GiB for a 32-bit process).
std::uint64_t addressSpaceLimit()
{
    rlimit limit{};
    // An unlimited or unreadable limit falls through to the architecture's value: 2^47 bytes is
    // 128 TiB.
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        return std::uint64_t(limit.rlim_cur);
    return sizeof(void*) == 8 ? (std::uint64_t(1) << 47) : (std::uint64_t(3) << 30);
}

} // namespace SystemInfoLogDetail

const WindowsVersionFlags* windowsVersionFlags()
{
    // There is no such version to read here: every flag stays false.
    static const WindowsVersionFlags flags;
    return &flags;
}

QString currentUserName()
{
    const SystemInfoLogDetail::PasswordEntry entry = SystemInfoLogDetail::passwordEntry();
    if (!entry.fullName.empty())
        return QString::fromStdString(entry.fullName);
    return QString::fromStdString(entry.login);
}

namespace SystemInfo {

std::wstring userName()
{
    return SystemInfoLogDetail::fromUtf8(SystemInfoLogDetail::passwordEntry().login);
}

// vendor is written just when the full text is built and the field is present. With nameOnly,
// without a processor block or without a vendor it keeps its old value, so callers should pass an
// empty string.
std::wstring cpuName(std::wstring* vendor, bool nameOnly, const SystemFiles& files)
{
    using SystemInfoLogDetail::fieldOr;
    const std::map<QString, QString> cpu = files.firstProcessor();
    std::wstring result = L"Unknown";
    if (cpu.empty()) {
        if (nameOnly)
            return result;
    } else {
        result = trimWhitespace(fieldOr(cpu, "model name", QStringLiteral("UnknownProc")).toStdWString());
        if (nameOnly)
            return result;
        const QString family = fieldOr(cpu, "cpu family");
        const QString model = fieldOr(cpu, "model");
        const QString stepping = fieldOr(cpu, "stepping");
        result += L" / ";
        // The three numbers are shown together or not at all; one missing field replaces the whole
        // group.
        if (family.isEmpty() || model.isEmpty() || stepping.isEmpty())
            result += L"UnknownIdentifier";
        else
            result += QStringLiteral("Family %1 Model %2 Stepping %3").arg(family, model, stepping).toStdWString();
        const QString vendorText = fieldOr(cpu, "vendor_id");
        result += L" / ";
        if (vendorText.isEmpty()) {
            result += L"UnknownVendor";
        } else {
            result += vendorText.toStdWString();
            if (vendor)
                *vendor = vendorText.toStdWString();
        }
        bool ok = false;
        // An absent field arrives as empty text, fails the conversion and gives "UnknownFreq". A
        // value such as "2399.998" is rounded to 2400 rather than cut to 2399.
        const double mhz = fieldOr(cpu, "cpu MHz").toDouble(&ok);
        result += L" / ";
        result += ok ? intToWString(int(std::lround(mhz))) + L"MHz" : std::wstring(L"UnknownFreq");
    }
    // Both branches reach this line. The count comes from Qt and not from files, so with fixture
    // files it still describes the computer running the code.
    result += L" / " + intToWString(QThread::idealThreadCount()) + L" logical cores";
    return result;
}

std::wstring memoryStatus(const SystemFiles& files)
{
    const std::map<QString, std::uint64_t> memory = files.memInfo();
    // Returns a pointer into the map, or null for a missing field, which is printed as "Unknown".
    // The map must stay alive and unchanged while lines is in use. The fallback serves kernels
    // that do not report MemAvailable.
    auto value = [&memory](const char* key, const char* fallback = nullptr) -> const std::uint64_t* {
        auto found = memory.find(QString::fromLatin1(key));
        if (found == memory.end() && fallback)
            found = memory.find(QString::fromLatin1(fallback));
        return found != memory.end() ? &found->second : nullptr;
    };
    const std::uint64_t addressSpace = SystemInfoLogDetail::addressSpaceLimit();
    const std::uint64_t used = files.processVirtualSize();
    // A use of 0 means unknown, and a use at or above the limit would wrap the unsigned
    // subtraction to a huge number; both report the whole limit as free. With a limit of 8 GiB and
    // 3 GiB used, the result is 5 GiB.
    const std::uint64_t addressFree = used > 0 && used < addressSpace ? addressSpace - used : addressSpace;
    const std::pair<const wchar_t*, const std::uint64_t*> lines[] = {
        {L"Total Physical RAM:   ", value("MemTotal")},
        {L"Free Physical RAM:    ", value("MemAvailable", "MemFree")},
        {L"Total Page File:      ", value("SwapTotal")},
        {L"Free Page File:       ", value("SwapFree")},
        {L"Total Virtual Memory: ", &addressSpace},
        {L"Free Virtual Memory:  ", &addressFree},
    };
    std::wstring text;
    for (const auto& [label, bytes] : lines)
        text += std::wstring(label) + (bytes ? formatByteSize(*bytes) : std::wstring(L"Unknown")) + L"\n";
    return text;
}

std::wstring displayDescription()
{
    DisplayProbe* probe = displayProbe();
    if (!probe)
        return L"not described (no display probe)";
    const std::optional<std::vector<ScreenDescription>> screens = probe->screens();
    // No value means the probe could not tell, while an empty list means it found no screens and
    // ends as "none" below.
    if (!screens)
        return L"Unknown";
    QStringList described;
    for (const ScreenDescription& screen : *screens) {
        const qreal ratio = screen.devicePixelRatio;
        // The size is in logical units, so the ratio turns it into device pixels: 1920x1080 at
        // ratio 2 is logged as 3840x2160.
        const QSize pixels = screen.size * ratio;
        described << QStringLiteral("%1 %2x%3 @ %4 Hz, %5 bit, ratio %6")
                         .arg(screen.name)
                         .arg(pixels.width())
                         .arg(pixels.height())
                         .arg(screen.refreshRate)
                         .arg(screen.depth)
                         .arg(ratio);
    }
    return described.isEmpty() ? std::wstring(L"none") : described.join(QStringLiteral("; ")).toStdWString();
}

void logSystemInfo(const wchar_t* folder, const SystemFiles& files)
{
    std::wostringstream text;
    text << L"-- System Info --\n";
    const SystemInfoLogDetail::PasswordEntry user = SystemInfoLogDetail::passwordEntry();
    if (user.found)
        text << L"User: " << SystemInfoLogDetail::fromUtf8(user.login) << L"\n";
    else
        text << L"could not get user name due to error " << user.error << L"\n";
    const QString computer = QSysInfo::machineHostName();
    if (!computer.isEmpty())
        text << L"ComputerName: " << computer.toStdWString() << L"\n";
    text << L"CPU: " << cpuName(nullptr, false, files) << L"\n";
    text << L"Display: " << displayDescription() << L"\n";
    text << L"Screen bits per pixel: " << 32 << L"\n";
    text << L"Memory: \n" << memoryStatus(files) << L"\n";
    text << L"current path: " << QDir::toNativeSeparators(QDir::currentPath()).toStdWString() << L"\n";

    std::uint64_t bytes = 0;
    // The null test must come first, as folder is used right after it. A failed query drops the
    // line instead of printing a stale or zero size.
    if (folder && IO::getFreeDiskSpace(folder, bytes))
        text << L"Free space in folder " << folder << L": " << formatByteSize(bytes) << L"\n";
    const std::wstring temp = IO::tempFolder();
    // When both folders are the same the second line is left out, so the space is not listed
    // twice. With a null folder the temporary folder is still tried.
    if (!(folder && IO::isSamePath(folder, temp)) && IO::getFreeDiskSpace(temp, bytes))
        text << L"Free space in folder " << temp << L": " << formatByteSize(bytes) << L"\n";
    logMessage(text.str());
}

void setKmpAffinityForCpuVendor(const SystemFiles& files)
{
    std::wstring vendor;
    // The full text is requested and thrown away, because nameOnly would return before the vendor
    // is read. If the vendor cannot be read the string stays empty, which counts as another vendor
    // and disables the affinity.
    cpuName(&vendor, false, files);
    // The vendor kit's threading layer misbehaved on other vendors' processors.
    if (vendor != L"GenuineIntel")
        setenv("KMP_AFFINITY", "disabled", 1);
}

QString documentsFolder()
{
    return IO::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

QString picturesFolder()
{
    return IO::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
}

QString moviesFolder()
{
    return IO::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::MoviesLocation));
}

} // namespace SystemInfo
