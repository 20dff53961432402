// A session for command tests: a real file manager over files in a temporary folder, real
// markers and sliders, and a journal of the notifications the commands send.
#pragma once

#include "engine/control/commands/CommandHistory.h"
#include "engine/control/commands/CommandSession.h"
#include "engine/control/commands/SessionEditor.h"
#include "engine/store/database/FileMarker.h"
#include "engine/store/database/TempIdProvider.h"
#include "engine/store/storage/FileManager.h"
#include "engine/store/storage/SoundClipboard.h"
#include "../../../store/storage/StorageTestSupport.h"
#include "../../../store/storage/fakes/FakeDeviceOptions.h"
#include "options/LinLogConverter.h"
#include "options/SliderData.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Gives commands everything they ask of a session while a test watches from outside. The
// constructor writes the samples to a WAV file, opens it in the file manager and adds the
// description marker; valid tells whether that worked and has to be checked first. Commands then
// work on the shared public members through the overrides, many of which hand out references.
// Notifications end up in the journal, in counters or in last-value fields, and values such as
// pitch or generator are set by the test before the command runs. The destructor takes the parts
// down in a fixed order.
class FakeCommandSession : public FileManagerCommands::EditingSession
{
public:
    struct Ids : TempIdProvider
    {
    };

    // A session over a new source file of frames of interleaved samples.
    FakeCommandSession(int channels, const std::vector<float>& samples, int rate = 1000)
        : options(rate, BitDepthType::Float32, channels == 2 ? ChannelFormat::Stereo : ChannelFormat::Mono),
          markers(&ids)
    {
        fm = std::make_unique<FileManager>(&options);
        fm->createTempFolder(StorageTest::wide(dir.path() + "/kelmar-qmwp-Temp/"));
        const QString source = dir.path() + "/source.wav";
        // A constructor can't use the fatal test assertions, so failure is only recorded here. If
        // writing fails, opening isn't tried.
        valid = StorageTest::writeSoundFile(source, SF_FORMAT_WAV | SF_FORMAT_FLOAT, channels, rate, samples) &&
                fm->openForReading(StorageTest::wide(source), true, nullptr, nullptr, nullptr);
        // Seconds per frame: 0.001 at the default rate of 1000, 0.000125 at 8000.
        spf = 1.0 / rate;
        // The callback keeps this pointer, so the session must stay at its address, and commands
        // must still exist whenever the file manager calls it.
        fm->setCommandHistoryReset([this] { commands.reset(); });
        // Added after opening, because its range covers the whole file and needs the frame count.
        // It goes in first, where normaliseFileDescriptionMarker looks for it.
        markers.markers.push_back(
            FileMarker::withRawColor(FrameRange(0, fm->frameCount()), fileIdValue, -1000, L"", kMarkerCodeDescription, false));
    }
    ~FakeCommandSession() override
    {
        // Commands go before the file manager they refer to; the file manager empties the history
        // itself, with its edit list's clearing flag set.
        fm->dataManager().clearing = true;
        // The copied command is held apart from the history, so resetting the history wouldn't
        // release it.
        copy.reset();
        // Done here while all members are still alive. Left to the members' own destruction, it
        // would come after that of commands, which is declared later, and the reset callback would
        // use a dead history.
        fm.reset();
    }

    // The whole sound as it stands after the edits so far, interleaved: 20000 stereo frames give
    // 40000 floats.
    std::vector<float> readAll()
    {
        std::vector<float> v(static_cast<size_t>(fm->frameCount()) * fm->channelCount());
        fm->readFrames(v.data(), 0, fm->frameCount(), false, false);
        return v;
    }

