#pragma once
// The frequency analyser: windows one frame of mono samples, pads it with zeros to the transform
// length, runs a single-precision real FFT, forms the power spectrum and converts it to decibels
// or to display values (0..1 over the colour range).
//
// Calibration: a full-scale sinusoid centred on a bin reads 0 dB at its peak bin (the decibel
// offset per window kind, transform length and frame length).
//
// An analyser is not synchronised and is used by one thread at a time; owners that reconfigure it
// while another thread may use it lock the Analyzer base's mutex (the analyser never does). All
// buffers are sized by init; the per-frame operations allocate nothing.

#include "engine/signal/analysis/Analyzer.h"
#include "kit/AlignedAllocator.h"
#include "options/AnalyzerData.h"

#include <cstdint>
#include <memory>
#include <vector>

class FFT_s;
class PaddedPowerSpectrum;
struct SpectrogramColumnRequest;

// Conversions between spectrum power, decibels and display units of one analyser.
class IntensityConverter
{
public:
    // exp((x - dBOffset) / (10 / ln 10))
    virtual double decibelsToPower(double x) const = 0;
    // ln(max(x, FLT_MIN)) * 10 / ln 10 + dBOffset
    virtual double powerToDecibels(double x) const = 0;
    // ln(max(x, FLT_MIN)) * displayScale + displayOffset
    virtual double powerToDisplay(double x) const = 0;

protected:
    ~IntensityConverter() = default;
};

// The pitch filter's read access to the analyser's latest power spectrum, in decibels.
class HarmonicSpectrum
{
public:
    // Fills `power` for the frame at hand when the filter first needs it.
    class Provider
    {
    public:
        virtual void providePower() = 0;

    protected:
        ~Provider() = default;
    };

    void reset();
    // The spectrum of the frame at hand is not computed yet: measurePeaks has the provider
    // compute it. Most frames need no spectrum (one candidate, no harmonic choice).
    void markStale(Provider* p)
    {
        provider = p;
        stale = p != nullptr;
    }
    void markCurrent() { stale = false; }
    void setGeometry(int points, double rate, float* power);
    void setDecibelOffset(float offset);
    // Computes the frame's spectrum when it is stale, then finds its strongest spectral peak;
    // call it once per frame before scoring that frame.
    void measurePeaks();
    // Sum over the first `harmonics` harmonics of f0 of (1 - (i-1)/12) * (level in dB + 120), the
    // level taken at the bin nearest i * f0 and floored at floorDb; harmonics beyond the spectrum
    // score floorDb too, like a harmonic that is not there. 0 when harmonics <= 0.
    // (Were they to add nothing while a missing harmonic below the top adds floorDb + 120, a
    // candidate would lose for every harmonic that passes the top: at 16 kHz a 1000 Hz tone lost
    // to its octave below, whose twelve harmonics all fit.)
    // A harmonic's level counts only when its bin lies on a spectral peak (a local maximum within
    // peakToleranceBins that is the highest bin within half the harmonic spacing) at most
    // peakRangeDb below the strongest peak that measurePeaks found; otherwise it scores floorDb.
    // Without this, the broad main lobe of a loud clear tone, and the ripples of a tone cut off
    // inside the frame, lend their level to the in-between harmonics of sub-harmonics.
    double harmonicScore(double f0, int harmonics) const;
    // Whether bin j (inside the spectrum) is within peakToleranceBins of a local maximum that is
    // the highest bin within `radius` bins of it.
    bool onPeak(int j, int radius) const;

    double binsPerHz = 0.0;
    int binCount = 0;
    float* power = nullptr; // the analyser's spectrum buffer, not owned
    float dBOffset = 0.0f;
    double floorDb = -60.0;
    double peakRangeDb = 50.0;
    int peakToleranceBins = 2;
    // Power of the strongest local maximum above bin 0 at the last measurePeaks; 0 before.
    float strongestPeak = 0.0f;
    Provider* provider = nullptr;
    bool stale = false;

private:
    // What the scoring learnt about a bin in the current frame. The candidates of one frame are
    // harmonically related (periods T, 2T, 3T...), so their harmonics fall on the same bins again
    // and again: each bin's level, its nearby peak and how far that peak dominates are worked out
    // once per frame. A bin's facts are valid while its stamps equal `generation`.
    struct BinFacts
    {
        std::uint32_t levelStamp = 0;
        std::uint32_t peakStamp = 0;
        std::uint32_t reachStamp = 0;
        std::int32_t peak = -1;   // the local maximum that onPeak picks for this bin; -1 none
        std::int32_t checked = 0; // (as a peak) no higher bin within this distance
        std::int32_t higher = 0;  // (as a peak) the distance of the nearest higher bin; 0 unknown
        double level = 0.0;       // dB, as the score computes it
    };
    // A new frame (or new geometry): every bin's facts are stale.
    void forgetFacts();
    double levelAt(int j) const;
    int peakNear(int j) const;
    bool peakHighestWithin(int peak, int radius) const;
    bool onPeakRemembered(int j, int radius) const;

