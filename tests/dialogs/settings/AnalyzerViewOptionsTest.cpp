// The "Analyzer View" page and its "Acoustic" tab over a real engine with a current recording
// (so that update requests tell the options listeners): immediate boxes with the couplings of the
// panes and orientations, deferred boxes applied half a second later and never dropped by an
// immediate toggle, the spectrum type, the smoothing radius and its unit.
#include "fakes/SettingsFixture.h"

#include "dialogs/settings/AnalyzerOutputOptionsDialog.h"
#include "dialogs/settings/AnalyzerViewSettingsParent.h"
#include "options/AnalyzerDisplayType.h"
#include "options/WindowLayout.h"
#include "widgets/IconTiles.h"
#include "widgets/NumericEdit.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>

#include <functional>
#include <memory>

namespace AnalyzerViewOptionsTestDetail {

using SettingsFakes::SettingsFixture;
using Layout = Options::WindowLayout;

// Drives the settings page the way a user does, by clicking its widgets, and then compares the
// option fields with what the widgets show. Each test gets an open session and a freshly built
// page. Some clicks reach the options before the click returns, while others stay pending until
// the tab's apply timer runs, which the tests trigger through SettingsFakes::fire. A test that
// writes the options directly has to call reloadFromOptions or notifyOptionsChanged before it
// looks at the widgets.
class AcousticTab : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        // A fatal failure here leaves SetUp before the page is built, and the test body is then
        // skipped. TearDown still runs, where resetting the empty pointer does nothing.
        ASSERT_NE(openEmptySession(), nullptr);
        makePage();
    }
    void TearDown() override
    {
        // The page goes first, so that it does not outlive the engine and options that the base
        // fixture takes down.
        parent.reset();
        SettingsFixture::TearDown();
    }
    void makePage()
    {
        parent = std::make_unique<AnalyzerViewSettingsParent>(nullptr);
        parent->setChangeTracking(true);
        // The tab belongs to the page and is only borrowed here. After parent.reset() the pointer
        // dangles until makePage runs again.
        tab = parent->m_acousticSettings;
    }
    Options::AnalyzerDisplayType& display() { return options().analyzerDisplayType(); }
    Layout& layout() { return options().windowLayout; }

    std::unique_ptr<AnalyzerViewSettingsParent> parent;
    AnalyzerOutputOptionsDialog* tab = nullptr;
};

TEST_F(AcousticTab, TheParentHostsTheTabAndPassesItsCallsOn)
{
    ASSERT_EQ(parent->m_tabWidget->count(), 1);
    EXPECT_EQ(parent->m_tabWidget->tabText(0), QStringLiteral("Acoustic"));
    EXPECT_EQ(parent->helpTopic(), QStringLiteral("main_analyzer_output"));
    EXPECT_TRUE(tab->changeTracking());
    parent->setChangeTracking(false);
    EXPECT_FALSE(tab->changeTracking());
    // Tracking goes back on because the click and the apply below need a page that records
    // changes.
    parent->setChangeTracking(true);

    tab->m_normalizeSpectrumButton->click();
    parent->OnOK();
    // Compared with the box itself rather than a fixed value, so the check holds whichever way the
    // option started.
    EXPECT_EQ(display().normalizeSpectrum, tab->m_normalizeSpectrumButton->isChecked()) << "the parent applies its tabs";
    parent->showVibratoTab();
    EXPECT_EQ(parent->m_tabWidget->currentIndex(), 0) << "no vibrato tab yet";
}

