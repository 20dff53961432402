// Encoders for saving in compressed formats: MP3 through the LAME library, Ogg Vorbis and FLAC
// through the sound-file library. They read a whole file through a FileManagerReader and write
// the target path they are given; the file manager's save writes them beside the user's file and
// renames the result over it. Used from the thread that saves (the GUI thread).
#pragma once

#include <QFile>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

class FileManagerReader;
class WaveViewLoadListener;

// "mp3PresetMode" to the library's preset code: 0 none, 1 medium fast (1007), 2 standard fast
// (1004), 3 extreme fast (1005), 4 insane (1003); any other value: none.
int lamePresetCode(int presetMode);

// The encoder library is linked with the program; answers true and logs its version once.
bool loadLame();
// The text of the last error message of the library (process-wide, saving thread only).
const std::string& lastLameError();

// One MP3 encoding into a file.
class Mp3Writer {
public:
    // Throws the text "Can't create MP3 file." (a C string) when the file cannot be created.
    Mp3Writer(const QString& path, int presetMode, int sampleRate, int channels);
    // Runs finish.
    ~Mp3Writer();
    Mp3Writer(const Mp3Writer&) = delete;
    Mp3Writer& operator=(const Mp3Writer&) = delete;

    bool isReady() const { return m_ready; }
    // 16-bit interleaved samples of byteCount bytes; false when the library or the file refused.
    bool encode(const short* samples, int byteCount);
    // Flushes the encoder, writes the length tag over the placeholder frame at the start, closes
    // the file and frees the encoder. Later calls do nothing. False when a write failed.
    bool finish();
    void installErrorHandler();

private:
    bool writeOut(int bytes);

    bool m_ready = false;
    void* m_state = nullptr; // lame_global_flags
    int m_channels = 1;
    std::vector<unsigned char> m_buffer;
    QFile m_file;
    bool m_writeFailed = false;
};

// Encodes frames frames of the reader into an MP3 file at target. progress (may be null) gets the
// per-cent values; a false answer cancels. False on any failure; a started file is still
// finished and closed.
bool encodeMp3(const QString& target, FileManagerReader& reader, int64_t frames, int presetMode,
               WaveViewLoadListener* progress);

// Ogg Vorbis (ogg set, with the quality 0..1) or 16-bit FLAC; settingsXml, when not empty,
// becomes the comment string.
bool encodeWithSoundFileLibrary(const QString& target, FileManagerReader& reader, int64_t frames, bool ogg,
                                double quality, WaveViewLoadListener* progress, const std::string& settingsXml);
