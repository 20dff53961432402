#include "views/commands/TQViewBase.h"

#include "engine/store/database/FileMarker.h"
#include "engine/control/facade/UpdateLevels.h"
#include "foundation/Log.h"
#include "foundation/NMException.h"
#include "foundation/XmlWriter.h"
#include "options/AnalyzerDisplayType.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/CommandRoutes.h"
#include "options/FrequencyConverter.h"
#include "options/SliderData.h"
#include "views/commands/DocumentDialogs.h"
#include "views/commands/ViewCommandContext.h"
#include "widgets/CursorManager.h"
#include "widgets/Prompter.h"
#include "widgets/UndoRedoMenu.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <atomic>

namespace TQViewBaseState {

// The notation switches are shared by every document, the ambitus view and the analysis display.
std::atomic<bool> staffLinesAndClef{true};
std::atomic<bool> repeatAllOctaves{false};
std::atomic<bool> repeatAllOctavesAvailable{false};

// Play toggles only when this long has passed since the last trigger, so that a repeating key
// does not switch playback on and off.
constexpr qint64 PlayRepeatMs = 80;

QString tr(const char* text)
{
    return QCoreApplication::translate("BrisantoGraphView", text);
}

const char* const SliderLayoutFilter = QT_TRANSLATE_NOOP("BrisantoGraphView",
                                                         "Overtone Slider Layout Files (*.hx);;All Files (*.*)");

QString exceptionText(const std::exception& error)
{
    if (const auto* nm = dynamic_cast<const NMException*>(&error))
        return QString::fromStdWString(nm->getMessage());
    return QString::fromLocal8Bit(error.what());
}

void setChecked(QAction* action, bool checked)
{
    action->setCheckable(true);
    action->setChecked(checked);
}

bool dialogAvailable(DocumentDialogs::Dialog dialog)
{
    const DocumentDialogs* dialogs = documentDialogs();
    return dialogs && dialogs->available(dialog);
}

} // namespace TQViewBaseState

TQViewBase::TQViewBase(ViewCommandContext& context) : ctx(context) {}

TQViewBase::~TQViewBase() = default;

bool TQViewBase::staffLinesAndClef()
{
    return TQViewBaseState::staffLinesAndClef.load();
}

bool TQViewBase::repeatAllOctaves()
{
    return TQViewBaseState::repeatAllOctaves.load();
}

bool TQViewBase::repeatAllOctavesAvailable()
{
    return TQViewBaseState::repeatAllOctavesAvailable.load();
}

void TQViewBase::setRepeatAllOctavesAvailable(bool on)
{
    TQViewBaseState::repeatAllOctavesAvailable.store(on);
}

// ---- Helpers ----

TQViewBase::ContextView TQViewBase::contextFrequencyView()
{
    if (ctx.hasFrequencyView(FrequencyViewRole::Secondary) && ctx.contextPaneIsSecondaryFrequencyView())
        return ContextView::Secondary;
    if (ctx.hasFrequencyView(FrequencyViewRole::Primary))
        return ContextView::Primary;
    return ContextView::None;
}

int TQViewBase::contextFrequencyViewSlider()
{
    switch (contextFrequencyView()) {
    case ContextView::Primary:
        return ctx.contextSlider(FrequencyViewRole::Primary);
    case ContextView::Secondary:
        return ctx.contextSlider(FrequencyViewRole::Secondary);
    case ContextView::None:
        break;
    }
    return -1;
}

void TQViewBase::toggleVisibility(unsigned bit)
{
    Options::WindowLayout& layout = ctx.options().windowLayout;
    layout.setVisibilityBit(bit, !layout.isVisible(bit));
    ctx.requestUpdate(EngineUpdateLevel::Layout);
}

void TQViewBase::setVisibilityChecked(QAction* action, unsigned bit)
{
    TQViewBaseState::setChecked(action, ctx.options().windowLayout.isVisible(bit));
}

void TQViewBase::setDisplayMode(int mode)
{
    Options::BrisantoGraphOptions& options = ctx.options();
    if (options.analyzerDisplayMode == uint32_t(mode))
        return;
    options.setAnalyzerDisplayMode(mode);
    ctx.requestUpdate(EngineUpdateLevel::Layout);
    // The display-style actions follow the panes.
    ctx.refreshCommands();
}

void TQViewBase::setWaveformStyle(bool symmetric, bool decibel)
{
    Options::WindowLayout& layout = ctx.options().windowLayout;
    layout.symmetricWaveform = symmetric;
    layout.waveformUseDB = decibel;
    ctx.notifyCustomUIListeners();
    ctx.requestUpdate(EngineUpdateLevel::Layout);
}

void TQViewBase::toggleLabelFlag(bool noteName)
{
    // The default layout decides, so that both end up equal even when they differed.
    SliderData& defaults = ctx.defaultSliderData();
    bool& defaultFlag = noteName ? defaults.showNoteName : defaults.showFrequency;
    const bool value = !defaultFlag;
    defaultFlag = value;
    if (SliderData* session = ctx.sliderData())
        (noteName ? session->showNoteName : session->showFrequency) = value;
    ctx.markSliderLabelsChanged(FrequencyViewRole::Primary);
    ctx.requestUpdate(EngineUpdateLevel::Analyzers);
}

void TQViewBase::setSnapMode(unsigned value)
{
    ctx.options().snapMode = value;
    ctx.options().notifyOptionsChanged(nullptr);
}

// ---- File information, editing, selection and pane visibility ----

void TQViewBase::OnFileFileinfo()
{
    if (!ctx.hasSession() || !TQViewBaseState::dialogAvailable(DocumentDialogs::FileFormat))
        return;
    documentDialogs()->showFileFormatDialog(ctx.parentWidget(), ctx.fileSession());
}

