/*
 * Turns editing actions into commands on the session's history. Sound edits follow one path:
 * settle the range or position, leave if there is nothing to do, call stopAll and hand a command
 * to execute. Several marker and slider edits change the live data first and then record a command
 * as already done, with a snapshot from before. Pasting goes through the single copy the session
 * holds, which copySelection, pasteFrom and pasteFromClipboard replace. Copying, saving a layout,
 * switching the temporal set and adding a filter make no undo step.
 */
#include "engine/control/commands/SessionEditor.h"

#include "engine/control/commands/AudioFileCommands.h"
#include "engine/control/commands/CommandHistory.h"
#include "engine/control/commands/LengthAdjustment.h"
#include "engine/control/commands/MarkerCommands.h"
#include "engine/control/commands/SliderCommands.h"
#include "engine/control/commands/TransformCommands.h"
#include "engine/control/session/SettingsDocument.h"
#include "engine/store/storage/FileManager.h"
#include "engine/store/storage/SoundClipboard.h"
#include "foundation/Log.h"
#include "foundation/LoadableFromXML.h"
#include "foundation/NMException.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlParser.h"
#include "options/LinLogConverter.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace FileManagerCommands {

namespace {
constexpr double kAutoRangeSeconds = 5.0;
constexpr std::int32_t kClearRecordingUndoLimit = 5;
constexpr unsigned kFormatMismatchStringId = 53;
constexpr double kDefaultFilterFrequency = 200.0;
// A layout file: the sliders and a frequency scale under the settings root. Reading notes
// whether the file had sliders at all.
class SliderLayoutFile : public LoadableFromXML
{
public:
    // Both objects are held by reference and filled in directly, so they must outlive this one,
    // and a caller that may have to back out passes copies.
    SliderLayoutFile(SliderData& sliders, LinLogConverter& scale) : m_sliders(sliders), m_scale(scale) {}
    void readFromNode(AdvXMLParser::Element* element) override
    {
        AdvXMLParser::Element* sliders = element->findChildElement(m_sliders.elementName());
        // Without sliders both targets stay as they were and the caller decides what that means; a
        // missing scale is no error and keeps the scale passed in.
        hasSliders = sliders && !sliders->isNull();
        if (!hasSliders)
            return;
        m_sliders.readFromNode(sliders);
        AdvXMLParser::Element* scale = element->findChildElement(m_scale.elementName());
        if (scale && !scale->isNull())
            m_scale.readFromNode(scale);
    }
    void writeToNode(AdvXMLParser::Element* element) override
    {
        m_sliders.writeToNode(element->addElement(m_sliders.elementName()));
        m_scale.writeToNode(element->addElement(m_scale.elementName()));
    }
    std::wstring elementName() const override { return L"Harmexa"; }

    bool hasSliders = false;

private:
    SliderData& m_sliders;
    LinLogConverter& m_scale;
};

// A copy's settings text holds its sliders and markers: far below this.
constexpr std::size_t kMaxClipboardSettingsBytes = 16u * 1024u * 1024u;
} // namespace

// alreadyDone is set by callers that have applied the change to the live data themselves, as
// modifyMarkers and commitSliderChange do. The history takes over the command.
void SessionEditor::execute(std::unique_ptr<Command> command, bool alreadyDone)
{
    m_session.history().execute(std::move(command), alreadyDone);
}

// An empty file without a selection still gives an empty range, so callers test the result again.
FrameRange SessionEditor::selectionOrWholeFile()
{
    const FrameRange s = m_session.selection();
    return s.isEmpty() ? FrameRange(0, m_session.fileManager().frameCount()) : s;
}

std::int32_t SessionEditor::insertPosition()
{
    return std::max(0, std::min(m_session.cursor(), m_session.viewFileLength()));
}

std::int32_t SessionEditor::framesOf(double seconds)
{
    return LengthAdjustment::secondsToFrames(seconds, m_session.frameDuration());
}

// ---- Sound edits ------------------------------------------------------------------------------

