#include "FakeViewCommandContext.h"

#include "engine/control/facade/UpdateLevels.h"
#include "foundation/NMException.h"

#include <QString>

#include <algorithm>

namespace FakeViewCommandContextText {

std::string argText(bool value)
{
    return value ? "true" : "false";
}

std::string argText(int value)
{
    return std::to_string(value);
}

// The engine update level by its name, so that the tests read as the commands do.
std::string updateLevelText(EngineUpdateLevel level)
{
    switch (level) {
    case EngineUpdateLevel::None:
        return "EngineUpdateNone";
    case EngineUpdateLevel::Views:
        return "EngineUpdateViews";
    case EngineUpdateLevel::Analyzers:
        return "EngineUpdateAnalyzers";
    case EngineUpdateLevel::Layout:
        return "EngineUpdateLayout";
    case EngineUpdateLevel::All:
        return "EngineUpdateAll";
    default:
        return std::to_string(static_cast<int>(level));
    }
}

std::string argText(double value)
{
    return QString::number(value).toStdString();
}

std::string argText(FrequencyViewRole role)
{
    return role == FrequencyViewRole::Primary ? "primary" : "secondary";
}

std::string argText(const QString& text)
{
    return text.toStdString();
}

} // namespace FakeViewCommandContextText

FakeViewCommandContext::FakeViewCommandContext() = default;
FakeViewCommandContext::~FakeViewCommandContext() = default;

int FakeViewCommandContext::count(const std::string& call) const
{
    const bool withArguments = call.find('(') != std::string::npos;
    return int(std::count_if(calls.begin(), calls.end(), [&](const std::string& made) {
        return withArguments ? made == call : made.substr(0, made.find('(')) == call;
    }));
}

void FakeViewCommandContext::record(const std::string& call)
{
    calls.push_back(call);
}

void FakeViewCommandContext::fileOperation(const char* name, const QString& path)
{
    record(std::string(name) + "(" + path.toStdString() + ")");
    if (!fileError)
        return;
    if (nmException)
        throw NMException(*fileError);
    throw std::runtime_error(QString::fromStdWString(*fileError).toStdString());
}

FileSession* FakeViewCommandContext::fileSession()
{
    return nullptr;
}

bool FakeViewCommandContext::hasSession()
{
    return session;
}

bool FakeViewCommandContext::selectionNonEmpty()
{
    return session && selection;
}

long long FakeViewCommandContext::fileFrameCount()
{
    return session ? frames : 0;
}

bool FakeViewCommandContext::canUndo()
{
    return !undoNames.empty();
}

bool FakeViewCommandContext::canRedo()
{
    return !redoNames.empty();
}

std::vector<std::wstring> FakeViewCommandContext::undoDescriptions()
{
    return undoNames;
}

std::vector<std::wstring> FakeViewCommandContext::redoDescriptions()
{
    return redoNames;
}

void FakeViewCommandContext::undo()
{
    record("undo()");
    if (undoNames.empty())
        return;
    redoNames.insert(redoNames.begin(), undoNames.front());
    undoNames.erase(undoNames.begin());
}

void FakeViewCommandContext::redo()
{
    record("redo()");
    if (redoNames.empty())
        return;
    undoNames.insert(undoNames.begin(), redoNames.front());
    redoNames.erase(redoNames.begin());
}

int FakeViewCommandContext::selectedMarkerCount()
{
    return selectedMarkers;
}

int FakeViewCommandContext::markerCount()
{
    return markers;
}

SliderData* FakeViewCommandContext::sliderData()
{
    return session ? &sliders : nullptr;
}

SliderData& FakeViewCommandContext::defaultSliderData()
{
    return defaults;
}

RulerData* FakeViewCommandContext::frequencyRulers()
{
    if (!session)
        return nullptr;
    return rulersShared ? &sharedRulers : &sliders.rulers;
}

bool FakeViewCommandContext::sliderLabelFormatLocked(int slider)
{
    return lockedSliders.count(slider) != 0;
}

void FakeViewCommandContext::unlockSliderLabelFormat(int slider)
{
    record("unlockSliderLabelFormat(" + FakeViewCommandContextText::argText(slider) + ")");
    lockedSliders.erase(slider);
}

void FakeViewCommandContext::lockSliderLabelFormat(int slider)
{
    record("lockSliderLabelFormat(" + FakeViewCommandContextText::argText(slider) + ")");
    lockedSliders.insert(slider);
}

void FakeViewCommandContext::loadSliderLayout(const QString& path)
{
    fileOperation("loadSliderLayout", path);
}

void FakeViewCommandContext::saveSliderLayout(const QString& path)
{
    fileOperation("saveSliderLayout", path);
}

void FakeViewCommandContext::importSlidersFromMidiFile(const QString& path)
{
    fileOperation("importSlidersFromMidiFile", path);
}