void TQViewBase::OnUpdateFileFileinfo(QAction* action)
{
    action->setEnabled(TQViewBaseState::dialogAvailable(DocumentDialogs::FileFormat));
}

void TQViewBase::OnEditUndo()
{
    WaitCursorGuard busy;
    ctx.stopAll();
    ctx.undo();
    ctx.refreshCommands();
}

void TQViewBase::OnUpdateEditUndo(QAction* action)
{
    action->setEnabled(ctx.canUndo());
}

void TQViewBase::OnEditRedo()
{
    WaitCursorGuard busy;
    ctx.stopAll();
    ctx.redo();
    ctx.refreshCommands();
}

void TQViewBase::OnUpdateEditRedo(QAction* action)
{
    action->setEnabled(ctx.canRedo());
}

void TQViewBase::OnEditCut()
{
    WaitCursorGuard busy;
    ctx.cutSelection();
    ctx.refreshCommands();
}

void TQViewBase::OnUpdateEditCut(QAction* action)
{
    action->setEnabled(ctx.selectionNonEmpty());
}

void TQViewBase::OnEditCopy()
{
    WaitCursorGuard busy;
    ctx.copySelection();
    ctx.refreshCommands();
}

void TQViewBase::OnUpdateEditCopy(QAction* action)
{
    action->setEnabled(ctx.selectionNonEmpty());
}

void TQViewBase::OnEditCroptoselection()
{
    WaitCursorGuard busy;
    ctx.cropToSelection();
}

void TQViewBase::OnUpdateEditCroptoselection(QAction* action)
{
    action->setEnabled(ctx.selectionNonEmpty());
}

void TQViewBase::OnEditSelectAll()
{
    ctx.selectAll();
}

void TQViewBase::OnUpdateEditSelectAll(QAction*) {}

void TQViewBase::OnSelectvisiblerange()
{
    ctx.selectVisibleRange();
}

void TQViewBase::OnToolsClearselection()
{
    ctx.clearSelection();
}

void TQViewBase::OnEditLockselection()
{
    Options::BrisantoGraphOptions& options = ctx.options();
    options.lockSelection2 = !options.lockSelection2;
    options.notifyOptionsChanged(nullptr);
}

void TQViewBase::OnUpdateEditLockselection(QAction* action)
{
    TQViewBaseState::setChecked(action, ctx.options().lockSelection2);
}

void TQViewBase::OnUpdateEditNormalizevolume(QAction* action)
{
    action->setEnabled(ctx.selectionNonEmpty() || ctx.fileFrameCount() >= 1);
}

void TQViewBase::OnEditReplacewithsilence()
{
    WaitCursorGuard busy;
    ctx.replaceSelectionWithSilence();
}

void TQViewBase::OnUpdateEditReplacewithsilence(QAction* action)
{
    action->setEnabled(ctx.selectionNonEmpty());
}

void TQViewBase::OnEditInsertsilence()
{
    if (!ctx.hasSession() || !TQViewBaseState::dialogAvailable(DocumentDialogs::InsertSilence))
        return;
    documentDialogs()->showInsertSilenceDialog(ctx.parentWidget(), ctx.fileSession());
}

void TQViewBase::OnEditFadein()
{
    WaitCursorGuard busy;
    ctx.fadeSelection(true);
}

void TQViewBase::OnUpdateEditFadein(QAction* action)
{
    action->setEnabled(canFade());
}

void TQViewBase::OnEditFadeout()
{
    WaitCursorGuard busy;
    ctx.fadeSelection(false);
}

void TQViewBase::OnUpdateEditFadeout(QAction* action)
{
    action->setEnabled(canFade());
}

// A fade works on the selection, or on the whole file without one; an empty file has nothing to fade.
bool TQViewBase::canFade()
{
    return ctx.selectionNonEmpty() || ctx.fileFrameCount() >= 1;
}

void TQViewBase::OnToolsZoomtoselection()
{
    ctx.zoomToSelection();
}

void TQViewBase::OnViewZoomoutfully()
{
    ctx.zoomOutFully();
}

void TQViewBase::OnViewTimeruler()
{
    toggleVisibility(Options::WindowLayout::TimelineBit);
}

void TQViewBase::OnUpdateViewTimeruler(QAction* action)
{
    setVisibilityChecked(action, Options::WindowLayout::TimelineBit);
}

void TQViewBase::OnViewWaveview()
{
    toggleVisibility(Options::WindowLayout::WaveformBit);
}

void TQViewBase::OnUpdateViewWaveview(QAction* action)
{
    setVisibilityChecked(action, Options::WindowLayout::WaveformBit);
}

void TQViewBase::OnViewVideo()
{
    // The video pane is only ever shown from here; it is closed on its own.
    ctx.options().windowLayout.setVideoViewVisible(true);
    ctx.requestUpdate(EngineUpdateLevel::Layout);
}

void TQViewBase::OnUpdateViewVideo(QAction* action)
{
    TQViewBaseState::setChecked(action, false);
}

void TQViewBase::OnViewFrequencyscale()
{
    toggleVisibility(Options::WindowLayout::FrequencyScaleBit);
}

void TQViewBase::OnUpdateViewFrequencyscale(QAction* action)
{
    setVisibilityChecked(action, Options::WindowLayout::FrequencyScaleBit);
}

void TQViewBase::OnViewIntensityscale()
{
    toggleVisibility(Options::WindowLayout::SpectrumIntensityScaleBit);
}

void TQViewBase::OnUpdateViewIntensityscale(QAction* action)
{
    setVisibilityChecked(action, Options::WindowLayout::SpectrumIntensityScaleBit);
    action->setEnabled((ctx.options().analyzerDisplayMode & 1u) != 0);
}

