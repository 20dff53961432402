// Format conversion: the channel mapping without resampling, resampling that keeps a tone's
// pitch and the recording's duration, the resampling buffer's size, and the failures (cancel,
// a refusing target, a bad channel count) that end it with a reason.
#include "export/convert/FormatConverter.h"

#include "engine/store/audio/WaveViewModelDataSource.h"
#include "engine/store/storage/FileManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace FormatConverterTestDetail {

// Interleaved float frames in memory.
class MemorySource : public WaveViewModelDataSource
{
public:
    MemorySource(int rate, int channels, std::vector<float> samples)
        : rate(rate), channels(channels), samples(std::move(samples))
    {
    }
    int frameCount() override { return static_cast<int>(samples.size()) / channels; }
    int channelCount() override { return channels; }
    int sampleRate() override { return rate; }
    void readFrames(float* buffer, int start, int count, bool, bool) override
    {
        // A read past the end is filled with silence: with 10000 frames, a block of 4096 from
        // frame 8192 gets 1808 real frames and then zeros. The caller's buffer must hold count *
        // channels floats.
        for (int i = 0; i < count * channels; ++i) {
            const size_t at = static_cast<size_t>(start) * static_cast<size_t>(channels) + static_cast<size_t>(i);
            buffer[i] = at < samples.size() ? samples[at] : 0.0f;
        }
    }
    int rate;
    int channels;
    std::vector<float> samples;
};

// Keeps what is written; refuses everything after limit frames (a full disk).
class MemoryTarget : public AudioDestBase
{
public:
    explicit MemoryTarget(int channels, int limit = -1) : channels(channels), limit(limit) {}
    int writeFrames(const float* frames, int count, bool) override
    {
        int take = count;
        // What is left of the limit bounds the block: with a limit of 5000 and 4096 frames held, a
        // block of 4096 is cut to 904, and the next one to 0. A negative limit means no bound. The
        // smaller return value is how the writer learns of the refusal.
        if (limit >= 0)
            take = std::max(0, std::min(count, limit - written()));
        samples.insert(samples.end(), frames, frames + take * channels);
        return take;
    }
    int written() const { return static_cast<int>(samples.size()) / channels; }
    int channels;
    int limit;
    std::vector<float> samples;
};

// Logs the calls for the checks made afterwards. The cancel flag is answered both by progress(),
// where false asks to stop, and by isCancelled(), so it takes effect whichever of the two is
// consulted.
class RecordingListener : public WaveViewLoadListener
{
public:
    void start(const QString& text, bool) override { starts.push_back(text); }
    void startWithStringId(unsigned) override {}
    bool progress(double percent) override
    {
        reports.push_back(percent);
        return !cancel;
    }
    bool isCancelled() override { return cancel; }
    void finish(bool success) override { finishes.push_back(success); }
    bool cancel = false;
    std::vector<QString> starts;
    std::vector<double> reports;
    std::vector<bool> finishes;
};

// channels interleaved sines of frequency f; channel ch has amplitude amplitudes[ch].
std::vector<float> sine(int rate, int frames, double f, const std::vector<float>& amplitudes)
{
    const size_t c = amplitudes.size();
    std::vector<float> s(static_cast<size_t>(frames) * c);
    for (int i = 0; i < frames; ++i)
        for (size_t ch = 0; ch < c; ++ch)
            s[static_cast<size_t>(i) * c + ch] =
                amplitudes[ch] * static_cast<float>(std::sin(2.0 * M_PI * f * i / rate));
    return s;
}

// The frequency of a steady tone from its rising zero crossings (interpolated between samples),
// measured over the middle of the signal, away from the resampler's edges.
double measuredFrequency(const std::vector<float>& mono, int rate)
{
    // A tenth of the signal is left out at each end.
    const size_t a = mono.size() / 10;
    const size_t b = mono.size() - a;
    double first = -1.0;
    double last = -1.0;
    int crossings = 0;
    for (size_t i = a; i + 1 < b; ++i) {
        if (mono[i] < 0.0f && mono[i + 1] >= 0.0f) {
            // Straight-line interpolation between the two samples: for -0.25 followed by 0.75 it
            // adds -0.25 / -1.0 = 0.25 of a sample to i. The divisor is below zero because the
            // first sample is negative and the second is not, so it cannot be zero.
            const double t = static_cast<double>(i) + mono[i] / (mono[i] - mono[i + 1]);
            if (first < 0.0)
                first = t;
            last = t;
            ++crossings;
        }
    }
    if (crossings < 2)
        return 0.0;
    // n crossings enclose n - 1 periods: 401 crossings spread over 12800 samples at 16 kHz give
    // 400 / 0.8 s = 500 Hz. With fewer than two there is no period to measure, hence the early 0.
    return (crossings - 1) / ((last - first) / rate);
}