void SessionEditor::deleteSelection()
{
    const FrameRange s = m_session.selection();
    if (s.isEmpty())
        return;
    // While recordings are cleared after a while, a long history would keep their frames alive.
    if (m_session.clearRecordingTimeS() > 0.0)
        m_session.history().setLimit(kClearRecordingUndoLimit);
    m_session.stopAll();
    execute(std::make_unique<AudioFileDeleteCommand>(m_session, s.start, s.end));
}

void SessionEditor::deleteAll()
{
    const std::int32_t n = m_session.fileManager().frameCount();
    if (n < 1)
        return;
    m_session.stopAll();
    execute(std::make_unique<AudioFileDeleteCommand>(m_session, 0, n));
}

void SessionEditor::cutSelection()
{
    const FrameRange s = m_session.selection();
    if (s.isEmpty())
        return;
    m_session.stopAll();
    // What is cut can be pasted again: the range becomes the session's copy (and the clipboard's
    // sound) first. The copy keeps the range's pieces, which the removal leaves on disk, and is not
    // part of the history, so the cut is still one undoable step.
    copySelection(false, true);
    execute(std::make_unique<AudioFileCutCommand>(m_session, s.start, s.end));
}

void SessionEditor::cropToSelection()
{
    const FrameRange s = m_session.selection();
    if (s.isEmpty())
        return;
    m_session.stopAll();
    execute(std::make_unique<AudioFileCropToRangeCommand>(m_session, s.start, s.end));
}

void SessionEditor::silenceSelection()
{
    const FrameRange s = m_session.selection();
    if (s.isEmpty())
        return;
    m_session.stopAll();
    execute(std::make_unique<AudioFileReplaceWithSilenceCommand>(m_session, s.start, s.end));
}

void SessionEditor::fadeSelection(bool fadeIn)
{
    const FrameRange r = selectionOrWholeFile();
    if (r.isEmpty())
        return;
    m_session.stopAll();
    execute(std::make_unique<AudioFileFadeInOutCommand>(m_session, r.start, r.end, fadeIn));
}

void SessionEditor::spectralFilterSelection()
{
    const FrameRange r = selectionOrWholeFile();
    if (r.isEmpty())
        return;
    m_session.stopAll();
    execute(std::make_unique<AudioFileSpectralFilterCommand>(m_session, r.start, r.end));
}

bool SessionEditor::normalizeSelection(double targetDb, bool perChannel, float peakFirst, float peakSecond, float peak)
{
    const FrameRange r = selectionOrWholeFile();
    if (r.isEmpty())
        return false;
    const bool stereo = m_session.fileManager().channelCount() == 2;
    // Worked out before stopAll: when no gains come back, the call fails without stopping anything
    // or adding an undo step. Separate gains per channel are requested only for two-channel sound.
    const auto gains = normalizeGains(targetDb, stereo && perChannel, peakFirst, peakSecond, peak);
    if (!gains)
        return false;
    m_session.stopAll();
    execute(std::make_unique<AudioFileNormalizeCommand>(m_session, r.start, r.end, gains->gainFirst, gains->gainSecond,
                                                        gains->perChannel));
    return true;
}

void SessionEditor::insertSilence(double seconds)
{
    // Nothing to insert is no edit: no undo step, and the document stays as it was.
    const std::int32_t length = framesOf(seconds);
    if (length <= 0)
        return;
    m_session.ensureRecordFile();
    const std::int32_t position = insertPosition();
    m_session.stopAll();
    execute(std::make_unique<AudioFileInsertSilenceCommand>(m_session, length, position, true));
}

// Appends at the end of the file, not at the cursor. The number comes from a running counter that
// stays advanced even if the sound does not arrive.
bool SessionEditor::insertGeneratedSound(bool addMarker)
{
    m_session.ensureRecordFile();
    const std::int32_t length = framesOf(m_session.generatedSoundDuration());
    const std::int32_t position = m_session.fileManager().frameCount();
    const int number = ++m_session.generatedSoundCounter();
    m_session.stopAll();
    CommandHistory& history = m_session.history();
    auto command =
        std::make_unique<AudioFileInsertGeneratedSoundCommand>(m_session, length, position, number, true, addMarker);
    // Kept only to compare addresses afterwards; it must not be dereferenced, because the history
    // may already have deleted the command.
    const Command* made = command.get();
    // Success shows as the new command standing last among those done: with current() at 3 that is
    // entry 2. Testing for 0 first keeps the index from going below the first entry.
    history.execute(std::move(command));
    // A command whose sound did not come is deleted by the history at once.
    return history.current() > 0 && history.at(history.current() - 1) == made;
}