    mutable std::vector<BinFacts> facts_;
    // The power below which a bin fails the level test, for the strongest peak and range it was
    // worked out for.
    mutable float weakBelow_ = 0.0f;
    mutable float weakFor_ = 0.0f;
    mutable double weakRange_ = 0.0;
    std::uint32_t generation_ = 1;
};

// The analyser's transform, spectrum buffer and intensity scaling.
class IntelIPP_s : public IntensityConverter
{
public:
    IntelIPP_s();
    ~IntelIPP_s();
    double decibelsToPower(double x) const override;
    double powerToDecibels(double x) const override;
    double powerToDisplay(double x) const override;

    int points = 0;
    std::unique_ptr<FFT_s> fft;
    // points + 4 values: the transform output (CCS), then the power spectrum in its first points/2.
    FloatVector spectrum;
    double dBOffset = 0.0;
    double displayScale = 0.0;
    double displayOffset = 0.0;
    HarmonicSpectrum harmonicSpectrum;
};

class FFTAnalyzerBase : public Analyzer, public FFTPointsBase
{
};

class FrequencyAnalyzerBase : public FFTAnalyzerBase
{
};

class FrequencyAnalyzer : public FrequencyAnalyzerBase
{
public:
    FrequencyAnalyzer();
    ~FrequencyAnalyzer() override;
    FrequencyAnalyzer(const FrequencyAnalyzer&) = delete;
    FrequencyAnalyzer& operator=(const FrequencyAnalyzer&) = delete;

    // One display column (analyzeFrame).
    void analyze(const float* samples, float* out, SpectrogramColumnRequest& request) override;
    // Display value = (dB - (top - range)) / range; a range of 0 maps everything to 0.5. Answers
    // the display scale.
    double setDisplayRange(double top, double range) override;

    // (Re)builds window, buffers, transform and decibel offset. dBOffset 0 means: from the model of
    // the window kind, or measured when the model has none. A transform length that is not a power
    // of two is rounded up to one (within 16 .. 1048576) before anything is sized.
    virtual void init(double rate, int points, int framesPerBuffer, int windowKind, double dBOffset);
    // out[k] = power of bin k in dB, k < points/2.
    virtual void spectrumDecibels(const float* samples, float* out);
    // out[k] = power of bin k floored at FLT_MIN, k < points/2.
    virtual void powerSpectrum(const float* samples, float* out);
    // In place: dB, or display units when normalized.
    virtual void toDecibels(float* values, int count, bool normalized);
    virtual void toDecibels(double* values, int count);
    virtual HarmonicSpectrum* harmonicSpectrum();
    // The power spectrum into the own spectrum buffer (points/2 values).
    virtual void analyzePower(const float* samples);
    virtual void clear();
    // One spectrogram column: window, edge zeroing, transform, power, peaks, reduction to the
    // map's rows, display units, edge correction.
    virtual void analyzeFrame(const float* samples, float* out, SpectrogramColumnRequest& request);
    // Forward FFT of points samples without window or padding: magnitudes |X[k]| for k < points/2,
    // or the first points floats of the transform output.
    virtual void transform(const float* samples, float* out, bool magnitudes);
    virtual int frameLength() const;
    virtual double sampleRate() const;
    virtual double halfBinWidth() const;

    // init from the analysis settings: the (high-definition) transform length, the settings'
    // transform size as frame length, their window kind; then their window-size values.
    void initFromOptions(double rate, const Options::AnalyzerData& options, bool highDefinition);

    // The decibel offset that makes a full-scale sinusoid at a bin centre read 0 dB, from the
    // fitted model of the window kind; 0 for kinds outside 0..10.
    static double modelDecibelOffset(int kind, int points, int frames);

    int points() const { return points_; }
    int windowKind() const { return windowKind_; }
    double decibelOffset() const { return converter_.dBOffset; }
    double displayScale() const { return converter_.displayScale; }
    double displayOffset() const { return converter_.displayOffset; }
    // The spectrum buffer (points + 4 values; the power spectrum in its first points/2 after an
    // analysis).
    const FloatVector& spectrum() const { return converter_.spectrum; }
    const FloatVector& window() const { return window_; }
    const FFTPointsBase* fftPoints() const { return this; }
    const IntensityConverter* intensityConverter() const { return &converter_; }
    const Options::WindowSizeCalculator& windowSizeCalculator() const { return windowSizeCalculator_; }

private:
    void windowFrame(const float* samples);
    void transformPower();
    double measuredDecibelOffset();

    double sampleRate_ = 0.0;
    int frameLength_ = 0;
    int points_ = 0;
    int windowKind_ = 0;
    FloatVector window_;
    FloatVector input_;
    IntelIPP_s converter_;
    // Frames padded to four times their length or more take their power spectrum from two
    // shorter transforms (null otherwise).
    std::unique_ptr<PaddedPowerSpectrum> padded_;
    Options::WindowSizeCalculator windowSizeCalculator_;
};