// Each case: a starting state, a click, and what the options and the tab show at once.
TEST_F(AcousticTab, ImmediateBoxesChangeTheOptionsAndTheirCouplingsAtOnce)
{
    // Options are prepared by before, the button is looked up in the tab by clicked, and the last
    // two functions judge the result. They take the options and the tab as arguments, so a row
    // captures nothing.
    const struct
    {
        const char* what;
        std::function<void(Options::BrisantoGraphOptions&)> before;
        std::function<QAbstractButton*(AnalyzerOutputOptionsDialog&)> clicked;
        std::function<bool(Options::BrisantoGraphOptions&)> optionsAfter;
        std::function<bool(AnalyzerOutputOptionsDialog&)> shownAfter;
    } cases[] = {
        {"the last pane off turns the other on",
         [](auto& o) { o.analyzerDisplayMode = 2; },
         [](AnalyzerOutputOptionsDialog& t) -> QAbstractButton* { return t.m_longTermViewButton; },
         [](auto& o) { return o.analyzerDisplayMode == 1u; },
         [](auto& t) { return !t.m_longTermViewButton->isChecked() && t.m_secondarySpectrumButton->isChecked(); }},
        {"the spectrogram brings its pane back",
         [](auto& o) {
             // Only the spectrum pane is on and the spectrogram itself is off, so a single click
             // has to set both bit 2 of the mode and displaySpectrogram.
             o.analyzerDisplayMode = 1;
             o.analyzerDisplayType().displaySpectrogram = false;
         },
         [](AnalyzerOutputOptionsDialog& t) -> QAbstractButton* { return t.m_analyzerSpectrogramButton; },
         [](auto& o) { return (o.analyzerDisplayMode & 2u) && o.analyzerDisplayType().displaySpectrogram; },
         [](auto& t) { return t.m_longTermViewButton->isChecked() && t.m_analyzerSpectrogramButton->isChecked(); }},
        {"the spectrum brings its pane back",
         [](auto& o) {
             // The mirrored case: the spectrum's pane is bit 1, and the click has to set it
             // together with displaySpectrum.
             o.analyzerDisplayMode = 2;
             o.analyzerDisplayType().displaySpectrum = false;
         },
         [](AnalyzerOutputOptionsDialog& t) -> QAbstractButton* { return t.m_analyzerSpectrumButton; },
         [](auto& o) { return (o.analyzerDisplayMode & 1u) && o.analyzerDisplayType().displaySpectrum; },
         [](auto& t) { return t.m_secondarySpectrumButton->isChecked(); }},
        {"a horizontal spectrogram makes the spectrum horizontal",
         [](auto& o) {
             // Both start vertical, so the second orientation can only pass the check if the click
             // on the first one changed it too.
             o.windowLayout.spectrogramFrequencyVertical = true;
             o.windowLayout.spectrumFrequencyVertical = true;
         },
         [](AnalyzerOutputOptionsDialog& t) -> QAbstractButton* { return t.m_horizontalSpectrogramFrequency; },
         [](auto& o) { return !o.windowLayout.spectrogramFrequencyVertical && !o.windowLayout.spectrumFrequencyVertical; },
         [](auto& t) {
             // The pane buttons change their pictures with the orientation: tiles 14 and 15 of
             // strip 4 for horizontal. QIcon has no equality operator, so cache keys are compared,
             // which works as long as iconTile hands out copies of the same icon for the same
             // index.
             const IconStrip& strip = iconStrip(4);
             return t.m_horizontalSpectrumFrequency->isChecked() &&
                    t.m_longTermViewButton->icon().cacheKey() == iconTile(strip, 14).cacheKey() &&
                    t.m_secondarySpectrumButton->icon().cacheKey() == iconTile(strip, 15).cacheKey();
         }},
        {"a vertical spectrum makes the spectrogram vertical",
         [](auto& o) {
             // The coupling also runs the other way: both start horizontal and the click is on the
             // spectrum's button.
             o.windowLayout.spectrogramFrequencyVertical = false;
             o.windowLayout.spectrumFrequencyVertical = false;
         },
         [](AnalyzerOutputOptionsDialog& t) -> QAbstractButton* { return t.m_verticalSpectrumFrequency; },
         [](auto& o) { return o.windowLayout.spectrogramFrequencyVertical && o.windowLayout.spectrumFrequencyVertical; },
         [](auto& t) {
             // Tile 0 is the long-term view's picture for the vertical orientation, against tile
             // 14 in the case above.
             return t.m_verticalSpectrogramFrequency->isChecked() &&
                    t.m_longTermViewButton->icon().cacheKey() == iconTile(iconStrip(4), 0).cacheKey();
         }},
        {"the piano of the long-term view",
         [](auto& o) { o.windowLayout.setVisibilityBit(Layout::PianoBit, false); },
         [](AnalyzerOutputOptionsDialog& t) -> QAbstractButton* { return t.m_pianoOnSpectrogram; },
         [](auto& o) { return o.windowLayout.isVisible(Layout::PianoBit); },
         [](auto& t) { return t.m_pianoOnSpectrogram->isChecked(); }},
        {"the generator's resonance curve",
         [](auto& o) { o.analyzerDisplayType().resonanceCurve = false; },
         [](AnalyzerOutputOptionsDialog& t) -> QAbstractButton* { return t.m_resonanceCurveCheckbox; },
         [](auto& o) { return o.analyzerDisplayType().resonanceCurve; },
         [](auto& t) { return t.m_resonanceCurveCheckbox->isChecked(); }},
    };
    // The cases share one tab and one set of options, so anything a case does not set itself
    // carries over from the case before.
    for (const auto& c : cases) {
        // The mode is a pair of bits: 2 is the long-term view, 1 the secondary spectrum, and 3
        // shows both. The first case narrows it to 2; switching that pane off would leave 0, so
        // the tab goes to 1 instead.
        options().analyzerDisplayMode = 3;
        c.before(options());
        // The options were written behind the tab's back. Without this re-read the click would
        // toggle a box that still shows the previous case.
        tab->reloadFromOptions();
        c.clicked(*tab)->click();
        EXPECT_TRUE(c.optionsAfter(options())) << c.what;
        EXPECT_TRUE(c.shownAfter(*tab)) << c.what;
        // An immediate box must leave nothing waiting for the timer.
        EXPECT_FALSE(tab->isModified()) << c.what;
    }
}

