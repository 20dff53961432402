#pragma once
// The short stretch of the recording around one position and the glottal cycle in it: the
// fundamental period, the cycle that ends at the position, the closing and opening instants on
// the EGG and its derivative, the contact quotient, and normalised display curves.
// - ShortTermWaveViewModel2: the short-term audio and EGG panes' model (GUI thread).
// - ShortTermWavegramModel: the variant the EGG history analyser runs block by block (its own
//   thread) to produce the EGG and dEGG wavegram columns.
// All arrays are sized by initialise and reused; update and the analysis allocate nothing once
// the kernel has been built for the period.

#include "engine/control/viewmodel/EggHistory.h"
#include "kit/AlignedAllocator.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class FFT_s;
class PitchDataSource;
class WaveViewModelDataSource;
namespace Options {
class AnalyzerData;
class QMOptions;
class EggDisplaySettings;
} // namespace Options
namespace tartini {
class Tartini3;
}

// A running average over the last N columns of length L; restarts every 1000 additions so the
// double sums do not drift.
class CycleAverage
{
public:
    void reset(int capacity, int length);
    void add(const float* column, int length);
    const FloatVector& average() const { return average_; }
    int columnsSummed() const { return summed_; }
    int capacity() const { return capacity_; }
    int length() const { return length_; }

private:
    int capacity_ = 0;
    int length_ = 0;
    std::vector<FloatVector> ring_;
    std::vector<double> sum_;
    FloatVector average_;
    int next_ = 0;
    int summed_ = 0;
    int additions_ = 0;
};

class ShortTermWaveViewModel2
{
public:
    static constexpr float kTangentLevel = 0.381967f;

    ShortTermWaveViewModel2(WaveViewModelDataSource* source, PitchDataSource* pitchSource);
    virtual ~ShortTermWaveViewModel2();
    ShortTermWaveViewModel2(const ShortTermWaveViewModel2&) = delete;
    ShortTermWaveViewModel2& operator=(const ShortTermWaveViewModel2&) = delete;

    virtual void initialise(int sampleRate, const Options::AnalyzerData& analyzer, const Options::QMOptions& egg,
                            const Options::EggDisplaySettings& display);
    virtual bool usesCycleAverage() const { return true; }

    void setDelayMs(double ms);
    // The periods the display window spans (the panes' period zoom); a new value recomputes.
    void setDisplayPeriods(double periods);
    void setPosition(int sample, bool keepAverage);
    // The next update recomputes at the same position (a new delay or zoom from the panes).
    void invalidate() { dirty_ = true; }
    void setFilterEgg(bool on) { filterEgg_ = on; }
    // The recording has an EGG channel (one of the audio and EGG layouts).
    bool hasEggChannel() const;
    // Both channels are shown as sound (a plain stereo layout): the short-term EGG pane has no
    // curve then. A mono recording's one channel is analysed as audio and as EGG there.
    bool bothChannelsAreSound() const;
    // Recomputes after the position changed; a failed analysis leaves displayLength at 0.
    void update();
    // Wavegram use: one or two interleaved channels of bufferLength frames.
    void loadFrames(const float* interleaved, int channels);

    // Results.
    int position() const { return position_; }
    bool isDirty() const { return dirty_; }
    int bufferLength() const { return bufferLength_; }
    int bufferStart() const { return bufferStart_; }
    double f0() const { return f0_; }
    double periodSamples() const { return periodSamples_; }
    // The length of the analysed cycle in samples; 0 when the last analysis found no valid cycle.
    int cycleLength() const { return displayLength_ > 0 ? periodLength_ : 0; }
    int displayStart() const { return displayStart_; }
    int displayLength() const { return displayLength_; }
    // The EGG/audio delay in samples: the audio curve is read this far from the display start.
    int delaySamples() const { return delaySamples_; }
    double displayPeriods() const { return displayPeriods_; }
    double closingInstant() const { return closingInstant_; }
    float openingInstant() const { return openingInstant_; }
    // False when the last analysed cycle had no opening instant.
    bool hasContactQuotient() const { return hasContactQuotient_; }
    float contactQuotient() const { return contactQuotient_; }
    double closingSlope() const { return closingSlope_; }
    double openingSlope() const { return openingSlope_; }
    bool singlePeak() const { return singlePeak_; }
    float closingPos() const { return closingPos_; }
    float openingPos() const { return openingPos_; }
    float displayOffset() const { return displayOffset_; }
    float derivativeZero() const { return derivativeZero_; }
    const FloatVector& audio() const { return audio_; }
    const FloatVector& egg() const { return egg_; }
    const FloatVector& eggSmoothed() const { return eggSmoothed_; }
    const FloatVector& eggDerivative() const { return eggDerivative_; }
    const FloatVector& audioDerivative() const { return audioDerivative_; }
    const FloatVector& eggColumn() const { return eggColumn_; }
    const FloatVector& deggColumn() const { return deggColumn_; }
    const CycleAverage& eggAverage() const { return eggAverage_; }

protected:
    bool analyseCycle();
    void normaliseDerivatives();
    void sizeArrays();

