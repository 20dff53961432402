#include "Engine/session/FileSessionViewData.h"

#include "Engine/analysis/SpectralPeakFinder.h"
#include "Engine/viewmodel/EggHistory.h"
#include "Engine/session/Animation.h"
#include "Engine/formant/FormantEstimator.h"
#include "Engine/session/FileSession.h"
#include "Engine/session/SelectionLTASRequest.h"
#include "Engine/viewmodel/ShortTermWaveViewModel.h"

#include <algorithm>

namespace {
int g_nextWindowSerialNumber = 0;

template <class T>
void addOnceTo(std::vector<T*>& list, T* item)
{
    if (item && std::find(list.begin(), list.end(), item) == list.end())
        list.push_back(item);
}

template <class T>
void removeFrom(std::vector<T*>& list, T* item)
{
    const auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end())
        list.erase(it);
}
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
    : session(session)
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
    addOnceTo(rangeListeners, listener);
}

void FileSessionViewData::removeViewRangeListener(UICursorListener2* listener)
{
    removeFrom(rangeListeners, listener);
}

void FileSessionViewData::addCursorListener(UICursorListener* listener)
{
    addOnceTo(cursorListeners, listener);
}

void FileSessionViewData::removeCursorListener(UICursorListener* listener)
{
    removeFrom(cursorListeners, listener);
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
