#include "views/document/DocumentCommandContext.h"

#include "engine/control/commands/CommandHistory.h"
#include "engine/control/commands/SessionEditor.h"
#include "engine/store/database/FileMarker.h"
#include "engine/control/facade/AppEngine.h"
#include "engine/control/facade/EngineListeners.h"
#include "engine/control/facade/MainApp.h"
#include "engine/control/facade/UpdateLevels.h"
#include "engine/control/session/FileSession.h"
#include "engine/control/session/FileSessionOperations.h"
#include "engine/store/storage/FileManager.h"
#include "engine/control/viewmodel/TimeRangeModel.h"
#include "foundation/Log.h"
#include "foundation/NMException.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/RulerData.h"
#include "options/SliderData.h"
#include "views/FrequencyView.h"
#include "views/ValueScales.h"
#include "views/document/BrisantoGraphView.h"
#include "views/document/DocumentMainWindow.h"
#include "views/document/EngineViewAdapter.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>

namespace DocumentCommandContextDetail {

// Operations the engine does not offer yet are logged, so that a command that seems to do
// nothing leaves a trace.
void notAvailable(const char* operation)
{
    logPrintf(2, "DocumentCommandContext: the engine offers no '%s' yet", operation);
}

// The engine of the document's recording, else the program's.
AppEngine* documentEngine(FileSession* session)
{
    return session ? session->appEngine() : AppEngine::global();
}

} // namespace DocumentCommandContextDetail


FileSession* DocumentCommandContext::fileSession()
{
    return view.session();
}

bool DocumentCommandContext::selectionNonEmpty()
{
    FileSession* s = fileSession();
    return s && s->selection().start < s->selection().end;
}

long long DocumentCommandContext::fileFrameCount()
{
    FileSession* s = fileSession();
    return s && s->fileManager() ? s->fileManager()->frameCount() : 0;
}

bool DocumentCommandContext::canUndo()
{
    FileSession* s = fileSession();
    return s && s->commandHistory() && s->commandHistory()->canUndo();
}

bool DocumentCommandContext::canRedo()
{
    FileSession* s = fileSession();
    return s && s->commandHistory() && s->commandHistory()->canRedo();
}

std::vector<std::wstring> DocumentCommandContext::undoDescriptions()
{
    FileSession* s = fileSession();
    return s && s->commandHistory() ? s->commandHistory()->undoNames() : std::vector<std::wstring>();
}

std::vector<std::wstring> DocumentCommandContext::redoDescriptions()
{
    FileSession* s = fileSession();
    return s && s->commandHistory() ? s->commandHistory()->redoNames() : std::vector<std::wstring>();
}

namespace DocumentCommandContextDetail {

template <class F>
void withEditor(FileSession* session, F f)
{
    if (!session)
        return;
    FileManagerCommands::SessionEditor editor(session->editingSession());
    f(editor);
}

// The engine that navigates the document, while the document is the engine's current one: the
// engine's cursor, selection and view moves act on its current session.
AppEngine* navigatingEngine(FileSession* session)
{
    AppEngine* engine = session ? session->appEngine() : nullptr;
    if (!engine || !engine->hasImplementation() || engine->isShuttingDown() || engine->currentFileSession() != session)
        return nullptr;
    return engine;
}

} // namespace DocumentCommandContextDetail


void DocumentCommandContext::undo()
{
    DocumentCommandContextDetail::withEditor(fileSession(), [](auto& e) { e.undo(); });
}

void DocumentCommandContext::redo()
{
    DocumentCommandContextDetail::withEditor(fileSession(), [](auto& e) { e.redo(); });
}

void DocumentCommandContext::cropToSelection()
{
    DocumentCommandContextDetail::withEditor(fileSession(), [](auto& e) { e.cropToSelection(); });
}

void DocumentCommandContext::replaceSelectionWithSilence()
{
    DocumentCommandContextDetail::withEditor(fileSession(), [](auto& e) { e.silenceSelection(); });
}

