// The statistics panel: its check list and Enable boxes, page navigation, sorting and display
// buttons, the controls' initial values, unchanged texts that keep the scroll position, and the
// panel's text for a real window on a generated vibrato tone.
#include "engine/control/readouts/fakes/ReadoutFakes.h"
#include "engine/control/readouts/fakes/VibratoToneSession.h"

#include "dialogs/statistics/AnalysisViewDialog.h"
#include "engine/control/facade/UpdateLevels.h"
#include "engine/control/readouts/AnalysisViewAdapter.h"
#include "engine/control/readouts/AnalysisViewData.h"
#include "engine/control/readouts/AnalysisViewHost.h"
#include "engine/control/readouts/EngineAnalysisSources.h"
#include "foundation/StringTable.h"
#include "widgets/CheckableItemList.h"
#include "widgets/NumericEdit.h"
#include "widgets/SmallButtons.h"
#include "options/AnalyzerDisplayType.h"

#include <QCheckBox>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStackedWidget>
#include <QTextEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace AnalysisViewDialogTestDetail {

using ReadoutFakes::FakeEngine;
using ReadoutFakes::FakeSession;

// The tests build the panel on a host over a fake engine and session, work its widgets as a user
// would, and then compare the host's view data, the engine's options and recorded requests, and
// the widgets. Initial values have to be stored before makePanel, since the panel takes them up
// while it is built. Fixture members outlive the panels, so a test can close one and open another
// on the same state. New documents arrive by timer, which is why tests look at the adapter's timer
// or wait for the text. The last test uses a real engine instead of the fakes.
class StatisticsPanel : public ::testing::Test
{
protected:
    // The panel gets a plain pointer to the fixture's host and must be gone before it; a panel
    // held by a local in the test body is.
    std::unique_ptr<AnalysisViewDialog> makePanel()
    {
        auto panel = std::make_unique<AnalysisViewDialog>(&host);
        return panel;
    }

    StringTableQt strings;
    FakeEngine engine;
    FakeSession session;
    // Takes the engine's address, so it is declared after the engine: it is built later and
    // destroyed earlier.
    AnalysisViewHost host{&engine};
};

TEST_F(StatisticsPanel, CheckListAndEnableBoxesStayInStep)
{
    // 0x20 stands for pitch and 0x02 for vibrato, so the panel starts with two analyses on.
    host.analysisViewData().activeTypes = 0x20 | 0x02;
    auto panel = makePanel();
    QStandardItemModel* model = panel->m_checkableItemList->combo()->standardModel();
    ASSERT_EQ(model->rowCount(), 5);
    EXPECT_EQ(model->item(0)->text(), QStringLiteral("Pitch"));
    EXPECT_EQ(model->item(0)->checkState(), Qt::Checked);
    EXPECT_TRUE(panel->m_enablePitchAnalysis->isChecked());

    // The click takes 0x20 out of 0x22 and leaves 0x02, which also brings the read-outs down to
    // one.
    panel->m_enablePitchAnalysis->click();
    EXPECT_EQ(host.analysisViewData().activeTypes, 0x02u);
    EXPECT_EQ(model->item(0)->checkState(), Qt::Unchecked) << "the Enable box unticks the list item";
    EXPECT_EQ(host.readouts().size(), 1u) << "the read-outs are rebuilt";

    // The opposite direction: a tick in the list adds 0x01 to the active types, giving 0x03 and a
    // second read-out.
    model->item(3)->setCheckState(Qt::Checked); // spectral peaks, through the list
    EXPECT_EQ(host.analysisViewData().activeTypes, 0x02u | 0x01u);
    // List row and page share the index 3, so the box of the item just ticked is the one on this
    // page.
    panel->selectPage(3);
    EXPECT_TRUE(panel->m_enableSpectralPeaks->isChecked()) << "the list item ticks the page's Enable box";
    EXPECT_EQ(host.readouts().size(), 2u);
}

