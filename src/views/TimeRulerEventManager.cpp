#include "views/TimeRulerEventManager.h"

#include "engine/control/facade/UpdateLevels.h"
#include "engine/signal/frames/FreqViewModelSpectrum.h"
#include "engine/audio-io/midi/ToneDispatcher.h"
#include "engine/control/session/SelectionLTASRequest.h"
#include "engine/control/viewmodel/FreqViewModelInput.h"
#include "engine/control/viewmodel/ShortTermWaveViewModel.h"
#include "engine/control/viewmodel/TimeRangeModel.h"
#include "engine/control/viewmodel/WaveViewModelOutput.h"
#include "options/FrequencyConverter.h"

#include <algorithm>
#include <cmath>

namespace {

// The frame/pixel mapping of a wave model's columns.
LinearMapping mappingOf(const WaveViewModelOutput& model)
{
    LinearMapping m;
    m.valueSpan = model.frameSpan;
    m.centre = model.centreFrame;
    m.pixelsPerValue = model.pixelsPerFrame;
    m.valuesPerPixel = model.framesPerPixel;
    m.centrePixel = model.centrePixel;
    return m;
}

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
    : environment(environment_), input(input_), spectrumModel(spectrumModel_),
      spectrumUpdateManager(spectrumModel_), spectrogramThread(this, spectrogramModel_),
      spectrumThread(this, spectrumModel_)
{
    if (environment) {
        pitchUpdater = std::make_unique<PitchUpdater>(*this);
        addSpectrumUpdateUIListener(pitchUpdater.get());
    }
}

TimeRulerEventManager::~TimeRulerEventManager()
{
    if (pitchUpdater)
        removeSpectrumUpdateUIListener(pitchUpdater.get());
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

void TimeRulerEventManager::addPlaybackCursorListener(PlaybackCursorListener* l) { playbackCursorListeners.add(l); }
void TimeRulerEventManager::removePlaybackCursorListener(PlaybackCursorListener* l)
{
    playbackCursorListeners.remove(l);
}
void TimeRulerEventManager::addFreqViewRangeListener(FreqViewRangeListener* l) { freqViewRangeListeners.add(l); }
void TimeRulerEventManager::removeFreqViewRangeListener(FreqViewRangeListener* l)
{
    freqViewRangeListeners.remove(l);
}
void TimeRulerEventManager::addFreqViewRangeThreadListener(FreqViewRangeThreadListener* l)
{
    std::lock_guard lock(threadListenersMutex);
    freqViewRangeThreadListeners.add(l);
}
void TimeRulerEventManager::removeFreqViewRangeThreadListener(FreqViewRangeThreadListener* l)
{
    std::lock_guard lock(threadListenersMutex);
    freqViewRangeThreadListeners.remove(l);
}
void TimeRulerEventManager::addSpectrumUpdateUIListener(SpectrumUpdateUIListener* l)
{
    spectrumUpdateManager.spectrumUpdateUIListeners.add(l);
}
void TimeRulerEventManager::removeSpectrumUpdateUIListener(SpectrumUpdateUIListener* l)
{
    spectrumUpdateManager.spectrumUpdateUIListeners.remove(l);
}
void TimeRulerEventManager::addTimeRulerListener(TimeRulerListener* l) { timeRulerListeners.add(l); }
void TimeRulerEventManager::removeTimeRulerListener(TimeRulerListener* l) { timeRulerListeners.remove(l); }
void TimeRulerEventManager::addWaveViewRangeListener(WaveViewRangeListener* l) { waveViewRangeListeners.add(l); }
void TimeRulerEventManager::removeWaveViewRangeListener(WaveViewRangeListener* l)
{
    waveViewRangeListeners.remove(l);
}

void TimeRulerEventManager::addEggHistoryListener(EggHistoryListener* l)
{
    {
        std::lock_guard lock(threadListenersMutex);
        eggHistoryListeners.add(l);
    }
    eggHistoryWanted = true;
    updateEggThread();
}

void TimeRulerEventManager::removeEggHistoryListener(EggHistoryListener* l)
{
    {
        std::lock_guard lock(threadListenersMutex);
        eggHistoryListeners.remove(l);
        eggHistoryWanted = !eggHistoryListeners.empty();
    }
    // Outside the lock: stopping the thread waits for a walk of the list to end.
    updateEggThread();
}

bool TimeRulerEventManager::stopUpdateThreads(bool atExit)
{
    spectrogramThread.stop(atExit);
    spectrumThread.stop(atExit);
    // Columns a stop cut short are asked for again at the next view update.
    if (spectrogramThread.takeInterrupted() && input)
        input->invalidate(FreqViewChangeLevel::RangeChanged);
    if (eggThread) {
        eggThread->stop(atExit);
        if (eggThread->takeInterrupted() && eggInput && input) {
            eggInput->invalidate(FreqViewChangeLevel::RangeChanged);
            input->invalidate(FreqViewChangeLevel::RangeChanged);
        }
    }
    return true;
}

bool TimeRulerEventManager::spectrumNeeded() const
{
    return spectrumEnabled || spectrumViewPresent || (environment && environment->snapMode() == 2) ||
           (environment && environment->trackPitchNoteDispatch());
}

bool TimeRulerEventManager::spectrumWantedNow()
{
    if (!spectrumNeeded())
        return false;
    if (environment->viewsHidden()) {
        spectrumOwed = true;
        return false;
    }
    return true;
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

void TimeRulerEventManager::releaseShownNote()
{
    if (lastDispatchedNote == 0 || !toneDispatcher || (environment && environment->trackPitchNoteDispatch()))
        return;
    toneDispatcher->clearTones(PitchUpdater::Channel, false);
    toneDispatcher->notifySources(nullptr, PitchUpdater::Channel, ToneDispatcher::ChangeReplaced);
    lastDispatchedNote = 0;
}

bool TimeRulerEventManager::updateViews(bool forceSync)
{
    releaseShownNote();
    if (!updatesEnabled || !environment || !input || environment->engineBusy())
        return false;
    const int cursor = environment->cursorSample();
    if (forceSync || input->followState == 1)
        input->syncReticule(cursor);
    // While the ruler's box is dragged the overview holds still under the pointer.
    const bool holdRuler = timeRecords.timeRange && timeRecords.timeRange->rangeDragging;
    input->commitRequestedRange();
    const FrameRange shown{input->hopSize * input->shownColumns.start, input->hopSize * input->shownColumns.end};
    const FreqViewChangeLevel level = input->changeLevel;
    const int half = input->frameLength / 2;
    const int fileLength = input->fileLength;
    const bool fromCursor = !input->useHoverCursor;

    if (!holdRuler)
        followTimeRuler();

    // Seen again: what was skipped meanwhile is asked for now, whatever changed.
    if ((spectrumOwed || spectrogramOwed) && !environment->viewsHidden()) {
        // The levels below ask for both themselves.
        const bool wholeUpdate = level < FreqViewChangeLevel::NothingPending && level != FreqViewChangeLevel::CursorMoved && level != FreqViewChangeLevel::HoverMoved
                                 && level != FreqViewChangeLevel::AverageReady;
        if (spectrogramOwed && spectrogramViewPresent && !wholeUpdate)
            requestSpectrogram(*input);
        if (spectrumOwed && spectrumNeeded() && !wholeUpdate && level != FreqViewChangeLevel::CursorMoved) {
            const int position = recording ? std::min(cursor, fileLength) : cursor + half;
            requestSpectrum(position, fileLength, fromCursor, true);
        }
        spectrumOwed = spectrogramOwed = false;
    }

    if (level < FreqViewChangeLevel::NothingPending) {
        if (level == FreqViewChangeLevel::CursorMoved) {
            if (spectrumWantedNow()) {
                const int position = recording ? std::min(cursor + half, fileLength) : cursor + half;
                requestSpectrum(position, fileLength, fromCursor, false);
            }
            for (PlaybackCursorListener* l : playbackCursorListeners)
                l->playbackCursorChanged();
        } else if (level == FreqViewChangeLevel::HoverMoved) {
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
        } else if (level == FreqViewChangeLevel::AverageReady) {
            for (FreqViewRangeListener* l : freqViewRangeListeners)
                l->ltasReady();
        } else {
            // While playback runs hidden the shown range moves on every tick; its columns are
            // computed once the views are seen again. (A recording's are computed as it grows.)
            if (spectrogramViewPresent && !recording && environment->viewsHidden())
                spectrogramOwed = true;
            else if (spectrogramViewPresent)
                requestSpectrogram(*input);
            if (spectrumWantedNow()) {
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
                // When a take ends the frequency views close in on it; the history already holds
                // all of it at its own span and keeps those columns instead of computing every
                // one again at a finer hop.
                const FrameRange held(eggInput->hopSize * eggInput->shownColumns.start,
                                      eggInput->hopSize * eggInput->shownColumns.end);
                const bool keepSpan = takeEnded && held.start <= shown.start && held.end >= shown.end &&
                                      held.end >= fileLength;
                takeEnded = false;
                if (!keepSpan)
                    eggInput->setVisibleRange(shown);
                if (eggInput->changeLevel < FreqViewChangeLevel::NothingPending)
                    requestEggHistory(*eggInput);
                eggInput->commitRequestedRange();
                eggInput->clearChanges();
            }
        }
    }

    // A selection change brings the frequency views no new columns: they are told apart, so
    // that they repaint its strips alone (a reset selection included) and nothing on a scroll.
    announceSelection();
    alignWaveViews(shown, level);
    if (timeRecords.timeRange) {
        notifyTimeRuler();
    } else if (shortTermModel && level < FreqViewChangeLevel::NothingPending) {
        // Without an overview the short-term panes still follow the cursor.
        shortTermModel->setPosition(environment->rulerCursorSample(), !input->useHoverCursor);
    }

    // Everything the views were told of is committed.
    if (!holdRuler) {
        if (timeRecords.rulerWave)
            timeRecords.rulerWave->markHandled();
        if (timeRecords.rulerRange)
            timeRecords.rulerRange->markHandled();
    }
    if (timeRecords.waveOutput)
        timeRecords.waveOutput->markHandled();
    input->commitRequestedRange();
    if (timeRecords.waveRange)
        timeRecords.waveRange->markHandled();
    if (!holdRuler && timeRecords.timeRange)
        timeRecords.timeRange->markHandled();
    input->clearChanges();
    return false;
}

void TimeRulerEventManager::followTimeRuler()
{
    TimeRangeModel* overview = timeRecords.timeRange;
    TimeRangeModel* ruler = timeRecords.rulerRange;
    WaveViewModelOutput* wave = timeRecords.rulerWave;
    if (!overview || !ruler || !wave || !input)
        return;
    ruler->secondsPerFrame = overview->secondsPerFrame;
    ruler->cursorFrame = overview->cursorFrame;
    ruler->markerPair = overview->markerPair;
    ruler->recording = overview->recording;
    ruler->marginsFlag = overview->marginsFlag;
    ruler->setRange(overview->range.isEmpty() ? FrameRange(0, input->fileLength) : overview->range);
    ruler->lowerChangeLevel(overview->changeLevel);
    wave->updateFromSession(*ruler, 0.0, false, overview->recording ? input->fileLength : -1);
    wave->computeColumns();
}

void TimeRulerEventManager::alignWaveViews(const FrameRange& shown, FreqViewChangeLevel level)
{
    TimeRangeModel* waveRange = timeRecords.waveRange;
    WaveViewModelOutput* output = timeRecords.waveOutput;
    if (!waveRange || !output)
        return;
    TimeRangeModel* overview = timeRecords.timeRange;
    waveRange->secondsPerFrame = overview ? overview->secondsPerFrame : environment->secondsPerSample();
    if (overview) {
        waveRange->cursorFrame = overview->cursorFrame;
        waveRange->markerPair = overview->markerPair;
        waveRange->recording = overview->recording;
    }
    waveRange->setRange(shown);
    const TimeChangeLevel w = waveRange->changeLevel;
    if (w == TimeChangeLevel::Adjusted) {
        for (WaveViewRangeListener* l : waveViewRangeListeners)
            l->waveViewRangeAdjusted();
    }
    if (w > TimeChangeLevel::DisplayChanged && !(w == TimeChangeLevel::Committed && level < FreqViewChangeLevel::NothingPending))
        return;
    if (overview)
        overview->lowerChangeLevel(TimeChangeLevel::DisplayChanged);
    output->updateFromSession(*waveRange, 0.0, false, waveRange->recording ? input->fileLength : -1);
    output->computeColumns();
    const double k = output->framesPerColumn;
    const double s = timeRecords.rulerWave ? timeRecords.rulerWave->secondsPerFrame : waveRange->secondsPerFrame;
    const double start = std::round(output->currentRange.start * k) * s;
    const double end = std::round(output->currentRange.end * k) * s;
    waveRange->mapping = mappingOf(*output);
    for (WaveViewRangeListener* l : waveViewRangeListeners)
        l->waveViewRangeChanged(start, end);
}

void TimeRulerEventManager::notifyTimeRuler()
{
    TimeRangeModel* overview = timeRecords.timeRange;
    WaveViewModelOutput* wave = timeRecords.rulerWave;
    if (!overview)
        return;
    if (wave)
        overview->mapping = mappingOf(*wave);
    const TimeChangeLevel c = overview->changeLevel;
    if (c == TimeChangeLevel::Committed)
        return;
    if (wave)
        wave->changeLevel = std::min(wave->changeLevel, c);
    if (shortTermModel && environment && input)
        shortTermModel->setPosition(environment->rulerCursorSample(), !input->useHoverCursor);
    for (TimeRulerListener* l : timeRulerListeners) {
        if (c < TimeChangeLevel::DisplayChanged)
            l->timeRulerChanged();
        else
            l->timeRulerAdjusted();
    }
}

void TimeRulerEventManager::notifyFreqViewRange(const FrameRange& samples)
{
    const double s = environment ? environment->secondsPerSample() : 0.0;
    for (FreqViewRangeListener* l : freqViewRangeListeners)
        l->freqViewRangeChanged(samples, samples.start * s, samples.end * s);
}

void TimeRulerEventManager::announceSelection()
{
    if (input->selection == announcedSelection)
        return;
    const FrameRange previous = announcedSelection;
    announcedSelection = input->selection;
    for (FreqViewRangeListener* l : freqViewRangeListeners)
        l->freqViewSelectionChanged(previous, announcedSelection);
}

void TimeRulerEventManager::spectrogramColumnsReady(const FrameRange& samples)
{
    std::lock_guard lock(threadListenersMutex);
    for (FreqViewRangeThreadListener* l : freqViewRangeThreadListeners)
        l->spectrogramRangeComputed(samples);
}

void TimeRulerEventManager::eggHistoryColumnsReady(const FrameRange& samples)
{
    std::lock_guard lock(threadListenersMutex);
    for (EggHistoryListener* l : eggHistoryListeners)
        l->eggHistoryRangeComputed(samples);
}

void PitchUpdater::spectrumUpdated()
{
    TimeRulerEventManager& m = manager;
    if (!m.environment || !m.environment->trackPitchNoteDispatch() || !m.spectrumModel)
        return;
    const double pitch = m.spectrumModel->frontBuffer()->pitch;
    const int note = pitch > 0.0 ? FrequencyConverter::instance().noteIndexOf(pitch) : 0;
    if (!m.toneDispatcher || note == m.lastDispatchedNote)
        return;
    // Cleared and told for this channel alone: a notice for all channels would make every
    // frequency view redraw in full at each new note.
    m.toneDispatcher->clearTones(Channel, false);
    m.toneDispatcher->notifySources(nullptr, Channel, ToneDispatcher::ChangeReplaced);
    if (note > 0)
        m.toneDispatcher->addTone(nullptr, Channel, SelectedTone::fromNote(note, note), true);
    m.lastDispatchedNote = note;
}

void TimeRulerEventManager::spectrumReady()
{
    emit spectrumUpdateManager.updatedSpectrum();
}

void TimeRulerEventManager::waveSummaryGrown()
{
    for (WaveViewModelOutput* wave : {timeRecords.rulerWave, timeRecords.waveOutput}) {
        if (!wave)
            continue;
        wave->clearColumns();
        wave->computeColumns();
    }
    for (WaveViewRangeListener* l : waveViewRangeListeners)
        l->waveViewRangeAdjusted();
    for (TimeRulerListener* l : timeRulerListeners)
        l->timeRulerAdjusted();
}

void TimeRulerEventManager::updateTimeRuler(TimeChangeLevel level)
{
    TimeRangeModel* overview = timeRecords.timeRange;
    WaveViewModelOutput* wave = timeRecords.rulerWave;
    if (overview) {
        followTimeRuler();
        overview->markHandled();
        if (wave) {
            wave->changeLevel = std::min(wave->changeLevel, level);
            overview->mapping = mappingOf(*wave);
        }
        if (shortTermModel && environment && input)
            shortTermModel->setPosition(environment->rulerCursorSample(), false);
    }
    const TimeChangeLevel strength = wave && overview ? wave->changeLevel : level;
    for (TimeRulerListener* l : timeRulerListeners) {
        if (strength < TimeChangeLevel::DisplayChanged)
            l->timeRulerChanged();
        else
            l->timeRulerAdjusted();
    }
}
