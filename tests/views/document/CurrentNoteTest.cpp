// "Show current note" through the real engine and a session's update hub: as the cursor steps
// through a sung scale, the note of each new spectrum's pitch reaches the engine's tone
// dispatcher on the note channel, in order; silence clears it once; with the option off nothing
// is sent.
#include "DocumentFixture.h"

#include "engine/audio-io/midi/ToneDispatcher.h"
#include "engine/control/session/FileSession.h"
#include "engine/control/viewmodel/TimeRangeModel.h"
#include "options/AnalyzerDisplayType.h"
#include "options/FrequencyConverter.h"
#include "views/TimeRulerEventManager.h"

#include <QElapsedTimer>

#include <sndfile.h>

#include <cmath>
#include <vector>

namespace CurrentNoteTesting {

constexpr int kRate = 16000;
constexpr double kNoteSeconds = 0.5;

// What the note channel holds after each notice: every new note, and the clearings.
class NoteListener final : public MidiInputSource
{
public:
    explicit NoteListener(ToneDispatcher* dispatcher) : MidiInputSource(dispatcher, nullptr) {}
    void tonesChanged(ToneSelectionOwner*, int channel, int) override
    {
        const ToneList& tones = toneDispatcher()->tonesOf(nullptr, PitchUpdater::Channel);
        if (channel == ToneDispatcher::AllChannels)
            ++allChannelNotices;
        if (channel == PitchUpdater::Channel && tones.empty())
            ++clears;
        if (channel == PitchUpdater::Channel && !tones.empty() && (notes.empty() || notes.back() != tones.front().note))
            notes.push_back(tones.front().note);
    }
    std::vector<int> notes;
    int clears = 0;
    int allChannelNotices = 0;
};

// A voice-like tone (a fundamental with falling overtones) on each frequency in turn, then
// silence of the same length.
bool writeScale(const QString& path, const std::vector<double>& frequencies)
{
    const int per = static_cast<int>(kNoteSeconds * kRate);
    std::vector<short> samples(static_cast<size_t>(per) * (frequencies.size() + 1), 0);
    double phase = 0.0;
    for (size_t n = 0; n < frequencies.size(); ++n) {
        for (int i = 0; i < per; ++i) {
            phase += 2.0 * M_PI * frequencies[n] / kRate;
            double v = 0.0;
            for (int h = 1; h <= 6; ++h)
                v += std::sin(h * phase) / h;
            samples[n * static_cast<size_t>(per) + static_cast<size_t>(i)] = static_cast<short>(6000.0 * v);
        }
    }
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.toUtf8().constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    const sf_count_t written = sf_writef_short(file, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(file);
    return written == static_cast<sf_count_t>(samples.size());
}

class CurrentNote : public DocumentTest::DocumentFixture
{
protected:
    // The cursor to the middle of each stretch in turn; the hub updates until the spectrum there
    // was handed over (or a second passed).
    void walk(FileSession& session, int stretches)
    {
        TimeRulerEventManager* hub = sessionEventManager(session.timeRulerEventManager());
        ASSERT_NE(hub, nullptr);
        // Spectra come whether or not the note is shown (as with a spectrum pane).
        hub->spectrumEnabled = true;
        int delivered = 0;
        // Counted on the GUI thread, after the hub handed the spectrum to its listeners.
        SpectrumUpdateManager* manager = &hub->spectrumManager();
        const QMetaObject::Connection counting =
            QObject::connect(manager, &SpectrumUpdateManager::updatedSpectrum, manager, [&] { ++delivered; });
        const double spf = session.timeRangeModel().secondsPerFrame;
        ASSERT_GT(spf, 0.0);
        for (int n = 0; n < stretches; ++n) {
            session.setCursor(static_cast<int>((n + 0.5) * kNoteSeconds / spf));
            const int before = delivered;
            QElapsedTimer clock;
            clock.start();
            while (delivered == before && clock.elapsed() < 1000) {
                session.updateViews();
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            }
            // The spectrum of the new position: one more after the first is surely from there.
            const int settled = delivered;
            clock.restart();
            while (delivered == settled && clock.elapsed() < 300) {
                session.updateViews();
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            }
        }
        QObject::disconnect(counting);
    }
};

TEST_F(CurrentNote, ASungScaleSendsItsNotesInOrderOnTheNoteChannel)
{
    // C4 D4 E4 F4 G4 and down to E4, then silence.
    const std::vector<double> scale = {261.63, 293.66, 329.63, 349.23, 392.0, 329.63};
    std::vector<int> expected;
    for (double f : scale)
        expected.push_back(FrequencyConverter::instance().noteIndexOf(f));

    struct Case {
        const char* name;
        bool on;
    };
    for (const Case c : {Case{"shown", true}, Case{"not shown", false}}) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("scale.wav"));
        ASSERT_TRUE(writeScale(path, scale));
        options().analyzerDisplayType().trackPitchNoteDispatch = c.on;
        FileSession* session = engine->createFileSession(true, nullptr, nullptr);
        ASSERT_NE(session, nullptr);
        ASSERT_TRUE(session->openFile(path.toStdWString(), nullptr));
        NoteListener listener(engine->toneDispatcher());
        walk(*session, static_cast<int>(scale.size()) + 1);
        if (c.on) {
            EXPECT_EQ(listener.notes, expected);
            // Each new note clears the channel before it sounds; the silence clears it once.
            EXPECT_EQ(listener.clears, static_cast<int>(scale.size()) + 1);
            // The other channels' views are not told: they would redraw for nothing.
            EXPECT_EQ(listener.allChannelNotices, 0);
        } else {
            EXPECT_TRUE(listener.notes.empty());
            EXPECT_EQ(listener.clears, 0);
        }
        EXPECT_TRUE(engine->toneDispatcher()->tonesOf(nullptr, PitchUpdater::Channel).empty());
        engine->closeFileSession(session);
    }
}

// Switching the option off puts out the note it lit, at the next update, although no spectrum
// follows; the playback cursor may stand still meanwhile.
TEST_F(CurrentNote, SwitchingTheOptionOffClearsTheLitNote)
{
    const QString path = dir.filePath(QStringLiteral("two.wav"));
    ASSERT_TRUE(writeScale(path, {261.63, 293.66}));
    options().analyzerDisplayType().trackPitchNoteDispatch = true;
    FileSession* session = engine->createFileSession(true, nullptr, nullptr);
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(session->openFile(path.toStdWString(), nullptr));
    walk(*session, 2);
    ASSERT_FALSE(engine->toneDispatcher()->tonesOf(nullptr, PitchUpdater::Channel).empty()) << "a note is lit";

    NoteListener listener(engine->toneDispatcher());
    options().analyzerDisplayType().trackPitchNoteDispatch = false;
    session->updateViews();
    EXPECT_TRUE(engine->toneDispatcher()->tonesOf(nullptr, PitchUpdater::Channel).empty());
    EXPECT_EQ(listener.clears, 1) << "the keyboards are told";
    session->updateViews();
    EXPECT_EQ(listener.clears, 1) << "told once";
    engine->closeFileSession(session);
}

} // namespace CurrentNoteTesting
