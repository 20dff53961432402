/*
 * Reads a stretch of a sound, silences its ends on request and runs the pitch filter on the middle
 * of that frame. The chain's init must come first; each query then goes through readAndAnalyse to
 * analyzePitch, which starts the filter. The power spectrum is made on demand: the filter's
 * harmonic choice calls back through providePower, which transforms the pending frame only while
 * analyzePitch runs.
 */
#include "engine/signal/analysis/PitchAnalysisChain.h"

#include "engine/signal/dsp/SampleSource.h"

#include <algorithm>

FrequencyAndPitchAnalyzer::FrequencyAndPitchAnalyzer(PitchFilterBase* filter) : pitchFilter_(filter) {}

void FrequencyAndPitchAnalyzer::init(double rate, int points, int framesPerBuffer, int windowKind, double dBOffset)
{
    FrequencyAnalyzer::init(rate, points, framesPerBuffer, windowKind, dBOffset);
    pitchOffset_ = 0;
    if (!pitchFilter_)
        return;
    // The frame length actually used (the settings' frame length may exceed the transform).
    const int offset = frameLength() / 2 - pitchFilter_->length() / 2;
    // Centres the filter block: a 2048-sample frame and a 1024-sample block give 1024 - 512 = 512.
    // A negative offset means the block is longer than the frame, which analyzePitch turns away.
    if (offset >= 0) {
        pitchOffset_ = offset;
        pitchFilter_->setHarmonicSpectrum(harmonicSpectrum());
    }
}

void FrequencyAndPitchAnalyzer::analyzePitch(const float* frame, PitchEstimate* result, float reference)
{
    if (!pitchFilter_)
        return;
    // A filter block longer than the frame would read past the caller's buffer.
    if (pitchFilter_->length() > frameLength()) {
        // Only the frequency is written; level and clarity keep what the caller had.
        result->frequency = 0.0;
        return;
    }
    HarmonicSpectrum* spectrum = harmonicSpectrum();
    pendingFrame_ = frame;
    // Must precede process, or the harmonic choice would score this frame with an earlier frame's
    // spectrum.
    spectrum->markStale(this);
    pitchFilter_->process(frame + pitchOffset_, result, reference);
    // The frame is the caller's: nothing may transform it once this returns.
    spectrum->markCurrent();
    pendingFrame_ = nullptr;
}

void FrequencyAndPitchAnalyzer::providePower()
{
    if (pendingFrame_)
        analyzePower(pendingFrame_);
}

PitchAnalysisChain::PitchAnalysisChain()
    : filter_(std::make_unique<tartini::Tartini3>()), analyzer_(filter_.get())
{
}

PitchAnalysisChain::~PitchAnalysisChain() = default;

void PitchAnalysisChain::init(WaveViewModelDataSource* source, const Options::AnalyzerData& options)
{
    source_ = source;
    if (!source_)
        return;
    const int rate = source_->sampleRate();
    // The filter goes first because the analyser's init reads its length to place the block.
    filter_->init(rate, options);
    Options::AnalyzerData copy(options);
    copy.configureForPitchAnalysis(rate);
    analyzer_.initFromOptions(rate, copy, false);
    frame_.resize(static_cast<size_t>(analyzer_.frameLength()));
}

double PitchAnalysisChain::pitchAt(int frame)
{
    PitchEstimate estimate;
    pitchAt(frame, &estimate);
    return estimate.frequency;
}

bool PitchAnalysisChain::pitchAt(int frame, PitchEstimate* result)
{
    // Frame 5000 with a length of 2048 starts at 5000 - 1024 = 3976.
    return readAndAnalyse(frame - analyzer_.frameLength() / 2, -1, -1, result);
}

double PitchAnalysisChain::pitchOfFrame(int start, int head, int tail)
{
    PitchEstimate estimate;
    readAndAnalyse(start, head, tail, &estimate);
    return estimate.frequency;
}

bool PitchAnalysisChain::readAndAnalyse(int start, int head, int tail, PitchEstimate* result)
{
    const int length = analyzer_.frameLength();
    if (!source_ || length <= 0 || frame_.size() < static_cast<size_t>(length))
        return false;
    source_->readFrames(frame_.data(), start, length, true, false);
    float* samples = frame_.data();
    if (head > 0)
        std::fill(samples, samples + std::min(head, length), 0.0f);
    // A tail of 0 silences the whole frame; a negative one, or one at or past the frame's end,
    // changes nothing.
    if (tail >= 0 && tail < length)
        std::fill(samples + tail, samples + length, 0.0f);
    analyzer_.analyzePitch(samples, result, 0.0f);
    return result->frequency > 0.0;
}