void DocumentCommandContext::fadeSelection(bool fadeIn)
{
    DocumentCommandContextDetail::withEditor(fileSession(), [fadeIn](auto& e) { e.fadeSelection(fadeIn); });
}

void DocumentCommandContext::insertSilence(double seconds)
{
    DocumentCommandContextDetail::withEditor(fileSession(), [seconds](auto& e) { e.insertSilence(seconds); });
}

void DocumentCommandContext::replayLastTake()
{
    DocumentCommandContextDetail::withEditor(fileSession(), [](auto& e) { e.playLastTake(); });
}

void DocumentCommandContext::addFilter()
{
    DocumentCommandContextDetail::withEditor(fileSession(), [](auto& e) { e.addFrequencyFilter(0.0); });
}

void DocumentCommandContext::updateFilterPreview()
{
    if (FileSession* s = fileSession())
        s->updateFilterPreview();
}

void DocumentCommandContext::applyFilters()
{
    DocumentCommandContextDetail::withEditor(fileSession(), [](auto& e) { e.spectralFilterSelection(); });
}

void DocumentCommandContext::addMarker(bool openForEditing, std::int32_t colorCode)
{
    DocumentCommandContextDetail::withEditor(fileSession(), [openForEditing, colorCode](auto& e) {
        e.addMarker(openForEditing, colorCode, std::wstring());
    });
}

void DocumentCommandContext::mergeSelectedMarkers()
{
    DocumentCommandContextDetail::withEditor(fileSession(), [](auto& e) { e.mergeSelectedMarkers(); });
}

void DocumentCommandContext::removeSelectedMarkers()
{
    DocumentCommandContextDetail::withEditor(fileSession(), [](auto& e) { e.removeSelectedMarkers(); });
}

int DocumentCommandContext::selectedMarkerCount()
{
    FileSession* s = fileSession();
    if (!s)
        return 0;
    const auto& markers = s->fileMarkers().markers;
    return static_cast<int>(std::count_if(markers.begin(), markers.end(), [](const FileMarker& m) { return m.selected; }));
}

int DocumentCommandContext::markerCount()
{
    FileSession* s = fileSession();
    return s ? static_cast<int>(s->fileMarkers().markers.size()) : 0;
}

void DocumentCommandContext::activateFirstMarker()
{
    // The first entry is the file description: it becomes the active marker of the file and of
    // the engine, and the marker panel shows it for editing.
    FileSession* s = fileSession();
    AppEngine* engine = s ? s->appEngine() : nullptr;
    if (!engine || s->fileMarkers().markers.empty())
        return;
    engine->selectMarker(s->fileMarkers().markers.front().id, nullptr, true, true);
}

SliderData* DocumentCommandContext::sliderData()
{
    FileSession* s = fileSession();
    return s ? &s->sliderData() : nullptr;
}

SliderData& DocumentCommandContext::defaultSliderData()
{
    AppEngine* engine = DocumentCommandContextDetail::documentEngine(fileSession());
    return engine->defaultSliderData();
}

RulerData* DocumentCommandContext::frequencyRulers()
{
    FileSession* s = fileSession();
    if (!s)
        return nullptr;
    AppEngine* engine = s->appEngine();
    if (engine && engine->hasImplementation())
        return &engine->rulerData(s);
    return &s->sliderData().rulers;
}

void DocumentCommandContext::toggleFixSlidersOnScreen()
{
    DocumentCommandContextDetail::withEditor(fileSession(), [](auto& e) { e.setFixSlidersOnScreen(true, false); });
}

void DocumentCommandContext::insertSliderAtSelection()
{
    DocumentCommandContextDetail::withEditor(fileSession(), [](auto& e) { e.insertSliderAtSelection(); });
}