void TQViewBase::OnViewFreqviewscale()
{
    toggleVisibility(Options::WindowLayout::SpectrogramTimeScaleBit);
}

void TQViewBase::OnUpdateViewFreqviewscale(QAction* action)
{
    setVisibilityChecked(action, Options::WindowLayout::SpectrogramTimeScaleBit);
    action->setEnabled((ctx.options().analyzerDisplayMode & 2u) != 0);
}

void TQViewBase::OnViewTimelinetimescale()
{
    toggleVisibility(Options::WindowLayout::TimelineTimeScaleBit);
}

void TQViewBase::OnUpdateViewTimelinetimescale(QAction* action)
{
    setVisibilityChecked(action, Options::WindowLayout::TimelineTimeScaleBit);
}

// ---- Frequency filters, rulers, markers and tones ----

void TQViewBase::OnFilterAddFilter()
{
    logMessage("OnFilterAddFilter");
    ctx.addFilter();
    ctx.repaintFrequencyView(FrequencyViewRole::Primary);
    ctx.updateFilterPreview();
}

void TQViewBase::OnFilterDeleteall()
{
    SliderData* sliders = ctx.sliderData();
    if (!sliders)
        return;
    sliders->filters.removeAll();
    ctx.repaintFrequencyView(FrequencyViewRole::Primary);
    ctx.updateFilterPreview();
}

void TQViewBase::OnFilterEnableall()
{
    SliderData* sliders = ctx.sliderData();
    if (!sliders)
        return;
    sliders->filters.enableAll();
    ctx.repaintFrequencyView(FrequencyViewRole::Primary);
    ctx.updateFilterPreview();
}

void TQViewBase::OnFilterDisableall()
{
    SliderData* sliders = ctx.sliderData();
    if (!sliders)
        return;
    sliders->filters.disableAll();
    ctx.repaintFrequencyView(FrequencyViewRole::Primary);
    ctx.updateFilterPreview();
}

void TQViewBase::OnFilterFilterplayback()
{
    SliderData* sliders = ctx.sliderData();
    if (!sliders)
        return;
    sliders->filters.active = !sliders->filters.active;
    ctx.updateFilterPreview();
}

void TQViewBase::OnUpdateFilterFilterplayback(QAction* action)
{
    const SliderData* sliders = ctx.sliderData();
    action->setEnabled(sliders && !sliders->filters.isEmpty());
    TQViewBaseState::setChecked(action, sliders && sliders->filters.active);
}

void TQViewBase::OnFilterApplyfilters()
{
    WaitCursorGuard busy;
    ctx.applyFilters();
}

void TQViewBase::OnUpdateFilterApplyfilters(QAction* action)
{
    const SliderData* sliders = ctx.sliderData();
    action->setEnabled(sliders && !sliders->filters.isEmpty());
}

void TQViewBase::OnFilterIsinclusive()
{
    SliderData* sliders = ctx.sliderData();
    if (!sliders)
        return;
    sliders->filters.setInclusive(true);
    ctx.updateFilterPreview();
}

void TQViewBase::OnUpdateFilterIsinclusive(QAction* action)
{
    const SliderData* sliders = ctx.sliderData();
    action->setEnabled(sliders && !sliders->filters.isEmpty());
    TQViewBaseState::setChecked(action, sliders && sliders->filters.inclusive);
}

void TQViewBase::OnFilterIsexclusive()
{
    SliderData* sliders = ctx.sliderData();
    if (!sliders)
        return;
    sliders->filters.setInclusive(false);
    ctx.updateFilterPreview();
}

void TQViewBase::OnUpdateFilterIsexclusive(QAction* action)
{
    const SliderData* sliders = ctx.sliderData();
    action->setEnabled(sliders && !sliders->filters.isEmpty());
    TQViewBaseState::setChecked(action, sliders && !sliders->filters.inclusive);
}

void TQViewBase::OnFilterShapeRectangles() {}
void TQViewBase::OnUpdateFilterShapeRectangles(QAction*) {}
void TQViewBase::OnFilterShapeFormants() {}
void TQViewBase::OnUpdateFilterShapeFormants(QAction*) {}
void TQViewBase::OnFilterShowresponsecurve() {}
void TQViewBase::OnUpdateFilterShowresponsecurve(QAction*) {}

void TQViewBase::OnFreqscaleDeleteallrulers()
{
    ctx.deleteAllFrequencyRulers();
}

void TQViewBase::OnMarkerAdd()
{
    ctx.addMarker(false, kMarkerCodeAuto);
}

void TQViewBase::OnMarkerAddandedit()
{
    ctx.addMarker(true, kMarkerCodeAuto);
}

void TQViewBase::OnMarkerThumbUp()
{
    ctx.addMarker(false, kMarkerCodeFixed3);
}

void TQViewBase::OnMarkerThumbDown()
{
    ctx.addMarker(false, kMarkerCodeFixed4);
}

void TQViewBase::OnMarkersMerge()
{
    ctx.mergeSelectedMarkers();
}

void TQViewBase::OnUpdateMarkersMerge(QAction* action)
{
    action->setEnabled(ctx.selectedMarkerCount() >= 2);
}

void TQViewBase::OnMarkerDelete()
{
    ctx.removeSelectedMarkers();
}

void TQViewBase::OnUpdateMarkerDelete(QAction* action)
{
    action->setEnabled(ctx.selectedMarkerCount() >= 1);
}

// The main window exports the markers itself.
void TQViewBase::OnMarkersExportmarkers() {}

void TQViewBase::OnToolsStarttonegenerator()
{
    ctx.playSelectedFrequencies();
}

