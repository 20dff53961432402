// The file session as the target of the editing commands and operations: forwards to the
// window's FileSession and its shared implementation, and brings every window of the file up to
// date after a command changed the sound or the markers. GUI thread only.
#pragma once

#include "engine/control/commands/SessionEditor.h"

class FileSession;
class FileSessionImplementation;

namespace FileManagerCommands {

class FileSessionCommandTarget : public EditingSession
{
public:
    explicit FileSessionCommandTarget(FileSession& window);

    FileManager& fileManager() override;
    SliderData& sliderData() override;
    FileMarkerData& fileMarkers() override;
    std::int64_t fileId() const override;
    double frameDuration() const override;
    std::wstring formatCommandName(unsigned stringId, const FrameRange& range) override;
    std::wstring uiString(unsigned stringId) override;
    void onModifyDataThroughCommand(const FrameRange* range, bool refit) override;
    void normaliseFileDescriptionMarker() override;
    void notifyRangeRemoved(const FrameRange& range) override;
    void notifyFramesInserted(const FrameRange& range) override;
    void notifyRangeReplaced(const FrameRange& range, std::int32_t newLength) override;
    void notifyCropped(const FrameRange& keep) override;
    void notifyRangeRecomputed(const FrameRange& range) override;
    void refreshAnalysisCaches() override;
    void setFirstWindowSelection(const FrameRange& range) override;
    void moveFirstWindowViewStart(std::int32_t frame) override;
    FrameRange firstWindowShownRange() override;
    void setFirstWindowShownRange(const FrameRange& range) override;
    void setCursor(std::int32_t frame) override;
    FrameRange selection() override;
    std::int32_t waveSummaryFrameCount() override;
    void onSlidersChangedByCommand() override;
    void updateFilterPreview() override;
    void selectMarker(std::int64_t markerId, bool selectAfterAdd) override;
    int markerTypesShown() override;
    void setMarkerTypesShown(int typesMask) override;
    void notifyMarkerTypesChanged(const char* reason, const char* source, int line) override;
    std::uint64_t clipboardCookie() override;
    std::uint64_t writeClipboard(const FrameRange& range, const std::wstring& contentXml) override;
    std::unique_ptr<GeneratedSound> createGeneratedSound() override;
    std::unique_ptr<CommandProgress> openProgress() override;

    CommandHistory& history() override;
    void stopAll() override;
    std::int32_t cursor() override;
    std::int32_t viewFileLength() override;
    double clearRecordingTimeS() override;
    double generatedSoundDuration() override;
    std::shared_ptr<Command>& copyCommand() override;
    int& takeCounter() override;
    int& generatedSoundCounter() override;
    void ensureRecordFile() override;
    SliderSnapshot& sliderSnapshot() override;
    void markChanged() override;
    void notifySlidersChanged() override;
    void setTemporalSliderValue(float value) override;
    float selectionPitch() override;
    void storeMarker(const FileMarker& marker) override;
    void editMarker(std::int64_t markerId) override;
    void playRange(const FrameRange& range) override;
    double insertSilenceAfterTake() override;
    void onSilenceAppended(std::int32_t from, std::int32_t to) override;
    void resizePitchTrack() override;
    void showWarning(unsigned stringId) override;
    float cursorPitch() override;
    const LinLogConverter& frequencyScale() override;
    void prepareForPlayback() override;
    void takeLayoutScale(const LinLogConverter& scale) override;
    bool midiExportRoundToPianoNotes() override;
    std::uint32_t midiExportMode() override;

private:
    FileSession& m_window;
    FileSessionImplementation& m_impl;
    // The first window of the file (the one commands move and select in).
    FileSession& firstWindow();
    // Selects a non-empty range with the cursor at its start (no notification), or clears the
    // selection and tells the listeners.
    void takeCommandSelection(const FrameRange& range);
};

} // namespace FileManagerCommands