void DocumentCommandContext::deleteActiveSlider()
{
    DocumentCommandContextDetail::withEditor(fileSession(), [](auto& e) { e.deleteSelectedSliders(); });
}

void DocumentCommandContext::spaceSlidersEvenly()
{
    DocumentCommandContextDetail::withEditor(fileSession(), [](auto& e) { e.spaceSlidersEvenly(); });
}

void DocumentCommandContext::sortSlidersAscending()
{
    if (SliderData* sliders = sliderData())
        sliders->sortSliders();
}

void DocumentCommandContext::useLowestUndertoneAsFundamental(int slider)
{
    DocumentCommandContextDetail::withEditor(fileSession(), [slider](auto& e) { e.useLowestUndertoneAsFundamental(slider); });
}

void DocumentCommandContext::setSliderFrequency(int slider, double frequency)
{
    DocumentCommandContextDetail::withEditor(fileSession(), [slider, frequency](auto& e) { e.setSliderPitch(slider, static_cast<float>(frequency)); });
}

void DocumentCommandContext::deleteSlider(int slider)
{
    DocumentCommandContextDetail::withEditor(fileSession(), [slider](auto& e) { e.deleteSlider(slider); });
}

bool DocumentCommandContext::sliderLabelFormatLocked(int slider)
{
    bool locked = false;
    DocumentCommandContextDetail::withEditor(fileSession(), [slider, &locked](auto& e) { locked = e.sliderLabelFormatLocked(slider); });
    return locked;
}

void DocumentCommandContext::unlockSliderLabelFormat(int slider)
{
    DocumentCommandContextDetail::withEditor(fileSession(), [slider](auto& e) { e.setSliderLabelFormatLocked(slider, false); });
    markSliderLabelsChanged(FrequencyViewRole::Primary);
}

void DocumentCommandContext::lockSliderLabelFormat(int slider)
{
    DocumentCommandContextDetail::withEditor(fileSession(), [slider](auto& e) { e.setSliderLabelFormatLocked(slider, true); });
    markSliderLabelsChanged(FrequencyViewRole::Primary);
}

// Both throw what the reading or writing throws; the command shows it.
void DocumentCommandContext::loadSliderLayout(const QString& path)
{
    DocumentCommandContextDetail::withEditor(fileSession(), [&path](auto& e) { e.loadLayoutFile(path.toStdWString()); });
}

void DocumentCommandContext::saveSliderLayout(const QString& path)
{
    DocumentCommandContextDetail::withEditor(fileSession(), [&path](auto& e) { e.saveLayoutFile(path.toStdWString()); });
}

void DocumentCommandContext::importSlidersFromMidiFile(const QString& path)
{
    FileSession* s = fileSession();
    if (!s)
        return;
    FileManagerCommands::SessionEditor editor(s->editingSession());
    std::wstring error;
    // The command shows what it catches in a warning: a refused file must not pass in silence.
    if (!editor.importSlidersFromMidi(path.toStdWString(), &error))
        throw IOException(error);
}

void DocumentCommandContext::exportSlidersAsMidi(const QString& path)
{
    FileSession* s = fileSession();
    if (!s)
        return;
    FileManagerCommands::SessionEditor editor(s->editingSession());
    editor.exportSlidersToMidi(path.toStdWString());
}

void DocumentCommandContext::commitTransparencyChangeOnAllSessions()
{
    FileSession* s = fileSession();
    if (!s || !s->appEngine())
        return;
    FileSessionOperations::CommitTransparencyChange change(0.0, 0.0);
    s->appEngine()->forEachFileSession(change, true);
}

Options::BrisantoGraphOptions& DocumentCommandContext::options()
{
    FileSession* s = fileSession();
    return s ? s->options() : AppEngine::global()->options();
}

void DocumentCommandContext::requestUpdate(EngineUpdateLevel level)
{
    FileSession* s = fileSession();
    if (s && s->appEngine())
        s->appEngine()->requestUpdate(level, false);
}

