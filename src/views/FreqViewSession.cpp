#include "views/FreqViewSession.h"

#include "Engine/pitch/PitchCache.h"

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
