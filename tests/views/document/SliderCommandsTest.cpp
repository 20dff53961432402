// The document's slider commands on a real engine and a recording opened from a WAV file: fixing
// the sliders on screen, saving and loading a slider layout file through the command table (with
// undo, and a broken file refused with the error box), turning a series over and locking a
// slider's label format.
#include "DocumentFixture.h"

#include "engine/control/commands/CommandHistory.h"
#include "options/CommandIds.h"
#include "options/LinLogConverter.h"
#include "options/SliderData.h"
#include "views/commands/TQViewBase.h"
#include "views/commands/fakes/FakePrompter.h"
#include "views/document/DocumentCommandContext.h"

#include <sndfile.h>

#include <QAction>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <vector>

namespace SliderCommandsTestDetail {

constexpr int kRate = 16000;
constexpr int kFrames = 2 * kRate;

bool writeTone(const QString& path)
{
    return DocumentTest::writeSineWav(path, kRate, kFrames, 330.0, 7000.0);
}

} // namespace SliderCommandsTestDetail

// Opens a two-second tone in a laid-out document. The prompter member answers the file dialogs and
// records the messages a command shows.
class SliderCommandsTest : public DocumentTest::DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        const QString path = dir.filePath(QStringLiteral("tone.wav"));
        ASSERT_TRUE(SliderCommandsTestDetail::writeTone(path));
        engine->initialize();
        openDocument(900, 600);
        session = view->session();
        ASSERT_TRUE(session->openFile(path.toStdWString(), nullptr));
        session->setLayoutRect(QRect(0, 0, 900, 600), false, true, 0);
        // The layout rectangle is set first, so this update already works with the 900 by 600
        // area.
        ASSERT_TRUE(view->commitChangesAndUpdateViews(true));
        ASSERT_NE(view->commandInterface(), nullptr);
    }

    bool run(const wchar_t* command) { return view->commandInterface()->execute(commandIndexOf(command)); }

    SliderData& sliders() { return session->sliderData(); }

    // n static sliders from base up by base, each with the given overtones.
    void makeSliders(int n, float base, int overtones)
    {
        SliderData& s = sliders();
        // The set is made static before it is sized, so the count and the indexes below refer to
        // the static sliders.
        s.setTemporal(false);
        s.setNumSliders(n, true);
        for (int i = 0; i < n; ++i) {
            OvertoneSlider* slider = s.slider(i);
            ASSERT_NE(slider, nullptr);
            // The fundamentals are multiples of base: three sliders from 110 Hz stand at 110, 220
            // and 330 Hz.
            s.setSliderFundamental(*slider, base * float(i + 1), false);
            slider->setNumOvertones(overtones);
            // The lines follow from the fundamental and the number of overtones, so they are
            // refreshed after both are set.
            s.refreshSliderLines(*slider);
        }
    }

    // Returns a separate copy of the slider state, which later commands do not change, so states
    // before and after can be compared.
    SliderSnapshot snapshot()
    {
        SliderSnapshot s;
        sliders().takeSnapshot(s);
        return s;
    }

    // Tests compare this count with an earlier one instead of a fixed number, so steps already in
    // the history do not matter.
    size_t undoSteps() { return session->commandHistory()->undoNames().size(); }

    FileSession* session = nullptr;
    FakePrompter prompter;
};

TEST_F(SliderCommandsTest, FixingSlidersOnScreenTogglesTheTemporalSetAndTheCheckFollows)
{
    const int command = commandIndexOf(L"ID_TOOLBAR_FIXSLIDERSONSCREEN");
    QAction action;
    // The starting state is read, not assumed. Passes 1 and 3 flip it and pass 2 brings it back;
    // the check mark is the opposite of temporal, because fixed sliders are the static ones.
    const bool start = sliders().temporal;
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(view->commandInterface()->execute(command));
        const bool temporal = i % 2 == 1 ? !start : start;
        EXPECT_EQ(sliders().temporal, temporal);
        ASSERT_TRUE(view->commandInterface()->updateAction(command, &action));
        EXPECT_EQ(action.isChecked(), !temporal);
    }
}