void DocumentCommandContext::notifyCustomUIListeners()
{
    if (EngineListenerLists* lists = EngineListenerLists::current())
        lists->notifyCustomUIChanged();
}

void DocumentCommandContext::notifySlidersChanged()
{
    if (EngineListenerLists* lists = EngineListenerLists::current())
        lists->appEngineListeners.dispatch([](AppEngineListener* l) { l->onSlidersChanged(); });
}

void DocumentCommandContext::notifyToneGeneratorChanged()
{
    // Through the engine, so that the resonance rulers and curve follow before the views redraw.
    FileSession* s = fileSession();
    AppEngine* engine = s ? s->appEngine() : nullptr;
    if (engine && engine->hasImplementation()) {
        engine->notifyToneGeneratorChanged(nullptr, true);
        return;
    }
    if (EngineListenerLists* lists = EngineListenerLists::current())
        lists->appEngineListeners.dispatch([](AppEngineListener* l) { l->onToneGeneratorChanged(true); });
}

bool DocumentCommandContext::hasActiveFileSession()
{
    FileSession* s = fileSession();
    return s && s->appEngine() && s->appEngine()->hasActiveFileSession();
}

void DocumentCommandContext::stopAll()
{
    FileSession* s = fileSession();
    if (s && s->appEngine())
        s->appEngine()->stopAll(true);
}

void DocumentCommandContext::cutSelection()
{
    // Through the engine, so that another window can paste what was cut.
    FileSession* s = fileSession();
    AppEngine* engine = s ? s->appEngine() : nullptr;
    if (engine && engine->hasImplementation() && engine->currentFileSession() == s) {
        engine->cutSelection();
        return;
    }
    DocumentCommandContextDetail::withEditor(s, [](auto& e) { e.cutSelection(); });
}

void DocumentCommandContext::copySelection()
{
    FileSession* s = fileSession();
    AppEngine* engine = s ? s->appEngine() : nullptr;
    if (engine && engine->hasImplementation() && engine->currentFileSession() == s) {
        engine->copySelection(false, true);
        return;
    }
    DocumentCommandContextDetail::withEditor(s, [](auto& e) { e.copySelection(false, true); });
}

void DocumentCommandContext::selectAll()
{
    if (AppEngine* engine = DocumentCommandContextDetail::navigatingEngine(fileSession()))
        engine->selectAll();
}

void DocumentCommandContext::selectVisibleRange()
{
    if (AppEngine* engine = DocumentCommandContextDetail::navigatingEngine(fileSession()))
        engine->selectVisibleRange();
}

void DocumentCommandContext::clearSelection()
{
    if (AppEngine* engine = DocumentCommandContextDetail::navigatingEngine(fileSession()))
        engine->clearSelection(true);
}

void DocumentCommandContext::zoomToSelection()
{
    if (AppEngine* engine = DocumentCommandContextDetail::navigatingEngine(fileSession()))
        engine->zoomToSelection();
}

void DocumentCommandContext::zoomOutFully()
{
    if (AppEngine* engine = DocumentCommandContextDetail::navigatingEngine(fileSession()))
        engine->showWholeFile();
}

void DocumentCommandContext::centerOnReticule()
{
    if (AppEngine* engine = DocumentCommandContextDetail::navigatingEngine(fileSession()))
        engine->centerOnCursor();
}

void DocumentCommandContext::setDesiredVisibleSeconds(double seconds)
{
    AppEngine* engine = DocumentCommandContextDetail::documentEngine(fileSession());
    if (engine && engine->hasImplementation() && !engine->isShuttingDown())
        engine->showSecondsAroundCursor(seconds);
}

void DocumentCommandContext::setFrequencyRange(double minimumHz, double maximumHz)
{
    FileSession* s = fileSession();
    if (!s)
        return;
    LinLogConverter converter = s->linLogConverter(0);
    converter.setRange(minimumHz, maximumHz, true);
    if (s->appEngine() && s->appEngine()->hasImplementation())
        s->appEngine()->commitFrequencyRangeChange(converter);
}