void TQViewBase::OnToolsStoptonegenerator()
{
    ctx.playSelectedFrequenciesOff();
}

void TQViewBase::OnToolsDeselectalltones()
{
    ctx.deselectAllTones();
}

// ---- Sliders, slider files, transport, snapping, labels and scrolling ----

void TQViewBase::OnSlidersShowsliders()
{
    SliderData* sliders = ctx.sliderData();
    if (!sliders)
        return;
    sliders->showSliders = !sliders->showSliders;
    ctx.sliderChangeCommitted(sliders->showSliders);
    ctx.notifySlidersChanged();
}

void TQViewBase::OnUpdateSlidersShowsliders(QAction* action)
{
    const SliderData* sliders = ctx.sliderData();
    TQViewBaseState::setChecked(action, sliders && sliders->showSliders);
}

void TQViewBase::OnToolbarFixslidersonscreen()
{
    ctx.toggleFixSlidersOnScreen();
    ctx.notifySlidersChanged();
}

void TQViewBase::OnUpdateToolbarFixslidersonscreen(QAction* action)
{
    // Sliders fixed on screen are not temporal.
    const SliderData* sliders = ctx.sliderData();
    TQViewBaseState::setChecked(action, sliders && !sliders->temporal);
}

void TQViewBase::OnUseTranscribeTool()
{
    // Transcribing follows the pitch curve, so it must be on show.
    if (ctx.options().analyzerDisplayType().displayPitch == 0)
        OnDisplayPitchOnSpectrogram();
    if (ctx.hasFrequencyView(FrequencyViewRole::Primary))
        ctx.toggleTranscribeTool(FrequencyViewRole::Primary);
    ctx.refreshCommands();
}

void TQViewBase::OnUpdateUseTranscribeTool(QAction* action)
{
    TQViewBaseState::setChecked(action, ctx.hasFrequencyView(FrequencyViewRole::Primary)
                           && ctx.isTranscribing(FrequencyViewRole::Primary));
}

void TQViewBase::OnInsertnoteslider()
{
    ctx.insertSliderAtSelection();
}

void TQViewBase::OnUpdateInsertnoteslider(QAction* action)
{
    action->setEnabled(ctx.selectionNonEmpty());
}

void TQViewBase::OnToolsDeletenoteslider()
{
    ctx.deleteActiveSlider();
}

void TQViewBase::OnUpdateToolsDeletenoteslider(QAction* action)
{
    const SliderData* sliders = ctx.sliderData();
    action->setEnabled(sliders && sliders->numSliders > 0);
}


void TQViewBase::OnToolsSpaceslidersevenlyacrossselection()
{
    ctx.spaceSlidersEvenly();
}

void TQViewBase::OnUpdateToolsSpaceslidersevenlyacrossselection(QAction* action)
{
    action->setEnabled(ctx.selectionNonEmpty());
}

void TQViewBase::OnSlidersSortascending()
{
    ctx.sortSlidersAscending();
}

void TQViewBase::OnUpdateSlidersSortascending(QAction* action)
{
    action->setEnabled(ctx.selectionNonEmpty());
}

void TQViewBase::OnSlidersUselowestundertoneasfundamental()
{
    ctx.useLowestUndertoneAsFundamental(contextFrequencyViewSlider());
}

void TQViewBase::OnUpdateSlidersUselowestundertoneasfundamental(QAction* action)
{
    action->setEnabled(ctx.selectionNonEmpty() || contextFrequencyViewSlider() >= 0);
}

void TQViewBase::OnFileLoadsliderlayout()
{
    QWidget* parent = ctx.parentWidget();
    const QString path = prompter().getOpenFileName(parent, TQViewBaseState::tr("Open"), QString(),
                                                    TQViewBaseState::tr(TQViewBaseState::SliderLayoutFilter));
    if (path.isEmpty())
        return;
    try {
        ctx.loadSliderLayout(path);
    } catch (const std::exception& error) {
        const QString text = TQViewBaseState::exceptionText(error);
        logError(QStringLiteral("Error loading file: %1: %2").arg(path, text));
        prompter().warning(parent, TQViewBaseState::tr("Error"), TQViewBaseState::tr("The file %1 could not be loaded").arg(path));
    }
    // Loading may have changed some of the layout before it failed.
    ctx.commitChangesAndUpdateViews(true);
}

void TQViewBase::OnFileSavesliderlayout()
{
    const ScopedCLocale cLocale;
    QWidget* parent = ctx.parentWidget();
    const QString path = prompter().getSaveFileName(parent, TQViewBaseState::tr("Save"), QString(),
                                                    TQViewBaseState::tr(TQViewBaseState::SliderLayoutFilter));
    if (path.isEmpty())
        return;
    try {
        ctx.saveSliderLayout(path);
        logMessage(QStringLiteral("Saved layout file %1").arg(path));
    } catch (const NMException& error) {
        prompter().warning(parent, TQViewBaseState::tr("Error"), QString::fromStdWString(error.getMessage()));
    } catch (const std::exception& error) {
        // Anything else escaping a command would end the program.
        logError(QStringLiteral("Error saving file: %1: %2").arg(path, TQViewBaseState::exceptionText(error)));
        prompter().warning(parent, TQViewBaseState::tr("Error"), TQViewBaseState::exceptionText(error));
    }
}

void TQViewBase::OnFileImportSlidersFromMidifile()
{
    QWidget* parent = ctx.parentWidget();
    const QString path = prompter().getOpenFileName(parent, QStringLiteral("Open MIDI File"), QString(),
                                                    QStringLiteral("MIDI Files (*.mid *.midi);;All Files (*.*)"));
    if (path.isEmpty())
        return;
    try {
        ctx.importSlidersFromMidiFile(path);
    } catch (const std::exception& error) {
        logError(QStringLiteral("Error loading file: %1: %2").arg(path, TQViewBaseState::exceptionText(error)));
        prompter().warning(parent, TQViewBaseState::tr("Error"), TQViewBaseState::exceptionText(error));
    }
}