void FakeViewCommandContext::exportSlidersAsMidi(const QString& path)
{
    fileOperation("exportSlidersAsMidi", path);
}

Options::BrisantoGraphOptions& FakeViewCommandContext::options()
{
    return optionRecord;
}

bool FakeViewCommandContext::hasActiveFileSession()
{
    return activeFileSession;
}

double FakeViewCommandContext::contextFrequency()
{
    return contextFrequencyHz;
}

QWidget* FakeViewCommandContext::parentWidget()
{
    return parent;
}

QElapsedTimer& FakeViewCommandContext::repeatTimer()
{
    return timer;
}

bool FakeViewCommandContext::hasFrequencyView(FrequencyViewRole role)
{
    return role == FrequencyViewRole::Primary ? primaryView : secondaryView;
}

bool FakeViewCommandContext::contextPaneIsSecondaryFrequencyView()
{
    return contextSecondary;
}

bool FakeViewCommandContext::isTranscribing(FrequencyViewRole role)
{
    return role == FrequencyViewRole::Primary && primaryView && transcribing;
}

void FakeViewCommandContext::toggleTranscribeTool(FrequencyViewRole role)
{
    record("toggleTranscribeTool(" + FakeViewCommandContextText::argText(role) + ")");
    if (role == FrequencyViewRole::Primary)
        transcribing = !transcribing;
}

int FakeViewCommandContext::contextSlider(FrequencyViewRole role)
{
    if (!hasFrequencyView(role))
        return -1;
    return role == FrequencyViewRole::Primary ? primaryContextSlider : secondaryContextSlider;
}

bool FakeViewCommandContext::waveAmplitudeScaleContextAmplitude(double& amplitude)
{
    if (!waveAmplitudeScaleAmplitude)
        return false;
    amplitude = *waveAmplitudeScaleAmplitude;
    return true;
}

bool FakeViewCommandContext::hasMainWindow()
{
    return mainWindow;
}

bool FakeViewCommandContext::timelineAmplitudeScaleIsMainWindowContextPane()
{
    return amplitudeScaleIsContextPane;
}

void FakeViewCommandContext::cropToSelection()
{
    record("cropToSelection()");
}

void FakeViewCommandContext::replaceSelectionWithSilence()
{
    record("replaceSelectionWithSilence()");
}

void FakeViewCommandContext::fadeSelection(bool fadeIn)
{
    record(std::string("fadeSelection(") + FakeViewCommandContextText::argText(fadeIn) + ")");
}

void FakeViewCommandContext::insertSilence(double seconds)
{
    record(std::string("insertSilence(") + FakeViewCommandContextText::argText(seconds) + ")");
}

void FakeViewCommandContext::replayLastTake()
{
    record("replayLastTake()");
}

void FakeViewCommandContext::addFilter()
{
    record("addFilter()");
}

void FakeViewCommandContext::updateFilterPreview()
{
    record("updateFilterPreview()");
}

void FakeViewCommandContext::applyFilters()
{
    record("applyFilters()");
}

void FakeViewCommandContext::addMarker(bool openForEditing, std::int32_t colorCode)
{
    record(std::string("addMarker(") + FakeViewCommandContextText::argText(openForEditing) + ", " + FakeViewCommandContextText::argText(colorCode) + ")");
}

void FakeViewCommandContext::mergeSelectedMarkers()
{
    record("mergeSelectedMarkers()");
}

void FakeViewCommandContext::removeSelectedMarkers()
{
    record("removeSelectedMarkers()");
}

void FakeViewCommandContext::activateFirstMarker()
{
    record("activateFirstMarker()");
}

void FakeViewCommandContext::toggleFixSlidersOnScreen()
{
    record("toggleFixSlidersOnScreen()");
}

void FakeViewCommandContext::insertSliderAtSelection()
{
    record("insertSliderAtSelection()");
}

void FakeViewCommandContext::deleteActiveSlider()
{
    record("deleteActiveSlider()");
}

void FakeViewCommandContext::spaceSlidersEvenly()
{
    record("spaceSlidersEvenly()");
}

void FakeViewCommandContext::sortSlidersAscending()
{
    record("sortSlidersAscending()");
}

void FakeViewCommandContext::useLowestUndertoneAsFundamental(int slider)
{
    record(std::string("useLowestUndertoneAsFundamental(") + FakeViewCommandContextText::argText(slider) + ")");
}

void FakeViewCommandContext::setSliderFrequency(int slider, double frequency)
{
    record(std::string("setSliderFrequency(") + FakeViewCommandContextText::argText(slider) + ", " + FakeViewCommandContextText::argText(frequency) + ")");
}

