// "Insert generated sound" in a headless session: the engine's profile rendered by the installed
// tone generator at the recording's rate, appended as one undoable command.
#include "../engine/control/facade/fakes/EngineFixture.h"
#include "ToneTestSupport.h"

#include "engine/control/commands/CommandHistory.h"
#include "engine/control/commands/SessionEditor.h"
#include "engine/audio-io/generator/GeneratedSoundFactory.h"
#include "engine/control/session/FileSession.h"
#include "engine/store/storage/FileManager.h"
#include "options/SliderData.h"
#include "tonegen/ToneGeneratorSound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace InsertGeneratedSoundTesting {

// Gives every test a fresh engine with the tone generator installed as the source of generated
// sound. The factory is set through a free function and outlives the fixture's members, so
// TearDown() has to take it out again.
class InsertGeneratedSound : public EngineFakes::EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        setGeneratedSoundFactory(&toneGeneratorSoundFactory());
    }
    void TearDown() override
    {
        setGeneratedSoundFactory(nullptr);
        EngineFixture::TearDown();
    }

    // Reads the whole recording as interleaved samples, frames times channels. An empty recording
    // gives an empty vector without a read.
    std::vector<float> samples(FileSession& session)
    {
        FileManager& fm = *session.fileManager();
        std::vector<float> v(static_cast<std::size_t>(fm.frameCount()) * std::size_t(fm.channelCount()));
        if (!v.empty())
            fm.readFrames(v.data(), 0, fm.frameCount(), false, false);
        return v;
    }
};

TEST_F(InsertGeneratedSound, AppendsTheProfilesDurationAsOneUndoableCommand)
{
    // A reference to the engine's own options, not a copy: the changes made here, and the shorter
    // duration further down, reach the insert without being handed over.
    Options::ToneGeneratorOptions& profile = engine->toneGeneratorOptions();
    profile = ToneTest::flatTone(220.0, 1, 1.5);
    profile.magnitudeType = Options::ToneGeneratorOptions::NormaliseAfterFilters;
    FileSession* session = engine->createFileSession(true, nullptr, nullptr);
    ASSERT_NE(session, nullptr);
    FileManagerCommands::EditingSession& target = session->editingSession();
    FileManagerCommands::SessionEditor editor(target);

    ASSERT_TRUE(editor.insertGeneratedSound(true));
    const double rate = session->samplingRate();
    ASSERT_GT(rate, 0.0);
    EXPECT_EQ(target.history().size(), 1);
    // One and a half seconds at the session's own rate, e.g. 66150 frames at 44100 Hz, so the tone
    // must be rendered at that rate.
    EXPECT_EQ(session->fileManager()->frameCount(), std::lround(1.5 * rate));

    // The tone's pitch, measured from the recording.
    const std::vector<float> sound = samples(*session);
    const int channels = session->fileManager()->channelCount();
    std::vector<float> mono;
    // Takes the first channel only, by stepping over one frame of interleaved samples at a time.
    for (std::size_t i = 0; i < sound.size(); i += std::size_t(channels))
        mono.push_back(sound[i]);
    double best = 0.0;
    double pitch = 0.0;
    // Tries each whole frequency from 150 to 300 Hz and keeps the strongest, which finds the pitch
    // without assuming it.
    for (double f = 150.0; f <= 300.0; f += 1.0) {
        const double a = ToneTest::amplitudeAt(mono, 4096, 16384, rate, f);
        if (a > best) {
            best = a;
            pitch = f;
        }
    }
    EXPECT_NEAR(pitch, 220.0, 1.0);
    // The profile levels the tone to full scale, so the strongest amplitude found is also close to
    // 1.
    EXPECT_NEAR(best, 1.0, 0.02);

    // The single history entry covers the whole insert, so one undo must empty the recording
    // again.
    target.history().undo();
    EXPECT_EQ(session->fileManager()->frameCount(), 0);
    // A second insert renders anew and appends again.
    profile.duration = 0.5;
    ASSERT_TRUE(editor.insertGeneratedSound(true));
    EXPECT_EQ(session->fileManager()->frameCount(), std::lround(0.5 * rate));
}

TEST_F(InsertGeneratedSound, AStepwiseToneAddsASliderPerNoteWhenAsked)
{
    Options::ToneGeneratorOptions& profile = engine->toneGeneratorOptions();
    profile = ToneTest::flatTone(220.0, 3, 2.0);
    profile.fundamentalType = Options::ToneGeneratorOptions::MajorTriad;
    // From 220 to 440 Hz is one octave, 1200 cents, which the major triad divides into four notes.
    profile.fundamentalTo = 440.0;
    profile.addSliderPerNote = true;
    FileSession* session = engine->createFileSession(true, nullptr, nullptr);
    ASSERT_NE(session, nullptr);
    FileManagerCommands::EditingSession& target = session->editingSession();
    FileManagerCommands::SessionEditor editor(target);
    ASSERT_TRUE(editor.insertGeneratedSound(false));

    SliderSnapshot sliders;
    session->sliderData().takeSnapshot(sliders);
    ASSERT_TRUE(sliders.temporal);
    // An ASSERT, because the checks below index up to entry 3.
    ASSERT_EQ(sliders.entries.size(), 4u); // 0 400 700 1200 cents
    EXPECT_NEAR(sliders.entries[0].fundamental, 220.0f, 0.01f);
    EXPECT_NEAR(sliders.entries[3].fundamental, 440.0f, 0.01f);
    EXPECT_FLOAT_EQ(sliders.entries[0].start, 0.0f);
    // The first slider starts with the sound and the last one ends with it, at the profile's
    // duration of 2 seconds.
    EXPECT_NEAR(sliders.entries[3].end, 2.0f, 1e-4f);
}

TEST_F(InsertGeneratedSound, WithoutAToneGeneratorNothingIsInserted)
{
    // Takes out the factory that SetUp() installed. The insert must then answer false and leave
    // the recording empty.
    setGeneratedSoundFactory(nullptr);
    FileSession* session = engine->createFileSession(true, nullptr, nullptr);
    ASSERT_NE(session, nullptr);
    FileManagerCommands::SessionEditor editor(session->editingSession());
    EXPECT_FALSE(editor.insertGeneratedSound(true));
    EXPECT_EQ(session->fileManager()->frameCount(), 0);
}

} // namespace InsertGeneratedSoundTesting
