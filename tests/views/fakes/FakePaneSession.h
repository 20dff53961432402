#pragma once
// A session for the pane tests: frequency axes it owns and a tone playback that records every
// call and keeps the tone lists the panes read.

#include "engine/control/viewmodel/FreqViewModelInput.h"
#include "engine/control/viewmodel/SpectrogramColumnStore.h"
#include "options/LinLogConverter.h"
#include "engine/audio-io/midi/ToneDispatcher.h"
#include "engine/audio-io/midi/TonePlayer.h"
#include "views/VibratoView.h"
#include "views/ViewSession.h"

#include <QString>

#include <algorithm>
#include <array>
#include <vector>

// A tone player that records what the dispatcher hands it: the notes of every list.
struct RecordingTonePlayer : TonePlayer
{
    std::vector<std::vector<int>> lists;
    std::vector<int> retriggered;
    int stops = 0;
    void setTones(const ToneList& tones) override
    {
        std::vector<int> notes;
        for (const SelectedTone& t : tones)
            notes.push_back(t.note);
        lists.push_back(notes);
    }
    void stopAll(bool) override { ++stops; }
    void retrigger(const SelectedTone& tone) override { retriggered.push_back(tone.note); }
};

struct FakePaneSession : ViewSession
{
    struct Notice
    {
        const void* sender;
        int kind;
        double value;
    };
    std::array<LinLogConverter, 2> axes;
    // The engine's dispatcher with this session as its owner and a player on channel 0.
    ToneDispatcher tones;
    ToneSelectionOwner owner;
    RecordingTonePlayer player;
    FakePaneSession()
    {
        tones.setPlayer(0, &player);
        owner.activate(tones);
    }
    std::vector<int> contextMenus;
    bool hasShortTermModel = true;
    ShortTermPicture picture;
    bool waiting = true;
    double delayMs = -100.0;
    double periodZoom = 0.0;
    std::vector<Notice> notices;
    std::vector<ViewCursorListener*> cursorListeners;
    std::vector<TimeChangeLevel> timeRangeInvalidations;
    std::vector<EngineUpdateLevel> engineUpdates;
    int viewUpdates = 0;
    mutable FreqViewModelInput freqInput;
    VibratoTrack vibrato;
    bool hasVibrato = false;
    FreqViewModelInput* freqViewModelInput() const override { return &freqInput; }
    const VibratoTrack* vibratoTrack() override { return hasVibrato ? &vibrato : nullptr; }
    FrameRange currentVibratoCycle() const override { return currentCycle; }
    bool vibratoReadoutActive() const override { return vibratoReadout; }
    FrameRange currentCycle;
    bool vibratoReadout = false;
    SpectrogramColumnStore eggStore;
    FreqViewModelInput eggInput;
    bool noEggChannel = false;
    bool mono = false;

    SpectrogramColumnStore* eggHistoryStore() override { return &eggStore; }
    FreqViewModelInput* eggHistoryInput() override { return &eggInput; }
    bool lacksEggChannel() const override { return noEggChannel; }
    bool isMonoRecording() const override { return mono; }
    int soundFrames() const override { return 48000; }

    bool prepareShortTerm(int, ShortTermPicture& out) override
    {
        if (hasShortTermModel)
            out = picture;
        return hasShortTermModel;
    }
    void setShortTermDelayMs(double ms) override { delayMs = ms; }
    void setShortTermPeriodZoom(double zoom) override { periodZoom = zoom; }
    bool engineWaiting() const override { return waiting; }
    void notifyViewRangeListeners(const void* sender, int kind, double value) override
    {
        notices.push_back({sender, kind, value});
        for (ViewCursorListener* l : cursorListeners) {
            if (dynamic_cast<const void*>(l) == sender)
                continue;
            if (kind == 0)
                l->vibratoRateCursorChanged(value);
            else if (kind == 1)
                l->vibratoExtentCursorChanged(value);
            else if (kind == 2)
                l->eggCycleCursorChanged(value);
        }
    }
    void addCursorListener(ViewCursorListener* l) override { cursorListeners.push_back(l); }
    void removeCursorListener(ViewCursorListener* l) override { std::erase(cursorListeners, l); }
    void invalidateTimeRange(TimeChangeLevel level) override { timeRangeInvalidations.push_back(level); }
    void requestEngineUpdate(EngineUpdateLevel level) override { engineUpdates.push_back(level); }
    void updateViews() override { ++viewUpdates; }

    int windowNumber() const override { return 1; }
    QString filePath() const override { return QStringLiteral("generated.wav"); }
    QString displayTitle() const override { return QStringLiteral("generated"); }
    QRect paneRect() const override { return QRect(0, 0, 1000, 400); }
    render::MainView* mainView() const override { return nullptr; }
    void setPaneLayout(const QRect&, bool, bool, int) override {}
    std::pair<double, double> selectionPixelSpan() override { return {0.0, 0.0}; }
    // What the panes under test never ask of this document: the time records, markers, rulers
    // and slider edits.
    render::RulerLists* rulerData() override { return nullptr; }
    bool rulerPixel(int, double, double&, bool&) const override { return false; }
    TimeRangeModel* timeRangeModel() const override { return nullptr; }
    WaveViewModelOutput* timeRulerWaveModel() const override { return nullptr; }
    WaveViewModelOutput* waveViewModelOutput() const override { return nullptr; }
    TimeRangeModel* waveViewRange() const override { return nullptr; }
    TimeRulerEventManager* timeRulerEventManager() const override { return nullptr; }
    const LinLogConverter* linLogConverter(int) const override { return nullptr; }
    const FrameNumberFormatter* timeFormat() const override { return nullptr; }
    SliderData* sliderData() const override { return nullptr; }
    void adjustDragAnchor(int&) override {}
    FileMarkerData* fileMarkers() const override { return nullptr; }
    std::int64_t fileId() const override { return 0; }
    FrameRange ltasRange() const override { return FrameRange(); }
    void jumpToMarker(const FileMarker&, bool, bool, bool) override {}
    void notifyCursorListeners(const void*, int, double, int, double) override {}
    void changeMarker(const FileMarkerProperties&, const FileMarker&) override {}
    void snapshotSliders() override {}
    void commitSliderChange(SliderChangeKind) override {}
    void updateFilterPreview() override {}
    void setFixSlidersOnScreen(bool) override {}
    void insertSliderAtSelection() override {}

    LinLogConverter* frequencyAxis(int index) override
    {
        return index >= 0 && index < 2 ? &axes[static_cast<size_t>(index)] : nullptr;
    }
    ToneDispatcher* toneDispatcher() override { return &tones; }
    ToneSelectionOwner* toneSelectionOwner() override { return &owner; }
    void showContextMenu(int kind, const QPoint&, OpenGLChildWindow*) override { contextMenus.push_back(kind); }
};
