#pragma once
// The pitch filter on top of the frequency analyser: FrequencyAndPitchAnalyzer runs the filter on
// the middle of each analysed frame, with the analyser's spectrum of the same frame bound for the
// harmonic choice; PitchAnalysisChain is one document window's pitch read-out over its sound.
//
// Neither is synchronised: one thread at a time, and the filter runs on the thread whose analysis
// filled the harmonic spectrum.

#include "engine/signal/analysis/FrequencyAnalyzer.h"
#include "engine/signal/analysis/PitchFilter.h"

#include <cstdint>
#include <memory>

class WaveViewModelDataSource;

class FrequencyAndPitchAnalyzer : public FrequencyAnalyzer, private HarmonicSpectrum::Provider
{
public:
    // The filter is not owned. init hands it this analyser's harmonic spectrum, so a filter that
    // is bound must not be used after the analyser is gone.
    explicit FrequencyAndPitchAnalyzer(PitchFilterBase* filter = nullptr);

    void init(double rate, int points, int framesPerBuffer, int windowKind, double dBOffset) override;
    // The filter on the frame's middle, with the power spectrum of the frame computed when the
    // filter's harmonic choice asks for it (the transform is most of a frame's cost, and frames
    // with a single candidate need none). Without a filter the result is left unchanged; a
    // filter whose block is longer than the frame is not run and the result says no pitch.
    void analyzePitch(const float* frame, PitchEstimate* result, float reference);

    int pitchOffset() const { return pitchOffset_; }
    PitchFilterBase* pitchFilter() const { return pitchFilter_; }

private:
    void providePower() override;

    const float* pendingFrame_ = nullptr;
    std::int32_t pitchOffset_ = 0;
    PitchFilterBase* pitchFilter_ = nullptr;
};

class PitchAnalysisChain
{
public:
    PitchAnalysisChain();
    ~PitchAnalysisChain();
    PitchAnalysisChain(const PitchAnalysisChain&) = delete;
    PitchAnalysisChain& operator=(const PitchAnalysisChain&) = delete;

    // Binds the window's sound (not owned) and sets filter and analyser up for its rate and the
    // settings (a pitch-analysis copy of them). Allocates.
    void init(WaveViewModelDataSource* source, const Options::AnalyzerData& options);
    // The pitch of the frame centred on `frame`; 0 for none (also before init).
    double pitchAt(int frame);
    // The same, filling the caller's estimate; true when its frequency is positive.
    bool pitchAt(int frame, PitchEstimate* result);
    // The pitch of the frame that starts at `start`, its first `head` samples and those from
    // offset `tail` on silenced (-1: that side is kept); 0 for none.
    double pitchOfFrame(int start, int head, int tail);

    FrequencyAndPitchAnalyzer& analyzer() { return analyzer_; }
    tartini::Tartini3& filter() { return *filter_; }

private:
    bool readAndAnalyse(int start, int head, int tail, PitchEstimate* result);

    WaveViewModelDataSource* source_ = nullptr;
    FloatVector frame_;
    std::unique_ptr<tartini::Tartini3> filter_;
    FrequencyAndPitchAnalyzer analyzer_;
};
