#include "views/document/FileSessionViewAdapter.h"

#include "engine/store/audio/AudioFormat.h"
#include "engine/control/commands/SessionEditor.h"
#include "engine/signal/dsp/FrameRange.h"
#include "engine/control/facade/AppEngine.h"
#include "engine/control/facade/MainApp.h"
#include "engine/control/facade/UpdateLevels.h"
#include "engine/signal/frames/FreqViewModelSpectrum.h"
#include "engine/signal/ltas/LTASManager.h"
#include "engine/audio-io/midi/ToneDispatcher.h"
#include "engine/control/session/FileSession.h"
#include "engine/store/storage/FileManager.h"
#include "engine/control/viewmodel/FreqViewModelSpectrogram.h"
#include "engine/control/viewmodel/ShortTermWaveViewModel.h"
#include "options/SliderData.h"
#include "render/MultiOpenGLWindow.h"
#include "views/SessionUpdateHub.h"
#include "views/TimeRulerEventManager.h"
#include "views/document/BrisantoGraphView.h"
#include "views/document/PitchCacheVibratoTrack.h"

#include <algorithm>

// The document as the drawing layer asks for it: the pane host and the width of the note area.
class FileSessionViewAdapter::ViewForPanes final : public render::MainView
{
public:
    explicit ViewForPanes(BrisantoGraphView* controller) : controller(controller) {}
    MultiOpenGLWindow* glWindow() const override { return controller ? controller->paneHost() : nullptr; }
    int frequencyAxisPanelsSize(bool sideBySide) const override
    {
        return controller ? controller->noteAreaWidth(sideBySide) : 0;
    }
    void updateCommandStates() override
    {
        if (controller)
            controller->updateCommandStates();
    }

    BrisantoGraphView* controller;
};

FileSessionViewAdapter::FileSessionViewAdapter(::FileSession* session, BrisantoGraphView* controller)
    : session(session)
    , controller(controller)
    , paneView(std::make_unique<ViewForPanes>(controller))
    , rulerModel(std::make_unique<WaveViewModelOutput>(session->waveViewData()))
    , waveModel(std::make_unique<WaveViewModelOutput>(session->waveViewData()))
    , waveRange(std::make_unique<TimeRangeModel>(&session->freqViewModelInput()))
    , rulerRange(std::make_unique<TimeRangeModel>())
    , track(std::make_unique<PitchCacheTrack>(session->pitchCache()))
{
    // The window's hub keeps the ruler and the waveform strips in step with the frequency views.
    if (TimeRulerEventManager* hub = timeRulerEventManager())
        hub->setTimeRecords({&session->timeRangeModel(), rulerRange.get(), rulerModel.get(), waveRange.get(),
                             waveModel.get()});
}

void FileSessionViewAdapter::refreshWaveModels(int rulerWidth, int waveWidth)
{
    rulerColumns = std::max(0, rulerWidth);
    waveColumns = std::max(0, waveWidth);
    // A new width recomputes every column at the next view update.
    auto setWidth = [](TimeRangeModel& record, int columns) {
        if (record.maximumWidth == columns && record.width == columns)
            return;
        record.maximumWidth = columns;
        record.width = columns;
        record.lowerChangeLevel(TimeChangeLevel::GeometryChanged);
    };
    setWidth(*rulerRange, rulerColumns);
    setWidth(*waveRange, waveColumns);
}

FileSessionViewAdapter::~FileSessionViewAdapter()
{
    if (TimeRulerEventManager* hub = timeRulerEventManager())
        hub->setTimeRecords({});
}

int FileSessionViewAdapter::windowNumber() const
{
    return session->windowSerialNumber();
}

QString FileSessionViewAdapter::filePath() const
{
    return session->filePathText();
}

QString FileSessionViewAdapter::displayTitle() const
{
    // The title the main window gave the document (with its unsaved-changes mark), else the
    // recording's own.
    if (controller && !controller->title.isEmpty())
        return controller->title;
    return session->title();
}

QRect FileSessionViewAdapter::paneRect() const
{
    return session->layoutRect();
}