void TQViewBase::OnFileExportnoteslidersasmidi()
{
    if (!TQViewBaseState::dialogAvailable(DocumentDialogs::ExportMidi))
        return;
    QWidget* parent = ctx.parentWidget();
    const std::optional<QString> path = documentDialogs()->askMidiExportFile(parent, ctx.fileSession());
    if (!path || path->isEmpty())
        return;
    try {
        ctx.exportSlidersAsMidi(*path);
        logMessage(QStringLiteral("Exported MIDI file %1").arg(*path));
    } catch (const NMException& error) {
        prompter().warning(parent, TQViewBaseState::tr("Error"), QString::fromStdWString(error.getMessage()));
    } catch (const std::exception& error) {
        logError(QStringLiteral("Error saving file: %1: %2").arg(*path, TQViewBaseState::exceptionText(error)));
        prompter().warning(parent, TQViewBaseState::tr("Error"), TQViewBaseState::exceptionText(error));
    }
}

void TQViewBase::OnToolsRewindToStart()
{
    ctx.goToBeginning();
}

void TQViewBase::OnToolsPlay()
{
    QElapsedTimer& timer = ctx.repeatTimer();
    const bool toggle = !timer.isValid() || timer.elapsed() > TQViewBaseState::PlayRepeatMs;
    timer.start();
    if (toggle)
        ctx.togglePlayback();
}

void TQViewBase::OnToolsStopanalyzer()
{
    ctx.stopPlayingSelectedFrequencies();
    ctx.stopAll();
    ctx.refreshCommands();
}

void TQViewBase::OnStartAnalyzer()
{
    ctx.toggleRecordingInCurrentState();
}

void TQViewBase::OnToolsForwardToEnd()
{
    ctx.goToEnd();
}

void TQViewBase::OnToolsLoopselection()
{
    ctx.setLoopSelection(!ctx.options().loopSelection);
    ctx.options().notifyOptionsChanged(nullptr);
}

void TQViewBase::OnUpdateToolsLoopselection(QAction* action)
{
    TQViewBaseState::setChecked(action, ctx.options().loopSelection);
}

void TQViewBase::OnReplaylasttake()
{
    ctx.replayLastTake();
}

void TQViewBase::OnSnapoptionsSnaptomusicnotes()
{
    setSnapMode(ctx.options().snapMode == 1 ? 3 : 1);
}

void TQViewBase::OnUpdateSnapoptionsSnaptomusicnotes(QAction* action)
{
    TQViewBaseState::setChecked(action, ctx.options().snapMode == 1);
}

void TQViewBase::OnSnapoptionsSnaptospectralpeaks()
{
    setSnapMode(ctx.options().snapMode == 2 ? 0 : 2);
}

void TQViewBase::OnUpdateSnapoptionsSnaptospectralpeaks(QAction* action)
{
    TQViewBaseState::setChecked(action, ctx.options().snapMode == 2);
}

void TQViewBase::OnToolbarShowNotename()
{
    toggleLabelFlag(true);
}

void TQViewBase::OnUpdateToolbarShowNotename(QAction* action)
{
    const SliderData* sliders = ctx.sliderData();
    TQViewBaseState::setChecked(action, sliders && sliders->showNoteName);
}

void TQViewBase::OnToolbarShowFrequency()
{
    toggleLabelFlag(false);
}

void TQViewBase::OnUpdateToolbarShowFrequency(QAction* action)
{
    const SliderData* sliders = ctx.sliderData();
    TQViewBaseState::setChecked(action, sliders && sliders->showFrequency);
}

void TQViewBase::OnUsesharpaccidental()
{
    FrequencyConverter& converter = FrequencyConverter::instance();
    converter.setUseSharpAccidental(!converter.useSharpAccidental());
    ctx.markSliderLabelsChanged(FrequencyViewRole::Primary);
    ctx.requestUpdate(EngineUpdateLevel::Analyzers);
}

void TQViewBase::OnUpdateUsesharpaccidental(QAction* action)
{
    TQViewBaseState::setChecked(action, FrequencyConverter::instance().useSharpAccidental());
}

void TQViewBase::OnToolbarDrawTransparent()
{
    Options::BrisantoGraphOptions& options = ctx.options();
    options.drawTransparentSliders = !options.drawTransparentSliders;
    options.notifyOptionsChanged(nullptr);
    ctx.commitTransparencyChangeOnAllSessions();
}

void TQViewBase::OnUpdateToolbarDrawTransparent(QAction* action)
{
    TQViewBaseState::setChecked(action, ctx.options().drawTransparentSliders);
}

void TQViewBase::OnToolbarDrawtempered()
{
    Options::BrisantoGraphOptions& options = ctx.options();
    options.drawTempered = !options.drawTempered;
    ctx.requestUpdate(EngineUpdateLevel::Layout);
}

void TQViewBase::OnUpdateToolbarDrawtempered(QAction* action)
{
    TQViewBaseState::setChecked(action, ctx.options().drawTempered);
}

void TQViewBase::OnToolbarSnaptotempered()
{
    // Value bit 1 switches snapping on and off and keeps the kind of the last snapping.
    ctx.options().toggleSnapBit();
    ctx.options().notifyOptionsChanged(nullptr);
}

void TQViewBase::OnUpdateToolbarSnaptotempered(QAction* action)
{
    const uint32_t mode = ctx.options().snapMode;
    TQViewBaseState::setChecked(action, mode == 1 || mode == 2);
}

