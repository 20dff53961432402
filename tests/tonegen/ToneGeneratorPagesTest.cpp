// The pages of the "Generate Sound" window over an engine's generator profile (no device): what
// each control writes, what loading shows, and the rules between controls.
#include "../engine/control/facade/fakes/EngineFixture.h"
#include "fakes/WindowPrompter.h"

#include "engine/audio-io/midi/ToneDispatcher.h"
#include "options/AnalyzerData.h"
#include "options/AnalyzerDisplayType.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options-gui/ProgramObjects.h"
#include "options/ToneGeneratorOptions.h"
#include "tonegen/window/ToneGeneratorDialogBase.h"
#include "tonegen/window/ToneGeneratorFundamental.h"
#include "tonegen/window/ToneGeneratorModulation.h"
#include "tonegen/window/ToneGeneratorResonances.h"
#include "tonegen/window/ToneGeneratorSettings.h"
#include "views/FormantPathTimeline.h"
#include "widgets/CustomTabWidget.h"
#include "widgets/FreqRangeWidgetController.h"
#include "widgets/HarmonicAmplitudeEditor.h"
#include "widgets/NumericEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace ToneGeneratorPagesTesting {

using TG = Options::ToneGeneratorOptions;

// Gives one string that holds what the profile saves, so a single comparison covers the stored
// fields together and a failure prints both texts. A field that saveToString leaves out goes
// unnoticed here.
std::wstring xmlOf(TG& record)
{
    std::wstring text;
    record.saveToString(text, false);
    return text;
}

// A user's edit of a number field.
void edit(NumericEditWidget* field, double value)
{
    // Only the spin box is touched; the record changes through the page's own connections, which
    // is what the tests are after.
    field->spinBox()->setValue(value);
}

// Runs the real window over the engine's live generator record. A test puts state into the record,
// opens the window, drives a control and reads the record back. The pages write on each edit, so
// only the factory profile test calls saveData().
class TonePages : public EngineFakes::EngineFixture
{
protected:
    // The base set-up comes first because the record belongs to the engine it provides. Tests
    // assign into *record and never re-point it, so that the window and the test keep looking at
    // the same object.
    void SetUp() override
    {
        EngineFixture::SetUp();
        record = &engine->toneGeneratorOptions();
    }
    // The window goes before the engine whose options its pages work on. A test that has already
    // let its window be destroyed must set the pointer to null, which makes this delete do
    // nothing.
    void TearDown() override
    {
        delete window;
        EngineFixture::TearDown();
    }
    // The window has no parent, so the fixture owns it. A second call overwrites the pointer, so
    // the previous window must be gone by then. State that the controls should show from the start
    // is set before this call.
    ToneGeneratorDialogBase* open()
    {
        window = new ToneGeneratorDialogBase(nullptr);
        return window;
    }

    // As a member it outlives TearDown(), so it is still there while the window is being deleted.
    WindowPrompter prompter;
    TG* record = nullptr;
    ToneGeneratorDialogBase* window = nullptr;
};

TEST_F(TonePages, LoadingThenSavingEveryFactoryProfileLeavesItUnchanged)
{
    ProgramObjects objects;
    ASSERT_TRUE(objects.loadDefaultSettings());
    // Keeps the loop from passing on an empty or nearly empty list.
    ASSERT_GE(objects.toneGeneratorProfiles.profiles.size(), 5u);
    // One window serves all the profiles, so anything a page keeps from the previous profile shows
    // up as a difference in the next.
    open();
    for (const auto& [name, preset] : objects.toneGeneratorProfiles.profiles) {
        *record = preset;
        record->duration = std::round(record->duration); // the duration field holds whole seconds
        // Showing a profile with "one octave" puts "to" one octave from "from" (an unused "to" of
        // a constant pitch included); everything else stays as stored.
        TG expected = *record;
        // The direction is kept and only the distance becomes an octave: from 200 with to 150
        // gives 100, while from 200 with to 200 or more gives 400. Intervals are left out because
        // that type does not use the one-octave limit.
        if (expected.limitToOneOctave && expected.fundamentalType != TG::Intervals)
            expected.fundamentalTo = expected.fundamentalTo < expected.fundamentalFrom ? expected.fundamentalFrom / 2.0
                                                                                       : expected.fundamentalFrom * 2.0;
        // The text is taken from the separate copy before the window touches the record, so
        // changes made by loading are caught as well as those made by saving.
        const std::wstring before = xmlOf(expected);
        window->loadData();
        window->saveData();
        EXPECT_EQ(xmlOf(*record), before) << QString::fromStdWString(name).toStdString();
    }
}