void DocumentCommandContext::deleteAllFrequencyRulers()
{
    FileSession* s = fileSession();
    AppEngine* engine = s ? s->appEngine() : nullptr;
    if (engine && engine->hasImplementation() && engine->currentFileSession() == s) {
        engine->resetRulers();
        return;
    }
    if (RulerData* rulers = frequencyRulers())
        rulers->clear(true);
}

void DocumentCommandContext::selectSliderTimeRange(int slider)
{
    FileSession* s = fileSession();
    AppEngine* engine = DocumentCommandContextDetail::navigatingEngine(s);
    if (!engine)
        return;
    if (const OvertoneSlider* line = s->sliderData().slider(slider))
        engine->selectSliderRange(*line);
}

void DocumentCommandContext::playSelectedFrequencies()
{
    AppEngine* engine = DocumentCommandContextDetail::documentEngine(fileSession());
    if (engine && engine->hasImplementation())
        engine->playSelectedFrequencies();
}

void DocumentCommandContext::playSelectedFrequenciesOff()
{
    AppEngine* engine = DocumentCommandContextDetail::documentEngine(fileSession());
    if (engine && engine->hasImplementation())
        engine->stopPlayingSelectedFrequencies(false);
}

void DocumentCommandContext::stopPlayingSelectedFrequencies()
{
    // The stop key silences at once, without the tones' release.
    AppEngine* engine = DocumentCommandContextDetail::documentEngine(fileSession());
    if (engine && engine->hasImplementation())
        engine->stopPlayingSelectedFrequencies(true);
}

void DocumentCommandContext::deselectAllTones()
{
    AppEngine* engine = DocumentCommandContextDetail::documentEngine(fileSession());
    if (engine && engine->hasImplementation())
        engine->deselectAllTones();
}

void DocumentCommandContext::goToBeginning()
{
    if (AppEngine* engine = DocumentCommandContextDetail::navigatingEngine(fileSession()))
        engine->goToBeginning(true);
}

void DocumentCommandContext::goToEnd()
{
    if (AppEngine* engine = DocumentCommandContextDetail::navigatingEngine(fileSession()))
        engine->goToEnd(false);
}

void DocumentCommandContext::rewind()
{
    if (AppEngine* engine = DocumentCommandContextDetail::navigatingEngine(fileSession()))
        engine->scrollBackStep();
}

void DocumentCommandContext::rewindPage()
{
    if (AppEngine* engine = DocumentCommandContextDetail::navigatingEngine(fileSession()))
        engine->scrollBackPage();
}

void DocumentCommandContext::forward()
{
    if (AppEngine* engine = DocumentCommandContextDetail::navigatingEngine(fileSession()))
        engine->scrollForwardStep();
}

void DocumentCommandContext::forwardPage()
{
    if (AppEngine* engine = DocumentCommandContextDetail::navigatingEngine(fileSession()))
        engine->scrollStep(0);
}

void DocumentCommandContext::togglePlayback()
{
    FileSession* s = fileSession();
    if (s && s->appEngine())
        s->appEngine()->togglePlayback(false);
}

void DocumentCommandContext::toggleRecordingInCurrentState()
{
    FileSession* s = fileSession();
    if (s && s->appEngine())
        s->appEngine()->startOrStopRecording();
}

void DocumentCommandContext::setLoopSelection(bool loop)
{
    FileSession* s = fileSession();
    if (s && s->appEngine())
        s->appEngine()->setLoopSelection(loop);
}

void DocumentCommandContext::exportData()
{
    FileSession* s = fileSession();
    if (s && s->appEngine())
        s->appEngine()->exportData();
}

void DocumentCommandContext::beep()
{
    QApplication::beep();
}

