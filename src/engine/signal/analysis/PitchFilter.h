#pragma once
// Pitch of one block of samples: the normalised square difference function (NSDF) from an FFT
// autocorrelation of the block less its mean, its maxima as period candidates, parabolic refinement, and acceptance above
// thresholds of level, clarity and frequency. With a bound harmonic spectrum the choice among the
// candidates also weighs the spectral level at each candidate's harmonics.
//
// A filter is used by one thread at a time (the analyser that owns it); the bound harmonic
// spectrum points into that analyser's spectrum, filled for the same frame before process.

#include "kit/AlignedAllocator.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class AutoCorrelation;
class HarmonicSpectrum;
namespace Options {
class AnalyzerData;
}

struct PitchEstimate
{
    double frequency = 0.0; // Hz; 0 = no pitch
    float level = 0.0f;     // dB relative to full scale
    float clarity = 0.0f;   // interpolated NSDF peak height, -1..1
};

struct PitchCandidate
{
    std::int32_t lag = 0;
    float frequency = 0.0f;
    float value = 0.0f;
    float harmonicScore = 0.0f;
    float combinedScore = 0.0f;
};

class PitchFilterBase
{
public:
    virtual ~PitchFilterBase();
    // Sets the filter up for a sampling rate and the analysis settings (allocates).
    virtual void init(int sampleRate, const Options::AnalyzerData& settings) = 0;
    virtual void setLowestFrequency(double hz) = 0;
    virtual void setMinimumClarity(double clarity);
    // Binds the spectrum view of the harmonic choice (not owned; null unbinds).
    virtual void setHarmonicSpectrum(HarmonicSpectrum* spectrum);
    // The block length that process reads.
    virtual int length() const = 0;
    // Estimates the pitch of length() samples; true when a pitch was accepted (frequency > 0).
    virtual bool process(const float* samples, PitchEstimate* result, float reference) = 0;
    virtual void idle();
};

namespace tartini {

class Tartini3 : public PitchFilterBase
{
public:
    Tartini3();
    ~Tartini3() override;

    void init(int sampleRate, const Options::AnalyzerData& settings) override;
    void setLowestFrequency(double hz) override;
    void setMinimumClarity(double clarity) override;
    void setHarmonicSpectrum(HarmonicSpectrum* spectrum) override;
    int length() const override { return length_; }
    bool process(const float* samples, PitchEstimate* result, float reference) override;

    // The set-up that init derives from the settings, for a frame length n (a power of two, at
    // most half the largest transform): the detection limits and thresholds as init applies them.
    void configure(int sampleRate, int n, double lowestFrequency, double highestFrequency, double pitchThreshold,
                   double minimumClarity, double minimumIntensity, bool preferHarmonicFundamental);

    // The peak picking and the choice of process over n NSDF values (copied unless they are the
    // filter's own): the chosen whole lag, 0 for none. The harmonic choice scores the bound
    // spectrum as it stands.
    int choosePeriod(const float* values);

    // Read access for the owner and the tests.
    int maxLag() const { return maxLag_; }
    int minLag() const { return minLag_; }
    double lowestFrequency() const { return lowestFrequency_; }
    double highestFrequency() const { return highestFrequency_; }
    double minimumClarity() const { return minimumClarity_; }
    double minimumIntensity() const { return minimumIntensity_; }
    double pitchThreshold() const { return pitchThreshold_; }
    bool preferHarmonicFundamental() const { return preferHarmonicFundamental_; }
    double levelFloor() const { return levelFloor_; }
    const FloatVector& nsdf() const { return nsdf_; }
    const std::vector<std::pair<std::int32_t, float>>& peaks() const { return peaks_; }
    const std::vector<PitchCandidate>& candidates() const { return candidates_; }

    // The largest frame length: half the largest transform.
    static constexpr int kMaxLength = 1048576 / 2;
    // The smallest frame length; shorter requests (from unusable settings) are raised to it.
    static constexpr int kMinLength = 32;
    // At most this many candidates enter the harmonic choice.
    static constexpr int kMaxCandidates = 100;

private:
    int findLocalMaxima(int last);
    int findKeyMaxima(int last);
    int chooseCandidate(int count, double reference);
    double scoreAt(double frequency) const;

    std::int32_t length_ = 0;
    std::vector<std::pair<std::int32_t, float>> peaks_;
    std::vector<PitchCandidate> candidates_;
    std::unique_ptr<AutoCorrelation> autocorrelation_;
    FloatVector input_;
    FloatVector nsdf_;
    // The NSDF's denominators m(tau), lag by lag.
    std::vector<double> norms_;
    double sampleRate_ = 0.0;
    double minimumIntensity_ = 0.0;
    double lowestFrequency_ = 0.0;
    double highestFrequency_ = 0.0;
    std::int32_t maxLag_ = 0;
    std::int32_t minLag_ = 0;
    double pitchThreshold_ = 0.0;
    double minimumClarity_ = 0.34;
    bool preferHarmonicFundamental_ = true;
    HarmonicSpectrum* harmonicSpectrum_ = nullptr;
    double levelFloor_ = -150.0;
};

} // namespace tartini