// Each control edit changes exactly its field: the rest of the profile's XML stays as it was.
TEST_F(TonePages, EachControlEditChangesExactlyItsField)
{
    // One row of the table: a label for failure messages, the edit made through the window, and a
    // check that the edit reached the record.
    struct Case
    {
        const char* what;
        std::function<void(ToneGeneratorDialogBase&)> act;
        std::function<bool(const TG&)> holds;
    };
    const Case cases[] = {
        {"breathiness", [](auto& w) { edit(w.fundamentalPage()->m_editSpinBreathiness, 12.5); },
         [](const TG& r) { return r.breathiness == 12.5; }},
        {"waveform", [](auto& w) { w.fundamentalPage()->m_waveformTypeCombo->setCurrentIndex(1); },
         [](const TG& r) { return r.waveformType == TG::WhiteNoiseWaveform; }},
        {"number of harmonics", [](auto& w) { edit(w.fundamentalPage()->m_editSpinNumHarmonics, 7); },
         [](const TG& r) { return r.numHarmonics == 7; }},
        {"amplitude delta",
         [](auto& w) {
             // The tilt type is selected first so that the number field stands for the delta. This
             // row can thus change two fields, the type and the delta, and both are put back
             // below.
             w.fundamentalPage()->m_overtoneAmplitudeCombo->setCurrentIndex(TG::TiltPerOctave);
             edit(w.fundamentalPage()->m_editSpinAmplitudeDBDelta, -3.5);
         },
         [](const TG& r) { return r.harmonicAmplitudeDelta == -3.5; }},
        {"amplitude type", [](auto& w) { w.fundamentalPage()->m_overtoneAmplitudeCombo->setCurrentIndex(3); },
         [](const TG& r) { return r.overtoneAmplitudeType == TG::FlatAmplitude; }},
        {"return to start", [](auto& w) { w.fundamentalPage()->m_returnToStart->click(); },
         [](const TG& r) { return r.returnToStart; }},
        {"duration", [](auto& w) { edit(w.m_duration, 7); }, [](const TG& r) { return r.duration == 7.0; }},
        {"normalisation", [](auto& w) { w.modulationPage()->m_dontNormalizeButton->click(); },
         [](const TG& r) { return r.magnitudeType == TG::NoNormalisation; }},
        {"compress", [](auto& w) { w.modulationPage()->m_compressDynamicRange->click(); },
         [](const TG& r) { return r.compressDynamicRange; }},
        {"apply resonances", [](auto& w) { w.resonancesPage()->m_applyFormantFilter->click(); },
         [](const TG& r) { return r.applyFormantFilter; }},
    };
    open();
    for (const Case& c : cases) {
        // Closing at most schedules the deletion for the event loop, so the pointer is still valid
        // for the direct delete, and the destructor drops any pending event.
        window->close();
        delete window;
        *record = TG();
        // Opened after the reset so that the controls start from the defaults. The reference copy
        // is taken after opening, so anything that opening writes is on both sides of the
        // comparison.
        open();
        TG expected = *record;
        c.act(*window);
        // Checked before the fields are put back, since the comparison below would also pass if
        // the edit had never arrived. A failure here ends the whole test, not just this row.
        ASSERT_TRUE(c.holds(*record)) << c.what;
        // Put the edited field back: everything else must equal the untouched profile.
        TG restored = *record;
        // All ten fields of the table go back in every round, whichever one was edited. A new row
        // needs its field added to this list, or its own edit fails the comparison.
        restored.breathiness = expected.breathiness;
        restored.waveformType = expected.waveformType;
        restored.numHarmonics = expected.numHarmonics;
        restored.harmonicAmplitudeDelta = expected.harmonicAmplitudeDelta;
        restored.overtoneAmplitudeType = expected.overtoneAmplitudeType;
        restored.returnToStart = expected.returnToStart;
        restored.duration = expected.duration;
        restored.magnitudeType = expected.magnitudeType;
        restored.compressDynamicRange = expected.compressDynamicRange;
        restored.applyFormantFilter = expected.applyFormantFilter;
        EXPECT_EQ(xmlOf(restored), xmlOf(expected)) << c.what;
    }
}