render::MainView* FileSessionViewAdapter::mainView() const
{
    return paneView.get();
}

void FileSessionViewAdapter::setPaneLayout(const QRect& rect, bool visible, bool showsFrequencyPanels, int place)
{
    (void)visible;
    session->setLayoutRect(rect, true, showsFrequencyPanels, place);
}

std::pair<double, double> FileSessionViewAdapter::selectionPixelSpan()
{
    const FrameRange range = session->selection();
    if (range.isEmpty())
        return {0.0, 0.0};
    const LinearMapping& mapping = waveRange->mapping;
    return {mapping.toPixel(range.start), mapping.toPixel(range.end)};
}

TimeRangeModel* FileSessionViewAdapter::timeRangeModel() const
{
    return &session->timeRangeModel();
}

FreqViewModelInput* FileSessionViewAdapter::freqViewModelInput() const
{
    return &session->freqViewModelInput();
}

TimeRulerEventManager* FileSessionViewAdapter::timeRulerEventManager() const
{
    return sessionEventManager(session->FileSession::timeRulerEventManager());
}

const LinLogConverter* FileSessionViewAdapter::linLogConverter(int index) const
{
    return index == 0 || index == 1 ? &session->linLogConverter(index) : nullptr;
}

const FrameNumberFormatter* FileSessionViewAdapter::timeFormat() const
{
    return &session->timeFormat();
}

SliderData* FileSessionViewAdapter::sliderData() const
{
    return &session->sliderData();
}

void FileSessionViewAdapter::adjustDragAnchor(int& frame)
{
    session->adjustDragAnchor(frame);
}

void FileSessionViewAdapter::updateFilterPreview()
{
    session->updateFilterPreview();
}

FileMarkerData* FileSessionViewAdapter::fileMarkers() const
{
    return &session->fileMarkers();
}

std::int64_t FileSessionViewAdapter::fileId() const
{
    return session->fileId();
}

void FileSessionViewAdapter::notifyCursorListeners(const void* sender, int flags, double frequency, int pixel,
                                                   double level)
{
    // The sender is never called back; a null sender reaches every listener.
    const ListenerList<FrequencyCursorListener> listeners = frequencyCursorListeners;
    for (FrequencyCursorListener* listener : listeners) {
        if (listener != sender)
            listener->cursorChanged(flags, frequency, pixel, level);
    }
}

void FileSessionViewAdapter::jumpToMarker(const FileMarker& marker, bool fitRange, bool selectRange, bool animate)
{
    session->jumpToMarker(marker, fitRange, selectRange, animate);
}

void FileSessionViewAdapter::changeMarker(const FileMarkerProperties& before, const FileMarker& marker)
{
    FileManagerCommands::SessionEditor(session->editingSession()).changeMarker(before, marker);
}

void FileSessionViewAdapter::snapshotSliders()
{
    FileManagerCommands::SessionEditor(session->editingSession()).beginSliderChange();
}

void FileSessionViewAdapter::commitSliderChange(SliderChangeKind kind)
{
    FileManagerCommands::SessionEditor(session->editingSession()).commitSliderChange(kind);
}

void FileSessionViewAdapter::showContextMenu(int kind, const QPoint& position, OpenGLChildWindow* pane)
{
    AppEngine* engine = session->appEngine();
    MainApp* app = engine ? engine->mainApp() : nullptr;
    if (!app)
        return;
    const QPoint global = pane ? pane->mapToGlobal(position, true) : position;
    app->showPaneContextMenu(kind, global, pane, false);
}

int FileSessionViewAdapter::playbackFrame() const
{
    return session->timeRangeModel().cursorFrame;
}

bool FileSessionViewAdapter::playbackCursorHidden() const
{
    return session->timeRangeModel().recording;
}

void FileSessionViewAdapter::commitFrequencyRange(int converterIndex, const LinLogConverter& converter)
{
    (void)converterIndex; // both scales of a window share their range
    AppEngine* engine = session->appEngine();
    if (engine && engine->hasImplementation())
        engine->commitFrequencyRangeChange(converter);
}

