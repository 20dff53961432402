// Carries the document window's frequency-view notifications (range, hover position, finished
// averages), its cursor moves (clicks, playback) and its new spectra to the statistics adapter: listens to the
// active window's update hub and moves to the next window when the active one changes. Owned by
// the panel. GUI thread only.
#pragma once

#include "engine/control/facade/EngineListeners.h"
#include "views/TimeRulerEventManager.h"

class AnalysisViewAdapter;
class FileSession;

class AnalysisViewListeners : public AppEngineListener,
                              public FreqViewRangeListener,
                              public PlaybackCursorListener,
                              public SpectrumUpdateUIListener
{
public:
    // Not owned; outlives this object.
    explicit AnalysisViewListeners(AnalysisViewAdapter* adapter);
    ~AnalysisViewListeners() override;
    AnalysisViewListeners(const AnalysisViewListeners&) = delete;
    AnalysisViewListeners& operator=(const AnalysisViewListeners&) = delete;

    // AppEngineListener
    void onActiveFileSessionChanged(FileSession* session) override;
    void onFileSessionClosing(FileSession* session) override;

    // FreqViewRangeListener
    void freqViewRangeChanged(const FrameRange& samples, double startSeconds, double endSeconds) override;
    void freqViewSelectionChanged(const FrameRange&, const FrameRange&) override {}
    void freqViewPositionChanged(double seconds, int sample) override;
    void ltasReady() override;

    // PlaybackCursorListener
    void playbackCursorChanged() override;

    // SpectrumUpdateUIListener: the spectrum thread published a new spectrum.
    void spectrumUpdated() override;

    FileSession* listenedSession() const { return session; }

private:
    void detach();

    AnalysisViewAdapter* adapter;
    FileSession* session = nullptr;
};
