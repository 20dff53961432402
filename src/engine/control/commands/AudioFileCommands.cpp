/*
 * Implements the undoable edits of the timeline: delete, cut, crop, copy, the pastes, inserted
 * silence or sound, and recorded takes. The commands that store before and after states move the
 * session's live markers and sliders in their constructor, while the frames change only when the
 * command is performed. Performing changes the edit list under the file lock, puts the stored
 * after state in place and then notifies the session; undo goes the opposite way. A command that
 * fails to write its frames must therefore put the before state back. Copy leaves the timeline
 * alone, and the recording command stores a single marker instead of whole states.
 */
#include "engine/control/commands/AudioFileCommands.h"

#include "engine/control/commands/LengthAdjustment.h"
#include "engine/store/database/MarkerTimeText.h"
#include "engine/store/database/TempIdProvider.h"
#include "engine/store/storage/FileManager.h"
#include "foundation/FrameNumberFormatter.h"
#include "foundation/Log.h"
#include "foundation/StringUtils.h"
#include "foundation/XmlDocument.h"

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <vector>

namespace FileManagerCommands {

namespace {
// The ids with NameId in their name go to formatCommandName, the others to uiString, so the
// numbers must agree with the session's texts.
constexpr std::int32_t kDeleteNameId = 16;
constexpr std::int32_t kCropNameId = 17;
constexpr std::int32_t kCutNameId = 19;
constexpr std::int32_t kCopyNameId = 20;
constexpr std::int32_t kPasteIntoNameId = 21;
constexpr std::int32_t kPasteOverNameId = 22;
constexpr std::int32_t kRecordNameId = 23;
constexpr std::int32_t kTakeTextId = 24;
constexpr std::int32_t kInsertSilenceNameId = 30;
constexpr std::int32_t kInsertGeneratedNameId = 31;
constexpr std::int32_t kInsertGeneratedProgressId = 32;
constexpr std::int32_t kSoundTextId = 33;
constexpr std::int32_t kNormalizeSoundProgressId = 34;
constexpr int kSilenceChunkFrames = 10000;
// Frames per block both when a generated sound is rendered and when it is normalised afterwards.
constexpr int kNormalizeBlockFrames = 16384;

using AudioFileLock = std::lock_guard<std::recursive_mutex>;

// The settings document of a copy: the copied sliders and markers under the settings root.
class CopiedRangeSettings : public LoadableFromXML
{
public:
    // Only references are kept, so both objects must outlive this one; the copy command creates
    // all three in the same scope.
    CopiedRangeSettings(SliderData& sliders, FileMarkerData& markers) : m_sliders(sliders), m_markers(markers) {}
    // Does nothing, since this document is only written here.
    void readFromNode(AdvXMLParser::Element*) override {}
    void writeToNode(AdvXMLParser::Element* element) override
    {
        m_sliders.writeToNode(element->getOrAddElement(m_sliders.elementName()));
        m_markers.writeToNode(element->getOrAddElement(m_markers.elementName()));
    }
    std::wstring elementName() const override { return L"Harmexa"; }

private:
    SliderData& m_sliders;
    FileMarkerData& m_markers;
};
} // namespace

// ---- Delete and cut --------------------------------------------------------------------------

AudioFileDeleteCommand::AudioFileDeleteCommand(CommandSession& session, std::int32_t start, std::int32_t end)
    : AudioFileDeleteCommand(session, start, end, kDeleteNameId)
{
}

AudioFileDeleteCommand::AudioFileDeleteCommand(CommandSession& session, std::int32_t start, std::int32_t end,
                                               std::int32_t nameId)
    : DataDeleteCommand(session.fileManager().dataManager(), FrameRange(start, end)),
      AudioFileModifyFileLengthCommand(session, nameId)
{
    // The base has already stored the untouched state, so the live data can be changed now.
    // Swapping this with the next call would store an after state equal to the before state.
    applyRemoval(m_range);
    takeAfterState();
}

void AudioFileDeleteCommand::perform()
{
    {
        // The lock covers just the change of the edit list; the session is notified after it is
        // released.
        AudioFileLock lock(m_session->fileManager().fileLock());
        DataDeleteCommand::perform();
    }
    // Changes nothing new on the first run, because the constructor left the live data in this
    // state. On a redo it brings the state back after undo.
    restoreAfterState();
    m_session->notifyRangeRemoved(m_range);
    if (m_session->fileManager().frameCount() == 0)
        m_session->setCursor(0);
    // The deleted range no longer exists, so an empty one is passed on; undo passes the range that
    // came back.
    const FrameRange none;
    m_session->onModifyDataThroughCommand(&none, false);
}

void AudioFileDeleteCommand::undo()
{
    {
        AudioFileLock lock(m_session->fileManager().fileLock());
        DataDeleteCommand::undo();
    }
    restoreBeforeState();
    m_session->notifyFramesInserted(m_range);
    m_session->setFirstWindowSelection(FrameRange(0, m_session->waveSummaryFrameCount()));
    m_session->onModifyDataThroughCommand(&m_range, false);
}

std::wstring AudioFileDeleteCommand::shortName() const
{
    return m_session->formatCommandName(static_cast<unsigned>(m_nameId), m_range);
}

void AudioFileDeleteCommand::adjustIDs(const MarkerIdMap& idMap, std::int64_t newFileId)
{
    adjustStoredMarkerIds(idMap, newFileId);
}

// A delete under another name. Nothing is put on the clipboard here.
AudioFileCutCommand::AudioFileCutCommand(CommandSession& session, std::int32_t start, std::int32_t end)
    : AudioFileDeleteCommand(session, start, end, kCutNameId)
{
}

// ---- Crop ------------------------------------------------------------------------------------

AudioFileCropToRangeCommand::AudioFileCropToRangeCommand(CommandSession& session, std::int32_t start, std::int32_t end)
    : AudioFileModifyFileLengthCommand(session, kCropNameId), keepRange(start, end),
      m_headDelete(session.fileManager().dataManager(), FrameRange(0, start)),
      m_tailDelete(session.fileManager().dataManager(), FrameRange(end, session.fileManager().frameCount()))
{
    // The tail goes first because both ranges count in frames of the uncropped file. Keeping 100
    // to 300 of 1000 removes 300 to 1000 and then 0 to 100; with the head gone first, the tail
    // would lie at 200 to 900 and its stored range would be wrong.
    applyRemoval(m_tailDelete.range());
    applyRemoval(m_headDelete.range());
    takeAfterState();
}

void AudioFileCropToRangeCommand::perform()
{
    {
        AudioFileLock lock(m_session->fileManager().fileLock());
        m_tailDelete.perform();
        m_headDelete.perform();
    }
    restoreAfterState();
    m_session->notifyCropped(keepRange);
    m_session->moveFirstWindowViewStart(0);
    const FrameRange none;
    m_session->onModifyDataThroughCommand(&none, false);
}

void AudioFileCropToRangeCommand::undo()
{
    {
        AudioFileLock lock(m_session->fileManager().fileLock());
        // The reverse of perform: the head must be back before the stored start of the tail is
        // right again.
        m_headDelete.undo();
        m_tailDelete.undo();
    }
    restoreBeforeState();
    // Frames come back on both sides of the kept part, so the caches are refreshed as a whole
    // instead of reporting one inserted range.
    m_session->refreshAnalysisCaches();
    m_session->onModifyDataThroughCommand(&keepRange, false);
}

std::wstring AudioFileCropToRangeCommand::shortName() const
{
    return m_session->formatCommandName(static_cast<unsigned>(m_nameId), keepRange);
}

void AudioFileCropToRangeCommand::adjustIDs(const MarkerIdMap& idMap, std::int64_t newFileId)
{
    adjustStoredMarkerIds(idMap, newFileId);
}

// ---- Copy ------------------------------------------------------------------------------------

AudioFileCopyCommand::AudioFileCopyCommand(CommandSession& session, std::int32_t start, std::int32_t end,
                                           bool clipboard)
    : DataCopyCommand(session.fileManager().dataManager(), FrameRange(start, end)),
      AudioFileCommandBase(session, kCopyNameId), toClipboard(clipboard)
{
}

// Makes a copy whose frames are already in a file. The range 0 to frames is described as one piece
// of that file, so perform is not needed to fill the blocks. Sliders, markers and the settings
// text come from source; without one they stay empty.
AudioFileCopyCommand::AudioFileCopyCommand(CommandSession& session, std::int32_t frames, int file,
                                           const AudioFileCopyCommand* source)
    : DataCopyCommand(session.fileManager().dataManager(), FrameRange(0, frames), file),
      AudioFileCommandBase(session, kCopyNameId), toClipboard(true)
{
    blocks().blocks.assign(1, DataBlock{0, file, 0});
    blocks().endFrame = frames;
    if (source) {
        sliders = source->sliders;
        markers = source->markers;
        contentXml = source->contentXml;
    }
}

void AudioFileCopyCommand::perform()
{
    FileManager& fm = m_session->fileManager();
    {
        AudioFileLock lock(fm.fileLock());
        if (!m_range.isEmpty())
            m_dataManager->main.copyRange(m_range, blocks());
    }
    // A redo leaves the clipboard alone while it still carries what this command wrote. The
    // sliders, markers and text stored by that earlier run stay valid; a cookie of 0 means nothing
    // has been written yet.
    if (toClipboard && clipboardCookie != 0 && clipboardCookie == m_session->clipboardCookie())
        return;

    // What lies outside the range is cut away, so that its markers and sliders start at 0.
    SliderData scratchSliders(m_session->sliderData());
    // Like the sliders, the markers are cut in a scratch copy, so the session's own stay as they
    // are.
    FileMarkerData scratchMarkers(m_session->fileMarkers());
    const double spf = m_session->frameDuration();
    const FrameRange tail(m_range.end, fm.frameCount());
    const FrameRange head(0, m_range.start);
    // The tail comes first, as cutting the head would shift it. Copying 200 to 500 of 1000 cuts
    // 500 to 1000 and then 0 to 200, and a marker at 300 ends up at 100.
    for (const FrameRange& cut : {tail, head}) {
        if (cut.isEmpty())
            continue;
        LengthAdjustment::removeFromSliders(scratchSliders, cut, spf);
        LengthAdjustment::removeFromMarkers(scratchMarkers, cut);
    }
    scratchSliders.takeSnapshot(sliders);
    markers = scratchMarkers.takeSnapshot();
    CopiedRangeSettings settings(scratchSliders, scratchMarkers);
    settings.saveToString(contentXml, true);

    if (toClipboard)
        clipboardCookie = m_session->writeClipboard(m_range, contentXml);
}

void AudioFileCopyCommand::undo()
{
    // Nothing changed; the lock only orders this against a running edit.
    AudioFileLock lock(m_session->fileManager().fileLock());
}

std::wstring AudioFileCopyCommand::shortName() const
{
    return m_session->formatCommandName(static_cast<unsigned>(m_nameId), m_range);
}

// ---- Paste -----------------------------------------------------------------------------------

void AudioFilePasteMarkersCommand::mergePasted(const AudioFileCopyCommand& copy, const FrameRange& pasted,
                                               bool targetWasEmpty)
{
    // Changes the session's live data: it makes room for the pasted range and adds the copy's
    // sliders and markers, shifted to start there. The constructors call it between the before and
    // after snapshots.
    CommandSession& session = *m_session;
    const double spf = session.frameDuration();
    const std::int32_t p = pasted.start;

    SliderData& liveSliders = session.sliderData();
    // Sliders are merged only when both sides are bound to time; otherwise the live ones are left
    // untouched.
    if (copy.sliders.temporal && liveSliders.temporal) {
        SliderData scratch(liveSliders);
        scratch.restoreSnapshot(copy.sliders);
        // The copy counts from frame 0, so p frames are inserted in front of it in the scratch
        // data. With p at 1000, a slider that begins at frame 50 of the copy begins at 1050.
        if (p > 0)
            LengthAdjustment::insertIntoSliders(scratch, FrameRange(0, p), spf);
        // Room is made before the copied sliders are added; afterwards it would shift them a
        // second time.
        LengthAdjustment::insertIntoSliders(liveSliders, pasted, spf);
        for (OvertoneSlider& s : scratch.activeSliders) {
            s.selected = false;
            liveSliders.activeSliders.push_back(s);
        }
        liveSliders.useAllSliders();
    }

    FileMarkerData& live = session.fileMarkers();
    FileMarkerData scratch(live.idSource);
    scratch.restore(copy.markers, session.fileId());
    if (p > 0)
        LengthAdjustment::insertIntoMarkers(scratch, FrameRange(0, p));
    // Pasted markers get fresh temporary ids, so pasting the same copy twice does not put one id
    // in the list twice.
    TempIdProvider& ids = live.idSource ? *live.idSource : TempIdProvider::sharedDefault();
    const bool copyHasDescription = !scratch.markers.empty() && scratch.markers.front().color == kMarkerCodeDescription;
    const bool liveIsBare = live.markers.size() == 1 && live.markers.front().isEmptyDescription();
    // At the start of an empty file whose single marker is a blank description, the copy's whole
    // list is taken over, its description included. No live markers need shifting in this case,
    // hence the early return.
    if (p == 0 && copyHasDescription && targetWasEmpty && liveIsBare) {
        for (FileMarker& m : scratch.markers)
            m.id = ids.newTempMarkerId();
        live.markers = std::move(scratch.markers);
        live.unchanged = false;
        live.selectionKnown = false;
        return;
    }
    LengthAdjustment::insertIntoMarkers(live, pasted);
    // Starts at 1 because the description marker has its place at the front of the list: the
    // target keeps its own description.
    for (std::size_t i = 1; i < scratch.markers.size(); ++i) {
        FileMarker m = scratch.markers[i];
        m.selected = false;
        m.id = ids.newTempMarkerId();
        live.markers.push_back(std::move(m));
    }
    live.selectionKnown = false;
    // The markers were appended at the end, so the order has to be restored.
    live.sort();
}

AudioFilePasteIntoCommand::AudioFilePasteIntoCommand(CommandSession& session, std::int32_t position,
                                                     const AudioFileCopyCommand& copy)
    : DataPasteIntoCommand(session.fileManager().dataManager(), copy.blocks(), position),
      AudioFilePasteMarkersCommand(session, kPasteIntoNameId)
{
    // The data base class is built first and has set m_range by now. The frame count is still the
    // one from before the paste, because the frames go in only with perform.
    mergePasted(copy, m_range, session.fileManager().frameCount() == 0);
    takeAfterState();
}

void AudioFilePasteIntoCommand::perform()
{
    {
        AudioFileLock lock(m_session->fileManager().fileLock());
        DataPasteIntoCommand::perform();
    }
    restoreAfterState();
    m_session->notifyFramesInserted(m_range);
    m_session->onModifyDataThroughCommand(&m_range, true);
}

void AudioFilePasteIntoCommand::undo()
{
    {
        AudioFileLock lock(m_session->fileManager().fileLock());
        DataPasteIntoCommand::undo();
    }
    restoreBeforeState();
    m_session->notifyRangeRemoved(m_range);
    const FrameRange none;
    m_session->onModifyDataThroughCommand(&none, false);
}

std::wstring AudioFilePasteIntoCommand::shortName() const
{
    return m_session->formatCommandName(static_cast<unsigned>(m_nameId), m_range);
}

void AudioFilePasteIntoCommand::adjustIDs(const MarkerIdMap& idMap, std::int64_t newFileId)
{
    adjustStoredMarkerIds(idMap, newFileId);
}

AudioFilePasteOverCommand::AudioFilePasteOverCommand(CommandSession& session, std::int32_t start, std::int32_t end,
                                                     const AudioFileCopyCommand& copy)
    : DataPasteOverCommand(session.fileManager().dataManager(), start, end, copy.blocks()),
      AudioFilePasteMarkersCommand(session, kPasteOverNameId)
{
    const bool targetWasEmpty = session.fileManager().frameCount() == 0;
    // The markers and sliders of the replaced range go before the pasted ones arrive. Replacing
    // 100 to 300 with 50 frames moves a marker from 400 to 200 and then to 250. With nothing to
    // replace, this is a plain insertion.
    if (!replaced().range().isEmpty())
        applyRemoval(replaced().range());
    mergePasted(copy, m_range, targetWasEmpty);
    takeAfterState();
}

void AudioFilePasteOverCommand::perform()
{
    {
        AudioFileLock lock(m_session->fileManager().fileLock());
        DataPasteOverCommand::perform();
    }
    restoreAfterState();
    // Takes the old range and the new length; undo passes the pasted range and the old length, as
    // the pasted frames are the ones then on the timeline.
    m_session->notifyRangeReplaced(replaced().range(), m_range.length());
    m_session->onModifyDataThroughCommand(&m_range, true);
}

void AudioFilePasteOverCommand::undo()
{
    {
        AudioFileLock lock(m_session->fileManager().fileLock());
        DataPasteOverCommand::undo();
    }
    restoreBeforeState();
    m_session->notifyRangeReplaced(m_range, replaced().range().length());
    const FrameRange d = replaced().range();
    m_session->onModifyDataThroughCommand(&d, false);
}

std::wstring AudioFilePasteOverCommand::shortName() const
{
    return m_session->formatCommandName(static_cast<unsigned>(m_nameId), replaced().range());
}

std::wstring AudioFilePasteOverCommand::description() const
{
    const double spf = m_session->frameDuration();
    const FrameRange d = replaced().range();
    // The total length in seconds is read at the time of the call, as is the number after the @,
    // so the text can differ before and after the command is performed.
    const FrameNumberFormatter formatter(m_dataManager->main.endFrame * spf);
    return L"Paste over '" + formatTimeRangeWide(d, spf, formatter, true) + L"' " + d.toString() +
           L", replace with '" + formatTimeRangeWide(m_range, spf, formatter, true) + L"' " + m_range.toString() +
           L"@" + std::to_wstring(m_dataManager->main.endFrame);
}

void AudioFilePasteOverCommand::adjustIDs(const MarkerIdMap& idMap, std::int64_t newFileId)
{
    adjustStoredMarkerIds(idMap, newFileId);
}

// ---- Inserted material -----------------------------------------------------------------------

AudioFileInsertCommandBase::AudioFileInsertCommandBase(CommandSession& session, std::int32_t nameId,
                                                       std::int32_t length, std::int32_t position, bool select)
    : DataInsertCommand(session.fileManager().dataManager(), newTemporaryOwnFile(session.fileManager()), 0, std::max(0, length),
                        position),
      AudioFileModifyFileLengthCommand(session, nameId), selectInserted(select)
{
}

std::wstring AudioFileInsertCommandBase::shortName() const
{
    return m_session->formatCommandName(static_cast<unsigned>(m_nameId), m_range);
}

void AudioFileInsertCommandBase::adjustIDs(const MarkerIdMap& idMap, std::int64_t newFileId)
{
    adjustStoredMarkerIds(idMap, newFileId);
}

// To be called only when the own file holds all frames of the range. The closing
// onModifyDataThroughCommand is left to the caller.
void AudioFileInsertCommandBase::insertWritten()
{
    {
        AudioFileLock lock(m_session->fileManager().fileLock());
        DataInsertCommand::perform();
    }
    // For a generated sound this is also the step that makes its notes live, since the constructor
    // added them to the stored after state only.
    restoreAfterState();
    m_session->notifyFramesInserted(m_range);
}

void AudioFileInsertCommandBase::removeInserted(bool refit)
{
    {
        AudioFileLock lock(m_session->fileManager().fileLock());
        DataInsertCommand::undo();
    }
    restoreBeforeState();
    m_session->notifyRangeRemoved(m_range);
    const FrameRange none;
    // A command made without selecting passes a null range here, just as its execute does.
    m_session->onModifyDataThroughCommand(selectInserted ? &none : nullptr, refit);
}

AudioFileInsertSilenceCommand::AudioFileInsertSilenceCommand(CommandSession& session, std::int32_t length,
                                                             std::int32_t position, bool select)
    : AudioFileInsertCommandBase(session, kInsertSilenceNameId, length, position, select)
{
    // The base class has raised a negative length to 0, so the range is never reversed.
    applyInsertion(m_range);
    takeAfterState();
}

bool AudioFileInsertSilenceCommand::execute()
{
    // The file is written before the lock is taken: nothing on the timeline refers to it yet.
    FileManager& fm = m_session->fileManager();
    bool written = false;
    errno = 0;
    if (m_ownFile > 0) {
        SoundFile& file = fm.sourceFile(m_ownFile);
        const int channels = file.info().channels;
        if (file.isOpen() && channels > 0 && file.truncate(0) && file.seek(0, SEEK_SET) == 0) {
            const std::vector<short> zeros(static_cast<size_t>(kSilenceChunkFrames) * channels, 0);
            // Set before the loop, so a length of 0 counts as written. For 25000 frames the loop
            // writes 10000, 10000 and 5000, and a short write ends it.
            written = true;
            for (std::int32_t left = m_range.length(); left > 0 && written;) {
                const int n = std::min(kSilenceChunkFrames, left);
                written = file.writef_short(zeros.data(), n) == n;
                left -= n;
            }
        }
    }
    if (!written) {
        // Read before logging, which could change errno.
        const int error = errno;
        logPrintf(LogError, L"%s: the silence could not be written", shortName().c_str());
        reportOwnFileProblem(fm, m_ownFile, shortName(), error);
        // The markers and sliders were moved for the insertion when the command was made.
        restoreBeforeState();
        return false;
    }
    insertWritten();
    m_session->onModifyDataThroughCommand(selectInserted ? &m_range : nullptr, false);
    return true;
}

void AudioFileInsertSilenceCommand::undo()
{
    removeInserted(false);
}

AudioFileInsertGeneratedSoundCommand::AudioFileInsertGeneratedSoundCommand(CommandSession& session,
                                                                           std::int32_t length, std::int32_t position,
                                                                           int soundNumber, bool select,
                                                                           bool addSoundMarker)
    : AudioFileInsertCommandBase(session, kInsertGeneratedNameId, length, position, select)
{
    applyInsertion(m_range);
    if (addSoundMarker && !m_range.isEmpty()) {
        const double spf = session.frameDuration();
        const std::wstring text = formatWide(session.uiString(kSoundTextId).c_str(), soundNumber);
        FileMarkerData& list = session.fileMarkers();
        // A marker that already had this range is the user's: the command must not own it.
        bool added = false;
        const std::int64_t id = list.addMarker(m_range.start * spf, m_range.end * spf, spf, text, kMarkerCodeAutoTake,
                                               session.fileId(), &added);
        // Without a marker of its own, soundMarker keeps its default values and execute has
        // nothing to add again.
        const FileMarker* m = added ? list.findMarker(id) : nullptr;
        if (m)
            soundMarker = m->getProperties();
    }
    // Must come after addMarker, so that the after state contains the sound's marker.
    takeAfterState();
    // The generator gives the notes of the sound as time-bound sliders when its settings ask for
    // them; they join the sliders of after the insertion.
    if (std::unique_ptr<GeneratedSound> sound = session.createGeneratedSound()) {
        SliderSnapshot produced(true);
        if (sound->slidersAt(m_range.start * session.frameDuration(), produced)) {
            // When the sliders were not bound to time, the after state becomes a new set that is.
            // restoreState notices that one of the two states is temporal and so switches the set
            // on undo as well.
            if (!slidersAfter.temporal)
                slidersAfter = SliderSnapshot(true);
            for (const SliderSnapshotEntry& entry : produced.entries)
                slidersAfter.addSlider(entry);
        }
    }
}

bool AudioFileInsertGeneratedSoundCommand::execute()
{
    FileManager& fm = m_session->fileManager();
    // The markers and sliders were moved for the insertion when the command was made: a sound
    // that does not come leaves them as they were.
    const auto fail = [this] {
        restoreBeforeState();
        return false;
    };
    // Each run makes a new generator and renders again into the emptied file, on a redo too. The
    // one made in the constructor only supplied the notes.
    std::unique_ptr<GeneratedSound> sound = m_session->createGeneratedSound();
    if (!sound) {
        logPrintf(LogError, "Insert generated sound: the tone generator is not available.");
        return fail();
    }
    if (m_ownFile <= 0 || !fm.sourceFile(m_ownFile).isOpen()) {
        // No write has been tried yet, so 0 is passed for an unknown reason.
        reportOwnFileProblem(fm, m_ownFile, shortName(), 0);
        return fail();
    }
    SoundFile& file = fm.sourceFile(m_ownFile);
    const int channels = file.info().channels;
    if (channels <= 0 || !file.truncate(0) || file.seek(0, SEEK_SET) != 0)
        return fail();

    std::unique_ptr<CommandProgress> progress = m_session->openProgress();
    if (progress)
        progress->setText(m_session->uiString(kInsertGeneratedProgressId));
    // Held in 64 bits because the progress multiplies by 100: 30 million frames give 3 billion,
    // too much for a 32-bit int.
    const std::int64_t total = m_range.length();
    std::vector<float> block(static_cast<size_t>(kNormalizeBlockFrames) * channels);
    std::int64_t remaining = total;
    bool ok = true;
    while (ok && remaining > 0) {
        const int want = static_cast<int>(std::min<std::int64_t>(kNormalizeBlockFrames, remaining));
        int n = sound->renderBlock(block.data(), want);
        if (n <= 0) {
            // A sound shorter than asked is padded with silence so that the range stays as long.
            n = want;
            std::fill(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n) * channels, 0.0f);
        }
        // A block shorter than asked is written as it is, and the loop asks for the rest.
        n = std::min(n, want);
        ok = file.writef_float(block.data(), n) == n;
        remaining -= n;
        // A false answer from setProgress stops the work and ends in the same way as a failed
        // write. The division is defined, as the loop runs only when total is above 0.
        if (ok && progress && !progress->setProgress(static_cast<int>((total - remaining) * 100 / total)))
            ok = false;
    }
    float divisor = 1.0f;
    // The divisor is asked for after the whole sound is rendered, hence a second pass over the
    // file. Dividing by 0 is ruled out, and 1 would change nothing.
    if (ok && sound->needsNormalisation(divisor) && divisor != 0.0f && divisor != 1.0f) {
        if (progress)
            progress->setText(m_session->uiString(kNormalizeSoundProgressId));
        for (std::int64_t at = 0; ok && at < total;) {
            const int n = static_cast<int>(std::min<std::int64_t>(kNormalizeBlockFrames, total - at));
            ok = file.seek(at, SEEK_SET) == at && file.readf_float(block.data(), n) == n;
            if (ok) {
                for (int i = 0; i < n * channels; ++i)
                    block[static_cast<size_t>(i)] /= divisor;
                // Reading has moved the position on, so it is set back to write the block over
                // itself. A divisor of 2 turns a sample of 1.5 into 0.75.
                ok = file.seek(at, SEEK_SET) == at && file.writef_float(block.data(), n) == n;
            }
            at += n;
            if (ok && progress && !progress->setProgress(static_cast<int>(at * 100 / total)))
                ok = false;
        }
    }
    if (progress)
        progress->close();
    // Up to this point the timeline has no frame of the sound, so failing only has to restore the
    // markers and sliders.
    if (!ok)
        return fail();

