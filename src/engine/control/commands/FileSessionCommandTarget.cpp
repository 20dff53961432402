/*
 * Calls from the editing commands are passed on either to one window's FileSession or to the
 * implementation object that the windows of a file share. The notify methods bring marker ranges,
 * recording cache, waveform summary and pitch cache in line with a changed edit list, while
 * onModifyDataThroughCommand settles the selection, each window's cursor and timeline, and the
 * views. Engine and options may be absent; the methods that use them then fall back to a local
 * change, a default value or no action.
 */
#include "engine/control/commands/FileSessionCommandTarget.h"
#include "engine/store/storage/SoundClipboard.h"

#include "engine/control/commands/CommandHistory.h"
#include "engine/control/facade/AppEngine.h"
#include "engine/control/facade/MainApp.h"
#include "engine/control/facade/MainView.h"
#include "engine/control/facade/UpdateLevels.h"
#include "engine/signal/frames/FreqViewModelSpectrum.h"
#include "engine/audio-io/generator/GeneratedSoundFactory.h"
#include "engine/signal/pitch/PitchCache.h"
#include "engine/control/session/FileSession.h"
#include "engine/control/session/FileSessionImplementation.h"
#include "engine/control/session/FileSessionViewData.h"
#include "engine/control/viewmodel/FreqViewModelInput.h"
#include "engine/control/viewmodel/ReadCaches.h"
#include "engine/control/viewmodel/StreamFilterCache.h"
#include "engine/control/viewmodel/WaveViewData.h"
#include "engine/control/viewmodel/TimeRangeModel.h"
#include "foundation/FrameNumberFormatter.h"
#include "foundation/Log.h"
#include "foundation/StringTable.h"
#include "foundation/StringUtils.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/LinLogConverter.h"
#include "options/SearchHistoryData.h"
#include "options/ToneGeneratorOptions.h"

#include <algorithm>

