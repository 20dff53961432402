#pragma once
// A document session whose slider edits go through the real slider commands into a real undo
// history, with the engine's rulers and counters of the filter and slider notifications the
// frequency panes send.

#include "engine/control/commands/CommandHistory.h"
#include "engine/control/commands/CommandSession.h"
#include "engine/control/commands/SliderCommands.h"
#include "foundation/StringTable.h"
#include "options/SliderData.h"
#include "views/fakes/FakeViewSession.h"

#include <memory>
#include <stdexcept>
#include <string>

namespace ViewFakes {

// What a slider command needs of a session: its sliders and the command names.
class SliderCommandSession final : public FileManagerCommands::CommandSession
{
public:
    explicit SliderCommandSession(SliderData* data) : data(data) {}

    FileManager& fileManager() override { throw std::logic_error("slider commands touch no sound"); }
    SliderData& sliderData() override { return *data; }
    FileMarkerData& fileMarkers() override { throw std::logic_error("slider commands touch no markers"); }
    std::int64_t fileId() const override { return 1; }
    double frameDuration() const override { return 1.0 / SampleRate; }
    std::wstring formatCommandName(unsigned id, const FrameRange&) override { return uiString(id); }
    std::wstring uiString(unsigned id) override { return ::uiString(id).toStdWString(); }
    void onModifyDataThroughCommand(const FrameRange*, bool) override {}
    void normaliseFileDescriptionMarker() override {}
    void notifyRangeRemoved(const FrameRange&) override {}
    void notifyFramesInserted(const FrameRange&) override {}
    void notifyRangeReplaced(const FrameRange&, std::int32_t) override {}
    void notifyCropped(const FrameRange&) override {}
    void notifyRangeRecomputed(const FrameRange&) override {}
    void refreshAnalysisCaches() override {}
    void setFirstWindowSelection(const FrameRange&) override {}
    void moveFirstWindowViewStart(std::int32_t) override {}
    FrameRange firstWindowShownRange() override { return {}; }
    void setFirstWindowShownRange(const FrameRange&) override {}
    void setCursor(std::int32_t) override {}
    FrameRange selection() override { return {}; }
    std::int32_t waveSummaryFrameCount() override { return 0; }
    void onSlidersChangedByCommand() override { ++changesByCommand; }
    void updateFilterPreview() override {}
    void selectMarker(std::int64_t, bool) override {}
    int markerTypesShown() override { return -1; }
    void setMarkerTypesShown(int) override {}
    void notifyMarkerTypesChanged(const char*, const char*, int) override {}
    std::uint64_t clipboardCookie() override { return 0; }
    std::uint64_t writeClipboard(const FrameRange&, const std::wstring&) override { return 0; }
    std::unique_ptr<FileManagerCommands::GeneratedSound> createGeneratedSound() override { return nullptr; }
    std::unique_ptr<FileManagerCommands::CommandProgress> openProgress() override { return nullptr; }

    SliderData* data;
    int changesByCommand = 0;
};

class SliderEditDocument final : public Session
{
public:
    explicit SliderEditDocument(SliderData* data) : commands(data) { sliders = data; }

    render::RulerLists* rulerData() override { return &rulers; }
    void snapshotSliders() override
    {
        sliders->takeSnapshot(before);
        ++snapshots;
    }
    void commitSliderChange(SliderChangeKind kind) override
    {
        history.execute(std::make_unique<FileManagerCommands::SliderCommand>(commands, before, kind), true);
    }
    void updateFilterPreview() override { ++filterPreviews; }
    void setFixSlidersOnScreen(bool temporal) override { sliders->setTemporal(temporal); }
    void insertSliderAtSelection() override { ++sliderInsertions; }

    // The name of the newest undoable command, empty when there is none.
    std::wstring lastCommand() const
    {
        const std::vector<std::wstring> names = history.undoNames();
        return names.empty() ? std::wstring() : names.front();
    }

    SliderCommandSession commands;
    CommandHistory history;
    SliderSnapshot before;
    render::RulerLists rulers;
    int snapshots = 0;
    int filterPreviews = 0;
    int sliderInsertions = 0;
};

} // namespace ViewFakes
