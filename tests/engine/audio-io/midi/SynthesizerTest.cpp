// The software synthesiser on the JACK dummy server with the General MIDI sound font: the pitch
// of what its output player renders (also with channel fine tuning), and the output stream that
// runs while notes sound and stops when the idle timer fires.
#include "engine/audio-io/devices/DeviceTestSupport.h"

#include "engine/signal/analysis/ParabolicPeak.h"
#include "engine/audio-io/devices/DeviceInfo.h"
#include "engine/audio-io/devices/DeviceOptionsManager.h"
#include "engine/audio-io/midi/FSMidiOutDevice.h"
#include "engine/audio-io/midi/SoundFontLookup.h"
#include "engine/audio-io/playback/PlayerBase.h"
#include "kit/KitFFT.h"
#include "kit/KitMemory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStandardPaths>

#include <fluidsynth.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace SynthesizerTestDetail {

// Keeps the left channel of what the player rendered.
class Capture : public PlayerListener
{
public:
    explicit Capture(size_t capacity) { left.reserve(capacity); }
    void attachSource(PlayerBase*) override {}
    void onPlayerData(PlayerBase*, const float* samples, unsigned, unsigned frameCount) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (unsigned i = 0; i < frameCount && left.size() < left.capacity(); ++i)
            left.push_back(samples[2 * i]);
    }
    bool isListening() override { return true; }
    size_t size()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return left.size();
    }
    std::vector<float> take()
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<float> copy = left;
        left.clear();
        return copy;
    }

private:
    std::mutex mutex;
    std::vector<float> left;
};

// The frequency of the strongest component (Hann window, 2^order points, parabolic refinement).
double strongestFrequency(const std::vector<float>& signal, int order, double rate)
{
    const int n = 1 << order;
    int specSize = 0, specBufferSize = 0, bufferSize = 0;
    qdk::fftGetSize_R_32f(order, qdk::FFT_NODIV_BY_ANY, qdk::AlgHintNone, &specSize, &specBufferSize, &bufferSize);
    std::vector<std::uint8_t> spec(static_cast<size_t>(specSize)), specBuffer(static_cast<size_t>(specBufferSize) + 1),
        work(static_cast<size_t>(bufferSize) + 1);
    qdk::FFTSpec_R_32f* setup = nullptr;
    qdk::fftInit_R_32f(&setup, order, qdk::FFT_NODIV_BY_ANY, qdk::AlgHintNone, spec.data(), specBuffer.data());
    std::vector<float> windowed(static_cast<size_t>(n)), ccs(static_cast<size_t>(n + 2));
    for (int i = 0; i < n; ++i)
        windowed[static_cast<size_t>(i)] = signal[static_cast<size_t>(i)] * float(0.5 - 0.5 * std::cos(2.0 * M_PI * i / n));
    qdk::fftFwd_RToCCS_32f(windowed.data(), ccs.data(), setup, work.data());
    std::vector<double> magnitude(static_cast<size_t>(n / 2 + 1));
    for (int k = 0; k <= n / 2; ++k)
        magnitude[static_cast<size_t>(k)] = std::hypot(ccs[static_cast<size_t>(2 * k)], ccs[static_cast<size_t>(2 * k + 1)]);
    int best = 1;
    for (int k = 1; k < n / 2; ++k)
        if (magnitude[static_cast<size_t>(k)] > magnitude[static_cast<size_t>(best)])
            best = k;
    const ParabolicPeak peak = parabolicPeak(magnitude[static_cast<size_t>(best - 1)], magnitude[static_cast<size_t>(best)],
                                             magnitude[static_cast<size_t>(best + 1)]);
    return (best + peak.offset) * rate / n;
}

using DeviceTestSupport::waitFor;

