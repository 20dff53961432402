// The interfaces through which views, caches, analysers and players read sampled sound, the
// destination recordings are written to, and the progress listener of long file operations.
// Positions are signed 32-bit frame numbers of the session's edited sequence; a frame holds all
// channels of one instant.
#pragma once

#include "Engine/audio/AudioFormat.h"

#include <QString>

#include <memory>

class DeviceOptionsManagerBase;
class FileManager;
class FadeCurve;

class WaveViewModelDataSource {
public:
    virtual ~WaveViewModelDataSource() = default;

    // Frames of the sound. Any thread; implementations lock as they need.
    virtual int frameCount() = 0;
    virtual int mapFrame(int frame) { return frame; }
    virtual int channelCount() { return 1; }
    virtual int secondChannelCount() { return 1; }
    virtual ChannelFormat channelFormat() { return ChannelFormat::Mono; }
    // Reads count frames from start as floats: one value per frame (the analysed channel, or the
    // other channel with otherChannel) when oneValuePerFrame is set, else channelCount interleaved
    // values. Frames outside the sound read as zeros. Any thread; the buffer belongs to the caller.
    virtual void readFrames(float* buffer, int start, int count, bool oneValuePerFrame, bool otherChannel) = 0;
    virtual int sampleRate() = 0;
    virtual bool isValid() { return true; }
    // Validity as seen by readers (the frame cache rounds its last slice up when it is true).
    virtual bool tailFlag() { return isValid(); }
    // The format of the open sound file; false when there is none. bits and isFloat may be null.
    virtual bool soundFileFormat(int* rate, int* channels, int* bits, bool* isFloat)
    {
        (void)rate;
        (void)channels;
        (void)bits;
        (void)isFloat;
        return false;
    }
};

class PlaybackDataSource : public WaveViewModelDataSource {
public:
    // Fills sampleCount interleaved samples from position on, advancing position; answers whether
    // more data follows. Any thread; the file manager takes its file lock here, so pull it from a
    // read-ahead thread rather than the audio callback.
    virtual bool readForPlayback(float* buffer, int sampleCount, int& position) = 0;
    // Multiplies frames of samples in place by the fade curve from curvePosition on (one value
    // per frame by default). Audio callback thread, under the player's mutex.
    virtual void applyFadeCurve(float* samples, int frames, int curvePosition, const FadeCurve& curve);
};

// The destination of recordings; FileManager is the one implementation.
class RecordingDestination : public PlaybackDataSource {
public:
    // Makes the FileManager of a new session. The application registers one at start-up.
    class Creator {
    public:
        virtual ~Creator() = default;
        virtual std::unique_ptr<FileManager> create(DeviceOptionsManagerBase* deviceOptions, int flags) = 0;
    };

};

// Registers the process-wide creator when none is registered yet (the first registration wins).
// The creator is not owned and must outlive every later createFileManager.
void setFileManagerCreator(RecordingDestination::Creator* creator);
RecordingDestination::Creator* fileManagerCreator();
// Asks the registered creator for a new file manager; null when none is registered.
std::unique_ptr<FileManager> createFileManager(DeviceOptionsManagerBase* deviceOptions, int flags);

// Progress of long file operations (open, save, consolidation). Called on the thread that runs
// the operation; callers test the pointer for null.
class WaveViewLoadListener {
public:
    virtual ~WaveViewLoadListener() = default;
    // A new step begins with this text; an earlier cancel request is cleared.
    virtual void start(const QString& text, bool showNow) = 0;
    // The same with a UI string.
    virtual void startWithStringId(unsigned stringId) = 0;
    // Percent done; false when the operation is to stop.
    virtual bool progress(double percent) = 0;
    virtual bool isCancelled() = 0;
    virtual void finish(bool success) = 0;
};