// The type alone is changed here; the two check boxes and their record fields have to follow
// without being touched.
TEST_F(TonePages, IntervalsFixReturnToStartOnAndOneOctaveOff)
{
    open();
    ToneGeneratorFundamental& page = *window->fundamentalPage();
    // The row is found by the enum value stored as item data, so the test does not depend on the
    // order of the rows. A missing value gives -1, which clears the selection and fails the checks
    // below.
    page.m_fundamentalTypeCombo->setCurrentIndex(page.m_fundamentalTypeCombo->findData(int(TG::Intervals)));
    EXPECT_TRUE(page.m_returnToStart->isChecked());
    EXPECT_FALSE(page.m_returnToStart->isEnabled());
    EXPECT_FALSE(page.m_octavesOnly->isChecked());
    EXPECT_FALSE(page.m_octavesOnly->isEnabled());
    EXPECT_EQ(record->fundamentalType, TG::Intervals);
    // The forced states must reach the record too, not just the check boxes, because the record is
    // what gets saved.
    EXPECT_TRUE(record->returnToStart);
    EXPECT_FALSE(record->limitToOneOctave);
    // The third row is the overtone-slider type, drawn in italics.
    EXPECT_EQ(page.m_fundamentalTypeCombo->itemData(2).toInt(), TG::OvertoneSliderSteps);
}

TEST_F(TonePages, WhiteNoiseHidesThePitchGroupAndSineWaveBringsItBack)
{
    open();
    ToneGeneratorFundamental& page = *window->fundamentalPage();
    // Attached after the window is open, so layout signals from loading are not counted.
    QSignalSpy layout(&page, &ToneGeneratorFundamental::hasChangedLayout);
    page.m_waveformTypeCombo->setCurrentIndex(TG::WhiteNoiseWaveform);
    // isHidden() reports that the widget itself was hidden, so it gives a useful answer even when
    // the window is not on screen, where isVisible() would be false for everything.
    EXPECT_TRUE(page.m_scaleRange_groupBox->isHidden());
    EXPECT_TRUE(page.m_editSpinBreathiness->isHidden());
    page.m_waveformTypeCombo->setCurrentIndex(TG::SineWaveform);
    EXPECT_FALSE(page.m_scaleRange_groupBox->isHidden());
    // One signal for hiding the group and one for bringing it back.
    EXPECT_EQ(layout.count(), 2);
    // A value edit re-fits nothing.
    edit(page.m_editSpinBreathiness, 30);
    EXPECT_EQ(layout.count(), 2);
}