// Expects one channel and leaves out the same tenth at each end as measuredFrequency(), so that a
// transient at the resampler's edges does not count as the peak.
float peakOfMiddle(const std::vector<float>& mono)
{
    float peak = 0.0f;
    for (size_t i = mono.size() / 10; i < mono.size() - mono.size() / 10; ++i)
        peak = std::max(peak, std::fabs(mono[i]));
    return peak;
}

// At equal rates the samples must arrive bit for bit, so they are compared exactly. The three
// blocks start at frames 0, 4096 and 8192, which gives reports of 0, 40.96 and 81.92 percent; no
// report of 100 follows, only finish(true).
TEST(FormatConverter, SameRateMonoToStereoCopiesEachSampleToBothChannels)
{
    MemorySource source(44100, 1, sine(44100, 10000, 440.0, {0.7f}));
    MemoryTarget target(2);
    RecordingListener listener;
    ASSERT_TRUE(FormatConverter::tryConvert(source, target, 44100, 2, 0, &listener));
    ASSERT_EQ(target.written(), 10000);
    for (int i = 0; i < 10000; ++i) {
        ASSERT_EQ(target.samples[2 * i], source.samples[i]) << i;
        ASSERT_EQ(target.samples[2 * i + 1], source.samples[i]) << i;
    }
    ASSERT_EQ(listener.starts.size(), 1u);
    EXPECT_EQ(listener.starts[0], QStringLiteral("Converting audio format..."));
    // One report per 4096-frame block, each before the block is added.
    EXPECT_EQ(listener.reports, (std::vector<double>{0.0, 4096 * 100.0 / 10000, 8192 * 100.0 / 10000}));
    EXPECT_EQ(listener.finishes, std::vector<bool>{true});
}

// The two channels are sines in phase, so their mean is again a sine, with the mean amplitude. The
// null listener also shows that a conversion runs without anyone to report to.
TEST(FormatConverter, StereoToMonoResamplesAndAveragesTheChannels)
{
    // Left at 0.6 and right at 0.2 average to 0.4; 48 kHz to 16 kHz keeps the tone at 500 Hz
    // and a third of the frames.
    const int frames = 48000;
    MemorySource source(48000, 2, sine(48000, frames, 500.0, {0.6f, 0.2f}));
    MemoryTarget target(1);
    ASSERT_TRUE(FormatConverter::tryConvert(source, target, 16000, 1, 0, nullptr));
    EXPECT_NEAR(target.written(), frames / 3, 1);
    EXPECT_NEAR(measuredFrequency(target.samples, 16000), 500.0, 0.05);
    EXPECT_NEAR(peakOfMiddle(target.samples), 0.4f, 0.01f);
}

// Doubling the rate must double the frame count, within two frames, and leave pitch and level
// alone. This is the one conversion here that passes 1 rather than 0 as the fifth argument.
TEST(FormatConverter, UpsamplingKeepsDurationAndPitch)
{
    const int frames = 22050;
    MemorySource source(22050, 1, sine(22050, frames, 1000.0, {0.5f}));
    MemoryTarget target(1);
    ASSERT_TRUE(FormatConverter::tryConvert(source, target, 44100, 1, 1, nullptr));
    EXPECT_NEAR(target.written(), 2 * frames, 2);
    EXPECT_NEAR(measuredFrequency(target.samples, 44100), 1000.0, 0.05);
    EXPECT_NEAR(peakOfMiddle(target.samples), 0.5f, 0.01f);
}