namespace FileManagerCommands {

namespace {
constexpr int kCommandTimeTextCapacity = 80;

std::wstring commandSecondsText(const FrameNumberFormatter& formatter, double seconds)
{
    // Zero-filled, so the text is empty rather than undefined if the formatter writes nothing.
    wchar_t buffer[kCommandTimeTextCapacity] = {};
    formatter.type().formatFractional(buffer, kCommandTimeTextCapacity, 3, seconds, true, false);
    return buffer;
}
} // namespace

// Both members are references and the implementation is dereferenced here, so the window must
// already have one and must outlive this object.
FileSessionCommandTarget::FileSessionCommandTarget(FileSession& window)
    : m_window(window), m_impl(*window.implementation())
{
}

FileSession& FileSessionCommandTarget::firstWindow()
{
    // While no window is listed, the command's own window stands in, so callers get a usable
    // session in either case.
    return m_impl.windows.empty() ? m_window : *m_impl.windows.front();
}

FileManager& FileSessionCommandTarget::fileManager()
{
    return *m_impl.fileManager;
}

SliderData& FileSessionCommandTarget::sliderData()
{
    return m_impl.sliders;
}

FileMarkerData& FileSessionCommandTarget::fileMarkers()
{
    return m_impl.markers;
}

std::int64_t FileSessionCommandTarget::fileId() const
{
    return m_impl.fileId;
}

double FileSessionCommandTarget::frameDuration() const
{
    return m_impl.frameDuration;
}

std::wstring FileSessionCommandTarget::formatCommandName(unsigned stringId, const FrameRange& range)
{
    // Frames become seconds by multiplying: frame 22050 at 1/44100 s per frame is 0.5 s. Without a
    // string table the name stays empty.
    const std::wstring start = commandSecondsText(m_impl.timeFormatter, range.start * m_impl.frameDuration);
    const std::wstring end = commandSecondsText(m_impl.timeFormatter, range.end * m_impl.frameDuration);
    std::wstring out;
    if (StringTable* strings = StringTable::instance())
        strings->format(stringId, out, start.c_str(), end.c_str());
    return out;
}

std::wstring FileSessionCommandTarget::uiString(unsigned stringId)
{
    std::wstring out;
    if (StringTable* strings = StringTable::instance())
        strings->text(stringId, out);
    return out;
}

void FileSessionCommandTarget::onModifyDataThroughCommand(const FrameRange* range, bool refit)
{
    m_window.markChanged();
    m_window.normaliseFileDescriptionMarker();
    if (m_impl.previewCache)
        m_impl.previewCache->invalidate();

    if (range)
        takeCommandSelection(*range);
    // Comes after the command's selection was taken, so the session already has its new selection
    // when the record is written.
    m_window.writeSessionRecord();

    // Read once, after the edit, so that every window is brought to the same new length. A cursor
    // may stand at n itself, just behind the last frame.
    const std::int32_t n = m_impl.fileManager->frameCount();
    for (FileSession* w : m_impl.windows) {
        if (w->cursor() > n)
            w->setCursor(n);
        // The timeline spans the edited recording when the command refits it, or when it showed
        // the whole recording before; a timeline zoomed into a part keeps that part. The
        // frequency views keep the range the user looks at.
        TimeRangeModel& timeline = w->timeRangeModel();
        // The input still holds the length from before the edit; setFileLength below overwrites
        // it, so it has to be read first.
        const std::int32_t before = w->freqViewModelInput().fileLength;
        // With 1000 frames before and 800 after, a timeline of [0,1000) counts as whole and
        // becomes [0,800), while [200,500) stays unless refit is set. A file that was empty before
        // never counts as whole.
        const bool showedWhole = before > 0 && timeline.range.start <= 0 && timeline.range.end >= before;
        if (refit)
            w->updateTimeFormat(n);
        // When the edit leaves no frames the timeline keeps its former range instead of shrinking
        // to an empty one.
        if ((refit || showedWhole) && n > 0)
            timeline.setSelection(FrameRange(0, n));
        w->timeRangeModel().lowerChangeLevel(TimeChangeLevel::GeometryChanged);
        // The update threads are stopped before the length and grid of the input they may be
        // working from are changed.
        w->stopUpdateThreads();
        FreqViewModelInput& input = w->freqViewModelInput();
        input.setFileLength(n);
        input.invalidate(FreqViewChangeLevel::GridChanged);
        if (MainView* view = w->mainView()) {
            view->documentStateChanged();
            // The panes' overviews (the time ruler's whole recording, the waveform's columns) are
            // taken from the changed sound and the window is drawn again, without waiting for the
            // user to touch it.
            view->commitChangesAndUpdateViews(true);
        }
    }
    if (m_impl.recordingCache)
        m_impl.recordingCache->discardUnlessEndsAt(n);

    m_impl.markers.unchanged = false;
    // The takes moved with the edit: slices near a join that changed are analysed again.
    if (const std::int32_t changed = m_impl.refreshMarkerRanges(); changed >= 0 && m_impl.pitchCache)
        m_impl.pitchCache->recalculateFrom(changed);
    // Mirrored only after refreshMarkerRanges has run, and announced last, so that listeners meet
    // the refitted markers.
    m_impl.mirrorMarkers();
    if (m_impl.engine) {
        m_impl.engine->updateViews();
        m_impl.engine->notifyMarkersChanged();
    }

    logPrintf(LogMessage, L"onModifyDataThroughCommand new file size: %s s / %i frames",
              commandSecondsText(m_impl.timeFormatter, n * m_impl.frameDuration).c_str(), n);
}

// The views draw the time ruler's marker pair, Set Selection shows it and playback plays it, so
// the selection a command leaves goes where the engine's own selection goes, not only into the
// analysis input: else the views keep drawing a range the document no longer has.
void FileSessionCommandTarget::takeCommandSelection(const FrameRange& range)
{
    AppEngine* engine = m_impl.engine;
    // The engine's selection calls name no session, so they are used only when this window is the
    // engine's current one. Otherwise the marker pair and the session's selection are set
    // directly, both of them, to keep the two in step.
    const bool current = engine && engine->hasImplementation() && engine->currentFileSession() == &m_window;
    if (!range.isEmpty()) {
        if (current) {
            engine->setSelection(range, 0, 0, false);
        } else {
            m_window.timeRangeModel().setMarkerPair(range, 0, 0);
            m_window.setSelection(range);
        }
        // Applies to both ways of selecting; the clearing branches below make no such call.
        m_window.setCursor(range.start);
    } else if (current) {
        engine->clearSelection(true);
    } else {
        m_window.timeRangeModel().setMarkerPair(FrameRange(), 0, 0);
        m_window.setSelection(FrameRange());
    }
}

void FileSessionCommandTarget::normaliseFileDescriptionMarker()
{
    m_window.normaliseFileDescriptionMarker();
}

void FileSessionCommandTarget::notifyRangeRemoved(const FrameRange& range)
{
    // The edit list must already be changed when this is called, because frameCount() is passed on
    // as the new total: removing [100,300) from 1000 frames passes 800. Pitch is redone from the
    // start of the gap, since all later frames have moved forward.
    m_impl.refreshMarkerRanges();
    m_impl.recordingCache->reset();
    m_impl.waveSummary->removeRange(range, m_impl.fileManager->frameCount());
    m_impl.pitchCache->recalculateFrom(range.start);
}

void FileSessionCommandTarget::notifyFramesInserted(const FrameRange& range)
{
    // The markers are refitted before the caches are told. Frames behind the insertion have moved
    // back, so pitch is redone from its start to the end and not just for the new frames.
    m_impl.refreshMarkerRanges();
    m_impl.recordingCache->reset();
    m_impl.waveSummary->insertAt(range, m_impl.fileManager->frameCount());
    m_impl.pitchCache->recalculateFrom(range.start);
}

void FileSessionCommandTarget::notifyRangeReplaced(const FrameRange& range, std::int32_t newLength)
{
    // The new length may differ from that of the range: [100,300) replaced by 50 frames also moves
    // everything behind it. Pitch is recalculated for the whole file here.
    m_impl.refreshMarkerRanges();
    m_impl.recordingCache->reset();
    m_impl.waveSummary->replaceRange(range, newLength, m_impl.fileManager->frameCount());
    m_impl.pitchCache->recalculateAll(false);
}

void FileSessionCommandTarget::notifyCropped(const FrameRange& keep)
{
    // Cutting away the beginning shifts every kept frame, so pitch is recalculated throughout and
    // not from some position.
    m_impl.refreshMarkerRanges();
    m_impl.recordingCache->reset();
    m_impl.waveSummary->cropTo(keep, m_impl.fileManager->frameCount());
    m_impl.pitchCache->recalculateAll(false);
}

void FileSessionCommandTarget::notifyRangeRecomputed(const FrameRange& range)
{
    // The frames changed in place and none moved, so summary and pitch are redone for the range
    // alone and no new total is needed.
    m_impl.refreshMarkerRanges();
    m_impl.recordingCache->reset();
    m_impl.waveSummary->recomputeRange(range);
    m_impl.pitchCache->recalculateFrames(range);
}

void FileSessionCommandTarget::refreshAnalysisCaches()
{
    m_impl.recordingCache->reset();
    // Emptied before it is generated again, so nothing of the former summary remains. Unlike the
    // notify methods, this one leaves the marker ranges alone.
    m_impl.waveSummary->clear();
    m_impl.waveSummary->generate(nullptr, nullptr);
    m_impl.pitchCache->recalculateAll(false);
}

void FileSessionCommandTarget::setFirstWindowSelection(const FrameRange& range)
{
    firstWindow().setSelection(range);
}

FrameRange FileSessionCommandTarget::firstWindowShownRange()
{
    const FreqViewModelInput& input = firstWindow().freqViewModelInput();
    // The range is kept in columns, so it converts to multiples of the hop size: columns [10,50)
    // at a hop of 256 are frames [2560,12800).
    return FrameRange(input.hopSize * input.shownColumns.start, input.hopSize * input.shownColumns.end);
}

void FileSessionCommandTarget::setFirstWindowShownRange(const FrameRange& range)
{
    firstWindow().freqViewModelInput().requestSampleRange(range);
}

void FileSessionCommandTarget::moveFirstWindowViewStart(std::int32_t frame)
{
    // Only the length of the shown range is reused: from [2560,12800), moving to frame 5000
    // requests [5000,15240).
    const FrameRange shown = firstWindowShownRange();
    setFirstWindowShownRange(FrameRange(frame, frame + shown.length()));
}

void FileSessionCommandTarget::setCursor(std::int32_t frame)
{
    m_window.setCursor(frame);
}

FrameRange FileSessionCommandTarget::selection()
{
    return m_window.selection();
}

std::int32_t FileSessionCommandTarget::waveSummaryFrameCount()
{
    return m_impl.waveSummary->frameCount;
}

void FileSessionCommandTarget::onSlidersChangedByCommand()
{
    // The sliders belong to the whole file, so each of its windows is told; one without a main
    // view is skipped.
    for (FileSession* w : m_impl.windows)
        if (w->mainView())
            w->mainView()->slidersChanged();
}

void FileSessionCommandTarget::updateFilterPreview()
{
    m_window.updateFilterPreview();
}

void FileSessionCommandTarget::selectMarker(std::int64_t markerId, bool selectAfterAdd)
{
    if (m_impl.engine) {
        m_impl.engine->selectMarker(markerId, nullptr, selectAfterAdd, true);
        return;
    }
    // Without an engine no listener is told; the selection and the current marker are two separate
    // values and both have to be set.
    m_impl.markers.selectOnly(markerId);
    m_impl.markers.currentId = markerId;
}

// The mask is stored unsigned: -1 given to setMarkerTypesShown is kept as 32 set bits and reads
// back here as -1.
int FileSessionCommandTarget::markerTypesShown()
{
    // The marker filter of the application options; without options nothing is filtered.
    return m_impl.options ? static_cast<int>(m_impl.options->searchHistory().types) : -1;
}

void FileSessionCommandTarget::setMarkerTypesShown(int typesMask)
{
    if (!m_impl.options)
        return;
    m_impl.options->searchHistory().types = static_cast<std::uint32_t>(typesMask);
    // A list that filters by type follows the options, so the new marker is not hidden.
    if (m_impl.markers.typeFilter >= 0) {
        // Reached only when the list already filters by type; a negative typeFilter is left as it
        // is. The mask has to be set before it is applied.
        m_impl.markers.setTypeFilter(typesMask);
        m_impl.markers.applyTypeFilter();
    }
}

void FileSessionCommandTarget::notifyMarkerTypesChanged(const char* reason, const char* source, int line)
{
    if (m_impl.engine && m_impl.engine->mainApp())
        m_impl.engine->mainApp()->refreshViews(reason, source, line);
}

std::uint64_t FileSessionCommandTarget::clipboardCookie()
{
    std::uint64_t cookie = 0;
    // A failed read counts as a clipboard that holds nothing of ours.
    return readClipboardCookie(cookie) ? cookie : 0;
}

std::uint64_t FileSessionCommandTarget::writeClipboard(const FrameRange& range, const std::wstring& contentXml)
{
    std::uint64_t cookie = 0;
    // QString turns the wide text into UTF-8 for the clipboard. A failed write answers 0 whatever
    // the cookie variable holds by then.
    if (!fileManager().writeSoundClipboard(range, &cookie, QString::fromStdWString(contentXml).toStdString()))
        return 0;
    return cookie;
}

std::unique_ptr<GeneratedSound> FileSessionCommandTarget::createGeneratedSound()
{
    // The tone generator provides generated sound; without it there is none.
    GeneratedSoundFactory* factory = generatedSoundFactory();
    // The implementation is checked before toneGeneratorOptions() is asked for below, as in
    // generatedSoundDuration.
    if (!factory || !m_impl.engine || !m_impl.engine->hasImplementation())
        return nullptr;
    const int channels = fileManager().channelCount();
    const double rate = m_window.samplingRate();
    // Written as a negated comparison so that a rate that is not a number is refused too; rate <=
    // 0.0 would let it pass.
    if (channels <= 0 || !(rate > 0.0))
        return nullptr;
    return factory->createGeneratedSound(m_impl.engine->toneGeneratorOptions(), rate, channels);
}

std::unique_ptr<CommandProgress> FileSessionCommandTarget::openProgress()
{
    // Commands run through this session get no progress display and so must cope with null.
    return nullptr;
}

CommandHistory& FileSessionCommandTarget::history()
{
    // Created at first use; the undo limit is read from the options at that moment, and a later
    // change of the option is not picked up here.
    if (!m_impl.commandHistory) {
        m_impl.commandHistory = std::make_shared<CommandHistory>(m_impl.options ? m_impl.options->numUndoSteps : 50);
        // The file manager keeps the callback, so it holds only a weak reference: it neither
        // prolongs the life of the history nor touches it once it is gone.
        std::weak_ptr<CommandHistory> weak = m_impl.commandHistory;
        m_impl.fileManager->setCommandHistoryReset([weak] {
            if (auto h = weak.lock())
                h->reset();
        });
    }
    return *m_impl.commandHistory;
}

void FileSessionCommandTarget::stopAll()
{
    if (m_impl.engine)
        m_impl.engine->stopAll(false);
}

std::int32_t FileSessionCommandTarget::cursor()
{
    return m_window.cursor();
}

std::int32_t FileSessionCommandTarget::viewFileLength()
{
    // This is the length last given to the view's input, which can lag behind the file manager's
    // frame count until onModifyDataThroughCommand updates it.
    return m_window.freqViewModelInput().fileLength;
}

double FileSessionCommandTarget::clearRecordingTimeS()
{
    return m_impl.options ? m_impl.options->clearRecordingTimeS : 0.0;
}

double FileSessionCommandTarget::generatedSoundDuration()
{
    if (m_impl.engine && m_impl.engine->hasImplementation())
        return m_impl.engine->toneGeneratorOptions().duration;
    // Without an engine, the duration of default-constructed options is used.
    return Options::ToneGeneratorOptions().duration;
}

std::shared_ptr<Command>& FileSessionCommandTarget::copyCommand()
{
    // A reference into the shared implementation, so that a caller can replace the command for all
    // windows of the file. The two counters below are handed out the same way.
    return m_impl.copyCommand;
}

int& FileSessionCommandTarget::takeCounter()
{
    return m_impl.takeCounter;
}

int& FileSessionCommandTarget::generatedSoundCounter()
{
    return m_impl.generatedSoundCounter;
}

void FileSessionCommandTarget::ensureRecordFile()
{
    FileManager& fm = *m_impl.fileManager;
    // A temporary file is prepared only if the file manager has neither a source nor a record
    // file, so repeated calls do not replace an existing one.
    if (!fm.hasSourceFile() && !fm.hasRecordFile())
        m_window.prepareRecordingTempFile();
}

SliderSnapshot& FileSessionCommandTarget::sliderSnapshot()
{
    return m_impl.sliderSnapshot;
}

void FileSessionCommandTarget::markChanged()
{
    m_window.markChanged();
}

void FileSessionCommandTarget::notifySlidersChanged()
{
    m_window.notifySliderChange();
}

void FileSessionCommandTarget::setTemporalSliderValue(float value)
{
    m_window.freqViewModelInput().temporalSliderValue = value;
}

float FileSessionCommandTarget::selectionPitch()
{
    const FrameRange s = m_window.selection();
    double pitch = 0.0;
    double second = 0.0;
    // Pitch is taken at the middle of the selection: [1000,1500) asks for frame 1250. An empty
    // selection, an absent cache or a frame without a result gives 0.
    if (s.isEmpty() || !m_impl.pitchCache || !m_impl.pitchCache->pitchAtFrame(s.start + s.length() / 2, &pitch, &second))
        return 0.0f;
    // The second value serves as a fallback when the first is not positive.
    return static_cast<float>(pitch > 0.0 ? pitch : second);
}

void FileSessionCommandTarget::storeMarker(const FileMarker& marker)
{
    if (m_impl.engine) {
        m_impl.engine->storeMarker(marker, nullptr, false, false);
        return;
    }
    // Without an engine only the compare member is taken over, and only into a marker that exists;
    // an unknown id is ignored and no marker is added.
    if (FileMarker* m = m_impl.markers.findMarker(marker.id))
        m->compare = marker.compare;
}

void FileSessionCommandTarget::editMarker(std::int64_t markerId)
{
    // Set before the listeners are notified, so that they find the marker already current.
    m_impl.markers.currentId = markerId;
    if (m_impl.engine) {
        m_impl.engine->notifyMarkersChanged();
        // The marker panel shows the new marker with its text field focused, so that what the
        // user types next is its description rather than the window's key commands.
        m_impl.engine->selectMarker(markerId, nullptr, true, false);
    }
}

void FileSessionCommandTarget::playRange(const FrameRange& range)
{
    // Selection and cursor are in place before playback starts. Without an engine the range is
    // merely selected.
    m_window.setSelection(range);
    m_window.setCursor(range.start);
    if (m_impl.engine)
        m_impl.engine->startPlayback(0);
}

double FileSessionCommandTarget::insertSilenceAfterTake()
{
    return m_impl.options ? m_impl.options->insertSilenceAfterTake : 0.0;
}

void FileSessionCommandTarget::onSilenceAppended(std::int32_t from, std::int32_t to)
{
    // Zeros stand in for the appended silence, so it need not be read back: from 48000 to 52800
    // feeds 4800 of them. A reversed range is clamped to none, since a negative count would turn
    // into a huge size.
    const std::vector<float> zeros(static_cast<size_t>(std::max(0, to - from)), 0.0f);
    m_impl.waveSummary->feed(zeros.data(), static_cast<int>(zeros.size()), true);
    m_window.timeRangeModel().followRecording(to, false, from);
    // The cursor goes to the beginning of the silence, not its end.
    m_window.setCursor(from);
}

void FileSessionCommandTarget::resizePitchTrack()
{
    m_impl.pitchCache->extendToSourceLength();
}

// The leading :: selects the free function; without it the method would call itself without end.
void FileSessionCommandTarget::showWarning(unsigned stringId)
{
    ::showWarning(stringId);
}

float FileSessionCommandTarget::cursorPitch()
{
    double pitch = 0.0;
    double second = 0.0;
    if (!m_impl.pitchCache || !m_impl.pitchCache->pitchAtFrame(m_window.cursor(), &pitch, &second))
        return 0.0f;
    // Same choice as in selectionPitch: the second value is used when the first is not positive.
    return static_cast<float>(pitch > 0.0 ? pitch : second);
}

const LinLogConverter& FileSessionCommandTarget::frequencyScale()
{
    return m_window.linLogConverter(0);
}

void FileSessionCommandTarget::prepareForPlayback()
{
    m_window.prepareForPlayback();
}

void FileSessionCommandTarget::takeLayoutScale(const LinLogConverter& scale)
{
    // Each pane keeps its extent and orientation; the layout brings the range and the mode, and
    // the spectrum's bin tables follow.
    m_window.setFrequencyScale(scale);
}

} // namespace FileManagerCommands
