// The document commands against a fake controller: the dispatch, and each group of commands.

#include "fakes/FakeDocumentDialogs.h"
#include "fakes/FakePrompter.h"
#include "fakes/FakeViewCommandContext.h"

#include "foundation/Log.h"
#include "options/AnalyzerDisplayType.h"
#include "options/CommandIds.h"
#include "options/FrequencyConverter.h"
#include "options/WindowLayout.h"
#include "views/commands/TQViewBase.h"
#include "widgets/UndoRedoMenu.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace ViewCommandsTestDetail {

class ViewCommands : public ::testing::Test
{
protected:
    FakeViewCommandContext ctx;
    TQViewBase view{ctx};

    void run(const wchar_t* id)
    {
        const int index = commandIndexOf(id);
        ASSERT_LT(index, CommandCount);
        ASSERT_TRUE(view.execute(index)) << QString::fromWCharArray(id).toStdString();
    }

    // A fresh action after the command's update handler ran on it.
    std::unique_ptr<QAction> updated(const wchar_t* id)
    {
        auto action = std::make_unique<QAction>();
        // Start from the opposite of what a handler would set, so an untouched state shows.
        action->setEnabled(true);
        EXPECT_TRUE(view.updateAction(commandIndexOf(id), action.get())) << QString::fromWCharArray(id).toStdString();
        return action;
    }
};

TEST_F(ViewCommands, DispatchRunsTheHandlersOfTheCommandAndNothingForOthers)
{
    const bool before = ctx.optionRecord.windowLayout.isVisible(Options::WindowLayout::WaveformBit);
    run(L"ID_VIEW_WAVEVIEW");
    EXPECT_EQ(ctx.optionRecord.windowLayout.isVisible(Options::WindowLayout::WaveformBit), !before);
    EXPECT_EQ(ctx.count("requestUpdate(EngineUpdateLayout)"), 1);
    EXPECT_EQ(updated(L"ID_VIEW_WAVEVIEW")->isChecked(), !before);

    QAction action;
    EXPECT_FALSE(view.execute(commandIndexOf(L"ID_FILE_NEW")));
    EXPECT_FALSE(view.updateAction(commandIndexOf(L"ID_TOOLS_ZOOMTOSELECTION"), &action));
    EXPECT_FALSE(view.execute(CommandCount));
    // The normalise command is the main window's; only its update is here.
    EXPECT_FALSE(view.execute(commandIndexOf(L"ID_EDIT_NORMALIZEVOLUME")));
}

TEST_F(ViewCommands, PlayTogglesOnceForTriggersWithin80Milliseconds)
{
    run(L"ID_TOOLS_PLAY");
    run(L"ID_TOOLS_PLAY");
    EXPECT_EQ(ctx.count("togglePlayback"), 1);
    QThread::msleep(100);
    run(L"ID_TOOLS_PLAY");
    EXPECT_EQ(ctx.count("togglePlayback"), 2);
}

TEST_F(ViewCommands, SnapCommandsSwitchBetweenTheFourModes)
{
    struct Step
    {
        const wchar_t* command;
        uint32_t mode;
    };
    const Step steps[] = {
        {L"ID_SNAPOPTIONS_SNAPTOMUSICNOTES", 1}, {L"ID_TOOLBAR_SNAPTOTEMPERED", 3},
        {L"ID_TOOLBAR_SNAPTOTEMPERED", 1},       {L"ID_SNAPOPTIONS_SNAPTOSPECTRALPEAKS", 2},
        {L"ID_SNAPOPTIONS_SNAPTOSPECTRALPEAKS", 0}, {L"ID_TOOLBAR_SNAPTOTEMPERED", 2},
        {L"ID_SNAPOPTIONS_SNAPTOMUSICNOTES", 1},  {L"ID_SNAPOPTIONS_SNAPTOMUSICNOTES", 3},
    };
    ctx.optionRecord.snapMode = 0;
    for (const Step& step : steps) {
        run(step.command);
        EXPECT_EQ(ctx.optionRecord.snapMode, step.mode) << QString::fromWCharArray(step.command).toStdString();
        EXPECT_EQ(updated(L"ID_SNAPOPTIONS_SNAPTOMUSICNOTES")->isChecked(), step.mode == 1);
        EXPECT_EQ(updated(L"ID_SNAPOPTIONS_SNAPTOSPECTRALPEAKS")->isChecked(), step.mode == 2);
        EXPECT_EQ(updated(L"ID_TOOLBAR_SNAPTOTEMPERED")->isChecked(), step.mode == 1 || step.mode == 2);
    }
}