TEST_F(StatisticsPanel, TheSummaryNamesTheCheckedReadouts)
{
    // At most two names are spelled out and the rest are counted: the last case has three bits
    // set, which gives two names and "+ 1 more". With no bit set the text is an invitation to
    // choose.
    const struct
    {
        std::uint32_t types;
        const char* text;
    } cases[] = {
        {0, "Select Analysis"},
        {0x20, "Pitch"},
        {0x20 | 0x10, "Pitch, Harmonics"},
        {0x20 | 0x02 | 0x40, "Pitch, Vibrato + 1 more"},
    };
    for (const auto& c : cases) {
        host.analysisViewData().activeTypes = c.types;
        // A new panel for each case, so the text checked is the one set up at construction and not
        // the result of a click.
        auto panel = makePanel();
        EXPECT_EQ(panel->m_checkableItemList->combo()->displayText(), QString::fromUtf8(c.text)) << c.types;
    }
}

TEST_F(StatisticsPanel, PagesWrapAroundAndThePageIsRemembered)
{
    auto panel = makePanel();
    panel->selectPage(4);
    // The page is kept in the engine's options, not in the panel, so it can outlast the panel.
    EXPECT_EQ(engine.opts.activeAnalysisViewTab, 4);
    // Going forward from the last page, 4, leads to page 0, and going back from there leads to 4
    // again.
    panel->m_forwardButton->click();
    EXPECT_EQ(panel->currentPage(), 0);
    panel->m_backButton->click();
    EXPECT_EQ(panel->currentPage(), 4);
    EXPECT_EQ(panel->m_stackedWidget->currentWidget(), panel->m_eggPage);
    // Neither 7 nor -1 is brought into range by clamping or wrapping; the page and the stored tab
    // both stay at 4.
    panel->selectPage(7);
    panel->selectPage(-1);
    EXPECT_EQ(panel->currentPage(), 4) << "pages outside 0..4 are ignored";
    EXPECT_EQ(engine.opts.activeAnalysisViewTab, 4);
    // The first panel is destroyed before the next is made, so the page can come back only from
    // what was stored outside it.
    panel.reset();
    auto again = makePanel();
    EXPECT_EQ(again->currentPage(), 4);
}

TEST_F(StatisticsPanel, SortButtonsSwitchTheCriterionThenReverseItsDirection)
{
    // Sorting needs a current session; without one the clicks below would change nothing.
    engine.current = &session;
    AnalysisViewData& d = host.analysisViewData();
    // Each criterion has its own direction. Starting with frequency descending and intensity
    // ascending, a click on intensity changes the criterion alone, and a second click turns
    // intensity to descending.
    d.sortByFrequency = true;
    d.sortFrequencyAscending = false;
    d.sortIntensityAscending = true;
    auto panel = makePanel();
    panel->m_sortIntensityButton->click();
    EXPECT_FALSE(d.sortByFrequency);
    EXPECT_TRUE(d.sortIntensityAscending) << "the first click keeps the criterion's direction";
    // The buttons with the suffix _2 are twins acting on the same data, so a click on one has to
    // show on the other.
    EXPECT_TRUE(panel->m_sortIntensityButton_2->isChecked());
    EXPECT_FALSE(panel->m_sortFrequencyButton->isChecked());
    panel->m_sortIntensityButton_2->click();
    EXPECT_FALSE(d.sortIntensityAscending) << "a further click reverses it";
    // Coming back to frequency finds its direction still descending; the next click is the one
    // that turns it.
    panel->m_sortFrequencyButton->click();
    EXPECT_TRUE(d.sortByFrequency);
    EXPECT_FALSE(d.sortFrequencyAscending);
    panel->m_sortFrequencyButton->click();
    EXPECT_TRUE(d.sortFrequencyAscending);
}

TEST_F(StatisticsPanel, WithoutAnOpenFileSortingAndSegmentSelectionDoNothing)
{
    AnalysisViewData& d = host.analysisViewData();
    // The segment is there from the start, so the missing current session is what keeps the
    // selection from being made.
    session.pitchTrack.segment = FrameRange{100, 900};
    auto panel = makePanel();
    panel->m_sortIntensityButton->click();
    panel->m_sortFrequencyButton->click();
    // These are the defaults, frequency first and descending, and neither click may have moved
    // them.
    EXPECT_TRUE(d.sortByFrequency);
    EXPECT_FALSE(d.sortFrequencyAscending);
    EXPECT_TRUE(panel->m_sortFrequencyButton->isChecked());
    EXPECT_FALSE(panel->m_sortIntensityButton->isChecked());
    panel->m_selectWholeSegment->click();
    EXPECT_TRUE(engine.selections.empty());

    // The panel is not rebuilt here: it asks for the current session at the moment of the click,
    // and the range 100 to 900 arrives unchanged.
    engine.current = &session;
    panel->m_selectWholeSegment->click();
    ASSERT_EQ(engine.selections.size(), 1u);
    EXPECT_EQ(engine.selections[0], (FrameRange{100, 900}));
}