void SessionEditor::paste()
{
    // The cast gives null both for an empty slot and for another command type, and either way
    // there is nothing to paste.
    const auto* copy = dynamic_cast<const AudioFileCopyCommand*>(m_session.copyCommand().get());
    if (!copy)
        return;
    const FrameRange s = m_session.selection();
    const std::int32_t position = insertPosition();
    m_session.stopAll();
    if (!s.isEmpty())
        execute(std::make_unique<AudioFilePasteOverCommand>(m_session, s.start, s.end, *copy));
    else
        execute(std::make_unique<AudioFilePasteIntoCommand>(m_session, position, *copy));
}

// Makes the other session's copy this session's own, with its sound brought into a file here, and
// stops there; nothing is inserted until paste runs. On a false return the session's previous copy
// is still in place.
bool SessionEditor::pasteFrom(EditingSession& other, int channelMode)
{
    const auto* source = dynamic_cast<const AudioFileCopyCommand*>(other.copyCommand().get());
    if (!source)
        return false;
    FileManager& fm = m_session.fileManager();
    FileManager& from = other.fileManager();
    // Modes 2 and 3 take a single channel, which applies only to a two-channel source. The format
    // check then asks for one channel: a stereo source taken with mode 2 fits a mono session.
    const bool oneChannel = from.channelCount() == 2 && (channelMode == 2 || channelMode == 3);
    const int channels = oneChannel ? 1 : from.channelCount();
    // Must be read before ensureRecordFile gives the session a record file; it also decides
    // further down whether slider settings come along.
    const bool hadSound = fm.hasSourceFile() || fm.hasRecordFile();
    if (hadSound) {
        if (!fm.hasFormat(from.sampleRate(), channels)) {
            m_session.showWarning(kFormatMismatchStringId);
            return false;
        }
    } else {
        AudioFormat format = from.audioFormat();
        if (oneChannel)
            format.makeMono();
        fm.adoptAudioFormat(format);
        m_session.ensureRecordFile();
    }
    const int file = fm.copyFromFileManager(&from, source->blocks(), source->range(), channelMode);
    if (file < 0)
        return false;
    auto copy = std::make_shared<AudioFileCopyCommand>(m_session, source->length(), file, source);
    if (!hadSound && !copy->contentXml.empty()) {
        // Slider settings are an extra for a session that had no sound: if they do not parse, the
        // error is logged and the copy is kept.
        try {
            SliderData::LoadSettingsProxy proxy(m_session.sliderData(), true);
            proxy.loadFromString(copy->contentXml.c_str(), L"SliderData");
        } catch (const std::exception& e) {
            logPrintf(LogError, "Paste failed to parse embedded XML: %s", e.what());
        }
    }
    m_session.copyCommand() = std::move(copy);
    return true;
}