void TQViewBase::OnEditReinsertsilence()
{
    ctx.insertSilence(ctx.options().insertSilenceLength);
}

void TQViewBase::OnToolsCenterOnReticule()
{
    ctx.centerOnReticule();
}

void TQViewBase::OnFileSavedatapoint()
{
    if (!ctx.hasActiveFileSession() || !TQViewBaseState::dialogAvailable(DocumentDialogs::ExportData))
        return;
    DocumentDialogs* dialogs = documentDialogs();
    if (!dialogs->exportDataReady()) {
        dialogs->showExportDataDialog(ctx.parentWidget());
        return;
    }
    ctx.exportData();
    ctx.beep();
}

void TQViewBase::OnMarkerInsertrangemarker()
{
    ctx.addMarker(false, kMarkerCodeAutoAroundCursor);
}

void TQViewBase::OnMarkerEditfiledescription()
{
    if (ctx.markerCount() > 0)
        ctx.activateFirstMarker();
}

void TQViewBase::OnToolsRewindPage()
{
    ctx.rewindPage();
}

void TQViewBase::OnToolsRewind()
{
    ctx.rewind();
}

void TQViewBase::OnToolsForward()
{
    ctx.forward();
}

void TQViewBase::OnToolsForwardPage()
{
    ctx.forwardPage();
}

void TQViewBase::OnNormalizespectrum()
{
    Options::AnalyzerDisplayType& display = ctx.options().analyzerDisplayType();
    display.normalizeSpectrum = !display.normalizeSpectrum;
    ctx.requestUpdate(EngineUpdateLevel::Analyzers);
    ctx.options().notifyOutputZoomChanged();
}

// ---- Analyzer panes and curves, notation, slider and ruler context commands, waveform style ----

void TQViewBase::OnDisplayAnalyzerOff()
{
    setDisplayMode(0);
}

void TQViewBase::OnDisplayShowonlyspectrogram()
{
    setDisplayMode(2);
}

void TQViewBase::OnDisplayShowonlyspectrum()
{
    setDisplayMode(1);
}

void TQViewBase::OnDisplayShowSpectrogramSpectrum()
{
    setDisplayMode(3);
}

void TQViewBase::OnViewResetwindowlayout()
{
    Options::BrisantoGraphOptions& options = ctx.options();
    // Sizes, orientations and pane settings; visibility and look-and-feel flags stay.
    options.windowLayout.setDefaults();
    options.maxAmplitude = 1.0;
    ctx.setFrequencyRange(65.0, 4186.0);
    ctx.setDesiredVisibleSeconds(10.0);
    ctx.requestUpdate(EngineUpdateLevel::All);
}

void TQViewBase::OnDisplaySpectrum()
{
    ctx.options().toggleDisplaySpectrum();
    ctx.requestUpdate(EngineUpdateLevel::Layout);
}

void TQViewBase::OnUpdateDisplaySpectrum(QAction* action)
{
    TQViewBaseState::setChecked(action, ctx.options().analyzerDisplayType().displaySpectrum);
}

void TQViewBase::OnDisplayAveragespectrum()
{
    ctx.options().toggleDisplayAverageSpectrum();
    ctx.requestUpdate(EngineUpdateLevel::Layout);
}

void TQViewBase::OnUpdateDisplayAveragespectrum(QAction* action)
{
    TQViewBaseState::setChecked(action, ctx.options().analyzerDisplayType().displayAverageSpectrum);
}

void TQViewBase::OnDisplayPitchOnSpectrum()
{
    ctx.options().togglePitchOnSpectrum();
    ctx.requestUpdate(EngineUpdateLevel::Layout);
}

void TQViewBase::OnUpdateDisplayPitchOnSpectrum(QAction* action)
{
    TQViewBaseState::setChecked(action, (ctx.options().analyzerDisplayType().displayPitch & 1u) != 0);
}

void TQViewBase::OnSpectrumcontextNormalizespectrum()
{
    Options::AnalyzerDisplayType& display = ctx.options().analyzerDisplayType();
    display.normalizeSpectrum = !display.normalizeSpectrum;
    ctx.requestUpdate(EngineUpdateLevel::Layout);
}

void TQViewBase::OnUpdateSpectrumcontextNormalizespectrum(QAction* action)
{
    TQViewBaseState::setChecked(action, ctx.options().analyzerDisplayType().normalizeSpectrum);
}

void TQViewBase::OnDisplaySpectrogram()
{
    ctx.options().toggleDisplaySpectrogram();
    ctx.requestUpdate(EngineUpdateLevel::Layout);
}

void TQViewBase::OnUpdateDisplaySpectrogram(QAction* action)
{
    TQViewBaseState::setChecked(action, ctx.options().analyzerDisplayType().displaySpectrogram);
}

void TQViewBase::OnDisplayPitchOnSpectrogram()
{
    ctx.options().togglePitchOnSpectrogram();
    ctx.requestUpdate(EngineUpdateLevel::Layout);
}

void TQViewBase::OnUpdateDisplayPitchOnSpectrogram(QAction* action)
{
    TQViewBaseState::setChecked(action, (ctx.options().analyzerDisplayType().displayPitch & 2u) != 0);
}

void TQViewBase::OnRepeatalloctaves()
{
    TQViewBaseState::repeatAllOctaves.store(!TQViewBaseState::repeatAllOctaves.load());
    ctx.notifyCustomUIListeners();
    ctx.requestUpdate(EngineUpdateLevel::Layout);
}

void TQViewBase::OnUpdateRepeatalloctaves(QAction* action)
{
    TQViewBaseState::setChecked(action, repeatAllOctaves());
    action->setEnabled(repeatAllOctavesAvailable());
}

