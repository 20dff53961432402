// The "Peaks", "Vibrato" and "EGG" tabs of the "Analyzer View" page over a real engine with a
// current recording: what each writes at once and what at the apply, the values the edits cannot
// show, the reset buttons, and that an apply without an edit leaves stored values alone.
#include "fakes/SettingsFixture.h"

#include "dialogs/settings/AnalyzerViewSettingsParent.h"
#include "dialogs/settings/EggSettingsDialog.h"
#include "dialogs/settings/SpectrogramPeaksSettings.h"
#include "dialogs/settings/VibratoSettingsDialog.h"
#include "engine/control/viewmodel/ShortTermWaveViewModel.h"
#include "options/AnalyzerData.h"
#include "options/AnalyzerDisplayType.h"
#include "options/EggVibratoSettings.h"
#include "options/WindowLayout.h"
#include "widgets/NumericEdit.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

#include <memory>

namespace AnalyzerViewTabsTestDetail {

using SettingsFakes::fire;
using SettingsFakes::SettingsFixture;
using Layout = Options::WindowLayout;

// Checks when each of three tabs writes to the options and what it leaves alone. The page is not
// built in SetUp: a test first puts the options into the state it needs and then calls makePage,
// so that the tabs start from those values. From there an edit is either written during the call
// or held until the tab's timer is fired or OnOK is called. Tab pointers are taken from the page,
// so they are valid only after makePage and until TearDown.
class AnalyzerTabs : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        ASSERT_NE(openEmptySession(), nullptr);
    }
    void TearDown() override
    {
        parent.reset();
        SettingsFixture::TearDown();
    }
    void makePage()
    {
        parent = std::make_unique<AnalyzerViewSettingsParent>(nullptr);
        parent->setChangeTracking(true);
    }
    // Types a value into an edit as the user does.
    static void type(NumericEditWidget* edit, double value) { edit->spinBox()->setValue(value); }

    std::unique_ptr<AnalyzerViewSettingsParent> parent;
};

