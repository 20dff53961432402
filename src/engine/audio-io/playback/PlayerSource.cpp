/*
 * Defaults for a source without data: the null format keeps a player from opening a stream.
 */
#include "engine/audio-io/playback/PlayerSource.h"

bool PlayerSource::read(float*, unsigned, unsigned)
{
    return false;
}

// Virtual dispatch lets a source override read alone.
bool PlayerSource::process(float* buffer, unsigned sampleCount, unsigned frameCount)
{
    return read(buffer, sampleCount, frameCount);
}

void PlayerSource::onFinished(int)
{
}

const PlaybackFormat* PlayerSource::format()
{
    return nullptr;
}

int PlayerSource::latencyMs()
{
    return 0;
}

int PlayerSource::framesPerBuffer()
{
    return 0;
}