void FileSessionViewAdapter::zoomTimeAtPosition(int delta, int pixel, double seconds, bool control)
{
    AppEngine* engine = session->appEngine();
    if (!engine || !engine->hasImplementation())
        return;
    // The engine zooms its current window: the one under the wheel becomes current.
    if (engine->currentFileSession() != session)
        engine->activateFileSession(session, false);
    if (engine->currentFileSession() == session)
        engine->zoomTimeAtPosition(delta, pixel, seconds, control);
}

LinLogConverter* FileSessionViewAdapter::frequencyAxis(int index)
{
    return index == 0 || index == 1 ? &session->linLogConverter(index) : nullptr;
}

ToneDispatcher* FileSessionViewAdapter::toneDispatcher()
{
    AppEngine* engine = session->appEngine();
    return engine ? engine->toneDispatcher() : nullptr;
}

ToneSelectionOwner* FileSessionViewAdapter::toneSelectionOwner()
{
    return session->toneSelectionOwner();
}

bool FileSessionViewAdapter::engineWaiting() const
{
    AppEngine* engine = session->appEngine();
    return !engine || engine->isWaiting();
}

bool FileSessionViewAdapter::prepareShortTerm(int paneWidth, ShortTermPicture& picture)
{
    (void)paneWidth; // the panes place the curves in device coordinates, whatever their width
    ShortTermWaveViewModel2* model = session->shortTermWaveViewModel();
    if (!model)
        return false;
    model->update();
    picture = ShortTermPicture();
    picture.secondsPerFrame = session->frameDuration();
    picture.channelDisplayMode = model->bothChannelsAreSound() ? 1 : 0;
    // The model's curves live in aligned storage; the panes read plain vectors. Copying into
    // buffers kept here reallocates only when the model's buffer length grows.
    auto copy = [](const FloatVector& from, std::vector<float>& to) { to.assign(from.begin(), from.end()); };
    copy(model->audio(), shortTermAudio);
    copy(model->audioDerivative(), shortTermAudioDerivative);
    copy(model->eggColumn(), shortTermEgg);
    copy(model->deggColumn(), shortTermDegg);
    picture.audio = &shortTermAudio;
    picture.audioDerivative = &shortTermAudioDerivative;
    picture.egg = &shortTermEgg;
    picture.degg = &shortTermDegg;
    if (model->displayLength() <= 0 || model->periodSamples() <= 0.0)
        return true; // no cycle found at this position: nothing to show
    picture.shownSamples = model->displayLength();
    picture.samplesPerWidth = model->periodSamples();
    picture.displayOffset = model->displayOffset();
    // The audio curve starts at the cycle window shifted by the EGG/audio delay.
    picture.startIndex = std::clamp(model->displayStart() + model->delaySamples(), 0,
                                    std::max(0, int(shortTermAudio.size()) - 1));
    picture.deggMaximumPosition = model->closingPos();
    picture.deggMinimumPosition = model->openingPos();
    picture.deggBaseline = model->derivativeZero();
    picture.contactQuotient = model->hasContactQuotient() ? model->contactQuotient() : 0.0;
    return true;
}

void FileSessionViewAdapter::setShortTermDelayMs(double ms)
{
    if (ShortTermWaveViewModel2* model = session->shortTermWaveViewModel()) {
        model->setDelayMs(ms);
        model->invalidate();
    }
}

void FileSessionViewAdapter::setShortTermPeriodZoom(double zoom)
{
    if (ShortTermWaveViewModel2* model = session->shortTermWaveViewModel()) {
        model->setDisplayPeriods(zoom);
        model->invalidate();
    }
}

void FileSessionViewAdapter::invalidateTimeRange(TimeChangeLevel level)
{
    session->timeRangeModel().lowerChangeLevel(level);
}