bool SessionEditor::pasteFromClipboard()
{
    std::uint64_t cookie = 0;
    if (!readClipboardCookie(cookie))
        return false;
    // While the clipboard still carries the cookie of this session's own copy, that copy is pasted
    // directly and no file is imported. A cookie of 0 counts as none, so it never matches.
    const auto* own = dynamic_cast<const AudioFileCopyCommand*>(m_session.copyCommand().get());
    if (own && cookie != 0 && own->clipboardCookie == cookie) {
        paste();
        m_session.prepareForPlayback();
        return true;
    }
    ClipboardSoundFile clip;
    if (!clip.open())
        return false;
    if (!clip.complete()) {
        logError("The sound on the clipboard is incomplete and was not pasted.");
        return false;
    }
    FileManager& fm = m_session.fileManager();
    const SF_INFO& info = clip.info();
    // libsndfile counts frames in 64 bits, positions here have 32. The limit of 2147483647 makes
    // the cast to std::int32_t further down lossless.
    if (info.frames <= 0 || info.frames > std::numeric_limits<std::int32_t>::max())
        return false;
    const bool hadSound = fm.hasSourceFile() || fm.hasRecordFile();
    if (hadSound) {
        if (!fm.hasFormat(info.samplerate, info.channels)) {
            m_session.showWarning(kFormatMismatchStringId);
            return false;
        }
    } else {
        fm.formatFromSoundFile(clip.soundFile());
        m_session.ensureRecordFile();
    }
    const int file = fm.createTempFile();
    if (file <= 0 || !fm.sourceFile(file).isOpen())
        return false;
    if (!clip.importInto(fm.sourceFile(file)) || fm.sourceFile(file).frames() != info.frames) {
        fm.discardFile(file);
        return false;
    }
    auto copy = std::make_shared<AudioFileCopyCommand>(m_session, static_cast<std::int32_t>(info.frames), file, nullptr);
    copy->clipboardCookie = clip.cookie();
    const std::string comment = clip.comment();
    if (!comment.empty())
        readClipboardSettings(*copy, comment, hadSound);
    // Has to be stored before paste, which takes its source from the session and not from a
    // parameter.
    m_session.copyCommand() = std::move(copy);
    paste();
    m_session.prepareForPlayback();
    return true;
}

// Fills the copy's sliders, markers and settings text from the comment. Everything is parsed into
// local objects, and copy is written only in the last lines, so each early return leaves it as
// plain sound that can still be pasted.
void SessionEditor::readClipboardSettings(AudioFileCopyCommand& copy, const std::string& comment, bool hadSound)
{
    // The comment may come from any program: a size no copy of ours reaches is not parsed.
    if (comment.size() > kMaxClipboardSettingsBytes) {
        logPrintf(LogError, "Error reading xml content from clipboard file: %s", "the text is too long");
        return;
    }
    const std::wstring text = QString::fromUtf8(comment.data(), static_cast<qsizetype>(comment.size())).toStdWString();
    SliderData sliders;
    FileMarkerData markers(m_session.fileMarkers().idSource);
    SettingsDocument document;
    document.addPart(&sliders);
    document.addPart(&markers);
    try {
        document.fromText(text);
        if (sliders.activeSliders.empty() && markers.markers.empty())
            return;
        if (!hadSound) {
            SliderData::LoadSettingsProxy proxy(m_session.sliderData(), true);
            proxy.loadFromString(text.c_str(), L"SliderData");
        }
    } catch (const AdvXMLParser::ParsingException& e) {
        logPrintf(LogError, "Error parsing xml content from clipboard file: %s", e.what());
        return;
    } catch (const InvalidXMLException& e) {
        logPrintf(LogError, "Error parsing xml content from clipboard file: %s", e.what());
        return;
    } catch (const std::exception& e) {
        logPrintf(LogError, "Error reading xml content from clipboard file: %s", e.what());
        return;
    }

    // Markers and notes beyond the clip would land in sound that is not part of the paste.
    const std::int32_t length = copy.length();
    const float seconds = static_cast<float>(length * m_session.frameDuration());
    // Not a number falls to the lower bound.
    const auto fit = [](float v, float lo, float hi) { return v >= lo ? std::min(v, hi) : lo; };
    if (sliders.temporal) {
        for (OvertoneSlider& s : sliders.activeSliders) {
            // The end uses the fitted start as its lower bound, so it never falls before it: in a
            // clip of 2 s, 1.5 to 4 s becomes 1.5 to 2 s, and 3 to 4 s collapses to a point at 2
            // s.
            s.start = fit(s.start, 0.0f, seconds);
            s.end = fit(s.end, s.start, seconds);
        }
    }
    for (FileMarker& m : markers.markers) {
        // Start first, since it is the lower bound for the end and std::clamp needs its bounds in
        // order. With 100 frames, [80, 150] becomes [80, 100] and [120, 150] becomes [100, 100].
        m.range.start = std::clamp(m.range.start, 0, length);
        m.range.end = std::clamp(m.range.end, m.range.start, length);
    }
    // The paste takes the markers after the file-description entry; a list from elsewhere may
    // come without one.
    if (markers.markers.empty() || markers.markers.front().color != kMarkerCodeDescription)
        markers.markers.insert(markers.markers.begin(),
                               FileMarker::withRawColor(FrameRange(0, length), m_session.fileId(), 0, L"",
                                                        kMarkerCodeDescription, false));
    sliders.takeSnapshot(copy.sliders);
    copy.markers = markers.takeSnapshot();
    copy.contentXml = text;
}