TEST_F(AnalyzerTabs, TheParentHostsFourTabsAndOpensTheVibratoTab)
{
    makePage();
    const char* const titles[] = {"Acoustic", "Peaks", "Vibrato", "EGG"};
    ASSERT_EQ(parent->m_tabWidget->count(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(parent->m_tabWidget->tabText(i), QString::fromLatin1(titles[i]));
    parent->showVibratoTab();
    EXPECT_EQ(parent->m_tabWidget->currentWidget(), parent->m_vibratoSettings);
    parent->m_tabWidget->setCurrentWidget(parent->m_eggSettings);
    // The page answers with the topic of the tab in front, here the EGG tab selected just before.
    EXPECT_EQ(parent->helpTopic(), QStringLiteral("main_egg_display"));
    parent->setChangeTracking(false);
    EXPECT_FALSE(parent->m_eggSettings->changeTracking());
    EXPECT_FALSE(parent->m_peakSettings->changeTracking());
}

TEST_F(AnalyzerTabs, PeaksAreClampedToTheEditsAndAppliedTogether)
{
    Options::AnalyzerData& data = options().analyzerData;
    // More than the edit can hold, so it shows its maximum of 12 instead.
    data.numSpectrogramPeaks = 20;
    data.useSmoothedCurvesForPeaks = true;
    makePage();
    SpectrogramPeaksSettings* peaks = parent->m_peakSettings;
    EXPECT_EQ(peaks->m_numPeaks->value(), 12);
    // isVisibleTo asks whether the box would show if the tab did. Plain isVisible would be false
    // in any case, because the page is never shown.
    EXPECT_FALSE(peaks->m_useSmoothedCurves->isVisibleTo(peaks));

    type(peaks->m_minFrequency, 3000);
    type(peaks->m_maxFrequency, 1000);
    EXPECT_EQ(data.minPeakFrequency, 50.0) << "nothing before the apply";
    fire(peaks->applyTimer);
    // The apply writes what the edit shows, so the stored 20 becomes 12 although the user never
    // touched this edit.
    EXPECT_EQ(data.numSpectrogramPeaks, 12);
    EXPECT_EQ(data.minPeakFrequency, 3000.0) << "no order is enforced";
    EXPECT_EQ(data.maxPeakFrequency, 1000.0);
    EXPECT_TRUE(data.useSmoothedCurvesForPeaks) << "the hidden box keeps its value";
    EXPECT_FALSE(peaks->isModified());

    // A change from elsewhere before the apply wins over the edit.
    peaks->m_displaySpectrogramPeaks->click();
    options().analyzerDisplayType().displaySpectrogramPeaks = false;
    // Called directly while the click is still unapplied; the box has to follow the options and
    // give up the edit.
    peaks->onOptionsChanged();
    EXPECT_FALSE(peaks->m_displaySpectrogramPeaks->isChecked());
}

TEST_F(AnalyzerTabs, VibratoApplyWritesOnlyWhatTheUserChanged)
{
    Options::VibratoDisplaySettings& v = options().vibratoDisplay;
    // The test depends on a stored value that the edit cannot show. With a default inside the
    // edit's range it would prove nothing, so it stops here.
    ASSERT_EQ(v.vibratoFreqMin, -5.0);
    makePage();
    VibratoSettingsDialog* vibrato = parent->m_vibratoSettings;
    EXPECT_EQ(vibrato->m_rateFrom->value(), 0.0) << "below the edit's range";
    EXPECT_EQ(vibrato->m_minimumPeriod->value(), 25.0);

    // Applied through the tab and then through the page. Neither may write the displayed 0 over
    // the stored -5.
    vibrato->OnOK();
    parent->OnOK();
    EXPECT_EQ(v.vibratoFreqMin, -5.0) << "an apply without an edit keeps the stored minimum";

    type(vibrato->m_meanInterval, 350);
    fire(vibrato->applyTimer);
    // The edit shows a thousand times the stored number: 350 / 1000 = 0.35.
    EXPECT_DOUBLE_EQ(v.vibratoMeanInterval, 0.35);
    // This apply did have something to write, yet only the edited field changed. Writing the whole
    // tab back would have turned -5 into 0.
    EXPECT_EQ(v.vibratoFreqMin, -5.0);

    type(vibrato->m_rateFrom, 2);
    fire(vibrato->applyTimer);
    // Once the user edits the minimum itself, its value does replace the stored one.
    EXPECT_EQ(v.vibratoFreqMin, 2.0);
}

TEST_F(AnalyzerTabs, VibratoCurvesSwitchTheViewAtOnce)
{
    Options::BrisantoGraphOptions& o = options();
    // Rate is the only curve on, so the click below leaves the view without any.
    o.vibratoDisplay.showRate = true;
    o.vibratoDisplay.showExtent = false;
    o.windowLayout.setVibratoViewVisible(true);
    makePage();
    VibratoSettingsDialog* vibrato = parent->m_vibratoSettings;

    vibrato->m_showRate->click();
    EXPECT_FALSE(o.windowLayout.isVisible(Layout::VibratoViewBit)) << "no curve left hides the view";
    EXPECT_FALSE(vibrato->m_displayVibratoView->isChecked());
    EXPECT_FALSE(vibrato->m_rateFrom->isEnabled());

    // No curve is checked at this point, so switching the view on has to bring the rate curve back
    // with it.
    vibrato->m_displayVibratoView->click();
    EXPECT_TRUE(vibrato->m_showRate->isChecked()) << "a view needs a curve";
    EXPECT_TRUE(vibrato->m_rateFrom->isEnabled());
    fire(vibrato->applyTimer);
    EXPECT_TRUE(o.windowLayout.isVisible(Layout::VibratoViewBit));
    EXPECT_TRUE(o.vibratoDisplay.showRate);

    // The reset restores the numbers but keeps the curve choices shown.
    vibrato->m_showExtent->click();
    // The two clicks cancel out: the user has touched the box, but it ends unchecked as it began.
    vibrato->m_showExtent->click();
    ASSERT_FALSE(vibrato->m_showExtent->isChecked());
    // Applied before the reset, so that the reset has a stored value to undo.
    type(vibrato->m_maxMeanStep, 700);
    fire(vibrato->applyTimer);
    vibrato->m_defaultSettingsButton->click();
    EXPECT_EQ(vibrato->m_maxMeanStep->value(), 100.0);
    // The reset only fills the edits; the options get the numbers with this apply.
    fire(vibrato->applyTimer);
    EXPECT_FALSE(o.vibratoDisplay.showExtent);
    EXPECT_EQ(o.vibratoDisplay.maxMeanStep, 100.0);
    // Even after a reset and an apply, the stored minimum is -5 and not the 0 at which its edit
    // stops.
    EXPECT_EQ(o.vibratoDisplay.vibratoFreqMin, -5.0);
}

TEST_F(AnalyzerTabs, EggDelayAndCriterionLevelAreWrittenAtOnce)
{
    // Set before the session is opened, because the test needs a session that has a short-term
    // wave model.
    options().windowLayout.setShortTermAudioEggFlags(true);
    FileSession* session = openSession(48000, 4800);
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(session->hasShortTermWaveViewModel());
    makePage();
    EggSettingsDialog* egg = parent->m_eggSettings;
    Options::QMOptions& q = options().eggOptions;
    // The criterion level can be edited only while the DEGG peaks are not in use.
    q.useDEGGPeaks = false;
    egg->updateFromSettings();
    ASSERT_TRUE(egg->m_criterionLevelWidget->isEnabled());
    EXPECT_EQ(egg->m_criterionLevelWidget->value(), 50.0);

    type(egg->m_criterionLevelWidget, 35);
    // Shown in percent and stored as a fraction: 35 / 100 = 0.35.
    EXPECT_DOUBLE_EQ(q.criterionLevel, 0.35);
    type(egg->m_audioDelay, 20);
    EXPECT_EQ(options().eggDisplay.eggAudioDelay, 9.0) << "the edit stops at 9 ms";
    // The delay reaches the wave model in samples: 9 ms at 48000 per second is 0.009 * 48000 =
    // 432.
    EXPECT_EQ(session->shortTermWaveViewModel()->delaySamples(), 432);
    type(egg->m_audioDelay, -3);
    EXPECT_EQ(options().eggDisplay.eggAudioDelay, -0.5);
    // The edit's lower limit is -0.5 ms, so -3 becomes -0.5 and gives -0.0005 * 48000 = -24
    // samples.
    EXPECT_EQ(session->shortTermWaveViewModel()->delaySamples(), -24);
    EXPECT_FALSE(egg->isModified()) << "these two are no edits to apply";
}

TEST_F(AnalyzerTabs, EggViewBoxesAreAppliedAndResetKeepsThem)
{
    Options::BrisantoGraphOptions& o = options();
    o.windowLayout.setShortTermAudioVisible(false);
    o.windowLayout.setShortTermEggVisible(true);
    o.windowLayout.setEggHistoryVisible(true);
    makePage();
    EggSettingsDialog* egg = parent->m_eggSettings;
    EXPECT_TRUE(egg->m_shortTermAudioEggButton->isChecked()) << "one of the two bits is enough";
    EXPECT_TRUE(egg->m_shortTermEGG->isEnabled());

    // The box stands for both short-term bits. Unchecking it has to clear the EGG bit that was set
    // and leave the audio bit clear.
    egg->m_shortTermAudioEggButton->click();
    egg->m_eggHistoryWavegram->click();
    fire(egg->applyTimer);
    EXPECT_FALSE(o.windowLayout.isVisible(Layout::ShortTermAudioBit));
    EXPECT_FALSE(o.windowLayout.isVisible(Layout::ShortTermEggBit));
    EXPECT_FALSE(egg->m_shortTermEGG->isEnabled());
    EXPECT_FALSE(o.eggDisplay.eggHistoryShowWavegram);

    egg->m_usedEGGPeaks->click();
    // Written directly to the options without telling the tab. The 1.5 expected below must
    // therefore come from the reset and not from a re-read.
    o.eggOptions.smoothingRadius = 4.0;
    egg->m_defaultSettingsButton->click();
    EXPECT_TRUE(egg->isModified());
    EXPECT_TRUE(egg->m_usedEGGPeaks->isChecked());
    EXPECT_EQ(egg->m_smoothingRadius->value(), 1.5);
    fire(egg->applyTimer);
    EXPECT_FALSE(o.eggDisplay.eggHistoryShowWavegram) << "the display choices stay";
    EXPECT_TRUE(o.eggOptions.useDEGGPeaks);
    // The peaks box was checked before the reset, but the level edit follows the stored option, so
    // it is looked at after the apply.
    EXPECT_FALSE(egg->m_criterionLevelWidget->isEnabled()) << "enabled from the stored options";

    // An apply of an unmodified page changes nothing.
    o.eggDisplay.eggHistoryShowWavegram = true;
    // Option and box now disagree on purpose: a write would turn the option off, and a re-read
    // would check the box.
    egg->OnOK();
    EXPECT_TRUE(o.eggDisplay.eggHistoryShowWavegram);
    EXPECT_FALSE(egg->m_eggHistoryWavegram->isChecked()) << "and reads nothing";
}

} // namespace AnalyzerViewTabsTestDetail
