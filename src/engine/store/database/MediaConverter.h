// The external media converter (probe and conversion of any media file into WAV), as the cache
// store needs it for sound files the sound-file library cannot read. Implemented by the
// network and external-tools layer; GUI thread (the conversion runs a child process while the
// caller keeps processing events).
#pragma once

#include <QString>
#include <QStringList>

class WaveViewLoadListener;

class MediaConverter
{
public:
    struct ProbeResult
    {
        double duration = 0.0;  // seconds
        bool hasVideo = false;
        int width = 0;
        int height = 0;
    };

    virtual ~MediaConverter() = default;
    // True when the probe program answered; fills duration, video flag and size.
    virtual bool probeMediaFile(const QString& path, ProbeResult& result) = 0;
    // Converts source into target; the expected duration drives the progress. False on error or
    // cancel.
    virtual bool convertFile(const QString& source, const QString& target, double duration,
                             WaveViewLoadListener* progress, const QStringList& extraArguments) = 0;
};