TEST_F(SliderCommandsTest, ASavedLayoutFileLoadsBackAsOneStepThatUndoTakesBack)
{
    makeSliders(3, 110.0f, 2);
    session->linLogConverter(0).setRange(90.0, 3000.0, false);
    const SliderSnapshot saved = snapshot();
    const QString path = dir.filePath(QStringLiteral("three sliders.hx"));
    prompter.fileAnswers = {path};
    ASSERT_TRUE(run(L"ID_FILE_SAVESLIDERLAYOUT"));
    ASSERT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(prompter.countOf(QStringLiteral("warning")), 0);

    // Count, pitches, overtones and frequency range all differ from the saved layout, so a load
    // that did nothing could not pass.
    makeSliders(5, 200.0f, 0);
    session->linLogConverter(0).setRange(50.0, 8000.0, false);
    const SliderSnapshot current = snapshot();
    const size_t steps = undoSteps();
    prompter.fileAnswers = {path};
    ASSERT_TRUE(run(L"ID_FILE_LOADSLIDERLAYOUT"));
    EXPECT_EQ(prompter.countOf(QStringLiteral("warning")), 0);
    EXPECT_EQ(snapshot().entries, saved.entries);
    EXPECT_EQ(sliders().numSliders, 3);
    EXPECT_DOUBLE_EQ(session->linLogConverter(0).requiredMin(), 90.0);
    // The range was set through converter 0 alone, yet its upper limit is read from converter 1,
    // so a loaded range has to reach both.
    EXPECT_DOUBLE_EQ(session->linLogConverter(1).requiredMax(), 3000.0);
    // The load must be a single step, or the one undo below would take back just a part of it.
    ASSERT_EQ(undoSteps(), steps + 1);

    ASSERT_TRUE(run(L"ID_EDIT_UNDO"));
    EXPECT_EQ(snapshot().entries, current.entries);
    EXPECT_EQ(sliders().numSliders, 5);
    ASSERT_TRUE(run(L"ID_EDIT_REDO"));
    EXPECT_EQ(snapshot().entries, saved.entries);
}

TEST_F(SliderCommandsTest, ABrokenLayoutFileShowsTheErrorAndLeavesTheSliders)
{
    makeSliders(2, 150.0f, 1);
    const SliderSnapshot before = snapshot();
    const size_t steps = undoSteps();
    const QString path = dir.filePath(QStringLiteral("broken.hx"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The text breaks off inside an attribute, so it is not well-formed XML. The note at 300 Hz
    // before the break would show up if a partly read file were applied.
    file.write("<Harmexa releaseVersion=\"7\"><SliderData><Note f=\"300\" o=");
    file.close();
    prompter.fileAnswers = {path};
    // The command counts as executed even though the load fails; the failure is seen in the
    // warning, not in the return value.
    ASSERT_TRUE(run(L"ID_FILE_LOADSLIDERLAYOUT"));
    ASSERT_EQ(prompter.countOf(QStringLiteral("warning")), 1);
    EXPECT_EQ(prompter.shown.back().text, QStringLiteral("The file %1 could not be loaded").arg(path));
    EXPECT_EQ(snapshot(), before);
    // A refused load must not leave an empty step in the history either.
    EXPECT_EQ(undoSteps(), steps);
}

TEST_F(SliderCommandsTest, TheLowestUndertoneBecomesTheFundamentalAndUndoTakesItBack)
{
    makeSliders(1, 100.0f, 3);
    const SliderSnapshot before = snapshot();
    const size_t steps = undoSteps();
    DocumentCommandContext context(*view);
    // Slider 0 has lines at 100, 200, 300 and 400 Hz. Turned over, its fundamental is 400 Hz with
    // undertones at 400/2, 400/3 and 400/4, so the last one lies at the old fundamental of 100 Hz.
    context.useLowestUndertoneAsFundamental(0);
    const OvertoneSlider* s = sliders().slider(0);
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->fundamental, 400.0f);
    EXPECT_EQ(s->numOvertones, 0);
    EXPECT_EQ(s->numUndertones, 3);
    ASSERT_EQ(s->undertoneLines.size(), 3u);
    EXPECT_NEAR(s->undertoneLines.back().frequency, 100.0f, 0.01f);
    EXPECT_EQ(undoSteps(), steps + 1);
    context.undo();
    EXPECT_EQ(snapshot().entries, before.entries);
}

TEST_F(SliderCommandsTest, ALockedLabelFormatIsReadBackUntilUnlocked)
{
    // Two sliders are needed to show that locking slider 1 leaves slider 0 unlocked.
    makeSliders(2, 200.0f, 1);
    DocumentCommandContext context(*view);
    EXPECT_FALSE(context.sliderLabelFormatLocked(1));
    context.lockSliderLabelFormat(1);
    EXPECT_TRUE(context.sliderLabelFormatLocked(1));
    EXPECT_FALSE(context.sliderLabelFormatLocked(0));
    // The lock is held in the label flags: nonzero while locked, and back to 0 once unlocked.
    EXPECT_NE(sliders().slider(1)->labelFlags, 0u);
    context.unlockSliderLabelFormat(1);
    EXPECT_FALSE(context.sliderLabelFormatLocked(1));
    EXPECT_EQ(sliders().slider(1)->labelFlags, 0u);
    // Index 5 is past the two sliders and must be answered with false.
    EXPECT_FALSE(context.sliderLabelFormatLocked(5));
}