void TQViewBase::OnDisplaystafflinesandclef()
{
    TQViewBaseState::staffLinesAndClef.store(!TQViewBaseState::staffLinesAndClef.load());
    ctx.refreshCommands();
    ctx.notifyCustomUIListeners();
    ctx.requestUpdate(EngineUpdateLevel::Layout);
}

void TQViewBase::OnUpdateDisplaystafflinesandclef(QAction* action)
{
    TQViewBaseState::setChecked(action, staffLinesAndClef());
}

void TQViewBase::OnVerticalscaletext()
{
    Options::WindowLayout& layout = ctx.options().windowLayout;
    layout.useVerticalScaleText = !layout.useVerticalScaleText;
    ctx.notifyCustomUIListeners();
    ctx.requestUpdate(EngineUpdateLevel::Layout);
}

void TQViewBase::OnUpdateVerticalscaletext(QAction* action)
{
    TQViewBaseState::setChecked(action, ctx.options().windowLayout.useVerticalScaleText);
}

void TQViewBase::OnSetSliderFrequency()
{
    const ContextView view = contextFrequencyView();
    const int slider = contextFrequencyViewSlider();
    if (slider < 0 || !TQViewBaseState::dialogAvailable(DocumentDialogs::SetSliderFrequency))
        return;
    const std::optional<double> frequency =
        documentDialogs()->askSliderFrequency(ctx.parentWidget(), ctx.fileSession(), slider);
    if (!frequency)
        return;
    ctx.setSliderFrequency(slider, *frequency);
    ctx.repaintFrequencyView(view == ContextView::Secondary ? FrequencyViewRole::Secondary
                                                            : FrequencyViewRole::Primary);
}

void TQViewBase::OnNoteslidercontextSelecttimerangeofthisslider()
{
    if (!ctx.hasFrequencyView(FrequencyViewRole::Primary))
        return;
    const int slider = ctx.contextSlider(FrequencyViewRole::Primary);
    if (slider >= 0)
        ctx.selectSliderTimeRange(slider);
}

void TQViewBase::OnUpdateNoteslidercontextSelecttimerangeofthisslider(QAction* action)
{
    action->setEnabled(ctx.hasFrequencyView(FrequencyViewRole::Primary)
                       && ctx.contextSlider(FrequencyViewRole::Primary) >= 0);
}

void TQViewBase::OnNoteslidercontextDeletethisnoteslider()
{
    const int slider = contextFrequencyViewSlider();
    if (slider >= 0)
        ctx.deleteSlider(slider);
    ctx.refreshCommands();
}

void TQViewBase::OnUpdateNoteslidercontextDeletethisnoteslider(QAction* action)
{
    action->setEnabled(contextFrequencyViewSlider() >= 0);
}

void TQViewBase::OnNoteslidercontextLocklabelformat()
{
    if (!ctx.hasFrequencyView(FrequencyViewRole::Primary))
        return;
    const int slider = ctx.contextSlider(FrequencyViewRole::Primary);
    if (slider < 0)
        return;
    if (ctx.sliderLabelFormatLocked(slider))
        ctx.unlockSliderLabelFormat(slider);
    else
        ctx.lockSliderLabelFormat(slider);
}

void TQViewBase::OnUpdateNoteslidercontextLocklabelformat(QAction* action)
{
    action->setCheckable(true);
    const int slider = ctx.hasFrequencyView(FrequencyViewRole::Primary)
                           ? ctx.contextSlider(FrequencyViewRole::Primary)
                           : -1;
    if (slider < 0) {
        action->setEnabled(false);
        return;
    }
    action->setEnabled(true);
    action->setChecked(ctx.sliderLabelFormatLocked(slider));
}

void TQViewBase::OnFreqscaleNewruler()
{
    const double frequency = ctx.contextFrequency();
    RulerData* rulers = ctx.frequencyRulers();
    if (frequency <= 0.0 || !rulers)
        return;
    rulers->addFreeRuler(float(frequency));
    ctx.notifyToneGeneratorChanged();
}

void TQViewBase::OnFreqscaleDeleteruler()
{
    RulerData* rulers = ctx.frequencyRulers();
    if (!rulers)
        return;
    if (rulers->contextRuler) {
        rulers->removeRuler(rulers->contextRuler);
        rulers->contextRuler = nullptr;
    }
    ctx.notifyToneGeneratorChanged();
}

void TQViewBase::OnAmplitudescaleNewruler()
{
    double amplitude = 0.0;
    SliderData* sliders = ctx.sliderData();
    if (!sliders || !ctx.waveAmplitudeScaleContextAmplitude(amplitude))
        return;
    // The rulers follow the scale's unit before the new one joins them.
    sliders->amplitudeRulers.setDecibel(ctx.options().windowLayout.waveformUseDB);
    sliders->amplitudeRulers.addFreeRuler(float(amplitude));
    ctx.notifyToneGeneratorChanged();
}

void TQViewBase::OnAmplitudescaleDeleteruler()
{
    SliderData* sliders = ctx.sliderData();
    if (!sliders)
        return;
    RulerData& rulers = sliders->amplitudeRulers;
    if (rulers.contextRuler) {
        rulers.removeRuler(rulers.contextRuler);
        rulers.contextRuler = nullptr;
    }
    ctx.notifyToneGeneratorChanged();
}

void TQViewBase::OnWaveformSymmetricLinear()
{
    setWaveformStyle(true, false);
}

void TQViewBase::OnUpdateWaveformSymmetricLinear(QAction* action)
{
    const Options::WindowLayout& layout = ctx.options().windowLayout;
    TQViewBaseState::setChecked(action, layout.symmetricWaveform && !layout.waveformUseDB);
}