TEST_F(ViewCommands, ResetLayoutRestoresSizesAndKeepsVisibilityAndLookFlags)
{
    Options::WindowLayout& layout = ctx.optionRecord.windowLayout;
    layout.windowVisibility = 0x8A5;
    layout.useVerticalScaleText = true;
    layout.waveformUseDB = true;
    layout.symmetricWaveform = false;
    layout.waveViewHeight2 = 0.7;
    layout.tilingMode = 2;
    layout.fullScreen = true;
    layout.staveDistance = 9;
    ctx.optionRecord.maxAmplitude = 0.25;

    run(L"ID_VIEW_RESETWINDOWLAYOUT");

    EXPECT_EQ(layout.windowVisibility, 0x8A5u);
    EXPECT_TRUE(layout.useVerticalScaleText);
    EXPECT_TRUE(layout.waveformUseDB);
    EXPECT_FALSE(layout.symmetricWaveform);
    EXPECT_DOUBLE_EQ(layout.waveViewHeight2, 0.25);
    EXPECT_EQ(layout.tilingMode, 0u);
    EXPECT_FALSE(layout.fullScreen);
    EXPECT_EQ(layout.staveDistance, 3u);
    EXPECT_DOUBLE_EQ(ctx.optionRecord.maxAmplitude, 1.0);
    EXPECT_EQ(ctx.count("setFrequencyRange(65, 4186)"), 1);
    EXPECT_EQ(ctx.count("setDesiredVisibleSeconds(10)"), 1);
    ASSERT_FALSE(ctx.calls.empty());
    EXPECT_EQ(ctx.calls.back(), "requestUpdate(EngineUpdateAll)");
}

TEST_F(ViewCommands, PaneActionsAreDisabledWithoutTheirPane)
{
    struct Case
    {
        const char* what;
        std::function<void(FakeViewCommandContext&)> setUp;
        const wchar_t* command;
        bool enabled;
    };
    const Case cases[] = {
        {"intensity scale without spectrum pane", [](auto& c) { c.optionRecord.analyzerDisplayMode = 2; },
         L"ID_VIEW_INTENSITYSCALE", false},
        {"intensity scale with spectrum pane", [](auto& c) { c.optionRecord.analyzerDisplayMode = 1; },
         L"ID_VIEW_INTENSITYSCALE", true},
        {"time scale without spectrogram pane", [](auto& c) { c.optionRecord.analyzerDisplayMode = 1; },
         L"ID_VIEW_FREQVIEWSCALE", false},
        {"time scale with spectrogram pane", [](auto& c) { c.optionRecord.analyzerDisplayMode = 3; },
         L"ID_VIEW_FREQVIEWSCALE", true},
        {"slider time range without frequency view",
         [](auto& c) { c.primaryView = false; c.primaryContextSlider = 1; },
         L"ID_NOTESLIDERCONTEXT_SELECTTIMERANGEOFTHISSLIDER", false},
        {"slider time range with a context slider", [](auto& c) { c.primaryContextSlider = 1; },
         L"ID_NOTESLIDERCONTEXT_SELECTTIMERANGEOFTHISSLIDER", true},
        {"delete slider without any frequency view",
         [](auto& c) { c.primaryView = false; c.primaryContextSlider = 1; },
         L"ID_NOTESLIDERCONTEXT_DELETETHISNOTESLIDER", false},
        {"delete slider of the secondary view that opened the menu",
         [](auto& c) { c.secondaryView = true; c.contextSecondary = true; c.secondaryContextSlider = 0; },
         L"ID_NOTESLIDERCONTEXT_DELETETHISNOTESLIDER", true},
        {"delete slider: the secondary view did not open the menu",
         [](auto& c) { c.secondaryView = true; c.secondaryContextSlider = 0; },
         L"ID_NOTESLIDERCONTEXT_DELETETHISNOTESLIDER", false},
        {"lock label format without context slider", [](auto&) {}, L"ID_NOTESLIDERCONTEXT_LOCKLABELFORMAT", false},
        {"lowest undertone, empty selection, no context slider", [](auto&) {},
         L"ID_SLIDERS_USELOWESTUNDERTONEASFUNDAMENTAL", false},
        {"lowest undertone with a selection", [](auto& c) { c.selection = true; },
         L"ID_SLIDERS_USELOWESTUNDERTONEASFUNDAMENTAL", true},
        {"lowest undertone with a context slider", [](auto& c) { c.primaryContextSlider = 2; },
         L"ID_SLIDERS_USELOWESTUNDERTONEASFUNDAMENTAL", true},
    };
    for (const Case& c : cases) {
        FakeViewCommandContext context;
        TQViewBase commands(context);
        c.setUp(context);
        QAction action;
        ASSERT_TRUE(commands.updateAction(commandIndexOf(c.command), &action)) << c.what;
        EXPECT_EQ(action.isEnabled(), c.enabled) << c.what;
    }
}