bool SessionEditor::copySelection(bool wholeFileWhenEmpty, bool toClipboard)
{
    FrameRange r = m_session.selection();
    if (r.isEmpty()) {
        if (!wholeFileWhenEmpty)
            return false;
        r = FrameRange(0, m_session.fileManager().frameCount());
    }
    // The session lets go of the old copy before the new one is made, so an exception in between
    // leaves it with no copy.
    m_session.copyCommand().reset();
    auto copy = std::make_shared<AudioFileCopyCommand>(m_session, r.start, r.end, toClipboard);
    copy->perform();
    logPrintf(LogMessage, L"Copy from file %lli: %s", static_cast<long long>(m_session.fileId()),
              copy->description().c_str());
    m_session.copyCommand() = std::move(copy);
    return true;
}

// Registers the frames from position to the end of the file as a take. They must be the last
// frames of the record file, because the place in that file is counted back from its end.
void SessionEditor::recordTake(std::int32_t position)
{
    FileManager& fm = m_session.fileManager();
    // Noted before any silence is appended, since the file grows with it and the command is also
    // given the end of the take proper.
    const std::int32_t takeEnd = fm.frameCount();
    const double silence = m_session.insertSilenceAfterTake();
    if (silence > 0.0) {
        const std::int32_t n = framesOf(silence);
        if (n > 0 && fm.appendSilence(n))
            m_session.onSilenceAppended(takeEnd, fm.frameCount());
    }
    m_session.resizePitchTrack();
    const std::int32_t end = fm.frameCount();
    const int file = fm.recordFileNumber();
    const std::int32_t fileFrames = fm.fileFrameCount(file);
    const int take = ++m_session.takeCounter();
    // With position 1000, a take up to 1500 and 100 frames of silence, end is 1600; a record file
    // of 900 frames then gives the piece 300 to 900, which is the 500 recorded frames plus the
    // silence.
    execute(std::make_unique<AudioFileRecordCommand>(m_session, file, fileFrames + position - end, fileFrames, position,
                                                     take, true, takeEnd));
}

// ---- History ----------------------------------------------------------------------------------

void SessionEditor::undo()
{
    m_session.stopAll();
    m_session.history().undo();
}

void SessionEditor::redo()
{
    m_session.stopAll();
    m_session.history().redo();
}

void SessionEditor::discardRedoCommands()
{
    m_session.history().discardRedo();
}

// Looks only through commands that can be undone, so a take that has been undone is passed over.
// If none is found, nothing is played, though stopAll has already run.
void SessionEditor::playLastTake()
{
    m_session.stopAll();
    FindLastRecordCommand finder;
    m_session.history().visitUndoable(finder);
    if (finder.found)
        m_session.playRange(finder.found->range());
}

// ---- Markers ----------------------------------------------------------------------------------

