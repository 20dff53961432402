/*
 * Gives each window an update hub from whatever factory is registered at that moment, and falls
 * back to one without threads. The factory sits in a process-wide pointer, so it has to be set
 * before the windows that need real updates are made. The fallback ignores what it is handed and
 * remembers just the recording flag.
 */
#include "engine/control/session/ViewUpdateHub.h"

namespace {

ViewUpdateHubFactory g_viewUpdateHubFactory = nullptr;

// The hub of a window without views: no threads, nothing to update.
class IdleViewUpdateHub : public ViewUpdateHub
{
public:
    bool updateViews() override { return false; }
    void stopUpdateThreads() override {}
    void stopUpdateThreadsAtExit() override {}
    void setRecording(bool on) override { recording = on; }
    bool isRecording() const override { return recording; }
    void setFrequencyConverter(const LinLogConverter*) override {}
    void setEggModels(FreqViewModelInput*, FreqViewModelSpectrogram*) override {}
    void setShortTermModel(ShortTermWaveViewModel2*) override {}
    void enableSpectrum(bool) override {}
    void waveSummaryGrown() override {}
    void addFreqViewRangeListener(FreqViewRangeListener*) override {}
    void removeFreqViewRangeListener(FreqViewRangeListener*) override {}
    void addPlaybackCursorListener(PlaybackCursorListener*) override {}
    void removePlaybackCursorListener(PlaybackCursorListener*) override {}
    // No spectrum thread: no spectrum to tell about.
    void addSpectrumUpdateUIListener(SpectrumUpdateUIListener*) override {}
    void removeSpectrumUpdateUIListener(SpectrumUpdateUIListener*) override {}

private:
    bool recording = false;
};

} // namespace

void setViewUpdateHubFactory(ViewUpdateHubFactory factory)
{
    // Affects only hubs made from now on; null brings back the fallback.
    g_viewUpdateHubFactory = factory;
}

std::unique_ptr<ViewUpdateHub> createViewUpdateHub(FileSession* session, FreqViewModelInput* input,
                                                   FreqViewModelSpectrogram* spectrogram, FreqViewModelSpectrum* spectrum)
{
    if (g_viewUpdateHubFactory) {
        // A factory that returns null also ends in the fallback, so callers such as
        // FileSessionViewData::createUpdateHub can use the result without a check.
        if (auto hub = g_viewUpdateHubFactory(session, input, spectrogram, spectrum))
            return hub;
    }
    return std::make_unique<IdleViewUpdateHub>();
}