TEST_F(ViewCommands, TranscribeToolIsUncheckedWithoutItsViewAndShowsThePitchFirst)
{
    ctx.primaryView = false;
    ctx.transcribing = true;
    EXPECT_FALSE(updated(L"ID_USE_TRANSCRIBE_TOOL")->isChecked());

    ctx.primaryView = true;
    ctx.transcribing = false;
    ctx.optionRecord.analyzerDisplayType().displayPitch = 0;
    run(L"ID_USE_TRANSCRIBE_TOOL");
    EXPECT_TRUE(ctx.optionRecord.analyzerDisplayType().pitchOnSpectrogram());
    EXPECT_EQ(ctx.count("toggleTranscribeTool(primary)"), 1);
    EXPECT_EQ(ctx.calls.back(), "refreshCommands()");
    EXPECT_TRUE(updated(L"ID_USE_TRANSCRIBE_TOOL")->isChecked());
}

TEST_F(ViewCommands, EditingActionsFollowTheSelectionAndTheHistory)
{
    for (const wchar_t* id : {L"ID_EDIT_CUT", L"ID_EDIT_COPY", L"ID_EDIT_CROPTOSELECTION",
                              L"ID_EDIT_REPLACEWITHSILENCE", L"ID_INSERTNOTESLIDER", L"ID_SLIDERS_SORTASCENDING"}) {
        ctx.selection = false;
        EXPECT_FALSE(updated(id)->isEnabled());
        ctx.selection = true;
        EXPECT_TRUE(updated(id)->isEnabled());
    }
    ctx.selection = false;
    ctx.frames = 0;
    EXPECT_FALSE(updated(L"ID_EDIT_NORMALIZEVOLUME")->isEnabled());
    ctx.frames = 1;
    EXPECT_TRUE(updated(L"ID_EDIT_NORMALIZEVOLUME")->isEnabled());

    EXPECT_FALSE(updated(L"ID_EDIT_UNDO")->isEnabled());
    ctx.undoNames = {L"Cut"};
    EXPECT_TRUE(updated(L"ID_EDIT_UNDO")->isEnabled());
    run(L"ID_EDIT_UNDO");
    const std::vector<std::string> expected = {"stopAll()", "undo()", "refreshCommands()"};
    EXPECT_EQ(ctx.calls, expected);
    EXPECT_FALSE(updated(L"ID_EDIT_UNDO")->isEnabled());
    EXPECT_TRUE(updated(L"ID_EDIT_REDO")->isEnabled());
}