TEST_F(StatisticsPanel, DisplayButtonsToggleTheirFlagOnBothPages)
{
    engine.current = &session;
    AnalysisViewData& d = host.analysisViewData();
    auto panel = makePanel();
    ASSERT_TRUE(d.showNoteName);
    panel->m_displayNoteNameButton_2->click();
    EXPECT_FALSE(d.showNoteName);
    EXPECT_FALSE(panel->m_displayNoteNameButton->isChecked());
    EXPECT_FALSE(panel->m_displayNoteNameButton_2->isChecked());
    // The document is not rebuilt within the click; the running timer shows that it has been
    // requested.
    EXPECT_TRUE(host.existingAdapter()->isTimerActive()) << "a change asks for a new document";
}

TEST_F(StatisticsPanel, StoredLimitsShowInTheirEdits)
{
    host.analysisViewData().maxNumHarmonics = 20;
    host.analysisViewData().maxNumPeaks = 25;
    auto panel = makePanel();
    EXPECT_EQ(panel->m_maxNumHarmonics->value(), 20.0);
    EXPECT_EQ(panel->m_maxNumPeaks->value(), 25.0);
    // Now from the control to the data: the spin box works with doubles, and 31.0 is stored as the
    // whole number 31.
    panel->m_maxNumPeaks->spinBox()->setValue(31.0);
    EXPECT_EQ(host.analysisViewData().maxNumPeaks, 31);
}

TEST_F(StatisticsPanel, AnOptionsChangeRefreshesTheControls)
{
    auto panel = makePanel();
    // The data is changed behind the panel's back, so its controls are out of date until the
    // notification below.
    host.analysisViewData().maxNumPeaks = 42;
    host.analysisViewData().showIntensity = false;
    engine.opts.notifyOptionsChanged(nullptr);
    EXPECT_EQ(panel->m_maxNumPeaks->value(), 42.0);
    EXPECT_FALSE(panel->m_displayIntensityButton->isChecked());
    EXPECT_FALSE(panel->m_displayIntensityButton_2->isChecked());
    // Refreshing sets values in the same edits a user types into, and that must not be taken for
    // input and stored.
    EXPECT_EQ(host.analysisViewData().maxNumPeaks, 42) << "a refresh writes nothing back";
}

TEST_F(StatisticsPanel, CollapsingHidesThePagesButNotTheListOrOutput)
{
    auto panel = makePanel();
    // In Qt a child counts as visible only when its window is shown, so the checks below need this
    // call.
    panel->show();
    panel->m_hideControlsButton->click();
    EXPECT_FALSE(host.analysisViewData().expandControlPanel);
    EXPECT_FALSE(panel->m_stackedWidget->isVisible());
    EXPECT_FALSE(panel->m_forwardButton->isVisible());
    EXPECT_TRUE(panel->m_showControlsLabel->isVisible());
    EXPECT_TRUE(panel->m_checkableItemList->isVisible());
    EXPECT_TRUE(panel->m_analysisOutput->isVisible());
    panel->m_showControlsButton->click();
    EXPECT_TRUE(panel->m_stackedWidget->isVisible());
}

TEST_F(StatisticsPanel, TheSameTextTwiceKeepsTheScrollPosition)
{
    auto panel = makePanel();
    // A small window makes the 200 lines overflow; otherwise there would be no scroll range to
    // test.
    panel->resize(300, 200);
    panel->show();
    QString html = QStringLiteral("<html><body>");
    for (int i = 0; i < 200; ++i)
        html += QStringLiteral("<p>line %1</p>").arg(i);
    html += QStringLiteral("</body></html>");
    panel->setAnalysisText(html);
    QScrollBar* bar = panel->m_analysisOutput->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 50);
    // The middle differs from both ends, so a jump to the top or the bottom would be noticed.
    bar->setValue(bar->maximum() / 2);
    const int kept = bar->value();
    panel->setAnalysisText(html);
    EXPECT_EQ(bar->value(), kept);
    // One trailing space makes a different string although it looks the same on screen, so the
    // text is set again and the position is lost.
    panel->setAnalysisText(html + QStringLiteral(" "));
    EXPECT_NE(bar->value(), kept) << "a new text is set";
}