TEST_F(TonePages, OneHarmonicDisablesSpacingAndAmplitude)
{
    open();
    ToneGeneratorFundamental& page = *window->fundamentalPage();
    page.m_overtoneNumberCombo->setCurrentIndex(TG::SpecifiedCount);
    // A single harmonic has no neighbour to be spaced from or weighed against, so both combos are
    // locked; the step to 2 below frees them again.
    edit(page.m_editSpinNumHarmonics, 1);
    EXPECT_FALSE(page.m_overtoneSpacingCombo->isEnabled());
    EXPECT_FALSE(page.m_overtoneAmplitudeCombo->isEnabled());
    edit(page.m_editSpinNumHarmonics, 2);
    EXPECT_TRUE(page.m_overtoneSpacingCombo->isEnabled());
    // Each number type edits its own field.
    page.m_overtoneNumberCombo->setCurrentIndex(TG::UpToFrequency);
    // The same number field now stands for a frequency limit, so 5000 must go to the maximum
    // frequency.
    edit(page.m_editSpinNumHarmonics, 5000);
    EXPECT_EQ(record->maxHarmonicFrequency, 5000);
    // Still the 2 typed before the switch, which shows that the 5000 did not land in the harmonic
    // count.
    EXPECT_EQ(record->numHarmonics, 2);
}

// Checks both halves of the hand-over: nothing moves while the other thread is calling, and the
// change arrives once the GUI thread runs its events.
TEST_F(TonePages, AMidiNoteFromAnotherThreadMovesFromOnTheGuiThread)
{
    open();
    ToneGeneratorFundamental& page = *window->fundamentalPage();
    ToneDispatcher* dispatcher = engine->toneDispatcher();
    ASSERT_NE(dispatcher, nullptr);
    const SelectedTone a4 = SelectedTone::fromNote(7, 57); // A4, 440 Hz
    // The dispatcher itself is not thread-safe; the tone is in place before the MIDI thread's
    // notification arrives, as the MIDI input adds it under its own lock.
    dispatcher->addTone(nullptr, 0, a4, false);
    std::thread midi([&page] { page.tonesChanged(nullptr, 0, ToneDispatcher::ChangeAdded); });
    // After the join the notification has returned completely, and the lambda's reference to the
    // page is no longer in use. This thread has not run its event loop yet, so queued work is
    // still waiting.
    midi.join();
    // 110 Hz is the value from before the note. A direct update from the MIDI thread would already
    // show 440 here.
    EXPECT_NEAR(page.rangeController()->fromFrequency(), 110.0, 0.01) << "touched off the GUI thread";
    // Delivers the queued change on this thread; without it the controller would stay at 110.
    QCoreApplication::processEvents();
    EXPECT_NEAR(page.rangeController()->fromFrequency(), 440.0, 0.5);
    EXPECT_NEAR(record->fundamentalFrom, 440.0, 0.5);
}

