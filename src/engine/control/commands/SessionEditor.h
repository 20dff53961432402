// The editing operations of a file session: each checks its precondition, stops playback and
// recording, and runs the matching command through the file's history (or makes the change
// directly where the command records it afterwards). The session provides what the operations
// need through EditingSession. GUI thread only.
#pragma once

#include "engine/control/commands/CommandSession.h"
#include "engine/control/commands/SliderChangeKind.h"
#include "engine/store/database/FileMarker.h"

#include <cstdint>
#include <memory>
#include <string>

class Command;
class CommandHistory;
class FrequencyFilter;
class LinLogConverter;
struct SliderSnapshot;

namespace FileManagerCommands {

class AudioFileCopyCommand;

class EditingSession : public CommandSession
{
public:
    virtual CommandHistory& history() = 0;
    // The engine stops playback and recording.
    virtual void stopAll() = 0;
    virtual std::int32_t cursor() = 0;
    // The frame count the window's frequency view knows (the insert position's upper bound).
    virtual std::int32_t viewFileLength() = 0;
    // The option "clearRecordingTimeS" (seconds; 0 when off).
    virtual double clearRecordingTimeS() = 0;
    // The tone generator's "duration" option in seconds.
    virtual double generatedSoundDuration() = 0;
    // The session's newest copy, the source of pastes.
    virtual std::shared_ptr<Command>& copyCommand() = 0;
    virtual int& takeCounter() = 0;
    virtual int& generatedSoundCounter() = 0;
    // A record file when the file manager has neither a source file nor a record file.
    virtual void ensureRecordFile() = 0;
    // The sliders as a change started, the undo base of a slider command.
    virtual SliderSnapshot& sliderSnapshot() = 0;
    // The sound or the sliders changed: synced and clean flags cleared.
    virtual void markChanged() = 0;
    // The document view hears that the sliders changed.
    virtual void notifySlidersChanged() = 0;
    // The window's frequency-view input takes the temporal-slider value (0.5 while the sliders
    // are temporal, else 0).
    virtual void setTemporalSliderValue(float value) = 0;
    // The pitch of the selection from the pitch cache (0 or less: none).
    virtual float selectionPitch() = 0;
    // The engine's marker store takes a marker that leaves the comparison.
    virtual void storeMarker(const FileMarker& marker) = 0;
    // The engine makes the marker current and opens it in the editor.
    virtual void editMarker(std::int64_t markerId) = 0;
    // The engine selects the range, the window's ruler follows, the cursor moves to its start and
    // playback starts.
    virtual void playRange(const FrameRange& range) = 0;
    // The option "insertSilenceAfterTake" (seconds; 0 when off).
    virtual double insertSilenceAfterTake() = 0;
    // Silence was appended to the record file over [from, to): recording cache, waveform summary
    // and pitch cache take it, the time range follows to its end and the cursor goes back to from.
    virtual void onSilenceAppended(std::int32_t from, std::int32_t to) = 0;
    // The pitch cache's track takes the new frame count.
    virtual void resizePitchTrack() = 0;
    // A warning with UI string stringId.
    virtual void showWarning(unsigned stringId) = 0;
    // The pitch at the cursor from the pitch cache (its second value when the pitch is not
    // positive; 0 or less: none).
    virtual float cursorPitch() = 0;
    // The window's first frequency scale (the spectrogram's).
    virtual const LinLogConverter& frequencyScale() = 0;
    // Before the sound is heard: the files flushed once after a change, the audio format taken
    // from the open file and the frequency view's cursor at the window's cursor.
    virtual void prepareForPlayback() = 0;
    // A layout file's frequency scale: both scales of the window take it, the spectrum follows
    // and the frequency view is computed again.
    virtual void takeLayoutScale(const LinLogConverter& scale) = 0;
    // The MIDI export options: "midiExportRoundToPianoNotes" (no pitch bends) and "midiExport"
    // (1: the selected overtones too).
    virtual bool midiExportRoundToPianoNotes() = 0;
    virtual std::uint32_t midiExportMode() = 0;
};

class SessionEditor
{
public:
    explicit SessionEditor(EditingSession& session) : m_session(session) {}