    insertWritten();
    const FrameRange shown = m_session->firstWindowShownRange();
    bool overlaps = false;
    // The view moves only when the inserted range is not wholly visible. A range at least as long
    // as the window is shown from its start.
    if (!shown.contains(m_range, &overlaps)) {
        const std::int32_t span = shown.length();
        if (m_range.length() < span)
            m_session->setFirstWindowShownRange(FrameRange(m_range.end - span, m_range.end));
        else
            m_session->setFirstWindowShownRange(FrameRange(m_range.start, m_range.start + span));
    }
    m_session->setCursor(m_range.start);
    FileMarkerData& list = m_session->fileMarkers();
    // The restored after state normally contains the marker already; looking it up by id avoids a
    // second one.
    if (soundMarker.id != 0 && !soundMarker.range.isEmpty() && !list.findMarker(soundMarker.id))
        list.addFromProperties(soundMarker);
    m_session->onModifyDataThroughCommand(selectInserted ? &m_range : nullptr, true);
    return true;
}

void AudioFileInsertGeneratedSoundCommand::undo()
{
    removeInserted(true);
}

void AudioFileInsertGeneratedSoundCommand::adjustIDs(const MarkerIdMap& idMap, std::int64_t newFileId)
{
    AudioFileInsertCommandBase::adjustIDs(idMap, newFileId);
    // This marker is stored apart from the snapshots. With its old id, execute would not find it
    // in the list after a save and would add it again.
    adjustMarkerId(soundMarker, idMap, newFileId);
}

