/*
 * Wraps the generator and its stream for two uses. An inserted sound starts in its constructor, is
 * copied out in whatever frame counts the caller asks for, and gathers its peak on the way, so the
 * normalisation question has its final answer only after the last frame. The stream source passes
 * calls on, some to the stream and some straight to the generator, and the factory creates both
 * kinds.
 */
#include "tonegen/ToneGeneratorSound.h"

#include "options/SliderData.h"

#include <algorithm>
#include <cmath>

// ---- ToneGeneratorInsertSound

ToneGeneratorInsertSound::ToneGeneratorInsertSound(const Options::ToneGeneratorOptions& profile, double sampleRate,
                                                   int channels)
    : generator(0), stream(generator, false), channels(std::max(1, channels))
{
    stream.restart(profile, sampleRate, 0);
}

int64_t ToneGeneratorInsertSound::totalFrames() const
{
    return generator.totalLength;
}

// A stream block may span several calls. With blocks of 2400 and requests of 1000, the third call
// takes the remaining 400 and then 600 of a new block. A result below maxFrames means that the
// stream has ended.
int ToneGeneratorInsertSound::renderBlock(float* out, int maxFrames)
{
    int filled = 0;
    while (filled < maxFrames) {
        if (blockPosition >= blockLength) {
            blockLength = stream.renderBlock();
            blockPosition = 0;
            block = stream.output();
            if (blockLength <= 0)
                break;
        }
        const int count = std::min(maxFrames - filled, blockLength - blockPosition);
        for (int i = 0; i < count; ++i) {
            const float x = block[blockPosition + i];
            peak = std::max(peak, std::fabs(x));
            // Frames are interleaved, so out must hold maxFrames x channels values; in stereo,
            // frame 3 fills out[6] and out[7].
            float* frame = out + static_cast<std::ptrdiff_t>(filled + i) * channels;
            std::fill(frame, frame + channels, x);
        }
        blockPosition += count;
        filled += count;
    }
    return filled;
}

bool ToneGeneratorInsertSound::needsNormalisation(float& divisor) const
{
    // A peak of exactly 1 needs nothing, and divisor is then left untouched. A peak of 1.25 is
    // returned as the divisor that brings it to 1.
    if (!(peak > 1.0f))
        return false;
    divisor = peak;
    return true;
}

bool ToneGeneratorInsertSound::slidersAt(double timeOffset, SliderSnapshot& sliders) const
{
    const Options::ToneGeneratorOptions& profile = generator.profile;
    if (!profile.addSliderPerNote || !profile.isStepwiseFundamental())
        return false;
    return generator.stepNotes(sliders, timeOffset) && !sliders.entries.empty();
}

// ---- ToneGeneratorStreamSource

ToneGeneratorStreamSource::ToneGeneratorStreamSource(bool realTime) : generator(0), stream(generator, realTime) {}

void ToneGeneratorStreamSource::restart(const Options::ToneGeneratorOptions& profile, double sampleRate,
                                        uint32_t seed)
{
    stream.restart(profile, sampleRate, seed);
}

int ToneGeneratorStreamSource::renderBlock()
{
    return stream.renderBlock(nullptr);
}

const float* ToneGeneratorStreamSource::output() const
{
    return stream.output();
}

void ToneGeneratorStreamSource::replay()
{
    stream.replay();
}

void ToneGeneratorStreamSource::updateFilter(const Options::ToneGeneratorOptions& profile)
{
    stream.updateFilter(profile);
}

// Goes past the stream, whose carried samples and gain ramp stay as they are.
bool ToneGeneratorStreamSource::changeFundamental(const Options::ToneGeneratorOptions& profile)
{
    return generator.changeFundamental(profile);
}

void ToneGeneratorStreamSource::restartLoop()
{
    generator.restartLoop();
}

void ToneGeneratorStreamSource::setLoop(bool on)
{
    generator.loop = on;
}

bool ToneGeneratorStreamSource::isLooping() const
{
    return generator.loop;
}

void ToneGeneratorStreamSource::setMaxPartials(int count)
{
    // A count of 0 or less becomes one partial.
    generator.maxPartials = std::clamp(count, 1, SoundGenerator::kMaxPartials);
}

int64_t ToneGeneratorStreamSource::totalFrames() const
{
    return generator.totalLength;
}

// Counts what the generator has still to render, which can be less than what is still to be heard,
// since the filtered stream reads a hop ahead.
int64_t ToneGeneratorStreamSource::remainingFrames() const
{
    return generator.remaining;
}

// ---- ToneGeneratorSoundFactory

std::unique_ptr<FileManagerCommands::GeneratedSound>
ToneGeneratorSoundFactory::createGeneratedSound(const Options::ToneGeneratorOptions& profile, double sampleRate,
                                                int channels)
{
    return std::make_unique<ToneGeneratorInsertSound>(profile, sampleRate, channels);
}

std::unique_ptr<GeneratedSoundStream> ToneGeneratorSoundFactory::createStream(bool realTime)
{
    // The stream has no tone yet; restart must come before the first renderBlock.
    return std::make_unique<ToneGeneratorStreamSource>(realTime);
}

ToneGeneratorSoundFactory& toneGeneratorSoundFactory()
{
    static ToneGeneratorSoundFactory factory;
    return factory;
}
