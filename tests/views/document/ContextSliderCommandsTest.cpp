// The slider context-menu commands and the amplitude scale's new-ruler command on a real engine
// and a recording opened from a WAV file: a context menu opened on a slider line makes that slider
// the one the commands act on, a menu opened elsewhere leaves them disabled, and a deleted slider
// is no longer answered.
#include "DocumentFixture.h"

#include "engine/control/facade/AppEngine.h"
#include "engine/control/session/FileSessionViewData.h"
#include "options/CommandIds.h"
#include "options/SliderData.h"
#include "views/FrequencyView.h"
#include "views/ValueScales.h"
#include "views/commands/TQViewBase.h"
#include "views/document/DocumentCommandContext.h"
#include "views/document/EngineViewAdapter.h"

#include <sndfile.h>

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ContextSliderCommandsTestDetail {

constexpr int kRate = 16000;
constexpr int kFrames = 2 * kRate;

bool writeTone(const QString& path)
{
    return DocumentTest::writeSineWav(path, kRate, kFrames, 330.0, 7000.0);
}

// Right-click on a pane the way the window delivers it.
void sendContextMenu(OpenGLChildWindow* pane, QPoint point)
{
    QContextMenuEvent event(QContextMenuEvent::Mouse, point, point);
    QCoreApplication::sendEvent(pane, &event);
}

} // namespace ContextSliderCommandsTestDetail

class ContextSliderCommandsTest : public DocumentTest::DocumentFixture
{
protected:
    void openWithMode(int displayMode)
    {
        const QString path = dir.filePath(QStringLiteral("tone.wav"));
        ASSERT_TRUE(ContextSliderCommandsTestDetail::writeTone(path));
        options().analyzerDisplayMode = displayMode;
        options().windowLayout.windowVisibility |= 0x80;
        engine->initialize();
        openDocument(900, 600);
        session = view->session();
        ASSERT_TRUE(session->openFile(path.toStdWString(), nullptr));
        session->setLayoutRect(QRect(0, 0, 900, 600), false, true, 0);
        ASSERT_TRUE(view->commitChangesAndUpdateViews(true));
        ASSERT_EQ(engine->currentFileSession(), session);
        ASSERT_NE(view->commandInterface(), nullptr);
        makeSliders();
    }

    // Three static sliders at 200, 400 and 600 Hz; the middle one covers only the later part of
    // the time window, so that its time range differs from the others'.
    void makeSliders()
    {
        SliderData& s = sliders();
        s.setTemporal(false);
        s.setNumSliders(3, true);
        for (int i = 0; i < 3; ++i) {
            OvertoneSlider* slider = s.slider(i);
            ASSERT_NE(slider, nullptr);
            s.setSliderFundamental(*slider, 200.0f * float(i + 1), false);
            slider->setNumOvertones(0);
            slider->relativeStart = 0.0;
            slider->relativeEnd = 1.0;
            s.refreshSliderLines(*slider);
        }
        s.slider(1)->relativeStart = 0.5;
        s.slider(1)->relativeEnd = 0.9;
        // Static sliders span the visible window.
        s.setTimeRange(0.0, 2.0, nullptr, true);
    }

    // The painter's pass that places the slider lines on the pane, then the point on the
    // fundamental of slider n at relative time r.
    QPoint onSlider(FrequencyView* pane, int n, double r)
    {
        pane->syncSliderMapper();
        sliders().drawSliders(pane->drawingContext, false);
        sliders().drawBoundariesAndHandles(pane->drawingContext);
        const OvertoneSlider* s = sliders().slider(n);
        const PixelPoint p = pane->drawingContext.toPixel(r, s->fundamental);
        return QPoint(p.x, p.y);
    }

    bool run(const wchar_t* command) { return view->commandInterface()->execute(commandIndexOf(command)); }

    // The enabled and checked states the command's update handler gives an action.
    std::pair<bool, bool> state(const wchar_t* command)
    {
        QAction action;
        action.setEnabled(true);
        EXPECT_TRUE(view->commandInterface()->updateAction(commandIndexOf(command), &action));
        return {action.isEnabled(), action.isChecked()};
    }

    SliderData& sliders() { return session->sliderData(); }

    FileSession* session = nullptr;
};

namespace ContextSliderCommandsTestDetail {
const wchar_t* const kSliderRows[] = {L"ID_NOTESLIDERCONTEXT_SELECTTIMERANGEOFTHISSLIDER",
                                      L"ID_NOTESLIDERCONTEXT_DELETETHISNOTESLIDER",
                                      L"ID_NOTESLIDERCONTEXT_LOCKLABELFORMAT"};
}

