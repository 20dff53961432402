#pragma once
// Who the program is: its names in the settings store and the log, its version and build, and
// the renderer choice that must be read before the application object exists.

#include <QString>

namespace AppIdentity {

inline constexpr const char* productName = "Quorindel";
inline constexpr const char* organizationName = "Kelmar Software";
inline constexpr const char* organizationDomain = "kelmarsoftware.com";
inline constexpr const char* versionText = "5.10.0.8802";
inline constexpr int buildNumber = 8802;
// The reverse-domain identity the desktop uses to group the program's windows.
inline constexpr const char* desktopId = "com.kelmarsoftware.Quorindel";
// The process ends with this code after installing the sample files; POSIX keeps its low byte.
inline constexpr int installExitCode = 231158;

// Application name, organisation name and domain. Called before anything reads the settings
// store, and again by the application object's constructor.
void setApplicationNames();

// The boolean "useANGLE" at the root of the settings store (absent: false).
bool readUseAngleSetting();
void writeUseAngleSetting(bool on);

} // namespace AppIdentity