TEST_F(ViewCommands, FilterActionsNeedAFilter)
{
    const wchar_t* ids[] = {L"ID_FILTER_FILTERPLAYBACK", L"ID_FILTER_APPLYFILTERS", L"ID_FILTER_ISINCLUSIVE",
                            L"ID_FILTER_ISEXCLUSIVE"};
    for (const wchar_t* id : ids)
        EXPECT_FALSE(updated(id)->isEnabled());
    ctx.sliders.filters.filters.emplace_back();
    for (const wchar_t* id : ids)
        EXPECT_TRUE(updated(id)->isEnabled());

    run(L"ID_FILTER_ISEXCLUSIVE");
    EXPECT_FALSE(ctx.sliders.filters.inclusive);
    EXPECT_TRUE(updated(L"ID_FILTER_ISEXCLUSIVE")->isChecked());
    EXPECT_FALSE(updated(L"ID_FILTER_ISINCLUSIVE")->isChecked());
    const bool active = ctx.sliders.filters.active;
    run(L"ID_FILTER_FILTERPLAYBACK");
    EXPECT_EQ(ctx.sliders.filters.active, !active);
    EXPECT_EQ(ctx.count("updateFilterPreview"), 2);

    run(L"ID_FILTER_DELETEALL");
    EXPECT_TRUE(ctx.sliders.filters.isEmpty());
    EXPECT_EQ(ctx.count("repaintFrequencyView(primary)"), 1);
    EXPECT_FALSE(updated(L"ID_FILTER_APPLYFILTERS")->isEnabled());
}

TEST_F(ViewCommands, MergeNeedsTwoSelectedMarkersAndDeleteOne)
{
    const int counts[] = {0, 1, 2};
    for (int n : counts) {
        ctx.selectedMarkers = n;
        EXPECT_EQ(updated(L"ID_MARKERS_MERGE")->isEnabled(), n >= 2) << n;
        EXPECT_EQ(updated(L"ID_MARKER_DELETE")->isEnabled(), n >= 1) << n;
    }
    run(L"ID_MARKER_THUMB_DOWN");
    run(L"ID_MARKER_INSERTRANGEMARKER");
    EXPECT_EQ(ctx.count("addMarker(false, -4)"), 1);
    EXPECT_EQ(ctx.count("addMarker(false, -6)"), 1);

    run(L"ID_MARKER_EDITFILEDESCRIPTION");
    EXPECT_EQ(ctx.count("activateFirstMarker"), 0);
    ctx.markers = 3;
    run(L"ID_MARKER_EDITFILEDESCRIPTION");
    EXPECT_EQ(ctx.count("activateFirstMarker"), 1);
}

TEST_F(ViewCommands, NoteNamesSetTheDefaultAndTheDocumentToTheSameValue)
{
    ctx.defaults.showNoteName = true;
    ctx.sliders.showNoteName = true;
    run(L"ID_TOOLBAR_SHOW_NOTENAME");
    EXPECT_FALSE(ctx.defaults.showNoteName);
    EXPECT_FALSE(ctx.sliders.showNoteName);

    // They differ: the default decides.
    ctx.defaults.showFrequency = false;
    ctx.sliders.showFrequency = false;
    ctx.defaults.showNoteName = false;
    ctx.sliders.showNoteName = true;
    run(L"ID_TOOLBAR_SHOW_NOTENAME");
    EXPECT_TRUE(ctx.defaults.showNoteName);
    EXPECT_TRUE(ctx.sliders.showNoteName);
    EXPECT_TRUE(updated(L"ID_TOOLBAR_SHOW_NOTENAME")->isChecked());
    EXPECT_EQ(ctx.count("markSliderLabelsChanged(primary)"), 2);
    EXPECT_EQ(ctx.count("requestUpdate(EngineUpdateAnalyzers)"), 2);

    run(L"ID_TOOLBAR_SHOW_FREQUENCY");
    EXPECT_TRUE(ctx.defaults.showFrequency);
    EXPECT_TRUE(ctx.sliders.showFrequency);
}

TEST_F(ViewCommands, SharpAccidentalTogglesTheConvertersNames)
{
    FrequencyConverter& converter = FrequencyConverter::instance();
    const bool before = converter.useSharpAccidental();
    run(L"ID_USESHARPACCIDENTAL");
    EXPECT_EQ(converter.useSharpAccidental(), !before);
    EXPECT_EQ(updated(L"ID_USESHARPACCIDENTAL")->isChecked(), !before);
    run(L"ID_USESHARPACCIDENTAL");
    EXPECT_EQ(converter.useSharpAccidental(), before);
}

