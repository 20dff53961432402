// Media files the sound-file library cannot read (m4a, mp4, webm…) are decoded by ffmpeg into WAV
// files; ffprobe reports their length and first video stream. GUI thread: the conversion keeps
// processing events while the tool runs, so that its progress and the cancel button stay alive.
#pragma once

#include "engine/store/database/MediaConverter.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <set>

class QProcess;
class WaveViewLoadListener;

class FFmpegProcessConverter : public QObject
{
    Q_OBJECT

public:
    // One conversion: the listener (may be null, not owned) hears the percentage of the duration
    // that ffmpeg reports as done.
    FFmpegProcessConverter(WaveViewLoadListener* listener, double durationSeconds);

    // The program's folder, searched before PATH. Set once at start-up.
    static QString toolFolder;

    // Absolute path of ffprobe (probe true) or ffmpeg; empty when neither the tool folder nor PATH
    // holds it.
    static QString executablePath(bool probe);
    // Decodes source into target (format from the target's extension). True only when ffmpeg
    // started, ended normally with code 0 and left a non-empty target; on failure or cancel the
    // target is removed.
    static bool convertFile(const QString& source, const QString& target, double durationSeconds,
                            WaveViewLoadListener* listener, const QStringList& extraArguments);
    // Duration and first video stream of a media file. True when ffprobe answered a JSON object
    // within 30 s; the outputs are filled as far as the answer holds them.
    static bool probeFile(const QString& path, double* durationSeconds, bool* hasVideo, int* width, int* height);
    // Adds the extensions ffmpeg can read (lower case, no point).
    static void addSupportedExtensions(std::set<QString>& extensions);
    // ffmpeg's banner, for the log.
    static QString versionText();

    // Handles one chunk of "-progress" output; public for the progress tests.
    void handleProgressText(const QString& text);

private:
    void onStandardOutput();

    QProcess* process;
    WaveViewLoadListener* listener;
    double duration;
    int lastPercent = 0;
};

// The engine's converter interface over the class functions above; the application installs one
// in the cache store.
class FFmpegMediaConverter : public MediaConverter
{
public:
    bool probeMediaFile(const QString& path, ProbeResult& result) override;
    bool convertFile(const QString& source, const QString& target, double duration, WaveViewLoadListener* progress,
                     const QStringList& extraArguments) override;
};
