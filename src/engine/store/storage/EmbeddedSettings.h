// The settings document (markers, sliders) that a sound file written by this program carries.
//
// WAV files keep it in a RIFF chunk of its own ("qdst", UTF-8 text) after the sound, which this
// program writes and reads itself: the sound-file library skips a comment string of 2048 bytes or
// more when it reads a file, and other programs skip a chunk they do not know. Files of earlier
// versions keep it in the comment string (the INFO list's "ICMT"), which is read here whole as
// well. Other formats (FLAC, Ogg) keep it in their comment, which the library reads whole.
// Any thread; no shared state.
#pragma once

#include <QString>

#include <cstdint>
#include <string>

class QIODevice;

namespace EmbeddedSettings {

// The chunk id of the settings document in a WAV file.
inline constexpr char kChunkId[] = "qdst";
// Larger documents are refused rather than read into memory (a damaged or foreign file).
inline constexpr std::uint32_t kMaxBytes = 64u * 1024u * 1024u;

struct ReadResult
{
    std::string xml;
    // Why settings that the file appears to carry could not be read; empty when there was none
    // or it was read.
    QString problem;
};

// The settings document of a sound file: a WAV file's own chunk, else its comment string; for
// other formats the comment the sound-file library reads.
ReadResult read(const QString& path);
// The same for a WAV image open for reading (a file or a buffer); isWav tells whether it is a
// RIFF WAVE image at all.
ReadResult readWav(QIODevice& image, bool* isWav);

// Appends the document as the settings chunk to a finished WAV file that has none yet (the
// sound-file library must have closed it). False, with the reason, when the file is no RIFF
// WAVE file or would grow past what a RIFF size can hold.
bool appendToWav(const QString& path, const std::string& xml, QString* error);

// Whether a line of the sound-file library's log names the settings chunk (which the library
// calls an unknown chunk).
bool isSettingsChunkLine(const QString& logLine);

} // namespace EmbeddedSettings