TEST_F(StatisticsPanel, MarkersOnlyBoxAsksForANewDocumentEvenWithoutAFile)
{
    auto panel = makePanel();
    // Unlike the sort buttons, this box works with no current session.
    panel->m_showSelectedMarkersOnly->click();
    EXPECT_TRUE(host.analysisViewData().showMarkersOnly);
    EXPECT_TRUE(host.existingAdapter()->isTimerActive());
}

TEST_F(StatisticsPanel, SmoothingSetsTheFlagsOfTheCurvesOnShow)
{
    // The box writes the flag of each curve on show. With the spectrum alone that is the curve's
    // flag, with the average alone the average's, with both it is both. With neither on show, the
    // fourth case, the average's flag is written.
    const struct
    {
        bool spectrum;
        bool average;
        bool checked;
        bool smoothedCurve;
        bool smoothedAverage;
    } cases[] = {
        {true, false, true, true, false},
        {false, true, true, false, true},
        {true, true, true, true, true},
        {false, false, true, false, true},
        {true, true, false, false, false},
    };
    for (const auto& c : cases) {
        Options::AnalyzerDisplayType& display = engine.opts.analyzerDisplayType();
        display.displaySpectrum = c.spectrum;
        display.displayAverageSpectrum = c.average;
        // Both flags start opposite to the wanted state, so a flag that the click leaves alone can
        // be told from one it sets.
        display.displaySmoothedCurve = !c.checked;
        display.displaySmoothedAverageSpectra = !c.checked;
        auto panel = makePanel();
        // Requests made while the panel was being built are dropped, so that exactly one may
        // remain after the click.
        engine.requestedLevels.clear();
        // The box is put in the opposite state first because a click toggles it: the click then
        // ends at c.checked.
        panel->m_smoothedSpectrumCheckbox->setChecked(!c.checked);
        panel->m_smoothedSpectrumCheckbox->click();
        EXPECT_EQ(display.displaySmoothedCurve, c.smoothedCurve) << c.spectrum << c.average << c.checked;
        EXPECT_EQ(display.displaySmoothedAverageSpectra, c.smoothedAverage) << c.spectrum << c.average << c.checked;
        EXPECT_EQ(engine.requestedLevels, std::vector<EngineUpdateLevel>{EngineUpdateLevel::Analyzers});
    }
}

TEST_F(StatisticsPanel, VibratoCurvesShowTheViewAndUpdateItLater)
{
    engine.opts.vibratoDisplay.showRate = false;
    engine.opts.vibratoDisplay.showExtent = false;
    // With both curves off and the view hidden, the click on the rate has to turn on the curve and
    // the view together.
    engine.opts.windowLayout.setVibratoViewVisible(false);
    auto panel = makePanel();
    EXPECT_FALSE(panel->m_showVibratoRate->isChecked());
    panel->m_showVibratoRate->click();
    EXPECT_TRUE(engine.opts.vibratoDisplay.showRate);
    EXPECT_TRUE(engine.opts.windowLayout.isVisible(Options::WindowLayout::VibratoViewBit));
    EXPECT_TRUE(engine.requestedLevels.empty()) << "the views are updated after a short delay";
    ASSERT_TRUE(ReadoutFakes::VibratoToneSession::waitUntil([&] { return !engine.requestedLevels.empty(); }, 2000));
    EXPECT_EQ(engine.requestedLevels.front(), EngineUpdateLevel::Layout);
    // The extent is off as well, so switching off the rate leaves no curve and the view is hidden
    // again.
    panel->m_showVibratoRate->click();
    EXPECT_FALSE(engine.opts.windowLayout.isVisible(Options::WindowLayout::VibratoViewBit));
}