TEST_F(ContextSliderCommandsTest, TheSliderUnderTheContextMenuIsTheOneTheCommandsActOn)
{
    openWithMode(2);
    FrequencyView* pane = view->primaryFrequencyView();
    ASSERT_NE(pane, nullptr);
    DocumentCommandContext context(*view);
    for (const wchar_t* row : ContextSliderCommandsTestDetail::kSliderRows)
        EXPECT_FALSE(state(row).first) << QString::fromWCharArray(row).toStdString();

    ContextSliderCommandsTestDetail::sendContextMenu(pane, onSlider(pane, 1, 0.7));
    ASSERT_EQ(context.contextSlider(FrequencyViewRole::Primary), 1);
    EXPECT_EQ(pane->contextSlider(), sliders().slider(1));
    EXPECT_EQ(pane->contextSliderLine().sliderIndex, 1);
    EXPECT_EQ(view->contextPane(), pane);
    for (const wchar_t* row : ContextSliderCommandsTestDetail::kSliderRows)
        EXPECT_TRUE(state(row).first) << QString::fromWCharArray(row).toStdString();

    // Lock label format toggles the lock of that slider only, and the check follows.
    EXPECT_FALSE(state(L"ID_NOTESLIDERCONTEXT_LOCKLABELFORMAT").second);
    ASSERT_TRUE(run(L"ID_NOTESLIDERCONTEXT_LOCKLABELFORMAT"));
    EXPECT_TRUE(context.sliderLabelFormatLocked(1));
    EXPECT_FALSE(context.sliderLabelFormatLocked(0));
    EXPECT_FALSE(context.sliderLabelFormatLocked(2));
    EXPECT_TRUE(state(L"ID_NOTESLIDERCONTEXT_LOCKLABELFORMAT").second);
    ASSERT_TRUE(run(L"ID_NOTESLIDERCONTEXT_LOCKLABELFORMAT"));
    EXPECT_FALSE(context.sliderLabelFormatLocked(1));

    // Select time range selects the slider's own span, not the whole window.
    const std::pair<double, double> span = sliders().sliderTimeRange(*sliders().slider(1));
    const std::pair<double, double> whole = sliders().sliderTimeRange(*sliders().slider(0));
    ASSERT_GT(span.first - whole.first, 0.1);
    ASSERT_TRUE(run(L"ID_NOTESLIDERCONTEXT_SELECTTIMERANGEOFTHISSLIDER"));
    const double spf = session->viewData()->timeRange.secondsPerFrame;
    EXPECT_NEAR(double(session->selection().start) * spf, span.first, 2 * spf);
    EXPECT_NEAR(double(session->selection().end) * spf, span.second, 2 * spf);

    // Delete this note slider removes the 400 Hz slider; the menu's slider is then gone, so the
    // rows no longer answer one (they would otherwise reach the slider that moved into its place).
    ASSERT_TRUE(run(L"ID_NOTESLIDERCONTEXT_DELETETHISNOTESLIDER"));
    ASSERT_EQ(sliders().numSliders, 2);
    EXPECT_FLOAT_EQ(sliders().slider(0)->fundamental, 200.0f);
    EXPECT_FLOAT_EQ(sliders().slider(1)->fundamental, 600.0f);
    EXPECT_EQ(context.contextSlider(FrequencyViewRole::Primary), -1);
    for (const wchar_t* row : ContextSliderCommandsTestDetail::kSliderRows)
        EXPECT_FALSE(state(row).first) << QString::fromWCharArray(row).toStdString();
    ASSERT_TRUE(run(L"ID_NOTESLIDERCONTEXT_DELETETHISNOTESLIDER"));
    EXPECT_EQ(sliders().numSliders, 2);
}

