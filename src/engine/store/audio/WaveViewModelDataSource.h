// The interfaces through which players read sampled sound (on the signal layer's sample source)
// and the destination recordings are written to.
#pragma once

#include "engine/store/audio/AudioFormat.h"
#include "engine/signal/dsp/SampleSource.h"
#include "engine/signal/dsp/WaveViewLoadListener.h"

#include <QString>

#include <memory>

class RecordingInputOptions;
class FileManager;
class FadeCurve;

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
        virtual std::unique_ptr<FileManager> create(RecordingInputOptions* deviceOptions, int flags) = 0;
    };

};

// Registers the process-wide creator when none is registered yet (the first registration wins).
// The creator is not owned and must outlive every later createFileManager.
void setFileManagerCreator(RecordingDestination::Creator* creator);
RecordingDestination::Creator* fileManagerCreator();
// Asks the registered creator for a new file manager; null when none is registered.
std::unique_ptr<FileManager> createFileManager(RecordingInputOptions* deviceOptions, int flags);