    // CommandSession
    FileManager& fileManager() override { return *fm; }
    SliderData& sliderData() override { return sliders; }
    FileMarkerData& fileMarkers() override { return markers; }
    std::int64_t fileId() const override { return fileIdValue; }
    double frameDuration() const override { return spf; }
    // Joins id and bounds, as in "26:1000-39000", so a test can check both from the undo names.
    std::wstring formatCommandName(unsigned stringId, const FrameRange& range) override
    {
        return std::to_wstring(stringId) + L":" + std::to_wstring(range.start) + L"-" + std::to_wstring(range.end);
    }
    std::wstring uiString(unsigned stringId) override
    {
        // These two texts carry a %d for a number to be filled in; any other id gives "ui" and the
        // id.
        if (stringId == 24)
            return L"take %d";
        if (stringId == 33)
            return L"Sound %d";
        return L"ui" + std::to_wstring(stringId);
    }
    // Logs, for example, "modify [1000,39000]", with " refit" at the end when asked for. A null
    // range leaves out the bounds and keeps the previous lastSelection.
    void onModifyDataThroughCommand(const FrameRange* range, bool refit) override
    {
        // As the session does: the file-description entry follows the length.
        normaliseFileDescriptionMarker();
        std::wstring e = L"modify";
        if (range)
            e += L" " + range->toString();
        if (refit)
            e += L" refit";
        journal.push_back(e);
        lastSelection = range ? *range : lastSelection;
    }
    void normaliseFileDescriptionMarker() override
    {
        // Touches only a front entry with the description colour, so an empty list or one that
        // starts with another marker stays as it is.
        if (!markers.markers.empty() && markers.markers.front().color == kMarkerCodeDescription)
            markers.markers.front().range.end = fm->frameCount();
    }
    void notifyRangeRemoved(const FrameRange& r) override { journal.push_back(L"removed " + r.toString()); }
    void notifyFramesInserted(const FrameRange& r) override { journal.push_back(L"inserted " + r.toString()); }
    void notifyRangeReplaced(const FrameRange& r, std::int32_t n) override
    {
        journal.push_back(L"replaced " + r.toString() + L" " + std::to_wstring(n));
    }
    void notifyCropped(const FrameRange& r) override { journal.push_back(L"cropped " + r.toString()); }
    void notifyRangeRecomputed(const FrameRange& r) override { journal.push_back(L"recomputed " + r.toString()); }
    void refreshAnalysisCaches() override { journal.push_back(L"refresh"); }
    // selection() returns this same field, so what a command selects is what later code reads
    // back. The cursor works in the same way.
    void setFirstWindowSelection(const FrameRange& r) override { windowSelection = r; }
    // Passes the end that belongs to a start at frame with the present width: with 0 to 100 shown
    // and frame 50, that is 150.
    void moveFirstWindowViewStart(std::int32_t frame) override { shown.moveEndTo(shown.end - shown.start + frame); }
    FrameRange firstWindowShownRange() override { return shown; }
    void setFirstWindowShownRange(const FrameRange& r) override { shown = r; }
    void setCursor(std::int32_t frame) override { cursorFrame = frame; }
    FrameRange selection() override { return windowSelection; }
    // Taken from the file manager at each call, so the summary counts as complete right after an
    // edit.
    std::int32_t waveSummaryFrameCount() override { return fm->frameCount(); }
    void onSlidersChangedByCommand() override { ++sliderNotifications; }
    void updateFilterPreview() override { ++filterPreviewUpdates; }
    void selectMarker(std::int64_t id, bool) override { selectedMarker = id; }
    int markerTypesShown() override { return typesShown; }
    void setMarkerTypesShown(int mask) override { typesShown = mask; }
    void notifyMarkerTypesChanged(const char*, const char*, int) override { ++mainWindowNotifications; }
    // Identifies the present clipboard content, with 0 for none. In system mode it is read from
    // the real clipboard, and a failed read also gives 0; otherwise it is the last value that
    // writeClipboard made up.
    std::uint64_t clipboardCookie() override
    {
        std::uint64_t cookie = 0;
        if (systemClipboard)
            return readClipboardCookie(cookie) ? cookie : 0;
        return clipboard;
    }
    std::uint64_t writeClipboard(const FrameRange& r, const std::wstring& xml) override
    {
        // Count, range and XML are recorded before the modes part, so tests can check them in
        // both, even if the real write fails.
        ++clipboardWrites;
        clipboardRange = r;
        clipboardXml = xml;
        if (systemClipboard) {
            std::uint64_t cookie = 0;
            const QByteArray text = QString::fromStdWString(xml).toUtf8();
            return fm->writeSoundClipboard(r, &cookie, std::string(text.constData(), static_cast<size_t>(text.size())))
                       ? cookie
                       : 0;
        }
        // The first copy gives 1001 and the second 1002: never 0, which stands for failure, and
        // different for each copy, so an outdated one can be told apart.
        return clipboard = 1000 + clipboardWrites;
    }
    std::unique_ptr<FileManagerCommands::GeneratedSound> createGeneratedSound() override
    {
        // Calling an empty std::function would throw, so without a generator the caller gets null.
        return generator ? generator() : nullptr;
    }
    // Commands have to cope with null here and run without showing progress.
    std::unique_ptr<FileManagerCommands::CommandProgress> openProgress() override { return nullptr; }