void TQViewBase::OnWaveformSymmetricDecibel()
{
    setWaveformStyle(true, true);
}

void TQViewBase::OnUpdateWaveformSymmetricDecibel(QAction* action)
{
    const Options::WindowLayout& layout = ctx.options().windowLayout;
    TQViewBaseState::setChecked(action, layout.symmetricWaveform && layout.waveformUseDB);
}

void TQViewBase::OnWaveformSkylineLinear()
{
    setWaveformStyle(false, false);
}

void TQViewBase::OnUpdateWaveformSkylineLinear(QAction* action)
{
    const Options::WindowLayout& layout = ctx.options().windowLayout;
    TQViewBaseState::setChecked(action, !layout.symmetricWaveform && !layout.waveformUseDB);
}

void TQViewBase::OnWaveformSkylineDecibel()
{
    setWaveformStyle(false, true);
}

void TQViewBase::OnUpdateWaveformSkylineDecibel(QAction* action)
{
    const Options::WindowLayout& layout = ctx.options().windowLayout;
    TQViewBaseState::setChecked(action, !layout.symmetricWaveform && layout.waveformUseDB);
}

void TQViewBase::OnViewHideAmplitudeScale()
{
    if (!ctx.hasMainWindow() || !ctx.timelineAmplitudeScaleIsMainWindowContextPane())
        return;
    ctx.options().windowLayout.setTimelineAmplitudeScaleVisible(false);
    ctx.requestUpdate(EngineUpdateLevel::Layout);
}

// ---- Commands whose dialogs the application installs ----

void TQViewBase::OnUpdateEditInsertsilence(QAction* action)
{
    action->setEnabled(ctx.hasSession() && TQViewBaseState::dialogAvailable(DocumentDialogs::InsertSilence));
}

void TQViewBase::OnUpdateFileExportnoteslidersasmidi(QAction* action)
{
    action->setEnabled(TQViewBaseState::dialogAvailable(DocumentDialogs::ExportMidi));
}

void TQViewBase::OnUpdateFileSavedatapoint(QAction* action)
{
    action->setEnabled(ctx.hasActiveFileSession() && TQViewBaseState::dialogAvailable(DocumentDialogs::ExportData));
}

void TQViewBase::OnUpdateSetSliderFrequency(QAction* action)
{
    action->setEnabled(contextFrequencyViewSlider() >= 0
                       && TQViewBaseState::dialogAvailable(DocumentDialogs::SetSliderFrequency));
}

// ---- Toolbar undo and redo ----

void TQViewBase::OnToolbarEditUndo()
{
    WaitCursorGuard busy;
    ctx.undo();
    ctx.refreshCommands();
}

void TQViewBase::OnToolbarUpdateEditUndo(QAction* action)
{
    action->setEnabled(ctx.canUndo());
    if (auto* menu = action->menu<UndoRedoMenu*>()) {
        QStringList items;
        for (const std::wstring& text : ctx.undoDescriptions())
            items.append(QString::fromStdWString(text));
        menu->setItems(items);
    }
}

void TQViewBase::OnToolbarEditRedo()
{
    WaitCursorGuard busy;
    ctx.redo();
    ctx.refreshCommands();
}

void TQViewBase::OnToolbarUpdateEditRedo(QAction* action)
{
    action->setEnabled(ctx.canRedo());
    if (auto* menu = action->menu<UndoRedoMenu*>()) {
        QStringList items;
        for (const std::wstring& text : ctx.redoDescriptions())
            items.append(QString::fromStdWString(text));
        menu->setItems(items);
    }
}

void TQViewBase::undoSteps(int count)
{
    WaitCursorGuard busy;
    ctx.stopAll();
    logMessage(QStringLiteral("Calling Undo List with selNum=%1").arg(count));
    for (int step = 0; step < count; ++step)
        ctx.undo();
    ctx.refreshCommands();
    logMessage("finished UndoList Operation");
}

void TQViewBase::redoSteps(int count)
{
    WaitCursorGuard busy;
    ctx.stopAll();
    logMessage(QStringLiteral("Calling Redo List with selNum=%1").arg(count));
    for (int step = 0; step < count; ++step)
        ctx.redo();
    ctx.refreshCommands();
    logMessage("finished UndoList Operation");
}

// ---- Dispatch ----

bool TQViewBase::execute(int commandIndex)
{
    switch (commandIndex) {
#define QD_VIEW_EXECUTE(index, Name, identifier)                                                                       \
    case index:                                                                                                       \
        On##Name();                                                                                                   \
        return true;
        QD_VIEW_COMMANDS_WITH_UPDATE(QD_VIEW_EXECUTE)
        QD_VIEW_COMMANDS(QD_VIEW_EXECUTE)
#undef QD_VIEW_EXECUTE
#define QD_VIEW_EXECUTE_AS(index, Name, identifier, ViewName)                                                          \
    case index:                                                                                                       \
        On##ViewName();                                                                                               \
        return true;
        QD_VIEW_COMMANDS_OTHER_NAME(QD_VIEW_EXECUTE_AS)
#undef QD_VIEW_EXECUTE_AS
    default:
        return false;
    }
}

bool TQViewBase::updateAction(int commandIndex, QAction* action)
{
    if (!action)
        return false;
    switch (commandIndex) {
#define QD_VIEW_UPDATE(index, Name, identifier)                                                                        \
    case index:                                                                                                       \
        OnUpdate##Name(action);                                                                                       \
        return true;
        QD_VIEW_UPDATES(QD_VIEW_UPDATE)
#undef QD_VIEW_UPDATE
    default:
        return false;
    }
}