// The sizes follow from a block of 4096 source frames. For 48000 / 44100 that is 4458.2 frames,
// rounded up to 4459, plus 4 of slack; for a ratio of 2 it is 8192 plus 4. At 16000 / 48000 the
// minimum of 2048 applies and the slack grows to 6.
TEST(FormatConverter, ResamplingBufferCoversOneBlockAndTheSlack)
{
    struct Case
    {
        double ratio;
        size_t frames;
    };
    const Case cases[] = {
        {16000.0 / 48000.0, 2054}, // 1366 raised to 2048, plus 2 x 3
        {0.5, 2048 + 4},
        {2.0, 8192 + 4},
        {48000.0 / 44100.0, 4459 + 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatConverter::resampleBufferFrames(c.ratio), c.frames) << c.ratio;
}

// The two values nearest to 1 lie on either side of the limit: 1.0000005 is off by half a
// millionth and is copied, 1.00001 is off by ten millionths and is resampled.
TEST(FormatConverter, RatiosWithinOneMillionthOfOneAreNotResampled)
{
    EXPECT_FALSE(FormatConverter::needsResampling(1.0));
    EXPECT_FALSE(FormatConverter::needsResampling(1.0000005));
    EXPECT_TRUE(FormatConverter::needsResampling(1.00001));
    EXPECT_TRUE(FormatConverter::needsResampling(0.5));
}

// The first report comes before the first block is converted, so a refusal there leaves the target
// empty. finish(false) must still arrive, once, so that a progress display can close.
TEST(FormatConverter, CancellingAtTheFirstReportWritesNothing)
{
    MemorySource source(44100, 1, sine(44100, 20000, 440.0, {0.5f}));
    MemoryTarget target(1);
    RecordingListener listener;
    listener.cancel = true;
    std::string reason;
    EXPECT_FALSE(FormatConverter::tryConvert(source, target, 22050, 1, 0, &listener, &reason));
    EXPECT_EQ(reason, "Operation cancelled by user");
    EXPECT_EQ(target.written(), 0);
    EXPECT_EQ(listener.reports.size(), 1u);
    EXPECT_EQ(listener.finishes, std::vector<bool>{false});
}

// The target takes the first block of 4096 frames and 904 of the second, and that short count must
// become a failure. The text depends on the channel mapping, so each of the three mappings has its
// own row.
TEST(FormatConverter, ATargetThatRefusesFramesFailsWithTheMappingsText)
{
    struct Case
    {
        int sourceChannels;
        int targetChannels;
        const char* reason;
    };
    const Case cases[] = {
        {1, 1, "Error writing to target file"},
        {1, 2, "Error writing stereo data to target file"},
        {2, 1, "Error writing mono data to target file"},
    };
    for (const Case& c : cases) {
        std::vector<float> amplitudes(static_cast<size_t>(c.sourceChannels), 0.5f);
        MemorySource source(44100, c.sourceChannels, sine(44100, 10000, 440.0, amplitudes));
        MemoryTarget target(c.targetChannels, 5000);
        RecordingListener listener;
        std::string reason;
        EXPECT_FALSE(FormatConverter::tryConvert(source, target, 44100, c.targetChannels, 0, &listener, &reason));
        EXPECT_EQ(reason, c.reason);
        EXPECT_EQ(listener.finishes, std::vector<bool>{false});
    }
}

// convert() throws on a bad channel count, while tryConvert() turns the same kind of failure into
// false and a reason. The three attempts share one target, so the last check shows that none of
// them wrote a frame before the counts were checked.
TEST(FormatConverter, OnlyMonoAndStereoAreAccepted)
{
    MemorySource mono(44100, 1, sine(44100, 100, 440.0, {0.5f}));
    MemoryTarget target(1);
    EXPECT_THROW(FormatConverter::convert(mono, target, 44100, 3, 0, nullptr), std::runtime_error);
    EXPECT_THROW(FormatConverter::convert(mono, target, 44100, 0, 0, nullptr), std::runtime_error);
    MemorySource three(44100, 3, sine(44100, 100, 440.0, {0.5f, 0.5f, 0.5f}));
    std::string reason;
    EXPECT_FALSE(FormatConverter::tryConvert(three, target, 44100, 1, 0, nullptr, &reason));
    EXPECT_EQ(reason, "Source channels must be 1 (mono) or 2 (stereo)");
    EXPECT_EQ(target.written(), 0);
}

} // namespace FormatConverterTestDetail
