#include "views/TimeRulerEventManager.h"

#include "Engine/session/SelectionLTASRequest.h"
#include "Engine/viewmodel/FreqViewModelInput.h"
#include "Engine/viewmodel/FreqViewModelSpectrum.h"
#include "Engine/viewmodel/ShortTermWaveViewModel.h"

#include <algorithm>

namespace {

template <class T>
void addOnce(std::vector<T*>& list, T* item)
{
    if (item && std::find(list.begin(), list.end(), item) == list.end())
        list.push_back(item);
}

template <class T>
void removeFirst(std::vector<T*>& list, T* item)
{
    const auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end())
        list.erase(it);
}

// Change levels of the window input.
constexpr int kLevelCursor = 5;
constexpr int kLevelHover = 6;
constexpr int kLevelAverageReady = 7;
constexpr int kLevelNone = 8;

} // namespace

SpectrumUpdateManager::SpectrumUpdateManager(FreqViewModelSpectrum* model) : spectrumModel(model)
{
    // Emitted on the spectrum thread; the automatic connection runs this on the GUI thread.
    connect(this, &SpectrumUpdateManager::updatedSpectrum, this, [this] {
        if (spectrumModel)
            spectrumModel->acquireFrontBuffer();
        for (SpectrumUpdateUIListener* l : spectrumUpdateUIListeners)
            l->spectrumUpdated();
    });
}

TimeRulerEventManager::TimeRulerEventManager(Environment* environment_, FreqViewModelInput* input_,
                                             FreqViewModelSpectrogram* spectrogramModel_,
                                             FreqViewModelSpectrum* spectrumModel_)
    : environment(environment_), input(input_), spectrogramModel(spectrogramModel_), spectrumModel(spectrumModel_),
      spectrumUpdateManager(spectrumModel_), spectrogramThread(this, spectrogramModel_),
      spectrumThread(this, spectrumModel_)
{
}

TimeRulerEventManager::~TimeRulerEventManager()
{
    eggThread.reset();
    spectrumThread.stop();
    spectrogramThread.stop();
}

void TimeRulerEventManager::setFrequencyConverter(const LinLogConverter* converter)
{
    spectrogramThread.setFrequencyConverter(converter);
}

void TimeRulerEventManager::setEggModels(FreqViewModelInput* eggInput_, FreqViewModelSpectrogram* eggModel_)
{
    // A thread computes into the model it was made over: it ends before that model may go.
    if (eggModel_ != eggModel)
        eggThread.reset();
    eggInput = eggInput_;
    eggModel = eggModel_;
    updateEggThread();
}

void TimeRulerEventManager::updateEggThread()
{
    // The EGG-history thread lives exactly while a model and a listener both exist.
    if (eggModel && eggHistoryWanted) {
        if (!eggThread)
            eggThread = std::make_unique<EggHistoryUpdateThread>(this, eggModel);
    } else {
        eggThread.reset();
    }
}

void TimeRulerEventManager::addPlaybackCursorListener(PlaybackCursorListener* l) { addOnce(playbackCursorListeners, l); }
void TimeRulerEventManager::removePlaybackCursorListener(PlaybackCursorListener* l)
{
    removeFirst(playbackCursorListeners, l);
}
void TimeRulerEventManager::addFreqViewRangeListener(FreqViewRangeListener* l) { addOnce(freqViewRangeListeners, l); }
void TimeRulerEventManager::removeFreqViewRangeListener(FreqViewRangeListener* l)
{
    removeFirst(freqViewRangeListeners, l);
}
void TimeRulerEventManager::addFreqViewRangeThreadListener(FreqViewRangeThreadListener* l)
{
    addOnce(freqViewRangeThreadListeners, l);
}
void TimeRulerEventManager::removeFreqViewRangeThreadListener(FreqViewRangeThreadListener* l)
{
    removeFirst(freqViewRangeThreadListeners, l);
}
void TimeRulerEventManager::addSpectrumUpdateUIListener(SpectrumUpdateUIListener* l)
{
    addOnce(spectrumUpdateManager.spectrumUpdateUIListeners, l);
}
void TimeRulerEventManager::removeSpectrumUpdateUIListener(SpectrumUpdateUIListener* l)
{
    removeFirst(spectrumUpdateManager.spectrumUpdateUIListeners, l);
}
void TimeRulerEventManager::addTimeRulerListener(TimeRulerListener* l) { addOnce(timeRulerListeners, l); }
void TimeRulerEventManager::removeTimeRulerListener(TimeRulerListener* l) { removeFirst(timeRulerListeners, l); }
void TimeRulerEventManager::addWaveViewRangeListener(WaveViewRangeListener* l) { addOnce(waveViewRangeListeners, l); }
void TimeRulerEventManager::removeWaveViewRangeListener(WaveViewRangeListener* l)
{
    removeFirst(waveViewRangeListeners, l);
}

void TimeRulerEventManager::addEggHistoryListener(EggHistoryListener* l)
{
    addOnce(eggHistoryListeners, l);
    eggHistoryWanted = true;
    updateEggThread();
}

void TimeRulerEventManager::removeEggHistoryListener(EggHistoryListener* l)
{
    removeFirst(eggHistoryListeners, l);
    eggHistoryWanted = !eggHistoryListeners.empty();
    updateEggThread();
}