// ---- Recording -------------------------------------------------------------------------------

AudioFileRecordCommand::AudioFileRecordCommand(CommandSession& session, int recordingFile, std::int32_t sourceStart,
                                               std::int32_t sourceEnd, std::int32_t position, int takeNumber,
                                               bool live, std::int32_t endFrame)
    : DataInsertCommand(session.fileManager().dataManager(), recordingFile, sourceStart, sourceEnd, position),
      AudioFileCommandBase(session, kRecordNameId), liveRecorded(live)
{
    const double spf = session.frameDuration();
    const std::wstring text = formatWide(session.uiString(kTakeTextId).c_str(), takeNumber);
    FileMarkerData& list = session.fileMarkers();
    // A marker that already had this range is the user's: the command must not own it.
    bool added = false;
    const std::int64_t id =
        list.addMarker(position * spf, endFrame * spf, spf, text, kMarkerCodeAutoTake, session.fileId(), &added);
    const FileMarker* m = added ? list.findMarker(id) : nullptr;
    // An id of 0 means that the command owns no marker; perform and undo test for it.
    if (m)
        takeMarker = m->getProperties();
    else
        takeMarker.id = 0;
}

void AudioFileRecordCommand::perform()
{
    // Remembered before the flag is cleared, because the last call of this method needs it too.
    const bool firstTime = liveRecorded;
    if (firstTime) {
        // The recording already put the frames on the timeline.
        liveRecorded = false;
        m_session->normaliseFileDescriptionMarker();
    } else {
        {
            AudioFileLock lock(m_session->fileManager().fileLock());
            // Reached on a redo, or at once when the command was not made from a live recording:
            // the frames are inserted from the recording file.
            DataInsertCommand::perform();
        }
        m_session->notifyFramesInserted(m_range);
    }
    FileMarkerData& list = m_session->fileMarkers();
    // On the first run the constructor's marker is still in the list. After an undo it is gone and
    // is added from the stored properties, under the session's present file id.
    if (takeMarker.id != 0 && !list.findMarker(takeMarker.id)) {
        FileMarkerProperties marker = takeMarker;
        marker.fileId = m_session->fileId();
        list.addFromProperties(marker);
    }
    m_session->onModifyDataThroughCommand(firstTime ? nullptr : &m_range, true);
}

void AudioFileRecordCommand::undo()
{
    {
        AudioFileLock lock(m_session->fileManager().fileLock());
        DataInsertCommand::undo();
    }
    m_session->notifyRangeRemoved(m_range);
    // Removes only the marker this command added; one the user already had on that range stays.
    if (takeMarker.id != 0)
        m_session->fileMarkers().removeMarker(takeMarker.id);
    const FrameRange none;
    m_session->onModifyDataThroughCommand(&none, false);
}

std::wstring AudioFileRecordCommand::shortName() const
{
    return m_session->formatCommandName(static_cast<unsigned>(m_nameId), m_range);
}

void AudioFileRecordCommand::adjustIDs(const MarkerIdMap& idMap, std::int64_t newFileId)
{
    // An id of 0 is not negative, so a command without a marker still has none afterwards.
    adjustMarkerId(takeMarker, idMap, newFileId);
}

bool FindLastRecordCommand::visit(Command* command)
{
    found = dynamic_cast<AudioFileRecordCommand*>(command);
    // False ends the search at the first match. found is overwritten on each visit, so going on
    // would lose the result.
    return found == nullptr;
}

} // namespace FileManagerCommands
