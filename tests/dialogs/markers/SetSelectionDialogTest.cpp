#include "dialogs/markers/SetSelectionDialog.h"

#include "engine/control/viewmodel/TimeRangeModel.h"
#include "render/DocumentHost.h"

#include <gtest/gtest.h>

#include <QLabel>

#include <vector>

namespace SetSelectionTestDetail {

constexpr int Rate = 48000;

class Session : public render::FileSession
{
public:
    Session() { range.secondsPerFrame = 1.0 / Rate; }
    int windowNumber() const override { return 1; }
    QString filePath() const override { return QString(); }
    QString displayTitle() const override { return QString(); }
    QRect paneRect() const override { return QRect(); }
    render::MainView* mainView() const override { return nullptr; }
    void setPaneLayout(const QRect&, bool, bool, int) override {}
    std::pair<double, double> selectionPixelSpan() override { return {0.0, 0.0}; }
    TimeRangeModel* timeRangeModel() const override { return &range; }
    // What the dialog never asks of a document: a session with no other records.
    render::RulerLists* rulerData() override { return nullptr; }
    bool rulerPixel(int, double, double&, bool&) const override { return false; }
    WaveViewModelOutput* timeRulerWaveModel() const override { return nullptr; }
    WaveViewModelOutput* waveViewModelOutput() const override { return nullptr; }
    TimeRangeModel* waveViewRange() const override { return nullptr; }
    FreqViewModelInput* freqViewModelInput() const override { return nullptr; }
    TimeRulerEventManager* timeRulerEventManager() const override { return nullptr; }
    const LinLogConverter* linLogConverter(int) const override { return nullptr; }
    const FrameNumberFormatter* timeFormat() const override { return nullptr; }
    SliderData* sliderData() const override { return nullptr; }
    void adjustDragAnchor(int&) override {}
    FileMarkerData* fileMarkers() const override { return nullptr; }
    std::int64_t fileId() const override { return 0; }
    FrameRange ltasRange() const override { return FrameRange(); }
    void jumpToMarker(const FileMarker&, bool, bool, bool) override {}
    void notifyCursorListeners(const void*, int, double, int, double) override {}
    void changeMarker(const FileMarkerProperties&, const FileMarker&) override {}
    void snapshotSliders() override {}
    void commitSliderChange(SliderChangeKind) override {}
    void updateFilterPreview() override {}
    void setFixSlidersOnScreen(bool) override {}
    void insertSliderAtSelection() override {}
    mutable TimeRangeModel range;
};

// Records what the dialog asks of the engine.
class Engine : public render::AppEngine
{
public:
    Engine() { setInstance(this); }
    ~Engine() override { setInstance(nullptr); }
    render::FileSession* currentFileSession() const override { return session; }
    void setSelection(const FrameRange& r, int, int, bool) override { selections.push_back(r); }
    void setCursor(int frame, bool clear, bool) override { cursors.push_back({frame, clear}); }
    void notifySelectionDragged(bool cursorMoved) override { dragged.push_back(cursorMoved); }
    // What the dialog never asks for: the engine before its options are loaded.
    Options::BrisantoGraphOptions* options() const override { return nullptr; }
    SearchHistoryData* searchHistory() const override { return nullptr; }
    render::MainApp* mainAppWindow() const override { return nullptr; }
    void clearHoverPosition() override {}
    void setHoverFrame(int) override {}
    void updateViews() override {}
    void setCursorInState(int, bool) override {}
    bool extendSelectionInState(int, int, bool) override { return false; }
    void animateTimeRange(int, int, int, bool) override {}
    void scrollToCursor(render::FileSession*) override {}
    void zoomTimeAtPosition(int, int, double, bool) override {}
    void scrollTimeByWheel(int) override {}
    void addFileMarkerListener(FileMarkerListener*) override {}
    void removeFileMarkerListener(FileMarkerListener*) override {}
    void activateFileSessionByFileId(std::int64_t) override {}
    void setActiveMarker(std::int64_t, bool, bool) override {}
    void notifySingleMarkerChange(FileMarker*) override {}
    void notifySlidersChanged() override {}
    Options::ToneGeneratorOptions* toneGeneratorOptions() const override { return nullptr; }
    void notifyToneGeneratorChanged() override {}
    void commitToneGeneratorDisplaySync(const void*, bool) override {}
    void setFrequencyRange(int, const LinLogConverter&) override {}
    void setContextFrequency(double) override {}
    void requestUpdate(EngineUpdateLevel, bool) override {}
    render::FileSession* session = nullptr;
    std::vector<FrameRange> selections;
    std::vector<std::pair<int, bool>> cursors;
    std::vector<bool> dragged;
};

QString shown(const QDateTimeEdit* edit)
{
    return edit->text();
}


TEST(SetSelectionDialog, WithoutARecordingEverythingIsZeroAndEditsChangeNothing)
{
    Engine engine;
    SetSelectionDialog dialog(nullptr);
    EXPECT_EQ(shown(dialog.m_selStartCtrl), QStringLiteral("00h00m00s.000"));
    EXPECT_EQ(shown(dialog.m_selEndCtrl), QStringLiteral("00h00m00s.000"));
    EXPECT_EQ(shown(dialog.m_selLengthCtrl), QStringLiteral("00h00m00s.000"));
    EXPECT_EQ(dialog.m_lengthLabel->text(), QStringLiteral("Length:"));
    EXPECT_TRUE(dialog.m_frequency->isHidden());
    dialog.m_selEndCtrl->setDateTime(dialog.m_selEndCtrl->dateTime().addSecs(3));
    EXPECT_TRUE(engine.selections.empty());
    EXPECT_TRUE(engine.cursors.empty());
}

TEST(SetSelectionDialog, ShortSelectionsReadAsAPeriodWithItsFrequency)
{
    struct Case
    {
        int frames;
        const char* label;
        const char* frequency; // null: hidden
    };
    const Case cases[] = {{240, "Period:", "200.000 Hz"},
                          {Rate, "Period:", "1.000 Hz"},
                          {Rate + 48, "Length:", nullptr}};
    for (const Case& c : cases) {
        Engine engine;
        Session session;
        engine.session = &session;
        session.range.markerPair = FrameRange(Rate, Rate + c.frames);
        SetSelectionDialog dialog(nullptr);
        EXPECT_EQ(dialog.m_lengthLabel->text(), QString::fromLatin1(c.label)) << c.frames;
        if (c.frequency) {
            EXPECT_FALSE(dialog.m_frequency->isHidden());
            EXPECT_EQ(dialog.m_frequency->text(), QString::fromLatin1(c.frequency));
        } else {
            EXPECT_TRUE(dialog.m_frequency->isHidden());
        }
    }
}

TEST(SetSelectionDialog, EndBeforeStartMovesTheEndByTheLength)
{
    Engine engine;
    Session session;
    engine.session = &session;
    session.range.markerPair = FrameRange(Rate, 2 * Rate);
    SetSelectionDialog dialog(nullptr);
    EXPECT_EQ(shown(dialog.m_selLengthCtrl), QStringLiteral("00h00m01s.000"));
    const QDateTime start = dialog.m_selStartCtrl->dateTime();
    dialog.m_selEndCtrl->setDateTime(start.addMSecs(-500));
    ASSERT_FALSE(engine.selections.empty());
    EXPECT_EQ(engine.selections.back().start, Rate);
    EXPECT_EQ(engine.selections.back().end, 2 * Rate);
    EXPECT_EQ(shown(dialog.m_selEndCtrl), QStringLiteral("00h00m02s.000"));
    EXPECT_EQ(engine.cursors.back(), std::make_pair(Rate, false));
}

TEST(SetSelectionDialog, StartEqualToEndClearsTheSelection)
{
    Engine engine;
    Session session;
    engine.session = &session;
    session.range.markerPair = FrameRange(Rate, 2 * Rate);
    SetSelectionDialog dialog(nullptr);
    dialog.m_selStartCtrl->setDateTime(dialog.m_selEndCtrl->dateTime());
    EXPECT_TRUE(engine.selections.empty());
    ASSERT_FALSE(engine.cursors.empty());
    EXPECT_EQ(engine.cursors.front(), std::make_pair(2 * Rate, true)) << "the selection is cleared";
    EXPECT_EQ(shown(dialog.m_selLengthCtrl), QStringLiteral("00h00m00s.000"));
    EXPECT_EQ(dialog.m_lengthLabel->text(), QStringLiteral("Length:"));
}

TEST(SetSelectionDialog, LongDurationsKeepTheirHours)
{
    Engine engine;
    Session session;
    engine.session = &session;
    // Three and a half hours: measured from a UTC midnight, no daylight-saving hour intrudes.
    session.range.markerPair = FrameRange(0, static_cast<std::int32_t>(3.5 * 3600 * 1000));
    session.range.secondsPerFrame = 0.001;
    SetSelectionDialog dialog(nullptr);
    EXPECT_EQ(shown(dialog.m_selLengthCtrl), QStringLiteral("03h30m00s.000"));
    EXPECT_DOUBLE_EQ(dialog.editSeconds(dialog.m_selLengthCtrl), 3.5 * 3600);
}

} // namespace SetSelectionTestDetail