TEST_F(ViewCommands, VideoIsOnlyShownAndNeverChecked)
{
    ctx.optionRecord.windowLayout.setVideoViewVisible(false);
    run(L"ID_VIEW_VIDEO");
    run(L"ID_VIEW_VIDEO");
    EXPECT_TRUE(ctx.optionRecord.windowLayout.isVisible(Options::WindowLayout::VideoViewBit));
    auto action = updated(L"ID_VIEW_VIDEO");
    EXPECT_TRUE(action->isCheckable());
    EXPECT_FALSE(action->isChecked());
}

TEST_F(ViewCommands, DisplayModeChangesOnlyWhenDifferent)
{
    ctx.optionRecord.setAnalyzerDisplayMode(3);
    run(L"ID_DISPLAY_SHOW_SPECTROGRAM_SPECTRUM");
    EXPECT_TRUE(ctx.calls.empty());
    run(L"ID_DISPLAY_SHOWONLYSPECTRUM");
    EXPECT_EQ(ctx.optionRecord.analyzerDisplayMode, 1u);
    const std::vector<std::string> expected = {"requestUpdate(EngineUpdateLayout)", "refreshCommands()"};
    EXPECT_EQ(ctx.calls, expected);
}

TEST_F(ViewCommands, WaveformStylesSetBothFlags)
{
    struct Style
    {
        const wchar_t* id;
        bool symmetric;
        bool decibel;
    };
    const Style styles[] = {
        {L"ID_WAVEFORM_SYMMETRIC_LINEAR", true, false},
        {L"ID_WAVEFORM_SYMMETRIC_DECIBEL", true, true},
        {L"ID_WAVEFORM_SKYLINE_LINEAR", false, false},
        {L"ID_WAVEFORM_SKYLINE_DECIBEL", false, true},
    };
    for (const Style& style : styles) {
        run(style.id);
        EXPECT_EQ(ctx.optionRecord.windowLayout.symmetricWaveform, style.symmetric);
        EXPECT_EQ(ctx.optionRecord.windowLayout.waveformUseDB, style.decibel);
        for (const Style& other : styles)
            EXPECT_EQ(updated(other.id)->isChecked(), other.id == style.id);
    }
    EXPECT_EQ(ctx.count("notifyCustomUIListeners"), 4);
}

TEST_F(ViewCommands, AmplitudeScaleIsHiddenOnlyFromItsOwnContextMenu)
{
    ctx.optionRecord.windowLayout.setTimelineAmplitudeScaleVisible(true);
    run(L"ID_VIEW_HIDE_AMPLITUDE_SCALE");
    EXPECT_TRUE(ctx.optionRecord.windowLayout.isVisible(Options::WindowLayout::TimelineAmplitudeScaleBit));
    ctx.amplitudeScaleIsContextPane = true;
    ctx.mainWindow = false;
    run(L"ID_VIEW_HIDE_AMPLITUDE_SCALE");
    EXPECT_TRUE(ctx.optionRecord.windowLayout.isVisible(Options::WindowLayout::TimelineAmplitudeScaleBit));
    ctx.mainWindow = true;
    run(L"ID_VIEW_HIDE_AMPLITUDE_SCALE");
    EXPECT_FALSE(ctx.optionRecord.windowLayout.isVisible(Options::WindowLayout::TimelineAmplitudeScaleBit));
    EXPECT_EQ(ctx.count("requestUpdate(EngineUpdateLayout)"), 1);
}

TEST_F(ViewCommands, RulerCommandsAddAndRemoveTheContextRuler)
{
    run(L"ID_FREQSCALE_NEWRULER");
    EXPECT_TRUE(ctx.sliders.rulers.freeRulers.empty());
    ctx.contextFrequencyHz = 440.0;
    ctx.rulersShared = true;
    run(L"ID_FREQSCALE_NEWRULER");
    ASSERT_EQ(ctx.sharedRulers.freeRulers.size(), 1u);
    EXPECT_TRUE(ctx.sliders.rulers.freeRulers.empty());
    EXPECT_FLOAT_EQ(ctx.sharedRulers.freeRulers.front().value, 440.0f);

    ctx.sharedRulers.contextRuler = &ctx.sharedRulers.freeRulers.front();
    run(L"ID_FREQSCALE_DELETERULER");
    EXPECT_TRUE(ctx.sharedRulers.freeRulers.empty());
    EXPECT_EQ(ctx.sharedRulers.contextRuler, nullptr);

    run(L"ID_AMPLITUDESCALE_NEWRULER");
    EXPECT_TRUE(ctx.sliders.amplitudeRulers.freeRulers.empty());
    ctx.waveAmplitudeScaleAmplitude = -12.0;
    ctx.optionRecord.windowLayout.waveformUseDB = true;
    run(L"ID_AMPLITUDESCALE_NEWRULER");
    ASSERT_EQ(ctx.sliders.amplitudeRulers.freeRulers.size(), 1u);
    EXPECT_TRUE(ctx.sliders.amplitudeRulers.valuesInDecibel);
    EXPECT_EQ(ctx.count("notifyToneGeneratorChanged"), 3);
}