bool TimeRulerEventManager::stopUpdateThreads()
{
    spectrogramThread.stop();
    spectrumThread.stop();
    if (eggThread)
        eggThread->stop();
    return true;
}

bool TimeRulerEventManager::spectrumNeeded() const
{
    return spectrumEnabled || spectrumViewPresent || (environment && environment->snapMode() == 2) ||
           (environment && environment->trackPitchNoteDispatch());
}

void TimeRulerEventManager::requestSpectrum(int position, int limit, bool fromCursor, bool force)
{
    spectrumThread.request(position, limit, fromCursor, force);
}

void TimeRulerEventManager::requestSpectrogram(const FreqViewModelInput& request)
{
    spectrogramThread.request(request);
}

void TimeRulerEventManager::requestEggHistory(const FreqViewModelInput& request)
{
    if (eggThread)
        eggThread->request(request);
}

bool TimeRulerEventManager::updateViews(bool forceSync)
{
    if (!updatesEnabled || !environment || !input || environment->engineBusy())
        return false;
    const int cursor = environment->cursorSample();
    if (forceSync || input->followState == 1)
        input->syncReticule(cursor);
    input->commitRequestedRange();
    const FrameRange shown{input->hopSize * input->shownColumns.start, input->hopSize * input->shownColumns.end};
    const int level = input->changeLevel;
    const int half = input->frameLength / 2;
    const int fileLength = input->fileLength;
    const bool fromCursor = !input->useHoverCursor;

    if (level < kLevelNone) {
        if (level == kLevelCursor) {
            if (spectrumNeeded()) {
                const int position = recording ? std::min(cursor + half, fileLength) : cursor + half;
                requestSpectrum(position, fileLength, fromCursor, false);
            }
            for (PlaybackCursorListener* l : playbackCursorListeners)
                l->playbackCursorChanged();
        } else if (level == kLevelHover) {
            const int hover = input->hoverSample;
            const int p = hover >= 0 && hover >= shown.start && hover < shown.end ? hover
                                                                                   : environment->rulerCursorSample();
            if (shortTermModel)
                shortTermModel->setPosition(p, !input->useHoverCursor);
            if (spectrumNeeded() && environment->enableHoverSpectrum())
                requestSpectrum(p + half, fileLength, false, false);
            const double t = hover < 0 ? -1.0 : hover * environment->secondsPerSample();
            for (FreqViewRangeListener* l : freqViewRangeListeners)
                l->freqViewPositionChanged(t, hover);
            for (WaveViewRangeListener* l : waveViewRangeListeners)
                l->waveViewPositionChanged(t, hover);
            for (TimeRulerListener* l : timeRulerListeners)
                l->timeRulerPositionChanged(t);
            input->clearChanges();
            return false;
        } else if (level == kLevelAverageReady) {
            for (FreqViewRangeListener* l : freqViewRangeListeners)
                l->ltasReady();
        } else {
            if (spectrogramViewPresent)
                requestSpectrogram(*input);
            if (spectrumNeeded()) {
                // While recording the cursor may run ahead of what has been written.
                const int position = recording ? std::min(cursor, fileLength) : cursor + half;
                requestSpectrum(position, fileLength, fromCursor, true);
            }
            // With "syncLTASwithSelection" on, a changed selection queues a new average and an
            // emptied one withdraws it; otherwise the request leaves its job alone.
            if (ltasRequester)
                ltasRequester->update(input->selection, false, true);
            if (eggHistoryWanted && eggThread && eggInput && shortTermModel && shortTermModel->hasEggChannel()) {
                eggInput->setFileLength(fileLength);
                eggInput->setVisibleRange(shown);
                if (eggInput->changeLevel < kLevelNone)
                    requestEggHistory(*eggInput);
                eggInput->commitRequestedRange();
                eggInput->clearChanges();
            }
        }
    }
    if (shortTermModel && level != kLevelHover && level < kLevelNone)
        shortTermModel->setPosition(environment->rulerCursorSample(), !input->useHoverCursor);
    input->commitRequestedRange();
    input->clearChanges();
    return false;
}

void TimeRulerEventManager::notifyFreqViewRange(const FrameRange& samples)
{
    const double s = environment ? environment->secondsPerSample() : 0.0;
    for (FreqViewRangeListener* l : freqViewRangeListeners)
        l->freqViewRangeChanged(samples, samples.start * s, samples.end * s);
}

void TimeRulerEventManager::refreshFreqViews()
{
    for (FreqViewRangeListener* l : freqViewRangeListeners)
        l->freqViewRefresh();
}

void TimeRulerEventManager::spectrogramColumnsReady(const FrameRange& samples)
{
    for (FreqViewRangeThreadListener* l : freqViewRangeThreadListeners)
        l->spectrogramRangeComputed(samples);
}

void TimeRulerEventManager::eggHistoryColumnsReady(const FrameRange& samples)
{
    for (EggHistoryListener* l : eggHistoryListeners)
        l->eggHistoryRangeComputed(samples);
}

void TimeRulerEventManager::spectrumReady()
{
    emit spectrumUpdateManager.updatedSpectrum();
}

void TimeRulerEventManager::updateTimeRuler(int level)
{
    for (TimeRulerListener* l : timeRulerListeners) {
        if (level < 2)
            l->timeRulerChanged();
        else
            l->timeRulerAdjusted();
    }
}
