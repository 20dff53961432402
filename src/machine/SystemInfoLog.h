#pragma once
// The description of the computer in the log ("-- System Info --": user, computer, processor,
// display, memory, current folder, free space) and small answers about the platform for the rest
// of the program (user name, standard folders). The display comes from the installed display
// probe (machine/DisplayProbe.h); the OpenGL context block is machine/display/OpenGLInfo.h's. The
// processor and memory come from /proc below a root folder (SystemFiles), so tests read fixture
// files.

#include "machine/SystemFiles.h"

#include <QString>

#include <string>

// Answers of the other platform's version query; all false here, where no such version exists.
struct WindowsVersionFlags
{
    bool major5OrLater = false;
    bool version5_1 = false;
    bool major6OrLaterMinor0 = false;
    bool major6OrLater = false;
    bool major6OrLaterMinorNot0 = false;
};

// The process-wide record (all false), computed once; any thread.
const WindowsVersionFlags* windowsVersionFlags();

// The account's full name from the password database, else its login name; empty when the
// account has no entry.
QString currentUserName();

namespace SystemInfo {

// Logs the "-- System Info --" block as one entry. folder (may be null) is the recording
// temporary folder, whose free space is written besides that of the temporary folder. GUI thread.
void logSystemInfo(const wchar_t* folder, const SystemFiles& files = SystemFiles());

// "name / Family f Model m Stepping s / vendor / 2400MHz / 8 logical cores" from /proc/cpuinfo,
// with "UnknownProc", "UnknownIdentifier", "UnknownVendor" and "UnknownFreq" for missing fields
// and "Unknown / 8 logical cores" without the file. With nameOnly just the name ("Unknown"
// without the file). vendor, when given, receives the vendor text that was read.
std::wstring cpuName(std::wstring* vendor, bool nameOnly, const SystemFiles& files = SystemFiles());

// Six lines: physical memory, swap (the page file) and the process's address space, total and
// free, each a 22-character label and a size ("512.0 MB", "15.6 GB").
std::wstring memoryStatus(const SystemFiles& files = SystemFiles());

// The screens as the installed display probe reports them: name, resolution, refresh rate,
// colour depth, pixel ratio; "Unknown" without a GUI application, "not described (no display
// probe)" without a probe.
std::wstring displayDescription();

// The account's login name from the password database; empty when it has no entry.
std::wstring userName();

// Sets "KMP_AFFINITY" to "disabled" unless the processor's vendor is "GenuineIntel"; nothing else.
void setKmpAffinityForCpuVendor(const SystemFiles& files = SystemFiles());

// The user's standard folders with native separators; empty when Qt knows none.
QString documentsFolder();
QString picturesFolder();
QString moviesFolder();

} // namespace SystemInfo