TEST_F(ViewCommands, LabelFormatLockTogglesOnTheContextSlider)
{
    ctx.primaryContextSlider = 4;
    auto action = updated(L"ID_NOTESLIDERCONTEXT_LOCKLABELFORMAT");
    EXPECT_TRUE(action->isEnabled());
    EXPECT_FALSE(action->isChecked());
    run(L"ID_NOTESLIDERCONTEXT_LOCKLABELFORMAT");
    EXPECT_EQ(ctx.count("lockSliderLabelFormat(4)"), 1);
    EXPECT_TRUE(updated(L"ID_NOTESLIDERCONTEXT_LOCKLABELFORMAT")->isChecked());
    run(L"ID_NOTESLIDERCONTEXT_LOCKLABELFORMAT");
    EXPECT_EQ(ctx.count("unlockSliderLabelFormat(4)"), 1);
}

TEST_F(ViewCommands, SliderLayoutThatFailsToLoadShowsTheErrorAndStillUpdatesTheViews)
{
    FakePrompter prompter;
    prompter.fileAnswers = {QStringLiteral("/tmp/missing.hx")};
    ctx.fileError = L"no such file";
    run(L"ID_FILE_LOADSLIDERLAYOUT");
    ASSERT_EQ(prompter.countOf(QStringLiteral("warning")), 1);
    EXPECT_EQ(prompter.shown.back().title, QStringLiteral("Error"));
    EXPECT_EQ(prompter.shown.back().text, QStringLiteral("The file /tmp/missing.hx could not be loaded"));
    EXPECT_EQ(prompter.shown.front().filter, QStringLiteral("Overtone Slider Layout Files (*.hx);;All Files (*.*)"));
    EXPECT_EQ(ctx.count("commitChangesAndUpdateViews(true)"), 1);

    // Cancelled: nothing is loaded and nothing updated.
    run(L"ID_FILE_LOADSLIDERLAYOUT");
    EXPECT_EQ(ctx.count("loadSliderLayout"), 1);
    EXPECT_EQ(ctx.count("commitChangesAndUpdateViews"), 1);
}

TEST_F(ViewCommands, SlidersSavedOrExportedWithAnyErrorShowItAndKeepRunning)
{
    FakePrompter prompter;
    FakeDocumentDialogs dialogs;
    dialogs.midiFile = QStringLiteral("/tmp/out.mid");
    prompter.fileAnswers = {QStringLiteral("/tmp/layout.hx")};
    ctx.fileError = L"disk full";
    ctx.nmException = false;
    EXPECT_NO_THROW(run(L"ID_FILE_SAVESLIDERLAYOUT"));
    EXPECT_NO_THROW(run(L"ID_FILE_EXPORTNOTESLIDERSASMIDI"));
    ASSERT_EQ(prompter.countOf(QStringLiteral("warning")), 2);
    EXPECT_EQ(prompter.shown.back().text, QStringLiteral("disk full"));
    EXPECT_EQ(ctx.count("exportSlidersAsMidi(/tmp/out.mid)"), 1);
}