std::int64_t SessionEditor::addMarker(bool openEditor, std::int32_t colorCode, const std::wstring& text)
{
    const double spf = m_session.frameDuration();
    double t0 = 0.0;
    double t1 = 0.0;
    const std::int32_t cursor = m_session.cursor();
    // Five seconds to each side of the cursor, so 12 s gives 7 s to 17 s. The special code only
    // picks the range and is replaced by the ordinary automatic one before the marker is made.
    if (colorCode == kMarkerCodeAutoAroundCursor) {
        t0 = cursor * spf - kAutoRangeSeconds;
        t1 = cursor * spf + kAutoRangeSeconds;
        colorCode = kMarkerCodeAuto;
    } else {
        const FrameRange s = m_session.selection();
        const FrameRange r = s.start < s.end ? s : FrameRange(cursor, cursor);
        t0 = r.start * spf;
        t1 = r.end * spf;
    }
    FileMarkerData& markers = m_session.fileMarkers();
    // A marker that already covers the range is answered as it is: no command owns it.
    bool added = false;
    const std::int64_t id = markers.addMarker(t0, t1, spf, text, colorCode, m_session.fileId(), &added);
    // New markers carry negative temporary ids. A marker that was already there gets neither a
    // command nor the editor, but its id is still returned.
    if (added && id < 0) {
        if (const FileMarker* m = markers.findMarker(id))
            execute(std::make_unique<FileMarkerCommands::AddMarkerCommand>(m_session, m->getProperties(), false));
        if (openEditor)
            m_session.editMarker(id);
    }
    return id;
}

void SessionEditor::changeMarker(const FileMarkerProperties& before, const FileMarker& after)
{
    execute(std::make_unique<FileMarkerCommands::ChangeMarkerCommand>(m_session, before, after));
}

// Changes the live list first and records it afterwards. The order matters: the snapshot has to
// precede the change, and ModifyMarkersCommand takes its after state when it is constructed, so it
// must follow the change.
void SessionEditor::modifyMarkers(std::int32_t kind, bool merge)
{
    FileMarkerData& markers = m_session.fileMarkers();
    const FileMarkerSnapshot snapshot = markers.takeSnapshot();
    for (const FileMarker& m : markers.markers) {
        // Selected markers with the compare flag are stored with the flag cleared before they
        // leave the list, as the loop could not reach them afterwards. The flag is cleared on a
        // copy, so the live entries and the snapshot keep it.
        if (m.selected && m.compare) {
            FileMarker leaving = m;
            leaving.compare = false;
            m_session.storeMarker(leaving);
        }
    }
    const bool changed = merge ? markers.mergeSelected() : markers.removeSelected();
    if (!changed)
        return;
    execute(std::make_unique<FileMarkerCommands::ModifyMarkersCommand>(m_session, kind, snapshot), true);
    // The command is recorded as done, so its perform, which would report the change, is not
    // relied on and the report is made here.
    m_session.onModifyDataThroughCommand(nullptr, false);
}

void SessionEditor::removeSelectedMarkers()
{
    modifyMarkers(FileMarkerCommands::FileMarkerCommandBase::DeleteSelected, false);
}

void SessionEditor::mergeSelectedMarkers()
{
    modifyMarkers(FileMarkerCommands::FileMarkerCommandBase::MergeSelected, true);
}

// ---- Sliders ----------------------------------------------------------------------------------

void SessionEditor::beginSliderChange()
{
    // There is one slot per session: edits made in place call this before touching the sliders and
    // commitSliderChange after it, and a second call in between would overwrite the state to go
    // back to.
    m_session.sliderData().takeSnapshot(m_session.sliderSnapshot());
}

// Records what changed since beginSliderChange. Sorting can reorder the sliders, so an index from
// before the commit may name another slider afterwards.
void SessionEditor::commitSliderChange(SliderChangeKind changeKind)
{
    SliderData& sliders = m_session.sliderData();
    sliders.sortSliders();
    execute(std::make_unique<SliderCommand>(m_session, m_session.sliderSnapshot(), changeKind), true);
    m_session.markChanged();
    m_session.notifySlidersChanged();
    m_session.onModifyDataThroughCommand(nullptr, false);
}

void SessionEditor::deleteSlider(int sliderIndex)
{
    beginSliderChange();
    SliderData& sliders = m_session.sliderData();
    sliders.removeSlider(sliders.slider(sliderIndex));
    commitSliderChange(SliderChangeKind::DeleteSlider);
}

