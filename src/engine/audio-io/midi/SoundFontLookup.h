// The General MIDI sound font of the software synthesiser: Debian's FluidR3_GM.sf2
// (fluid-soundfont-gm), else the same file in the per-user data folder, where the main window
// downloads it. A file is used only when its size and SHA-256 digest are the expected ones.
// Hashing 140 MB takes seconds, so nothing is hashed at start-up: the synthesiser verifies when
// it opens, off the GUI thread. A check is remembered by path, size and modification time, and
// the remembered check stands only for files that only the administrator can change; any other
// file is hashed every time, since whoever can write it can also set its time.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>

namespace SoundFontLookup {

inline constexpr const char* systemFile = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
// Under the per-user data folder.
inline constexpr const char* userFile = "SoundFont/FluidR3_GM.sf2";
inline constexpr qint64 expectedSize = 148398306;

// The SHA-256 of the expected file as 64 lower-case hex digits.
QByteArray expectedSoundFontDigest();

// Start-up: remembers the two candidates (the system file, then the data folder's) and takes the
// first that has the expected size as the sound font, else the data folder's place. Reads no
// file's contents. GUI thread.
void locateSoundFont(const QString& dataFolder);
// The same over other candidates (tests).
void locateSoundFont(const QStringList& candidates);
// The candidates in order (without locateSoundFont: from the standard data folder).
QStringList candidates();
// The located sound font, and whether it passed a check. Any thread.
QString soundFontPath();
bool soundFontOk();

// True when the file has the expected size and digest; on success it becomes the sound font and
// the check is remembered (settings group "SoundFont": "LastPath", "LastFileSize",
// "LastModifiedTime"). Any thread; may read the whole file. A set cancel flag makes it answer
// false early.
bool verifySoundFont(const QString& path, const std::atomic<bool>* cancel = nullptr);
// The same against another size and digest (tests use small files).
bool verifySoundFont(const QString& path, qint64 size, const QByteArray& sha256Hex, const std::atomic<bool>* cancel = nullptr);
// The first candidate that passes verifySoundFont, or empty. Any thread.
QString findVerifiedSoundFont(const std::atomic<bool>* cancel = nullptr);

// The file and its folder belong to the administrator and nobody else may write them.
bool onlyAdministratorCanChange(const QString& path);
// How many digests were computed in this process.
int digestCount();

} // namespace SoundFontLookup