    // EditingSession
    CommandHistory& history() override { return commands; }
    // Counted and also logged, so a test can check that the stop came before the edits that follow
    // it in the journal.
    void stopAll() override
    {
        ++stops;
        journal.push_back(L"stop");
    }
    std::int32_t cursor() override { return cursorFrame; }
    std::int32_t viewFileLength() override { return fm->frameCount(); }
    double clearRecordingTimeS() override { return clearRecordingSeconds; }
    double generatedSoundDuration() override { return generatedSeconds; }
    // A reference, so the caller can replace the stored command itself; the two counters below are
    // advanced in place in the same way.
    std::shared_ptr<Command>& copyCommand() override { return copy; }
    int& takeCounter() override { return takes; }
    int& generatedSoundCounter() override { return generatedSounds; }
    void ensureRecordFile() override
    {
        // Creates a record file only when there is neither a source nor a record file, so repeated
        // calls do no harm.
        if (!fm->hasSourceFile() && !fm->hasRecordFile())
            fm->ensureRecordFile();
    }
    SliderSnapshot& sliderSnapshot() override { return snapshot; }
    void markChanged() override { ++changes; }
    // Counted apart from onSlidersChangedByCommand, so a test can tell which of the two
    // notifications was sent.
    void notifySlidersChanged() override { ++sliderViewNotifications; }
    void setTemporalSliderValue(float value) override { temporalSliderValue = value; }
    float selectionPitch() override { return pitch; }
    // Keeps only the id; the marker's other values have to be checked in markers.
    void storeMarker(const FileMarker& m) override { stored.push_back(m.id); }
    void editMarker(std::int64_t id) override { edited = id; }
    void playRange(const FrameRange& r) override { played = r; }
    double insertSilenceAfterTake() override { return silenceAfterTake; }
    void onSilenceAppended(std::int32_t from, std::int32_t to) override
    {
        journal.push_back(L"silence appended " + FrameRange(from, to).toString());
        // The cursor goes to the start of the new silence, not to its end.
        cursorFrame = from;
    }
    void resizePitchTrack() override { journal.push_back(L"pitch track"); }
    void showWarning(unsigned stringId) override { warnings.push_back(stringId); }
    float cursorPitch() override { return pitchAtCursor; }
    const LinLogConverter& frequencyScale() override { return scale; }
    void prepareForPlayback() override { journal.push_back(L"prepare playback"); }
    void takeLayoutScale(const LinLogConverter& s) override { scale = s; }
    bool midiExportRoundToPianoNotes() override { return roundToPianoNotes; }
    std::uint32_t midiExportMode() override { return midiMode; }

    // Declared first and so destroyed last: the folder is deleted only after the file manager has
    // let go of its files.
    QTemporaryDir dir;
    FakeDeviceOptions options;
    std::unique_ptr<FileManager> fm;
    bool valid = false;
    // Has to come before markers, which gets its address in the constructor and must not outlive
    // it.
    Ids ids;
    FileMarkerData markers;
    SliderData sliders;
    CommandHistory commands;
    std::shared_ptr<Command> copy;
    // The description marker is created with this id, and fileId() reports the same one to
    // commands.
    std::int64_t fileIdValue = 7;
    double spf = 0.001;
    std::vector<std::wstring> journal;
    FrameRange lastSelection;
    FrameRange windowSelection;
    FrameRange shown{0, 100};
    int sliderNotifications = 0;
    int filterPreviewUpdates = 0;
    std::int64_t selectedMarker = 0;
    // As a mask, -1 has all bits set, so every marker type starts out shown.
    int typesShown = -1;
    int mainWindowNotifications = 0;
    std::uint64_t clipboard = 0;
    // Copies go to the system clipboard (as in the program) instead of the journal.
    bool systemClipboard = false;
    int clipboardWrites = 0;
    FrameRange clipboardRange;
    std::wstring clipboardXml;
    std::function<std::unique_ptr<FileManagerCommands::GeneratedSound>()> generator;
    int stops = 0;
    std::int32_t cursorFrame = 0;
    double clearRecordingSeconds = 0.0;
    double generatedSeconds = 3.0;
    int takes = 0;
    int generatedSounds = 0;
    SliderSnapshot snapshot;
    int changes = 0;
    int sliderViewNotifications = 0;
    // Starts at -1, so a test can see whether a command has set a value at all, provided that it
    // doesn't set -1 itself.
    float temporalSliderValue = -1.0f;
    float pitch = 0.0f;
    std::vector<std::int64_t> stored;
    std::int64_t edited = 0;
    FrameRange played;
    double silenceAfterTake = 0.0;
    std::vector<unsigned> warnings;
    float pitchAtCursor = 0.0f;
    LinLogConverter scale;
    bool roundToPianoNotes = false;
    std::uint32_t midiMode = 1;
};
