// The frequency-filter preview of a file: while the sliders' frequency filters are on, every
// window of the file analyses the sound through one spectral filter, and the pitch track follows.
// GUI thread only. Every change of the analysed source first stops the windows' update threads and
// the player and recorder, so that no worker reads a source while it is swapped or deleted.
#include "engine/control/session/FileSession.h"

#include "engine/signal/dsp/SpectralFilter.h"
#include "engine/control/facade/AppEngineImplementation.h"
#include "engine/control/facade/AppEngineStates.h"
#include "engine/control/facade/UpdateLevels.h"
#include "engine/signal/pitch/PitchCache.h"
#include "engine/control/session/FileSessionImplementation.h"
#include "engine/control/session/FileSessionViewData.h"
#include "engine/store/storage/FileManager.h"
#include "engine/control/viewmodel/StreamFilterCache.h"
#include "foundation/Log.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/FrequencyFilterData.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace FileSessionFilterPreviewDetail {

// Every filter of the program has this block length.
constexpr int kPreviewTransformLength = 4096;
// The preview keeps a minute of filtered sound.
constexpr int kPreviewCacheSeconds = 60;

// Stops playback or recording without a fade for as long as the analysed source changes, and
// starts the same again afterwards. Waiting (with its level meter) is left as it is: it reads no
// sound of the file.
class PreviewEnginePause
{
public:
    explicit PreviewEnginePause(AppEngineImplementation* engine) : engine(engine)
    {
        if (!engine || engine->isShuttingDown())
            return;
        AppEngineState* state = engine->currentState();
        if (!state || engine->isWaiting())
            return;
        remembered = state;
        engine->stopAll(false);
    }
    PreviewEnginePause(const PreviewEnginePause&) = delete;
    PreviewEnginePause& operator=(const PreviewEnginePause&) = delete;

    void resume()
    {
        AppEngineState* state = remembered;
        remembered = nullptr;
        if (state && engine && !engine->isShuttingDown())
            state->restart();
    }

private:
    AppEngineImplementation* engine = nullptr;
    AppEngineState* remembered = nullptr;
};

} // namespace FileSessionFilterPreviewDetail

bool FileSession::hasFilterPreview() const
{
    return impl->previewCache != nullptr;
}

void FileSession::bindAnalysisSource(WaveViewModelDataSource* source)
{
    FileSessionViewData& v = *view;
    v.spectrogramModel.setSource(source);
    FreqViewModelSpectrum& spectrum = v.spectrumModel;
    spectrum.setSources(source, spectrum.secondCache ? spectrum.secondCache->source : nullptr);
    if (source && impl->fileManager->sampleRate() > 0)
        v.pitchChain.init(source, impl->options->analyzerData);
    v.analysisInput.invalidate(FreqViewChangeLevel::GridChanged);
}

int FileSession::filterPreviewShift(int frame) const
{
    const FileSessionImplementation& s = *impl;
    const FrameRange range = selection();
    if (!s.previewCache || range.isEmpty() || frame != range.start || s.sliders.filters.isEmpty())
        return 0;
    const int d = s.previewCache->delay();
    return d > 0 && static_cast<std::int64_t>(d) < 2 * static_cast<std::int64_t>(range.length()) ? d : 0;
}

void FileSession::adjustDragAnchor(int& anchor) const
{
    anchor += filterPreviewShift(anchor);
}

void FileSession::applyFilterPreview(bool keepPitch)
{
    FileSessionImplementation& s = *impl;
    if (!s.previewCache)
        return;
    s.pitchCache->stopAllThreads();
    for (FileSession* w : s.windows) {
        w->view->analysisInput.invalidate(FreqViewChangeLevel::GridChanged);
        w->view->spectrumModel.clear();
    }
    const FrequencyFilterData& filters = s.sliders.filters;
    s.previewCache->setFilter(activeFilterBands(filters), filters.inclusive,
                              filters.useCurve, selection());
    // On the selection's start the filtered sound is still faded out; the cursor goes to where it
    // is heard (and analysed) in full.
    if (const int shift = filterPreviewShift(cursor()))
        setCursor(cursor() + shift);
    const FrameRange frames = selectionOrWholeFile();
    if (keepPitch)
        s.pitchCache->updateFilterRange(frames);
    else
        s.pitchCache->scheduleRangeUpdate(frames);
}

void FileSession::buildFilterPreview()
{
    FileSessionImplementation& s = *impl;
    FileSessionFilterPreviewDetail::PreviewEnginePause pause(s.engineImpl);
    for (FileSession* w : s.windows)
        w->stopUpdateThreads();
    s.fileManager->formatFromOpenFile();
    const int rate = s.fileManager->sampleRate();
    if (rate <= 0) {
        // A recording without a format has no sound to filter yet.
        logMessage("updateFilterPreview: no sampling rate, no preview");
        pause.resume();
        return;
    }
    using FileSessionFilterPreviewDetail::kPreviewCacheSeconds;
    using FileSessionFilterPreviewDetail::kPreviewTransformLength;
    s.previewFilter = std::make_unique<SpectralFilter>(rate, kPreviewTransformLength);
    s.previewCache = std::make_unique<StreamFilterCache>(s.fileManager.get(), s.previewFilter.get(),
                                                         std::min(rate, StreamFilterCache::kMaxCacheFrames / kPreviewCacheSeconds) *
                                                             kPreviewCacheSeconds,
                                                         true);
    const double secondsPerFrame = s.secondsPerFrame > 0.0 ? s.secondsPerFrame : 1.0 / rate;
    s.previewCache->setFadeLength(static_cast<int>(std::lround(s.options->fadeInOutTimeMs2 / 1000.0 / secondsPerFrame)));
    s.pitchCache->setDataSource(s.previewCache.get(), true, false);
    applyFilterPreview(false);
    for (FileSession* w : s.windows)
        w->bindAnalysisSource(s.previewCache.get());
    pause.resume();
}

void FileSession::updateFilterPreview()
{
    FileSessionImplementation& s = *impl;
    const FrequencyFilterData& filters = s.sliders.filters;
    bool changed = false;
    if (filters.active && !filters.isEmpty()) {
        if (s.previewCache)
            applyFilterPreview(false);
        else
            buildFilterPreview();
        changed = true;
    } else if (s.previewCache) {
        FileSessionFilterPreviewDetail::PreviewEnginePause pause(s.engineImpl);
        for (FileSession* w : s.windows)
            w->stopUpdateThreads();
        RecordingDestCache* plain = s.recordingCache.get();
        for (FileSession* w : s.windows)
            w->bindAnalysisSource(plain);
        s.pitchCache->setDataSource(plain, false, false);
        s.pitchCache->scheduleRangeUpdate(selectionOrWholeFile());
        s.previewCache.reset();
        s.previewFilter.reset();
        pause.resume();
        changed = true;
    }
    if (changed) {
        if (s.engineImpl)
            s.engineImpl->updateViews();
        else
            for (FileSession* w : s.windows)
                w->updateViews();
    }
    s.filesSynced = false;
    s.soundClean = false;
}

void FileSession::updateAnalysisRange(std::pair<double, double> range, int a, int b)
{
    FileSessionImplementation& s = *impl;
    const std::int32_t key[2] = {a, b};
    s.sliders.setTimeRange(range.first, range.second, key, false);
    // Only the preview filters a range of its own; the plain recording has nothing to redo.
    if (!s.previewCache || !s.previewCache->setFilterRange(selection()))
        return;
    view->analysisInput.invalidate(FreqViewChangeLevel::GridChanged);
    s.pitchCache->updateFilterRange(selectionOrWholeFile());
}