TEST_F(ContextSliderCommandsTest, AMenuOpenedAwayFromTheSlidersLeavesTheRowsDisabled)
{
    openWithMode(2);
    FrequencyView* pane = view->primaryFrequencyView();
    ASSERT_NE(pane, nullptr);
    DocumentCommandContext context(*view);
    ContextSliderCommandsTestDetail::sendContextMenu(pane, onSlider(pane, 0, 0.3));
    ASSERT_EQ(context.contextSlider(FrequencyViewRole::Primary), 0);

    // Between the 200 and 400 Hz lines, in the part of the window the middle slider does not
    // cover: no line within reach.
    const QPoint low = onSlider(pane, 0, 0.2);
    const QPoint middle = onSlider(pane, 1, 0.2);
    ASSERT_GT(std::abs((low - middle).manhattanLength()), 40);
    ContextSliderCommandsTestDetail::sendContextMenu(pane, (low + middle) / 2);
    EXPECT_EQ(context.contextSlider(FrequencyViewRole::Primary), -1);
    EXPECT_EQ(pane->contextSlider(), nullptr);
    for (const wchar_t* row : ContextSliderCommandsTestDetail::kSliderRows)
        EXPECT_FALSE(state(row).first) << QString::fromWCharArray(row).toStdString();
    ASSERT_TRUE(run(L"ID_NOTESLIDERCONTEXT_DELETETHISNOTESLIDER"));
    ASSERT_TRUE(run(L"ID_NOTESLIDERCONTEXT_LOCKLABELFORMAT"));
    EXPECT_EQ(sliders().numSliders, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(context.sliderLabelFormatLocked(i)) << i;
}

TEST_F(ContextSliderCommandsTest, TheSideSpectrumsContextSliderIsDeletedFromItsMenu)
{
    openWithMode(3);
    FrequencyView* side = view->secondaryFrequencyView();
    ASSERT_NE(side, nullptr);
    DocumentCommandContext context(*view);
    // The spectrum has no time axis: every slider spans the pane, and the point keeps away from
    // the pixel where their edges meet.
    sliders().slider(1)->relativeStart = 0.0;
    sliders().slider(1)->relativeEnd = 1.0;
    QPoint point = onSlider(side, 1, 0.5);
    ASSERT_TRUE(side->drawingContext.frequencyVertical);
    point.setX(point.x() > side->drawingContext.width / 2 ? 10 : side->drawingContext.width - 10);
    ContextSliderCommandsTestDetail::sendContextMenu(side, point);
    ASSERT_EQ(context.contextSlider(FrequencyViewRole::Secondary), 1);
    EXPECT_EQ(context.contextSlider(FrequencyViewRole::Primary), -1);
    EXPECT_TRUE(context.contextPaneIsSecondaryFrequencyView());
    EXPECT_TRUE(state(L"ID_NOTESLIDERCONTEXT_DELETETHISNOTESLIDER").first);
    ASSERT_TRUE(run(L"ID_NOTESLIDERCONTEXT_DELETETHISNOTESLIDER"));
    ASSERT_EQ(sliders().numSliders, 2);
    EXPECT_FLOAT_EQ(sliders().slider(0)->fundamental, 200.0f);
    EXPECT_FLOAT_EQ(sliders().slider(1)->fundamental, 600.0f);
}

TEST_F(ContextSliderCommandsTest, TheAmplitudeScalesNewRulerStandsAtTheMenusAmplitude)
{
    openWithMode(2);
    auto* scale = view->paneAs<AmplitudeScale>(PaneIds::WaveAmplitudeScale);
    ASSERT_NE(scale, nullptr);
    const int extent = scale->horizontal() ? scale->geometry.width() : scale->geometry.height();
    const int across = scale->horizontal() ? scale->geometry.height() : scale->geometry.width();
    ASSERT_GT(extent, 20);
    RulerData& rulers = sliders().amplitudeRulers;
    rulers.clear(true);
    DocumentCommandContext context(*view);

    // Two places along the axis, two rulers at their own amplitudes.
    const int along[] = {extent / 4, 3 * extent / 4};
    std::vector<float> expected;
    for (int c : along) {
        const QPoint point = scale->horizontal() ? QPoint(c, across / 2) : QPoint(across / 2, c);
        ContextSliderCommandsTestDetail::sendContextMenu(scale, point);
        double amplitude = -1.0;
        ASSERT_TRUE(context.waveAmplitudeScaleContextAmplitude(amplitude));
        EXPECT_FLOAT_EQ(float(amplitude), float(scale->rulerValueAt(c)));
        ASSERT_TRUE(run(L"ID_AMPLITUDESCALE_NEWRULER"));
        expected.push_back(float(amplitude));
    }
    ASSERT_NE(expected[0], expected[1]);
    std::vector<float> values;
    for (const Ruler& r : rulers.freeRulers)
        values.push_back(r.value);
    std::sort(values.begin(), values.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(values, expected);
}

TEST_F(ContextSliderCommandsTest, TheLowestUndertoneRowTurnsTheContextSliderOver)
{
    openWithMode(2);
    FrequencyView* pane = view->primaryFrequencyView();
    ASSERT_NE(pane, nullptr);
    OvertoneSlider* middle = sliders().slider(1);
    middle->setNumOvertones(2);
    sliders().refreshSliderLines(*middle);
    ASSERT_GE(session->selection().start, session->selection().end);
    EXPECT_FALSE(state(L"ID_SLIDERS_USELOWESTUNDERTONEASFUNDAMENTAL").first);

    ContextSliderCommandsTestDetail::sendContextMenu(pane, onSlider(pane, 1, 0.7));
    ASSERT_EQ(DocumentCommandContext(*view).contextSlider(FrequencyViewRole::Primary), 1);
    EXPECT_TRUE(state(L"ID_SLIDERS_USELOWESTUNDERTONEASFUNDAMENTAL").first);
    ASSERT_TRUE(run(L"ID_SLIDERS_USELOWESTUNDERTONEASFUNDAMENTAL"));
    ASSERT_EQ(sliders().numSliders, 3);
    EXPECT_FLOAT_EQ(sliders().slider(0)->fundamental, 200.0f);
    EXPECT_FLOAT_EQ(sliders().slider(1)->fundamental, 1200.0f);
    EXPECT_EQ(sliders().slider(1)->numUndertones, 2);
    EXPECT_FLOAT_EQ(sliders().slider(2)->fundamental, 600.0f);
}

namespace ContextSliderCommandsTestDetail {

// A main window for the commands that need one.
class PlainMainWindow final : public DocumentMainWindow
{
public:
    MultiOpenGLMdiParentWindow* glWindow() override { return nullptr; }
    QWidget* mainWidget() override { return nullptr; }
    bool activatePane(int) override { return true; }
    void refreshActiveDocument() override {}
    void updateActions() override {}
    void refreshDocumentState() override {}
    void startDeferredUpdateTimer() override {}
    void startFollowUpTimer() override {}
    void pitchCacheUpdateStarted() override {}
    void pitchCacheUpdateFinished() override {}
    void activateDocumentAt(const QPoint&) override {}
    QRect dockedPanelsRect() override { return QRect(); }
};

// The application side of pane context menus: remembers the pane a menu was opened on.
class MenuRecordingApp final : public MainApp
{
public:
    void refreshViews(const char*, const char*, int) override {}
    void newFileWindow() override {}
    void notifyPlayerThreadEnded(int) override {}
    bool openMarkerFile(FileMarker*, bool&) override { return false; }
    bool confirmRequest(MarkerConflictRequest&) override { return false; }
    void applyHotkeys() override {}
    void saveWindowState(void*) override {}
    void restoreWindowState(void*) override {}
    bool showPaneContextMenu(int, const QPoint&, void* pane, bool) override
    {
        menuPane = pane;
        return true;
    }
    bool showWidgetContextMenu(int, const QPoint&, QWidget*, bool) override { return false; }
    std::wstring applicationFolder() override { return std::wstring(); }
    void setContinuousRedraw(bool) override {}
    const void* contextMenuPane() const override { return menuPane; }
    const void* menuPane = nullptr;
};

} // namespace ContextSliderCommandsTestDetail

// "Hide amplitude scale" hides the timeline amplitude scale only when the main window's context
// menu was opened on that scale.
TEST_F(ContextSliderCommandsTest, HidingTheAmplitudeScaleNeedsItsOwnContextMenu)
{
    ContextSliderCommandsTestDetail::PlainMainWindow mainWindow;
    DocumentTest::InstalledMainWindow installed(&mainWindow);
    ContextSliderCommandsTestDetail::MenuRecordingApp menus;
    engine->setMainApp(&menus);
    options().windowLayout.windowVisibility |= 0x8000;
    openWithMode(2);
    // The panes reach the application through the engine's view adapter, as in the program.
    EngineViewAdapter adapter(engine.get());
    render::AppEngine::setInstance(&adapter);
    auto* timelineScale = view->paneAs<AmplitudeScale>(PaneIds::TimelineAmplitudeScale);
    auto* waveScale = view->paneAs<AmplitudeScale>(PaneIds::WaveAmplitudeScale);
    ASSERT_NE(timelineScale, nullptr);
    ASSERT_NE(waveScale, nullptr);

    // No menu yet, then a menu on another pane: the scale stays.
    ASSERT_TRUE(run(L"ID_VIEW_HIDE_AMPLITUDE_SCALE"));
    EXPECT_TRUE(options().windowLayout.windowVisibility & 0x8000);
    ContextSliderCommandsTestDetail::sendContextMenu(waveScale, QPoint(2, 2));
    ASSERT_EQ(menus.menuPane, static_cast<const void*>(static_cast<OpenGLChildWindow*>(waveScale)));
    ASSERT_TRUE(run(L"ID_VIEW_HIDE_AMPLITUDE_SCALE"));
    EXPECT_TRUE(options().windowLayout.windowVisibility & 0x8000);

    // A menu on the timeline amplitude scale itself: hidden.
    ContextSliderCommandsTestDetail::sendContextMenu(timelineScale, QPoint(2, 2));
    ASSERT_TRUE(run(L"ID_VIEW_HIDE_AMPLITUDE_SCALE"));
    EXPECT_FALSE(options().windowLayout.windowVisibility & 0x8000);
    engine->setMainApp(&app);
}
