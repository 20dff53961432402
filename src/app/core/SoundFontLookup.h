#pragma once
// The General MIDI sound font of the piano playback: the one the program fetches into the data
// folder, else the one Debian installs (fluid-soundfont-gm), each accepted only by its own size
// (and the Debian one also by its digest, checked once per file version). GUI thread.

#include <QString>

namespace SoundFontLookup {

inline constexpr const char* ownFileName = "FluidR3_GM2-2.SF2";
inline constexpr qint64 ownFileSize = 148345256;
inline constexpr const char* systemFile = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
inline constexpr qint64 systemFileSize = 148398306;
inline constexpr const char* systemFileSha256 = "74594e8f4250680adf590507a306655a299935343583256f3b722c48a1bc1cb0";

// The usable sound font's path, or empty when there is none.
QString find(const QString& dataFolder);
// Whether the file has the size and SHA-256 digest (lower-case hex) given.
bool matches(const QString& path, qint64 size, const QByteArray& sha256Hex);

} // namespace SoundFontLookup