class Synthesizer : public DeviceTestSupport::JackDeviceTest
{
protected:
    void SetUp() override
    {
        JackDeviceTest::SetUp();
        if (!QFileInfo::exists(QString::fromLatin1(SoundFontLookup::systemFile)))
            GTEST_SKIP() << "the General MIDI sound font (fluid-soundfont-gm) is not installed";
        SoundFontLookup::locateSoundFont(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
        options.enumerateDevices(true);
        for (size_t i = 0; i < options.outputDevices().size(); ++i)
            if (options.outputDevices()[i]->name == QStringLiteral("JACK Audio Connection Kit: system"))
                options.selectOutputDevice(static_cast<int>(i));
        // The JACK server runs at 48 kHz, which the rate setting does not name: the synthesiser
        // must play at the server's rate all the same.
        options.setWaveGeneratorSamplingRate(44100);
    }

    DeviceOptionsManager options;
};

// The font's samples are read when an instrument is first chosen, so an instrument that no
// channel held when the font was loaded sounds at its pitch from its first note on as well.
TEST_F(Synthesizer, ANoteSoundsAtItsPitchFollowsTheFineTuningAndAnInstrumentChosenLater)
{
    constexpr int order = 14;
    Capture capture(size_t(1) << 15);
    FSMidiOutDevice synth(&options);
    synth.setOutputTap(&capture);
    synth.open(1);
    ASSERT_TRUE(synth.waitUntilLoaded(60000));
    EXPECT_TRUE(synth.isOpen());
    const auto pitchOf = [&](int channel, int note) {
        synth.noteOn(channel, note, 100);
        EXPECT_TRUE(synth.outputPlayer()->isActive(true));
        // Past the attack: the capture starts over once the note sounds.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        capture.take();
        EXPECT_TRUE(waitFor([&] { return capture.size() >= (size_t(1) << order); }, 10000));
        const double hz = strongestFrequency(capture.take(), order, 48000.0);
        synth.noteOff(channel, note);
        return hz;
    };
    synth.programChange(0, 0);
    // Nothing has played yet: no channel holds a preset, so no sample has been read.
    for (int channel = 0; channel < 16; ++channel)
        EXPECT_EQ(fluid_synth_get_channel_preset(synth.synthesizer(), channel), nullptr) << channel;
    struct Case
    {
        float fineCents;
        double hz;
    };
    for (const Case& c : {Case{0.0f, 440.0}, Case{50.0f, 452.893}, Case{-30.0f, 432.436}}) {
        synth.setFineTuning(c.fineCents);
        EXPECT_NEAR(pitchOf(0, 69), c.hz, 2.0) << c.fineCents;
    }
    synth.setFineTuning(0.0f);
    synth.programChange(3, 73);  // flute
    EXPECT_NEAR(pitchOf(3, 72), 523.251, 3.0);
    ASSERT_NE(fluid_synth_get_channel_preset(synth.synthesizer(), 3), nullptr);
    EXPECT_EQ(fluid_preset_get_num(fluid_synth_get_channel_preset(synth.synthesizer(), 3)), 73);
    // The channels that played hold their presets; the others still none.
    EXPECT_NE(fluid_synth_get_channel_preset(synth.synthesizer(), 0), nullptr);
    EXPECT_EQ(fluid_synth_get_channel_preset(synth.synthesizer(), 1), nullptr);
}

TEST_F(Synthesizer, TheStreamRunsWhileNotesSoundAndStopsTwelveSecondsAfterTheLast)
{
    FSMidiOutDevice synth(&options);
    synth.noteOn(0, 60, 100);  // not loaded yet: nothing
    EXPECT_FALSE(synth.outputPlayer()->isActive(true));
    synth.open(1);
    ASSERT_TRUE(synth.waitUntilLoaded(60000));
    EXPECT_EQ(synth.idleTimer().interval(), 12000);
    EXPECT_TRUE(synth.idleTimer().isSingleShot());

    synth.noteOn(0, 60, 100);
    synth.noteOn(0, 128, 100);  // no such note
    EXPECT_EQ(synth.soundingNotes().size(), 1u);
    EXPECT_TRUE(synth.outputPlayer()->isActive(true));
    synth.noteOff(0, 60);
    EXPECT_TRUE(synth.idleTimer().isActive());
    synth.noteOn(0, 62, -1);  // a note before the timer fires keeps the stream
    EXPECT_FALSE(synth.idleTimer().isActive());
    synth.onIdle();
    EXPECT_TRUE(synth.outputPlayer()->isActive(true));
    synth.allNotesOff(0);
    EXPECT_TRUE(synth.idleTimer().isActive());
    // While the output is being recorded the stream goes on.
    Capture recorder(16);
    synth.setOutputTap(&recorder);
    synth.onIdle();
    EXPECT_TRUE(synth.outputPlayer()->isActive(true));
    synth.setOutputTap(nullptr);
    synth.onIdle();
    EXPECT_FALSE(synth.outputPlayer()->isActive(true));

    synth.close();
    EXPECT_FALSE(synth.isOpen());
    synth.noteOn(0, 60, 100);
    EXPECT_FALSE(synth.outputPlayer()->isActive(true));
}

} // namespace SynthesizerTestDetail