void FileSessionViewAdapter::notifyViewRangeListeners(const void* sender, int kind, double value)
{
    const ListenerList<ViewCursorListener> listeners = viewCursorListeners;
    for (ViewCursorListener* listener : listeners) {
        if (listener == sender)
            continue;
        if (kind == 0)
            listener->vibratoRateCursorChanged(value);
        else if (kind == 1)
            listener->vibratoExtentCursorChanged(value);
        else if (kind == 2)
            listener->eggCycleCursorChanged(value);
    }
}

void FileSessionViewAdapter::addCursorListener(ViewCursorListener* listener)
{
    viewCursorListeners.add(listener);
}

void FileSessionViewAdapter::removeCursorListener(ViewCursorListener* listener)
{
    viewCursorListeners.remove(listener);
}

void FileSessionViewAdapter::requestEngineUpdate(EngineUpdateLevel level)
{
    if (AppEngine* engine = session->appEngine())
        engine->requestUpdate(level, false);
}

void FileSessionViewAdapter::updateViews()
{
    session->updateViews();
    if (controller)
        controller->repaintAll();
}

int FileSessionViewAdapter::soundFrames() const
{
    FileManager* files = session->fileManager();
    return files ? files->frameCount() : 0;
}

SpectrogramColumnStore* FileSessionViewAdapter::eggHistoryStore()
{
    FreqViewModelSpectrogram* model = session->eggSpectrogramModel();
    return model ? &model->columnStore() : nullptr;
}

FreqViewModelInput* FileSessionViewAdapter::eggHistoryInput()
{
    return session->eggHistoryModel();
}

bool FileSessionViewAdapter::lacksEggChannel() const
{
    FileManager* files = session->fileManager();
    if (!files)
        return false;
    const ChannelFormat format = files->channelFormat();
    return format != ChannelFormat::AudioLeftEggRight && format != ChannelFormat::AudioRightEggLeft;
}

bool FileSessionViewAdapter::isMonoRecording() const
{
    FileManager* files = session->fileManager();
    return files && files->channelCount() == 1;
}

LinLogConverter& FileSessionViewAdapter::linLogConverter(int index)
{
    return session->linLogConverter(index & 1);
}

const FilterControlLayout& FileSessionViewAdapter::overlayGeometry(int index, int size, bool vertical, int unit)
{
    return session->overlayGeometry(index & 1, size, vertical, unit);
}

FreqViewModelInput& FileSessionViewAdapter::inputModel()
{
    return session->freqViewModelInput();
}

FreqViewModelSpectrogram* FileSessionViewAdapter::spectrogramModel()
{
    return &session->spectrogramModel();
}

FreqViewModelSpectrum* FileSessionViewAdapter::spectrumModel()
{
    return &session->spectrumModel();
}

SliderData* FileSessionViewAdapter::sliderData()
{
    return &session->sliderData();
}

PitchTrackSource* FileSessionViewAdapter::pitchTrack()
{
    return session->pitchCache() ? track.get() : nullptr;
}

FrameRange FileSessionViewAdapter::selection() const
{
    return session->selection();
}

int FileSessionViewAdapter::soundLength() const
{
    return soundFrames();
}

double FileSessionViewAdapter::secondsPerFrame() const
{
    return session->frameDuration();
}

void FileSessionViewAdapter::addCursorListener(FrequencyCursorListener* listener)
{
    frequencyCursorListeners.add(listener);
}

void FileSessionViewAdapter::removeCursorListener(FrequencyCursorListener* listener)
{
    frequencyCursorListeners.remove(listener);
}

void FileSessionViewAdapter::notifyCursorListeners(FrequencyCursorListener* sender, int flags, double frequency, int pixel,
                                                   double intensity)
{
    notifyCursorListeners(static_cast<const void*>(sender), flags, frequency, pixel, intensity);
}

const VibratoTrack* FileSessionViewAdapter::vibratoTrack()
{
    if (!vibratoSource)
        vibratoSource = std::make_unique<PitchCacheVibratoTrack>();
    return vibratoSource->update(session->pitchCache());
}

FrameRange FileSessionViewAdapter::currentVibratoCycle() const
{
    return PitchCacheVibratoTrack::currentCycle(session->pitchCache());
}