    WaveViewModelDataSource* source_;
    PitchDataSource* pitchSource_;
    int sampleRate_ = 0;
    int channelCount_ = 0;
    bool invertAudio_ = false;
    bool invertEgg_ = false;
    double secondsPerSample_ = 0.0;
    bool filterEgg_ = true;
    double delayMs_ = 0.0;
    int delaySamples_ = 0;
    int position_ = 0;
    int bufferLength_ = 0;
    float criterionLevel_ = 0.5f;
    bool useDeggPeaks_ = true;
    std::array<float, 2> angleThresholds_{9.5f, 12.0f};
    double periodSamples_ = 0.0;
    int periodLength_ = 0;
    float levelMin_ = 0.0f;
    float levelRange_ = 0.0f;
    int displayLength_ = 0;
    double displayPeriods_ = 1.0;
    bool dirty_ = true;
    float displayOffset_ = 0.0f;
    float closingPos_ = 0.0f;
    float openingPos_ = 0.0f;
    double closingInstant_ = 0.0;
    float openingInstant_ = 0.0f;
    float contactQuotient_ = 0.0f;
    bool hasContactQuotient_ = false;
    double closingSlope_ = 0.0;
    double openingSlope_ = 0.0;
    float derivativeZero_ = 1.0f / 3.0f;
    int audioStart_ = 0;
    int displayStart_ = 0;
    int bufferStart_ = 0;
    int bufferEnd_ = 0;
    FloatVector frames_, audio_, audioDerivative_, egg_, eggDerivative_, eggSmoothed_, eggCycle_, eggColumn_,
        deggColumn_;
    bool accumulate_ = true;
    std::unique_ptr<FFT_s> eggFilter_;
    FloatVector filterSpectrum_;
    int filterClearFloats_ = 0;
    std::unique_ptr<tartini::Tartini3> pitchDetector_;
    float maxFrequency_ = 20000.0f;
    double f0_ = 0.0;
    bool smoothEgg_ = false;
    double smoothingFraction_ = 0.0;
    bool deriveAudio_ = false;
    double kernelSigma_ = 0.0;
    int kernelWidth_ = 0;
    FloatVector kernel_;
    FloatVector padded_;
    struct Extremum
    {
        bool isMaximum;
        int index;
        float value;
    };
    struct OpeningCandidate
    {
        int index;
        float phase;
        float level;
        float value;
        float score;
    };
    std::vector<Extremum> extrema_;
    std::vector<OpeningCandidate> candidates_;
    bool singlePeak_ = false;
    float tangentSlope_ = 0.0f;
    float tangentStart_ = 0.0f;
    CycleAverage eggAverage_;

private:
    bool detectPitch();
    bool analysePeriod();
    void smooth();
    double refineCrossing(int index, int s, int m, double* slope) const;
    void findExtrema(int from, int to);
};

// The wavegram variant, in the shape the EGG history analyser asks for.
class ShortTermWavegramModel : public ShortTermWaveViewModel2, public EggWindowModel
{
public:
    using ShortTermWaveViewModel2::ShortTermWaveViewModel2;

    void initialise(int sampleRate, const Options::AnalyzerData& analyzer, const Options::QMOptions& egg,
                    const Options::EggDisplaySettings& display) override;
    bool usesCycleAverage() const override { return false; }
    void setWavegramHeights(int eggHeight, int deggHeight);
    bool analyseForWavegram();
    const CycleAverage& deggAverage() const { return deggAverage_; }

    // EggWindowModel: the window's frames go through loadFrames (padded or cut to bufferLength);
    // the record is f0, then the contact quotient and the closing and opening instants where the
    // wavegram column shows them (the dEGG maximum and minimum, -1 bottom to 1 top).
    int windowLength() const override { return bufferLength_; }
    void loadWindow(const float* samples, int frames, int channels) override;
    void setAnalysisPosition(int frame) override { position_ = frame; }
    bool analyse() override { return analyseForWavegram(); }
    double mainMeasurement() const override { return f0_; }
    void results(float out[3]) const override;
    bool outputEnabled(int which) const override { return which == 0 ? showWavegram_ : showDeggWavegram_; }
    int outputSize(int which) const override;
    const float* output(int which) const override;
    void setOutputSizes(int first, int second) override { setWavegramHeights(first, second); }

private:
    bool showWavegram_ = false;
    bool showDeggWavegram_ = false;
    int wavegramHeight_ = 0;
    CycleAverage deggAverage_;
    FloatVector window_;
};