    // ---- Sound edits
    void deleteSelection();
    void deleteAll();
    // The selection becomes the copy (also on the clipboard) and is then removed.
    void cutSelection();
    void cropToSelection();
    void silenceSelection();
    void fadeSelection(bool fadeIn);
    void spectralFilterSelection();
    // False when nothing was done (empty or silent range, or already at the target).
    bool normalizeSelection(double targetDb, bool perChannel, float peakFirst, float peakSecond, float peak);
    void insertSilence(double seconds);
    // False when the generated sound could not be inserted (no tone generator, cancelled).
    bool insertGeneratedSound(bool addMarker);
    void paste();
    // Prepares a paste of another file's copy: its frames come into a new temporary file of this
    // file (channel mode 2 or 3: the left or right channel only). False when the other file has
    // no copy, the formats differ (with a warning) or the frames could not be copied.
    bool pasteFrom(EditingSession& other, int channelMode);
    // Pastes the sound on the system clipboard over the selection or at the insert position, as
    // one undoable command. The session's own copy is used while the clipboard still holds it;
    // otherwise the clipboard's frames come into a new temporary file. False (nothing changes)
    // when there is no sound, the formats differ (with a warning) or the content is incomplete.
    bool pasteFromClipboard();
    // The selection (or the whole file) becomes the session's copy; false when there was
    // nothing to copy.
    bool copySelection(bool wholeFileWhenEmpty, bool toClipboard);
    // A recording that started at frame position has stopped: its frames are on the timeline;
    // silence follows it when the option asks, and the take becomes an undoable command.
    void recordTake(std::int32_t position);

    // ---- History
    void undo();
    void redo();
    void discardRedoCommands();
    void playLastTake();

    // ---- Markers
    // Colour code -6: an ordinary marker with an automatic colour over the cursor +- 5 s.
    std::int64_t addMarker(bool openEditor, std::int32_t colorCode, const std::wstring& text);
    void changeMarker(const FileMarkerProperties& before, const FileMarker& after);
    void removeSelectedMarkers();
    void mergeSelectedMarkers();

    // ---- Sliders: each takes the snapshot, changes the sliders and commits the change.
    void beginSliderChange();
    void commitSliderChange(SliderChangeKind changeKind);
    // Nothing is deleted for an index without a slider (the change is still committed, as the
    // caller asked for it).
    void deleteSlider(int sliderIndex);
    void deleteSelectedSliders();
    void setSliderPitch(int sliderIndex, float frequency);
    void spaceSlidersEvenly();
    void insertSliderAtSelection();
    // The sliders take the layout (static sliders with their label settings); without one they
    // are all refreshed. One undoable step.
    void loadSliderLayout(const SliderData* layout);
    // Temporal sliders on or off: toggle switches, otherwise fixed (on screen) means off.
    void setFixSlidersOnScreen(bool toggle, bool fixed);
    // The slider's series turns over (its lowest undertone becomes the fundamental, or without
    // undertones its top overtone does); without a slider (index below 0) every selected slider
    // turns. One undoable step.
    void useLowestUndertoneAsFundamental(int sliderIndex);
    // Whether the slider keeps label settings of its own (false for an index without a slider).
    bool sliderLabelFormatLocked(int sliderIndex);
    // Locking copies the layout's current label settings into the slider; unlocking lets it
    // follow the layout's again. Nothing for an index without a slider.
    void setSliderLabelFormatLocked(int sliderIndex, bool locked);

    // ---- Layout files: the sliders and the window's first frequency scale.
    // Throws the writer's exception when the file cannot be written.
    void saveLayoutFile(const std::wstring& path);
    // Throws std::runtime_error "Unrecognized file type" for a settings file without sliders and
    // the reader's exceptions for a file that cannot be read; nothing changes then. A layout that
    // was taken is one undoable step.
    void loadLayoutFile(const std::wstring& path);
    // A frequency filter around frequency; 0 takes the pitch of the selection, else the pitch at
    // the cursor, else 200 Hz. The caller then updates the filter preview.
    FrequencyFilter* addFrequencyFilter(double frequency);

    // The selection, or the whole file when it is empty.
    FrameRange selectionOrWholeFile();
    std::int32_t insertPosition();
    // Seconds to frames of the session, rounded half away from zero.
    std::int32_t framesOf(double seconds);

    // ---- MIDI files of the sliders
    // The file's notes become the temporal sliders over [0, its duration] as one undoable step,
    // and the sound is extended to that duration when it is shorter. False, with the reason in
    // error when given, when the file cannot be read, is malformed or holds no complete notes, or
    // lasts longer than the sound can; nothing changes then.
    bool importSlidersFromMidi(const std::wstring& path, std::wstring* error = nullptr);
    // The sliders as a MIDI file, with the session's MIDI export options. Throws IOException when
    // the file cannot be written.
    void exportSlidersToMidi(const std::wstring& path);

private:
    // The copied sliders and markers that the clip's comment carries, fitted to the clip's frames.
    void readClipboardSettings(AudioFileCopyCommand& copy, const std::string& comment, bool hadSound);
    void execute(std::unique_ptr<Command> command, bool alreadyDone = false);
    void modifyMarkers(std::int32_t kind, bool merge);
    // Throws an IOException for a layout file that is missing, unreadable or far larger than any
    // layout, before a byte of it is parsed.
    static void checkLayoutFileReadable(const std::wstring& path);

    EditingSession& m_session;
};

} // namespace FileManagerCommands