TEST_F(AcousticTab, DeferredBoxesApplyTogetherHalfASecondLater)
{
    const bool meanPitch = display().showMeanPitchLine;
    tab->m_displayMeanPitchOnSpectrogram->click();
    tab->m_trackFreqOn2ndSpectrum->click();
    tab->m_spectrum_outline_fill->click();
    EXPECT_EQ(display().showMeanPitchLine, meanPitch) << "not before the timer";
    EXPECT_TRUE(tab->isModified());
    // Runs the pending apply now instead of waiting out the half second.
    SettingsFakes::fire(tab->applyTimer);
    EXPECT_EQ(display().showMeanPitchLine, !meanPitch);
    // A fixed value is expected here, so the test relies on this box being checked in the default
    // options; the click then turned it off.
    EXPECT_FALSE(display().showFreqOn2ndSpectrum);
    // The outline-fill button stands for the stored value 4.
    EXPECT_EQ(display().spectrumType2, 4u);
    EXPECT_FALSE(tab->isModified());
}

// "Mean Pitch" changed but not applied yet, then an immediate box: the pending change is applied
// first and survives the re-read that the immediate change brings.
TEST_F(AcousticTab, APendingEditSurvivesAnImmediateToggle)
{
    const bool meanPitch = display().showMeanPitchLine;
    const bool piano = layout().isVisible(Layout::PianoBit);
    tab->m_displayMeanPitchOnSpectrogram->click();
    // The piano box writes at once while the mean pitch edit is still pending. Had the tab re-read
    // the options without applying that edit first, the mean pitch box would have jumped back to
    // its old state.
    tab->m_pianoOnSpectrogram->click();
    EXPECT_EQ(layout().isVisible(Layout::PianoBit), !piano);
    EXPECT_EQ(display().showMeanPitchLine, !meanPitch) << "the pending edit was applied, not dropped";
    EXPECT_EQ(tab->m_displayMeanPitchOnSpectrogram->isChecked(), !meanPitch);
    EXPECT_FALSE(tab->isModified());
    // The early apply also stops the timer, so no second apply follows.
    EXPECT_FALSE(tab->applyTimer.isActive());
}

TEST_F(AcousticTab, SpectrumTypeButtonsShowOnlyTheStoredValues)
{
    display().spectrumType2 = 2;
    tab->reloadFromOptions();
    EXPECT_TRUE(tab->m_spectrum_outline_monochrome_fill->isChecked());
    // No button stands for 3, so the re-read has to uncheck the one that 2 had checked.
    display().spectrumType2 = 3;
    tab->reloadFromOptions();
    for (QToolButton* button : tab->m_spectrumTypeButtons)
        EXPECT_FALSE(button->isChecked());
    // An unrelated edit forces an apply while no type button is checked.
    tab->m_normalizeSpectrumButton->click();
    SettingsFakes::fire(tab->applyTimer);
    EXPECT_EQ(display().spectrumType2, 3u) << "no button checked: the stored type stays";
}

TEST_F(AcousticTab, SmoothingChangesAtOnceAndTheRadiusShowsItsUnit)
{
    tab->m_smoothedSpectrumCheckbox->click();
    EXPECT_EQ(display().displaySmoothedCurve, tab->m_smoothedSpectrumCheckbox->isChecked());
    tab->m_smoothedCurveRadius->spinBox()->setValue(120);
    EXPECT_DOUBLE_EQ(options().analyzerData.smoothedCurveRadiusHz, 120);
    EXPECT_FALSE(tab->isModified());
    EXPECT_TRUE(tab->m_smoothedCurveRadius->spinBox()->suffix().contains(QStringLiteral("Hz")));

    // The radius is stored twice, in Hz and in percent, and this flag chooses which one the edit
    // shows. The 120 Hz set above stays in its own field while the edit changes to 75.
    options().analyzerData.dynamicSmoothingRadius = true;
    options().analyzerData.smoothedCurveRadiusPercent = 75;
    // This takes the listener path, unlike the direct reloadFromOptions calls in the other tests.
    options().notifyOptionsChanged(nullptr);
    const NumericEditSpinBox* radius = tab->m_smoothedCurveRadius->spinBox();
    EXPECT_DOUBLE_EQ(radius->value(), 75);
    EXPECT_TRUE(radius->suffix().contains(QLatin1Char('%'))) << "a relative radius is a percentage";
    EXPECT_FALSE(radius->suffix().contains(QStringLiteral("Hz")));
    EXPECT_TRUE(tab->m_radiusAbsolute->isChecked());
    // isHidden reads the widget's own flag. isVisible would be false for any widget here, as the
    // page is never shown.
    EXPECT_TRUE(tab->m_radiusRelative->isHidden());
}

TEST_F(AcousticTab, TheParentRemembersItsTab)
{
    options().activeAnalyzerViewTab = 0;
    parent->m_tabWidget->setCurrentIndex(0);
    parent.reset();
    EXPECT_EQ(options().activeAnalyzerViewTab, 0);
    // Written after the old page is gone and before the new one is built, so the new page meets an
    // index out of range and has to fall back to its first tab.
    options().activeAnalyzerViewTab = 5; // more than there are tabs
    makePage();
    EXPECT_EQ(parent->m_tabWidget->currentIndex(), 0);
}

} // namespace AnalyzerViewOptionsTestDetail
