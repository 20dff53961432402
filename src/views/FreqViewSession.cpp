#include "views/FreqViewSession.h"

#include "engine/signal/pitch/PitchCache.h"
#include "options/ResonanceNode.h"
#include "options/ToneGeneratorOptions.h"
#include "render/DocumentHost.h"

void PitchCacheTrack::sliceMapping(const FrameRange& frames, int frameStep, PitchSliceMapping& mapping)
{
    cache_->sliceMapping(frames, frameStep, &mapping, true);
}

const std::vector<float>& PitchCacheTrack::pitchValues() const
{
    return cache_->sliceTracks().pitch;
}

const std::vector<float>& PitchCacheTrack::meanPitchValues() const
{
    return cache_->curveProcessor().smoothed;
}

const std::vector<float>& PitchCacheTrack::continuityValues() const
{
    return cache_->sliceTracks().jump;
}

const std::vector<double>* PitchCacheTrack::vibratoCycles() const
{
    return &cache_->curveProcessor().cycleTimes;
}

FrameRange PitchCacheTrack::currentCycleFrames() const
{
    int range[2] = {0, 0};
    cache_->processedSpanFrames(range);
    return {range[0], range[1]};
}

int PitchCacheTrack::windowLength() const
{
    return cache_->pitchWindowLength();
}

const std::vector<Options::FilterParam>* FreqViewSession::resonanceFilters()
{
    render::AppEngine* engine = render::AppEngine::instance();
    Options::ToneGeneratorOptions* tones = engine ? engine->toneGeneratorOptions() : nullptr;
    return tones ? &tones->currentNode().filters() : nullptr;
}
