#include "engine/control/session/FileSessionViewData.h"

#include "engine/signal/analysis/SpectralPeakFinder.h"
#include "engine/control/facade/AppEngine.h"
#include "engine/control/facade/MainView.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/SliderData.h"
#include "engine/control/viewmodel/EggHistory.h"
#include "engine/control/session/Animation.h"
#include "engine/signal/formant/FormantEstimator.h"
#include "engine/control/session/FileSession.h"
#include "engine/control/session/SelectionLTASRequest.h"
#include "engine/control/viewmodel/ShortTermWaveViewModel.h"

#include <algorithm>

namespace {
int g_nextWindowSerialNumber = 0;

} // namespace

namespace FileSessionViewDataDetail {

// The window as its selection's long-term-average request reads it. It answers from the view
// data, not through the session's accessors, because the request withdraws its job while the
// view data is being destroyed and the session no longer reaches it.
class WindowLTASSession final : public LTASRequestSession
{
public:
    explicit WindowLTASSession(FileSessionViewData& view) : view(view) {}
    int64_t fileId() const override { return view.session->fileId(); }
    int32_t windowNumber() const override { return view.windowSerialNumber; }
    const Options::BrisantoGraphOptions& options() const override { return view.session->options(); }
    LTASParamSource* ltasParamSource() override { return view.session; }

private:
    FileSessionViewData& view;
};

} // namespace FileSessionViewDataDetail

int FileSessionViewData::nextSerialNumber()
{
    return g_nextWindowSerialNumber++;
}

FileSessionViewData::FileSessionViewData(FileSession* session)
    : MidiInputSource(nullptr, nullptr)
    , session(session)
    , formantEstimator(std::make_unique<FormantEstimator>())
    , windowSerialNumber(nextSerialNumber())
{
    timeRange.rangeMarker = &rangeBox;
}

FileSessionViewData::~FileSessionViewData()
{
    if (updateHub) {
        updateHub->stopUpdateThreads();
        updateHub->setLtasRequest(nullptr);
    }
    // The request withdraws its job while the window's identity is still readable.
    ltasRequest.reset();
}

namespace FileSessionViewDataDetail {

// The frequency of a channel's only tone; 0 unless the channel holds exactly one.
float singleToneFrequency(const ToneDispatcher& dispatcher, int channel)
{
    const ToneList& tones = dispatcher.tonesOf(nullptr, channel);
    return tones.size() == 1 ? tones.front().frequency : 0.0f;
}

// Slider lines sound with ids from 1000 on (slider index x 1000 + line + 1000); keys, MIDI notes
// and spectrum picks below that.
bool isSliderTone(const SelectedTone& tone)
{
    return tone.id >= 1000;
}

} // namespace FileSessionViewDataDetail

void FileSessionViewData::tonesChanged(ToneSelectionOwner*, int channel, int)
{
    // A slider line that sounds (hovered, focused or played along) belongs to the sliders
    // themselves: setting a slider from it would move the slider under the pointer.
    bool fromOwner = false;
    if (const ToneDispatcher* dispatcher = toneDispatcher())
        for (const SelectedTone& tone : dispatcher->tonesOf(nullptr, 0))
            fromOwner = fromOwner || FileSessionViewDataDetail::isSliderTone(tone);
    onTonesChanged(channel, fromOwner);
}

void FileSessionViewData::onTonesChanged(int, bool fromOwner)
{
    const ToneDispatcher* dispatcher = toneDispatcher();
    AppEngine* engine = session ? session->appEngine() : nullptr;
    if (!dispatcher || !engine)
        return;
    SliderData& sliders = session->sliderData();
    const Options::BrisantoGraphOptions& options = engine->options();
    const int count = std::min(sliders.numSliders, static_cast<int>(sliders.activeSliders.size()));
    if (engine->currentFileSession() == session && options.pianoSetsActiveSlider && !fromOwner) {
        const float f = FileSessionViewDataDetail::singleToneFrequency(*dispatcher, 0);
        if (f > 0.0f && count > 0) {
            OvertoneSlider* target = sliders.activeSlider();
            if (!target)
                target = sliders.slider(0);
            if (target) {
                sliders.setSliderFundamental(*target, f, false);
                if (mainView)
                    mainView->slidersChanged();
            }
        }
        return;
    }
    if (!options.remoteControlSingleSlider || !inactive || count != 1)
        return;
    const float a = FileSessionViewDataDetail::singleToneFrequency(*dispatcher, 0);
    float b = FileSessionViewDataDetail::singleToneFrequency(*dispatcher, 1);
    // Of a key and a slider tone, the lower one wins.
    if (a != 0.0f && !(b > 0.0f && a > b))
        b = a;
    if (b > 0.0f) {
        sliders.setSliderFundamental(*sliders.slider(0), b, false);
        if (mainView)
            mainView->slidersChanged();
    }
}

SelectionLTASRequest* FileSessionViewData::ltasRequester(LTASJobQueue* worker)
{
    if (!ltasRequest && worker) {
        if (!ltasRequestSession)
            ltasRequestSession = std::make_unique<FileSessionViewDataDetail::WindowLTASSession>(*this);
        ltasRequest = std::make_unique<SelectionLTASRequest>(worker, ltasRequestSession.get());
    }
    return ltasRequest.get();
}

void FileSessionViewData::linkLtasRequest(bool follow, LTASJobQueue* worker)
{
    SelectionLTASRequest* request = follow ? ltasRequester(worker) : ltasRequest.get();
    if (follow) {
        if (updateHub)
            updateHub->setLtasRequest(request);
        return;
    }
    if (updateHub)
        updateHub->setLtasRequest(nullptr);
    if (request)
        request->cancel();
}

void FileSessionViewData::createUpdateHub()
{
    updateHub = createViewUpdateHub(session, &analysisInput, &spectrogramModel, &spectrumModel);
    updateHub->setFrequencyConverter(&frequencyScales[0]);
}

void FileSessionViewData::addViewRangeListener(UICursorListener2* listener)
{
    rangeListeners.add(listener);
}

void FileSessionViewData::removeViewRangeListener(UICursorListener2* listener)
{
    rangeListeners.remove(listener);
}

void FileSessionViewData::addCursorListener(UICursorListener* listener)
{
    cursorListeners.add(listener);
}

void FileSessionViewData::removeCursorListener(UICursorListener* listener)
{
    cursorListeners.remove(listener);
}

void FileSessionViewData::notifyViewRangeListeners(UICursorListener2* sender, int kind, double value)
{
    if (kind < 0 || kind > 2)
        return;
    const auto listeners = rangeListeners;
    for (UICursorListener2* l : listeners) {
        if (l == sender)
            continue;
        if (kind == 0)
            l->vibratoRateCursorChanged(value);
        else if (kind == 1)
            l->vibratoExtentCursorChanged(value);
        else
            l->eggCycleCursorChanged(value);
    }
}

void FileSessionViewData::notifyCursorListeners(UICursorListener* sender, int frame, double value, int a, int b)
{
    const auto listeners = cursorListeners;
    for (UICursorListener* l : listeners)
        if (l != sender)
            l->cursorChanged(frame, value, a, b);
}