void SessionEditor::deleteSelectedSliders()
{
    beginSliderChange();
    m_session.sliderData().removeSelectedSliders();
    commitSliderChange(SliderChangeKind::DeleteSelectedSliders);
}

void SessionEditor::setSliderPitch(int sliderIndex, float frequency)
{
    beginSliderChange();
    SliderData& sliders = m_session.sliderData();
    if (OvertoneSlider* s = sliders.slider(sliderIndex))
        sliders.setSliderFundamental(*s, frequency, false);
    commitSliderChange(SliderChangeKind::ChangePitch);
}

void SessionEditor::spaceSlidersEvenly()
{
    beginSliderChange();
    m_session.sliderData().distributeSelected();
    commitSliderChange(SliderChangeKind::SpaceEvenly);
}

void SessionEditor::insertSliderAtSelection()
{
    if (m_session.selection().isEmpty())
        return;
    execute(std::make_unique<InsertSliderAtSelectionCommand>(m_session, m_session.selectionPitch(), 0));
}

// A null layout keeps the current sliders but still refreshes their lines and records a step. A
// given one is brought in through a snapshot and is not modified.
void SessionEditor::loadSliderLayout(const SliderData* layout)
{
    beginSliderChange();
    SliderData& sliders = m_session.sliderData();
    if (layout) {
        SliderSnapshot snapshot;
        layout->takeSnapshot(snapshot);
        sliders.restoreSnapshot(snapshot);
    }
    for (OvertoneSlider& s : sliders.activeSliders)
        sliders.refreshSliderLines(s);
    sliders.markAllChanged();
    commitSliderChange(SliderChangeKind::LoadLayout);
}

// Fixed on screen is the opposite of temporal, so fixed = true switches the temporal set off and
// sets the slider value to 0. With toggle set, fixed is ignored. No command is recorded.
void SessionEditor::setFixSlidersOnScreen(bool toggle, bool fixed)
{
    SliderData& sliders = m_session.sliderData();
    sliders.setTemporal(toggle ? !sliders.temporal : !fixed);
    m_session.setTemporalSliderValue(sliders.temporal ? 0.5f : 0.0f);
    m_session.notifySlidersChanged();
}

void SessionEditor::saveLayoutFile(const std::wstring& path)
{
    LinLogConverter scale = m_session.frequencyScale();
    SliderLayoutFile file(m_session.sliderData(), scale);
    file.saveToFile(path);
}

void SessionEditor::loadLayoutFile(const std::wstring& path)
{
    checkLayoutFileReadable(path);
    // Read into copies first: a file that is not a layout changes nothing.
    SliderData sliders(m_session.sliderData());
    // Starts as the session's own scale, so a layout file without one hands the same scale back
    // below.
    LinLogConverter scale = m_session.frequencyScale();
    SliderLayoutFile file(sliders, scale);
    file.loadFromFile(path);
    if (!file.hasSliders)
        throw std::runtime_error("Unrecognized file type");
    sliders.setPlaySelectedFrequencies(false);
    beginSliderChange();
    m_session.sliderData() = sliders;
    m_session.takeLayoutScale(scale);
    SliderData& taken = m_session.sliderData();
    for (OvertoneSlider& s : taken.activeSliders)
        taken.refreshSliderLines(s);
    taken.markAllChanged();
    commitSliderChange(SliderChangeKind::LoadLayout);
    logPrintf(LogMessage, L"Loaded the layout file %s", path.c_str());
}

// A frequency of exactly 0 asks for a default: the pitch of the selection, or of the cursor when
// nothing is selected. The negated test sends a pitch of 0 or NaN to 200. The filter goes straight
// into the live data, with no command.
FrequencyFilter* SessionEditor::addFrequencyFilter(double frequency)
{
    if (frequency == 0.0) {
        frequency = m_session.selection().isEmpty() ? m_session.cursorPitch() : m_session.selectionPitch();
        if (!(frequency > 0.0))
            frequency = kDefaultFilterFrequency;
    }
    return m_session.sliderData().filters.addFilterAt(m_session.frequencyScale(), frequency);
}

} // namespace FileManagerCommands