TEST_F(ViewCommands, DialogCommandsAreDisabledUntilTheirDialogIsInstalled)
{
    ctx.primaryContextSlider = 1;
    // The file information's update is dispatched; those of the other dialog commands are not
    // routed and are called by name.
    using Update = void (TQViewBase::*)(QAction*);
    const struct
    {
        const char* what;
        Update update;
    } updates[] = {
        {"file information", nullptr},
        {"insert silence", &TQViewBase::OnUpdateEditInsertsilence},
        {"export sliders as MIDI", &TQViewBase::OnUpdateFileExportnoteslidersasmidi},
        {"save data point", &TQViewBase::OnUpdateFileSavedatapoint},
        {"set slider frequency", &TQViewBase::OnUpdateSetSliderFrequency},
    };
    auto enabled = [this](Update update) {
        if (!update)
            return updated(L"ID_FILE_FILEINFO")->isEnabled();
        QAction action;
        (view.*update)(&action);
        return action.isEnabled();
    };
    for (const auto& u : updates)
        EXPECT_FALSE(enabled(u.update)) << u.what;

    FakeDocumentDialogs dialogs;
    for (const auto& u : updates)
        EXPECT_TRUE(enabled(u.update)) << u.what;

    dialogs.sliderFrequency = 220.0;
    run(L"ID_NOTESLIDERCONTEXT_SETFREQUENCY");
    EXPECT_EQ(ctx.count("setSliderFrequency(1, 220)"), 1);
    EXPECT_EQ(ctx.count("repaintFrequencyView(primary)"), 1);

    dialogs.ready = false;
    run(L"ID_FILE_SAVEDATAPOINT");
    EXPECT_EQ(dialogs.opened.back(), "exportData");
    EXPECT_EQ(ctx.count("exportData"), 0);
    dialogs.ready = true;
    run(L"ID_FILE_SAVEDATAPOINT");
    EXPECT_EQ(ctx.count("exportData"), 1);
    EXPECT_EQ(ctx.count("beep"), 1);
}

TEST_F(ViewCommands, ToolbarUndoFillsItsMenuAndSeveralStepsRunInOnePass)
{
    // The process logger keeps its file open for good, so the folder outlives this test.
    static QTemporaryDir logDir;
    ASSERT_TRUE(logDir.isValid());
    const QByteArray logPath = logDir.filePath(QStringLiteral("steps.log")).toUtf8();
    Logger& logger = Logger::instance();
    const int level = logger.level();
    if (!logger.hasFile())
        logger.open(logPath.constData(), LogMessage, true);
    logger.setLevel(LogMessage);

    ctx.undoNames = {L"Step C", L"Step B", L"Step A", L"Step 0"};
    UndoRedoMenu menu;
    QAction action;
    action.setMenu(&menu);
    view.OnToolbarUpdateEditUndo(&action);
    EXPECT_TRUE(action.isEnabled());
    ASSERT_EQ(menu.list()->count(), 4);
    EXPECT_EQ(menu.list()->item(0)->text(), QStringLiteral("Step C"));

    ASSERT_TRUE(logger.hasFile());
    logger.flush();
    const qint64 logSizeBefore = QFileInfo(QString::fromStdString(logger.path())).size();
    view.undoSteps(3);
    EXPECT_EQ(ctx.count("undo"), 3);
    EXPECT_EQ(ctx.count("refreshCommands"), 1);
    EXPECT_EQ(ctx.calls.back(), "refreshCommands()");
    const std::vector<std::wstring> left = {L"Step 0"};
    EXPECT_EQ(ctx.undoNames, left);
    logger.flush();
    logger.setLevel(level);

    // The request and its end are in the log, whichever file the process logs to.
    QFile file(QString::fromStdString(logger.path()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_TRUE(file.seek(logSizeBefore));
    auto decode = QStringDecoder(QStringDecoder::Utf16LE);
    const QString text = decode(file.readAll());
    EXPECT_EQ(text.count(QLatin1String("Calling Undo List with selNum=3")), 1);
    EXPECT_EQ(text.count(QLatin1String("finished UndoList Operation")), 1);

    view.OnToolbarUpdateEditRedo(&action);
    EXPECT_TRUE(action.isEnabled());
    EXPECT_EQ(menu.list()->count(), 3);
    EXPECT_EQ(menu.list()->item(0)->text(), QStringLiteral("Step A"));

    // No steps: the engine is still stopped and the commands updated.
    ctx.calls.clear();
    view.redoSteps(0);
    const std::vector<std::string> expected = {"stopAll()", "refreshCommands()"};
    EXPECT_EQ(ctx.calls, expected);
}

} // namespace ViewCommandsTestDetail