QWidget* DocumentCommandContext::parentWidget()
{
    return view.parentWidget();
}

QElapsedTimer& DocumentCommandContext::repeatTimer()
{
    return view.repeatTimer;
}

bool DocumentCommandContext::hasFrequencyView(FrequencyViewRole role)
{
    return (role == FrequencyViewRole::Primary ? view.primaryFrequencyView() : view.secondaryFrequencyView()) != nullptr;
}

bool DocumentCommandContext::contextPaneIsSecondaryFrequencyView()
{
    return view.secondaryFrequencyView() && view.contextPane() == view.secondaryFrequencyView();
}

void DocumentCommandContext::repaintFrequencyView(FrequencyViewRole role)
{
    FrequencyView* target = role == FrequencyViewRole::Primary ? view.primaryFrequencyView() : view.secondaryFrequencyView();
    if (target)
        target->invalidate();
}

void DocumentCommandContext::markSliderLabelsChanged(FrequencyViewRole role)
{
    FrequencyView* target = role == FrequencyViewRole::Primary ? view.primaryFrequencyView() : view.secondaryFrequencyView();
    if (target)
        target->onSlidersChanged(true);
}

bool DocumentCommandContext::isTranscribing(FrequencyViewRole role)
{
    FrequencyView* target = role == FrequencyViewRole::Primary ? view.primaryFrequencyView() : view.secondaryFrequencyView();
    return target && target->isTranscribeToolActive();
}

void DocumentCommandContext::toggleTranscribeTool(FrequencyViewRole role)
{
    FrequencyView* target = role == FrequencyViewRole::Primary ? view.primaryFrequencyView() : view.secondaryFrequencyView();
    if (target)
        target->toggleTranscribeTool();
}

int DocumentCommandContext::contextSlider(FrequencyViewRole role)
{
    const FrequencyView* target = role == FrequencyViewRole::Primary ? view.primaryFrequencyView() : view.secondaryFrequencyView();
    return target ? target->contextSliderIndex() : -1;
}

bool DocumentCommandContext::waveAmplitudeScaleContextAmplitude(double& amplitude)
{
    const AmplitudeScale* scale = view.paneAs<AmplitudeScale>(PaneIds::WaveAmplitudeScale);
    if (!scale)
        return false;
    amplitude = scale->contextValue;
    return true;
}

bool DocumentCommandContext::timelineAmplitudeScaleIsMainWindowContextPane()
{
    const OpenGLChildWindow* scale = view.pane(PaneIds::TimelineAmplitudeScale);
    AppEngine* engine = DocumentCommandContextDetail::documentEngine(fileSession());
    const ::MainApp* app = engine ? engine->mainApp() : nullptr;
    return scale && app && app->contextMenuPane() == scale;
}

bool DocumentCommandContext::hasMainWindow()
{
    return DocumentMainWindow::instance() != nullptr;
}

void DocumentCommandContext::refreshCommands()
{
    view.updateCommandStates();
}

void DocumentCommandContext::sliderChangeCommitted(bool showSliders)
{
    view.sliderChangeCommitted(showSliders);
}

void DocumentCommandContext::commitChangesAndUpdateViews(bool force)
{
    view.commitChangesAndUpdateViews(force);
}

void DocumentCommandContext::setDocumentPath(const QString& path)
{
    view.title = path;
    if (DocumentMainWindow* window = DocumentMainWindow::instance())
        window->refreshDocumentState();
}

void DocumentCommandContext::refreshTitleAndSaveActions()
{
    if (DocumentMainWindow* window = DocumentMainWindow::instance())
        window->refreshDocumentState();
}

double DocumentCommandContext::contextFrequency()
{
    // The frequency scale leaves it with the panes' engine when its context menu opens.
    const auto* adapter = dynamic_cast<const EngineViewAdapter*>(render::AppEngine::instance());
    return adapter ? adapter->contextFrequency() : 0.0;
}
