/*
 * Supplies the default fade for playback sources and keeps the process-wide creator, held in one
 * atomic pointer, through which new file managers are made.
 */
#include "engine/store/audio/WaveViewModelDataSource.h"

#include "engine/store/audio/FadeCurve.h"
#include "engine/store/storage/FileManager.h"

#include <atomic>

void PlaybackDataSource::applyFadeCurve(float* samples, int frames, int curvePosition, const FadeCurve& curve)
{
    // Nothing is clamped here: curvePosition + frames must stay within the 2n gains of the curve.
    const float* gains = curve.curve.data() + curvePosition;
    for (int i = 0; i < frames; ++i)
        samples[i] *= gains[i];
}

namespace {
std::atomic<RecordingDestination::Creator*> g_fileManagerCreator{nullptr};
}

void setFileManagerCreator(RecordingDestination::Creator* creator)
{
    // The exchange succeeds only while the pointer is null, so a later creator is ignored.
    RecordingDestination::Creator* expected = nullptr;
    g_fileManagerCreator.compare_exchange_strong(expected, creator);
}

RecordingDestination::Creator* fileManagerCreator()
{
    return g_fileManagerCreator.load();
}

std::unique_ptr<FileManager> createFileManager(RecordingInputOptions* deviceOptions, int flags)
{
    RecordingDestination::Creator* creator = g_fileManagerCreator.load();
    if (!creator)
        return nullptr;
    return creator->create(deviceOptions, flags);
}