bool FileSessionViewAdapter::vibratoReadoutActive() const
{
    AppEngine* engine = session->appEngine();
    return engine && engine->hasImplementation() && engine->vibratoReadoutActive();
}

void FileSessionViewAdapter::setContextPane(QObject* pane)
{
    if (controller)
        controller->setContextPane(pane);
}

FrameRange FileSessionViewAdapter::ltasRange() const
{
    AppEngine* engine = session->appEngine();
    if (!engine || !engine->hasImplementation())
        return FrameRange();
    LTASManager& ltas = engine->ltasManager();
    QMutexLocker lock(&ltas.jobMutex());
    const LTASJob* job = ltas.findJob(session->fileId(), 0, session->windowSerialNumber());
    return job && !job->removed ? job->range : FrameRange();
}

FileSessionViewData* FileSessionViewAdapter::viewData()
{
    return session->viewData();
}

void FileSessionViewAdapter::visitAverageSpectra(AverageSpectrumVisitor& visitor)
{
    AppEngine* engine = session->appEngine();
    if (!engine || !engine->hasImplementation())
        return;
    LTASManager& ltas = engine->ltasManager();
    // The worker empties and refills the ready list at the start of each pass: the whole walk
    // holds its mutex, and each front buffer is taken under the model's own buffer mutex.
    QMutexLocker lock(&ltas.jobMutex());
    const int count = ltas.readyJobCount();
    for (int i = 0; i < count; ++i) {
        const LTASJobPtr& job = ltas.readyJob(i);
        if (!job || !job->model)
            continue;
        FreqViewModelSpectrum& model = *job->model;
        AverageSpectrum average;
        // A job whose range moved or that was cancelled since its pass holds a stale result.
        average.pending = job->needsCompute || job->removed;
        average.global = job->markerId != 0;
        average.viewNumber = job->windowSerial;
        average.colour = static_cast<uint32_t>(job->colour);
        {
            QMutexLocker bufferLock(&model.bufferMutex);
            average.result = model.frontBuffer();
        }
        average.map = average.result ? averageMap(int(average.result->spectrum.size()), job->sampleRate) : nullptr;
        visitor.averageSpectrum(average);
    }
}

const BinToRowMap* FileSessionViewAdapter::averageMap(int bins, int rate)
{
    const FreqViewModelSpectrum& spectrum = session->spectrumModel();
    if (bins <= 0 || rate <= 0 || spectrum.rows <= 0)
        return nullptr;
    // The window's table for the rate, when the average has the bins it was made for.
    const BinToRowMap& table = session->drawTable(rate);
    if (bins == int(table.rowOfBin.size()) && table.fixedCount == 0)
        return &table;
    const LinLogConverter& scale = spectrum.scale;
    const AverageMapGeometry now{spectrum.rows,        spectrum.fixedCount,  scale.scaleMode(), scale.scaledMin(),
                                 scale.scaledMax(),    scale.pixelExtent(),  scale.flipped()};
    if (!(now == averageGeometry)) {
        averageMaps.clear();
        averageGeometry = now;
    }
    auto [it, made] = averageMaps.try_emplace({bins, rate});
    if (made)
        it->second.init(spectrum.rows, bins, rate, scale, spectrum.fixedCount, 0);
    return &it->second;
}

render::RulerLists* FileSessionViewAdapter::rulerData()
{
    // The engine decides whose rulers a window shows: its own, or those shared by all windows.
    AppEngine* engine = session->appEngine();
    if (engine && engine->hasImplementation())
        return &engine->rulerData(session);
    return &session->sliderData().rulers;
}

bool FileSessionViewAdapter::rulerPixel(int converter, double frequency, double& pixel, bool& vertical) const
{
    if (converter != 0 && converter != 1)
        return false;
    const LinLogConverter& scale = session->linLogConverter(converter);
    vertical = scale.flipped();
    pixel = scale.toPixelExact(frequency);
    return true;
}

FormantEstimator* FileSessionViewAdapter::formantEstimator()
{
    return session->formantEstimator();
}