TEST_F(StatisticsPanel, NothingIsShownWhileThePanelIsHidden)
{
    engine.current = &session;
    host.analysisViewData().activeTypes = 0x20;
    // The fake session runs at 16000 frames per second: this cursor reads as 1.000s, and 32000
    // later reads as 2.000s.
    session.cursor = 16000;
    auto panel = makePanel();
    panel->resize(300, 400);
    panel->show();
    // Returns a check to be run later, as waitUntil calls it repeatedly; an extra pair of brackets
    // runs it at once.
    auto shows = [&](const char* time) {
        return [&panel, time] { return panel->m_analysisOutput->toPlainText().contains(QString::fromUtf8(time)); };
    };
    ASSERT_TRUE(ReadoutFakes::VibratoToneSession::waitUntil(shows("1.000s"), 3000));
    panel->hide();
    session.cursor = 32000;
    host.existingAdapter()->requestUpdate();
    // The condition is never true, so this simply lets events run for a while, giving a wrongly
    // made document time to appear.
    ReadoutFakes::VibratoToneSession::waitUntil([] { return false; }, 300);
    EXPECT_TRUE(shows("1.000s")()) << "no new document while hidden";
    EXPECT_TRUE(host.existingAdapter()->context().dirty) << "the change waits for the panel";
    // No further request is made: the pending change alone has to bring the new text once the
    // panel is visible.
    panel->show();
    EXPECT_TRUE(ReadoutFakes::VibratoToneSession::waitUntil(shows("2.000s"), 3000));
}

TEST_F(StatisticsPanel, DestroyingThePanelReleasesTheAdapter)
{
    auto panel = makePanel();
    // The adapter points at the panel as its view, so it must not remain with the host after the
    // panel is destroyed.
    EXPECT_EQ(host.existingAdapter()->view, panel.get());
    panel.reset();
    EXPECT_EQ(host.existingAdapter(), nullptr);
}

TEST(StatisticsPanelOnARealWindow, AVibratoToneShowsItsPitchRateAndExtent)
{
    StringTableQt strings;
    ReadoutFakes::VibratoToneSession tone;
    ASSERT_EQ(tone.start(), "");
    const int rate = ReadoutFakes::VibratoToneSession::kRate;
    // The marker runs from half a second to two and a half seconds, and the cursor set below, at
    // two seconds, lies within it.
    ASSERT_TRUE(tone.averageMarker(FrameRange{rate / 2, rate / 2 + 2 * rate}, 1, L"sung"));
    tone.session->setCursor(2 * rate);

    EngineAnalysisSources sources(tone.engine.get());
    AnalysisViewHost host(&sources);
    host.analysisViewData().activeTypes = 0x20 | 0x02;
    tone.engine->options().analysisViewUpdatesPerSecond = 50;
    AnalysisViewFrame frame(&host);
    AnalysisViewDialog& panel = frame.dialog();
    // The adapter has to be told to take up the rate that was written to the options above.
    host.existingAdapter()->applyUpdateRate();
    // The session was opened before this panel existed, so the change of session is passed on by
    // hand.
    host.existingAdapter()->onActiveFileSessionChanged(tone.session);
    frame.resize(400, 600);
    frame.show();
    ASSERT_TRUE(frame.updateVisibility());
    ASSERT_TRUE(ReadoutFakes::VibratoToneSession::waitUntil(
        [&] { return panel.m_analysisOutput->toPlainText().contains(QStringLiteral("Marker sung")); }, 5000));

    const QString text = panel.m_analysisOutput->toPlainText();
    const QRegularExpressionMatch mean = QRegularExpression(QStringLiteral("Mean Pitch:\\s*([0-9.]+)\\s*Hz")).match(text);
    ASSERT_TRUE(mean.hasMatch()) << text.toStdString();
    // The deviation is taken in cents, with at most one allowed. Near 220 Hz a cent is about 0.13
    // Hz, so 220.1 Hz, 0.8 cents off, passes and 220.2 Hz, 1.6 cents off, fails.
    EXPECT_NEAR(1200.0 * std::log2(mean.captured(1).toDouble() / 220.0), 0.0, 1.0) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Mean Vibrato Rate:\\s*5\\.5\\s*Hz"))))
        << text.toStdString();
    // The escape is the plus-minus sign, so the text looked for is an extent of 50 cents to either
    // side.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Mean Vibrato Extent:\\s*\u00b150\\s*ct"))))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Vibrato Rate:\\s*5\\.[4-6]\\s*Hz"))));
}

} // namespace AnalysisViewDialogTestDetail