void FakeViewCommandContext::deleteSlider(int slider)
{
    record(std::string("deleteSlider(") + FakeViewCommandContextText::argText(slider) + ")");
}

void FakeViewCommandContext::commitTransparencyChangeOnAllSessions()
{
    record("commitTransparencyChangeOnAllSessions()");
}

void FakeViewCommandContext::requestUpdate(EngineUpdateLevel level)
{
    record(std::string("requestUpdate(") + FakeViewCommandContextText::updateLevelText(level) + ")");
}

void FakeViewCommandContext::notifyCustomUIListeners()
{
    record("notifyCustomUIListeners()");
}

void FakeViewCommandContext::notifySlidersChanged()
{
    record("notifySlidersChanged()");
}

void FakeViewCommandContext::notifyToneGeneratorChanged()
{
    record("notifyToneGeneratorChanged()");
}

void FakeViewCommandContext::stopAll()
{
    record("stopAll()");
}

void FakeViewCommandContext::cutSelection()
{
    record("cutSelection()");
}

void FakeViewCommandContext::copySelection()
{
    record("copySelection()");
}

void FakeViewCommandContext::selectAll()
{
    record("selectAll()");
}

void FakeViewCommandContext::selectVisibleRange()
{
    record("selectVisibleRange()");
}

void FakeViewCommandContext::clearSelection()
{
    record("clearSelection()");
}

void FakeViewCommandContext::zoomToSelection()
{
    record("zoomToSelection()");
}

void FakeViewCommandContext::zoomOutFully()
{
    record("zoomOutFully()");
}

void FakeViewCommandContext::centerOnReticule()
{
    record("centerOnReticule()");
}

void FakeViewCommandContext::setDesiredVisibleSeconds(double seconds)
{
    record(std::string("setDesiredVisibleSeconds(") + FakeViewCommandContextText::argText(seconds) + ")");
}

void FakeViewCommandContext::setFrequencyRange(double minimumHz, double maximumHz)
{
    record(std::string("setFrequencyRange(") + FakeViewCommandContextText::argText(minimumHz) + ", " + FakeViewCommandContextText::argText(maximumHz) + ")");
}

void FakeViewCommandContext::deleteAllFrequencyRulers()
{
    record("deleteAllFrequencyRulers()");
}

void FakeViewCommandContext::selectSliderTimeRange(int slider)
{
    record(std::string("selectSliderTimeRange(") + FakeViewCommandContextText::argText(slider) + ")");
}

void FakeViewCommandContext::playSelectedFrequencies()
{
    record("playSelectedFrequencies()");
}

void FakeViewCommandContext::playSelectedFrequenciesOff()
{
    record("playSelectedFrequenciesOff()");
}

void FakeViewCommandContext::stopPlayingSelectedFrequencies()
{
    record("stopPlayingSelectedFrequencies()");
}

void FakeViewCommandContext::deselectAllTones()
{
    record("deselectAllTones()");
}

void FakeViewCommandContext::goToBeginning()
{
    record("goToBeginning()");
}

void FakeViewCommandContext::goToEnd()
{
    record("goToEnd()");
}

void FakeViewCommandContext::rewind()
{
    record("rewind()");
}

void FakeViewCommandContext::rewindPage()
{
    record("rewindPage()");
}

void FakeViewCommandContext::forward()
{
    record("forward()");
}

void FakeViewCommandContext::forwardPage()
{
    record("forwardPage()");
}

void FakeViewCommandContext::togglePlayback()
{
    record("togglePlayback()");
}

void FakeViewCommandContext::toggleRecordingInCurrentState()
{
    record("toggleRecordingInCurrentState()");
}

void FakeViewCommandContext::setLoopSelection(bool loop)
{
    record(std::string("setLoopSelection(") + FakeViewCommandContextText::argText(loop) + ")");
}

void FakeViewCommandContext::exportData()
{
    record("exportData()");
}

void FakeViewCommandContext::beep()
{
    record("beep()");
}

void FakeViewCommandContext::repaintFrequencyView(FrequencyViewRole role)
{
    record(std::string("repaintFrequencyView(") + FakeViewCommandContextText::argText(role) + ")");
}

void FakeViewCommandContext::markSliderLabelsChanged(FrequencyViewRole role)
{
    record(std::string("markSliderLabelsChanged(") + FakeViewCommandContextText::argText(role) + ")");
}

void FakeViewCommandContext::refreshCommands()
{
    record("refreshCommands()");
}

void FakeViewCommandContext::sliderChangeCommitted(bool showSliders)
{
    record(std::string("sliderChangeCommitted(") + FakeViewCommandContextText::argText(showSliders) + ")");
}

void FakeViewCommandContext::commitChangesAndUpdateViews(bool force)
{
    record(std::string("commitChangesAndUpdateViews(") + FakeViewCommandContextText::argText(force) + ")");
}
