/*
 * Forwards a session's update requests to a TimeRulerEventManager and answers that manager's
 * questions from the file session, its engine and the main window. Control runs both ways through
 * one object: the session calls the ViewUpdateHub side, and the manager calls back through the
 * Environment side. The play state is read anew for each update pass, while the recording state is
 * kept in the manager. The factory must be registered before the first session that should get
 * such a hub is made.
 */
#include "views/SessionUpdateHub.h"

#include "engine/control/facade/AppEngine.h"
#include "engine/audio-io/midi/ToneDispatcher.h"
#include "engine/control/session/FileSession.h"
#include "engine/control/session/ViewUpdateHub.h"
#include "engine/control/viewmodel/TimeRangeModel.h"
#include "options/AnalyzerDisplayType.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "render/MultiOpenGLMdiParentWindow.h"
#include "views/document/DocumentMainWindow.h"
#include "views/TimeRulerEventManager.h"

#include <memory>

namespace {

class SessionUpdateHub final : public ViewUpdateHub, public TimeRulerEventManager::Environment
{
public:
    // The session has to be non-null and to outlive the hub, because this constructor and most of
    // the queries below dereference it.
    SessionUpdateHub(FileSession* session, FreqViewModelInput* input, FreqViewModelSpectrogram* spectrogram,
                     FreqViewModelSpectrum* spectrum)
        : session(session)
        , hub(this, input, spectrogram, spectrum)
    {
        // A session may have no engine; the manager then gets no tone dispatcher from here.
        if (AppEngine* engine = session->appEngine())
            hub.setToneDispatcher(engine->toneDispatcher());
    }

    // ViewUpdateHub
    bool updateViews() override
    {
        return hub.updateViews(isPlaying());
    }
    void stopUpdateThreads() override { hub.stopUpdateThreads(); }
    void stopUpdateThreadsAtExit() override { hub.stopUpdateThreads(true); }
    void setRecording(bool on) override
    {
        // A take ends on the change from on to off, so this is worked out before the old state is
        // overwritten. On followed by off gives true; off followed by off gives false, and
        // starting a new take clears the flag.
        hub.takeEnded = hub.recording && !on;
        hub.recording = on;
    }
    bool isRecording() const override { return hub.recording; }
    void setFrequencyConverter(const LinLogConverter* converter) override { hub.setFrequencyConverter(converter); }
    void setEggModels(FreqViewModelInput* eggInput, FreqViewModelSpectrogram* eggModel) override
    {
        hub.setEggModels(eggInput, eggModel);
    }
    void setShortTermModel(ShortTermWaveViewModel2* model) override { hub.setShortTermModel(model); }
    void enableSpectrum(bool enable) override { hub.spectrumEnabled = enable; }
    void waveSummaryGrown() override { hub.waveSummaryGrown(); }
    void setLtasRequest(SelectionLTASRequest* request) override { hub.setLtasRequester(request); }
    void setUpdatesEnabled(bool enabled) override { hub.updatesEnabled = enabled; }
    void addFreqViewRangeListener(FreqViewRangeListener* listener) override { hub.addFreqViewRangeListener(listener); }
    void removeFreqViewRangeListener(FreqViewRangeListener* listener) override
    {
        hub.removeFreqViewRangeListener(listener);
    }
    void addPlaybackCursorListener(PlaybackCursorListener* listener) override { hub.addPlaybackCursorListener(listener); }
    void removePlaybackCursorListener(PlaybackCursorListener* listener) override
    {
        hub.removePlaybackCursorListener(listener);
    }
    void addSpectrumUpdateUIListener(SpectrumUpdateUIListener* listener) override
    {
        hub.addSpectrumUpdateUIListener(listener);
    }
    void removeSpectrumUpdateUIListener(SpectrumUpdateUIListener* listener) override
    {
        hub.removeSpectrumUpdateUIListener(listener);
    }

    // TimeRulerEventManager::Environment
    bool engineBusy() const override
    {
        // A missing engine, or one without an implementation, counts as not busy. The order of the
        // tests keeps isBusy from being reached in either case.
        AppEngine* engine = session->appEngine();
        return engine && engine->hasImplementation() && engine->isBusy();
    }
    int cursorSample() const override { return session->cursor(); }
    int rulerCursorSample() const override { return session->cursor(); }
    double secondsPerSample() const override { return session->timeRangeModel().secondsPerFrame; }
    int snapMode() const override { return static_cast<int>(session->options().snapMode); }
    bool trackPitchNoteDispatch() const override
    {
        return session->options().analyzerDisplayType().trackPitchNoteDispatch;
    }
    bool enableHoverSpectrum() const override { return session->options().enableHoverSpectrum; }
    bool viewsHidden() const override
    {
        // Without a main window or GL window the views count as visible; the answer is true only
        // when the window exists and reports itself hidden.
        DocumentMainWindow* main = DocumentMainWindow::instance();
        MultiOpenGLMdiParentWindow* window = main ? main->glWindow() : nullptr;
        return window && window->hiddenFromView();
    }

    TimeRulerEventManager& eventManager() { return hub; }

private:
    // The sound of this window plays: its frequency views follow the play position every tick.
    bool isPlaying() const
    {
        AppEngine* engine = session->appEngine();
        if (!engine || !engine->hasImplementation())
            return false;
        return engine->isPlaying(session);
    }

    // Declared before hub so that it is already set when the manager's constructor receives this
    // object as its environment.
    FileSession* session;
    TimeRulerEventManager hub;
};

std::unique_ptr<ViewUpdateHub> makeSessionUpdateHub(FileSession* session, FreqViewModelInput* input,
                                                    FreqViewModelSpectrogram* spectrogram, FreqViewModelSpectrum* spectrum)
{
    return std::make_unique<SessionUpdateHub>(session, input, spectrogram, spectrum);
}

} // namespace

void registerSessionUpdateHubs()
{
    setViewUpdateHubFactory(&makeSessionUpdateHub);
}

TimeRulerEventManager* sessionEventManager(ViewUpdateHub* hub)
{
    // The cast gives null for a null pointer as well as for a hub of another class. The returned
    // manager is a member of the hub, so the pointer is valid only as long as the hub lives.
    auto* own = dynamic_cast<SessionUpdateHub*>(hub);
    return own ? &own->eventManager() : nullptr;
}