TEST_F(TonePages, CustomAmplitudesSetCustomAndAnnounceOnlyHarmonics)
{
    open();
    ToneGeneratorFundamental& page = *window->fundamentalPage();
    QSignalSpy harmonics(&page, &ToneGeneratorFundamental::hasChangedHarmonics);
    QSignalSpy changed(&page, &ToneGeneratorFundamental::hasChanged);
    // The editor's signal is raised directly in place of a mouse edit.
    emit page.m_harmonicAmplitudeEditor->onSetCustomAmplitudes();
    EXPECT_EQ(record->overtoneAmplitudeType, TG::CustomAmplitude);
    EXPECT_EQ(page.m_overtoneAmplitudeCombo->currentIndex(), TG::CustomAmplitude);
    EXPECT_EQ(harmonics.count(), 1);
    // The combo moves to its custom row without a general change signal, so listeners get one
    // notice for one edit, and it is the harmonics one.
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(TonePages, ModulationTreeChecksParentsAndUnchecksAll)
{
    open();
    ToneGeneratorModulation& page = *window->modulationPage();
    QSignalSpy changed(&page, &ToneGeneratorModulation::hasChanged);
    page.targetItem(4)->setCheckState(0, Qt::Checked); // gradient on the pitch sine's frequency
    EXPECT_TRUE(record->isModifierEnabled(4));
    // Target 2 is the parent of target 4 and was never clicked; a child is of use only when its
    // parent is on, so checking the child switches the parent on in the record and in the tree.
    EXPECT_TRUE(record->isModifierEnabled(2));
    EXPECT_EQ(page.targetItem(2)->checkState(0), Qt::Checked);
    page.targetItem(2)->setCheckState(0, Qt::Unchecked);
    // Unchecking the parent leaves the child's own flag set, so the propagation runs upwards only.
    EXPECT_TRUE(record->isModifierEnabled(4));
    // A lower bound, since one click may announce more than one change when a parent is checked
    // along with it.
    EXPECT_GE(changed.count(), 2);
    page.onUncheckAll();
    // Goes through every id because the child checked earlier is still on under its unchecked
    // parent and must be cleared too.
    for (int id = 0; id < Options::kModifierTargetCount; ++id) {
        EXPECT_FALSE(record->isModifierEnabled(id)) << id;
        // Rows without a check box have no state to compare, so for them only the record is
        // checked.
        if (page.targetItem(id)->flags() & Qt::ItemIsUserCheckable) {
            EXPECT_EQ(page.targetItem(id)->checkState(0), Qt::Unchecked) << id;
        }
    }
    // Folders show the empty page and raise nothing.
    const int before = changed.count();
    page.m_noiseTarget->setCurrentItem(page.targetItem(3));
    EXPECT_EQ(page.m_stackedWidget->currentWidget(), page.m_summaryPage);
    page.m_noiseTarget->setCurrentItem(page.targetItem(11));
    EXPECT_EQ(page.m_stackedWidget->currentWidget(), page.m_normalizationPage);
    // Moving through the tree is navigation, not an edit, so the count must not grow.
    EXPECT_EQ(changed.count(), before);
}

TEST_F(TonePages, GradientRangesReadInTheirUnits)
{
    open();
    ToneGeneratorModulation& page = *window->modulationPage();
    // The volume gradient, linear 50 % to 100 %.
    page.m_noiseTarget->setCurrentItem(page.targetItem(12));
    page.m_linButton->setChecked(true);
    edit(page.m_editSpinScaleMin, 50);
    edit(page.m_editSpinScaleMax, 100);
    // The dB line follows from 20·log10 of the share: 50 % gives 20·log10(0.5) = -6.02 dB and 100
    // % gives 0 dB.
    EXPECT_EQ(page.m_effectiveRangeLabel->text(), QStringLiteral("50.0% to 100.0%\n(-6.02 to 0.00 dB)"));
    // 100 % to 0 % switched to log: 0 dB to -150 dB.
    edit(page.m_editSpinScaleMin, 100);
    edit(page.m_editSpinScaleMax, 0);
    // The switch converts the stored ends as well as the label. 100 % becomes 0 dB; 0 % has no
    // finite logarithm, so -150 dB stands in for it and the label shows it as minus infinity.
    page.m_logButton->setChecked(true);
    // The record numbers its gradients separately from the tree: tree target 12 uses gradient 1.
    const Options::GradientParam& volume = record->gradientParamOrDefault(1);
    EXPECT_DOUBLE_EQ(volume.from, 0.0);
    EXPECT_DOUBLE_EQ(volume.to, -150.0);
    EXPECT_EQ(page.m_effectiveRangeLabel->text(), QStringLiteral("0.0 dB to -\u221E dB"));
    EXPECT_EQ(page.m_logButton->text(), QStringLiteral("log (dB)"));

    // A log gradient on the frequency of the pitch's 5 Hz sine wave.
    record->sineWaveParam(0).frequency = 5.0;
    // The 5 Hz went straight into the record, so the target is selected afterwards to make the
    // page read it.
    page.m_noiseTarget->setCurrentItem(page.targetItem(4));
    page.m_logButton->setChecked(true);
    edit(page.m_editSpinScaleMin, -1200);
    edit(page.m_editSpinScaleMax, 1200);
    // 1200 cents are one octave, a factor of 2, so the 5 Hz sine runs from 5 / 2 = 2.50 Hz to 5 ·
    // 2 = 10.00 Hz.
    EXPECT_EQ(page.m_effectiveRangeLabel->text(), QStringLiteral("-1200 cent to 1200 cent\n(2.50 Hz to 10.00 Hz)"));
}

TEST_F(TonePages, StepGradientsFollowAStepwisePitch)
{
    // Set before opening, so the window loads with a stepwise pitch already in place.
    record->fundamentalType = TG::MajorScale;
    open();
    ToneGeneratorModulation& page = *window->modulationPage();
    page.m_noiseTarget->setCurrentItem(page.targetItem(12));
    page.m_gradientTypeCombo->setCurrentIndex(Options::GradientParam::Steps);
    EXPECT_FALSE(page.m_editSpinNumSteps->isEnabled());
    EXPECT_EQ(page.m_numStepsLabel->text(), QStringLiteral("Steps (from pitch):"));
    // While the field is locked it shows the number of steps the pitch makes, not a count of its
    // own.
    EXPECT_EQ(page.m_editSpinNumSteps->value(), record->fundamentalStepCount(100));
    // A constant pitch on the first page frees the count.
    ToneGeneratorFundamental& first = *window->fundamentalPage();
    // The edit is made on another page, so this also checks that the modulation page is refreshed
    // when the pitch type changes.
    first.m_fundamentalTypeCombo->setCurrentIndex(first.m_fundamentalTypeCombo->findData(int(TG::ConstantPitch)));
    EXPECT_TRUE(page.m_editSpinNumSteps->isEnabled());
    EXPECT_EQ(page.m_numStepsLabel->text(), QStringLiteral("Steps:"));
}

TEST_F(TonePages, LoadPitchStepsNeedsAStepwisePitchAndMakesOneNodePerStep)
{
    open();
    ToneGeneratorResonances& page = *window->resonancesPage();
    // Written to the record without reloading the page; the command looks at the record when it is
    // called.
    record->fundamentalType = TG::ConstantPitch;
    page.onLoadPitchSteps();
    // An assertion, because the next check dereferences the last prompt.
    ASSERT_EQ(prompter.countOf(QStringLiteral("information")), 1);
    EXPECT_EQ(prompter.last(QStringLiteral("information"))->text,
              QStringLiteral("To use this button, select a stepwise fundamental pitch type."));
    EXPECT_TRUE(record->nodes.empty());

    record->fundamentalType = TG::MajorScale;
    // Switched off so that the pitch runs through the scale once and the node count is just its
    // notes.
    record->returnToStart = false;
    page.onLoadPitchSteps();
    ASSERT_EQ(record->nodes.size(), 8u); // the eight notes of the scale
    EXPECT_DOUBLE_EQ(record->nodes.front().timeFraction, 0.0);
    // Starts at 1 because each node is compared with the one before it. The times must rise
    // strictly, so no two steps may share a position.
    for (std::size_t i = 1; i < record->nodes.size(); ++i)
        EXPECT_GT(record->nodes[i].timeFraction, record->nodes[i - 1].timeFraction);
}

TEST_F(TonePages, EditingASelectedNodesFiltersSyncsTheDefaultNodeAndTheOthers)
{
    record->fundamentalType = TG::MajorTriad;
    open();
    ToneGeneratorResonances& page = *window->resonancesPage();
    page.onLoadPitchSteps();
    // At least one node besides the selected one is needed, or the check on the others would prove
    // nothing.
    ASSERT_GE(record->nodes.size(), 2u);
    // The selection lives in the record, so the page has to be reloaded before it shows node 0.
    record->selectedNodeIndex = 0;
    page.loadData();
    ASSERT_FALSE(page.m_selectedNodeImage->isHidden());
    emit page.resetBandwidthsAction()->triggered();
    // The default node was not the selected one, yet it receives the reset bandwidths as well.
    for (const Options::FilterParam& f : record->defaultNode.filters())
        EXPECT_DOUBLE_EQ(f.bandwidth, 100.0);
    for (const ResonanceNode& node : record->nodes)
        EXPECT_EQ(node.filters().size(), record->defaultNode.filters().size());
    // The default node being edited hides the node details.
    record->selectedNodeIndex = -1;
    page.loadData();
    EXPECT_TRUE(page.m_selectedNodeImage->isHidden());
    EXPECT_FALSE(page.m_editSpinTransitionSmoothness->isEnabled());
}

// Each click toggles the button, so the second one must clear what the first one set.
TEST_F(TonePages, ShowResonanceCurveSetsAndClearsTheDisplayFlag)
{
    open();
    ToneGeneratorResonances& page = *window->resonancesPage();
    page.m_showSpectralEnvelope->click();
    EXPECT_TRUE(engine->options().analyzerDisplayType().resonanceCurve);
    page.m_showSpectralEnvelope->click();
    EXPECT_FALSE(engine->options().analyzerDisplayType().resonanceCurve);
}

TEST_F(TonePages, AnUnlistedGeneratorRateIsOfferedLastAndSelected)
{
    // Set before opening because the combo gets its extra row while the window is being loaded.
    engine->deviceOptions().setWaveGeneratorSamplingRate(32000);
    engine->options().analyzerData.resonanceIntensityTop = -20.7;
    open();
    ToneGeneratorSettings& page = *window->settingsPage();
    // Eight listed rates plus the unlisted one, which therefore sits at index 8.
    ASSERT_EQ(page.m_samplingRate->count(), 9);
    EXPECT_EQ(page.m_samplingRate->itemText(8), QStringLiteral("32000"));
    EXPECT_EQ(page.m_samplingRate->currentText(), QStringLiteral("32000"));
    // The fraction is cut off towards zero: -20.7 shows as -20, where rounding would give -21.
    EXPECT_EQ(page.m_resonanceIntensityTop->value(), -20.0);
    page.m_samplingRate->setCurrentIndex(page.m_samplingRate->findText(QStringLiteral("48000")));
    // One choice goes to two places, the device options and the profile record, and the two must
    // agree.
    EXPECT_EQ(engine->deviceOptions().waveGeneratorSamplingRate(), 48000);
    EXPECT_EQ(record->samplingRate, 48000.0);
    edit(page.m_resonanceIntensityRange, 120);
    EXPECT_EQ(engine->options().analyzerData.resonanceIntensityRange, 120.0);
}

TEST_F(TonePages, TransparencyAndTheStoredTab)
{
    open();
    window->m_enableTransparency->setChecked(true);
    window->m_transparencySlider->setValue(65);
    // The slider holds transparency in percent, so 65 gives an opacity of 1 - 0.65 = 0.35. The
    // tolerance is there because Qt keeps the opacity in steps of 1/255.
    EXPECT_NEAR(window->windowOpacity(), 0.35, 0.01);
    window->m_enableTransparency->setChecked(false);
    EXPECT_DOUBLE_EQ(window->windowOpacity(), 1.0);
    window->m_tabWidget->setCurrentIndex(2);
    window->close();
    // close() only schedules the deletion, and no event loop is running to carry it out, so the
    // deferred deletes are sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The object is gone by now; with the old pointer TearDown() would delete it a second time.
    window = nullptr;
    EXPECT_EQ(ToneGeneratorDialogBase::openWindow(), nullptr);
    EXPECT_EQ(engine->options().activeToneGeneratorTab, 2);
    open();
    // The stored index 2 stays in the options, but constructing a window does not apply it.
    EXPECT_EQ(window->m_tabWidget->currentIndex(), 0);
}

} // namespace ToneGeneratorPagesTesting
