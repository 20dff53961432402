#include "views/document/EngineViewAdapter.h"

#include "Engine/database/FileMarker.h"
#include "Engine/engine/AppEngine.h"
#include "Engine/engine/AppEngineImplementation.h"
#include "Engine/engine/AppEngineStates.h"
#include "Engine/engine/MainApp.h"
#include "Engine/session/FileSession.h"
#include "Engine/session/FileSessionViewData.h"
#include "Engine/storage/FileManager.h"
#include "options/AnalyzerDisplayMode.h"
#include "options/BrisantoGraphOptions.h"
#include "views/document/BrisantoGraphView.h"
#include "views/document/FileSessionViewAdapter.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

// The panes' context menus go to the main window through the engine's application interface.
class EngineViewAdapter::ContextMenus final : public render::MainApp
{
public:
    explicit ContextMenus(::AppEngine* e) : engine(e) {}
    void showContextMenu(int kind, const QPoint& globalPosition, OpenGLChildWindow* pane, bool flag) override
    {
        if (::MainApp* app = engine->mainApp())
            app->showPaneContextMenu(kind, globalPosition, pane, flag);
    }
    ::AppEngine* engine;
};

EngineViewAdapter::EngineViewAdapter(::AppEngine* engine) : engine_(engine), menus_(new ContextMenus(engine)) {}

EngineViewAdapter::~EngineViewAdapter()
{
    if (render::AppEngine::instance() == this)
        render::AppEngine::setInstance(nullptr);
    delete menus_;
}

::FileSession* EngineViewAdapter::session() const
{
    if (!engine_ || !engine_->hasImplementation() || engine_->isShuttingDown() || !engine_->hasActiveFileSession())
        return nullptr;
    return engine_->currentFileSession();
}

render::FileSession* EngineViewAdapter::currentFileSession() const
{
    ::FileSession* s = session();
    auto* view = s ? dynamic_cast<BrisantoGraphView*>(s->mainView()) : nullptr;
    return view ? view->viewSession() : nullptr;
}

Options::BrisantoGraphOptions* EngineViewAdapter::options() const
{
    return engine_ && engine_->hasImplementation() ? &engine_->options() : nullptr;
}

render::MainApp* EngineViewAdapter::mainAppWindow() const
{
    return engine_ && engine_->mainApp() ? menus_ : nullptr;
}

void EngineViewAdapter::clearHoverPosition()
{
    ::FileSession* s = session();
    if (!s)
        return;
    FreqViewModelInput& input = s->viewData()->analysisInput;
    const bool shown = input.hoverPixel >= 0 || input.hoverSample >= 0;
    input.setHoverSample(-1);
    if (shown)
        updateViews();
}

void EngineViewAdapter::updateViews()
{
    if (session())
        engine_->updateViews();
}

void EngineViewAdapter::selectionNotified(::FileSession& s)
{
    engine_->implementation()->notifyCursorOrSelectionChanged(&s);
    s.viewData()->analysisInput.invalidate(4);
    engine_->updateViews();
}

void EngineViewAdapter::applySelection(::FileSession& s, const FrameRange& range, int edgeCode, int margin, bool notify)
{
    FileSessionViewData& view = *s.viewData();
    view.timeRange.setMarkerPair(range, edgeCode, margin);
    s.setSelection(range);
    if (notify)
        selectionNotified(s);
}

void EngineViewAdapter::setSelection(const FrameRange& requested, int edgeCode, int margin, bool notify)
{
    ::FileSession* s = session();
    if (!s)
        return;
    // A selection is at least 100 frames wide, in the direction it was drawn.
    int start = requested.start;
    int end = requested.end;
    if (std::abs(end - start) < 100)
        end = end < start ? start - 100 : start + 100;
    if (end < start)
        std::swap(start, end);
    start = std::max(start, 0);
    FileManager* file = s->fileManager();
    const int frames = file ? static_cast<int>(std::min<std::int64_t>(file->frameCount(), INT_MAX)) : 0;
    end = std::min(end, frames);
    if (end < start)
        return;
    applySelection(*s, FrameRange(start, end), edgeCode, margin, notify);
}

void EngineViewAdapter::setCursor(int frame, bool clearSelection, bool notify)
{
    ::FileSession* s = session();
    if (!s)
        return;
    FileSessionViewData& view = *s->viewData();
    view.timeRange.setCursor(frame);
    AppEngineState* state = engine_->currentState();
    if (!state || state->allowsCursorMove()) {
        view.analysisInput.synchronizeReticule();
        view.analysisInput.setCursorSample(frame);
    }
    if (state)
        state->seek(frame, notify);
    if (clearSelection) {
        applySelection(*s, FrameRange(0, 0), 0, 0, false);
        selectionNotified(*s);
    } else if (notify) {
        engine_->updateViews();
    }
}

void EngineViewAdapter::setCursorInState(int sample, bool flag)
{
    if (!session())
        return;
    if (AppEngineState* state = engine_->currentState())
        state->setCursor(sample, flag);
}

bool EngineViewAdapter::extendSelectionInState(int modifiers, int pixel, bool flag)
{
    (void)modifiers;
    (void)pixel;
    (void)flag;
    AppEngineState* state = session() ? engine_->currentState() : nullptr;
    return state && state->acceptsSelectionExtension();
}

void EngineViewAdapter::animateTimeRange(int start, int end, int frame, bool clearSelection)
{
    ::FileSession* s = session();
    if (!s)
        return;
    if (clearSelection)
        applySelection(*s, FrameRange(0, 0), 0, 0, false);
    FreqViewModelInput& input = s->viewData()->analysisInput;
    // Without a range the view moves to show the frame, keeping its width.
    if (start < 0 || end <= start) {
        const int width = (input.shownColumns.end - input.shownColumns.start) * std::max(input.hopSize, 1);
        start = std::max(0, frame - width / 2);
        end = start + width;
    }
    input.jumpToSampleRange(FrameRange(start, end));
    setCursor(frame, false, true);
}

void EngineViewAdapter::scrollToCursor(render::FileSession* viewSession)
{
    (void)viewSession;
    ::FileSession* s = session();
    if (!s)
        return;
    FileSessionViewData& view = *s->viewData();
    AppEngineState* state = engine_->currentState();
    if (!state || state->allowsCursorMove())
        view.analysisInput.synchronizeReticule();
    else
        view.analysisInput.revealPosition(view.timeRange.cursorFrame);
    engine_->updateViews();
}

void EngineViewAdapter::zoomTimeAtPosition(int delta, int pixel, double seconds, bool timeAxis)
{
    ::FileSession* s = session();
    if (!s || delta == 0)
        return;
    FileSessionViewData& view = *s->viewData();
    FreqViewModelInput& input = view.analysisInput;
    const double d = 1.0 - delta * 0.1 / 120.0;
    const double spf = view.timeRange.secondsPerFrame > 0.0 ? view.timeRange.secondsPerFrame : 1.0;
    const long f = std::lround(seconds / spf);
    FileManager* file = s->fileManager();
    const long frames = file ? static_cast<long>(file->frameCount()) : 0;
    if (timeAxis) {
        if (frames <= 0)
            return;
        const FrameRange old = view.timeRange.range;
        const long oldWidth = std::max(1, old.end - old.start);
        const long u = std::clamp<long>(std::lround(oldWidth * d), std::min(100L, frames), frames);
        long start = f - std::lround(double(f - old.start) / double(oldWidth) * double(u));
        if (start < 0)
            start = 0;
        FrameRange next(static_cast<int>(start), static_cast<int>(start + u));
        const long inputWidth = long(input.shownColumns.end - input.shownColumns.start) * std::max(input.hopSize, 1);
        if (u < inputWidth) {
            input.requestSampleRange(next);
            next = FrameRange(input.requestedColumns.start * input.hopSize, input.requestedColumns.end * input.hopSize);
        }
        view.timeRange.setRange(next);
        engine_->updateViews();
        return;
    }
    const int columns = input.shownColumns.end - input.shownColumns.start;
    const long width = long(columns) * std::max(input.hopSize, 1);
    const Options::BrisantoGraphOptions& o = engine_->options();
    const double rate = spf > 0.0 ? 1.0 / spf : 0.0;
    if (d > 1.0 && width >= o.initialTimeRangeSeconds * rate && width >= 2 * frames)
        return;
    const int hop = std::max(input.hopSize, 1);
    long newHop = std::max(1L, std::lround(hop * d));
    if (newHop == hop)
        newHop = d < 1.0 ? std::max(1, hop - 1) : hop + 1;
    if (static_cast<long long>(columns) * newHop > 2147483646LL || columns <= 0)
        return;
    long start = f - newHop * pixel;
    start = (start / newHop) * newHop;
    input.setHopSize(static_cast<int>(newHop));
    input.jumpToSampleRange(FrameRange(static_cast<int>(start), static_cast<int>(start + columns * newHop)));
    engine_->updateViews();
}

void EngineViewAdapter::scrollTimeByWheel(int delta)
{
    ::FileSession* s = session();
    if (!s)
        return;
    FileSessionViewData& view = *s->viewData();
    view.analysisInput.scrollBy(-delta / 120.0);
    view.timeRange.lowerChangeLevel(2);
    if (AppEngineState* state = engine_->currentState())
        state->setCursor(view.analysisInput.requestedColumns.start * view.analysisInput.hopSize, true);
    engine_->updateViews();
}

void EngineViewAdapter::addFileMarkerListener(FileMarkerListener* listener)
{
    if (engine_ && engine_->hasImplementation())
        engine_->addFileMarkerListener(listener);
}

void EngineViewAdapter::removeFileMarkerListener(FileMarkerListener* listener)
{
    if (engine_ && engine_->hasImplementation())
        engine_->removeFileMarkerListener(listener);
}

void EngineViewAdapter::activateFileSessionByFileId(std::int64_t fileId)
{
    if (engine_ && engine_->hasImplementation() && !engine_->isShuttingDown())
        engine_->activateFileSessionByFileId(fileId);
}

void EngineViewAdapter::setActiveMarker(std::int64_t markerId, bool store, bool notify)
{
    (void)store;
    ::FileSession* s = session();
    if (!s)
        return;
    s->fileMarkers().currentId = markerId;
    if (notify)
        engine_->notifyMarkersChanged();
}

void EngineViewAdapter::notifySingleMarkerChange(FileMarker* marker)
{
    (void)marker;
    if (session())
        engine_->notifyMarkersChanged();
}

void EngineViewAdapter::notifySlidersChanged()
{
    if (::FileSession* s = session())
        s->notifySliderChange();
}

void EngineViewAdapter::setFrequencyRange(int converterIndex, const LinLogConverter& converter)
{
    if (!engine_ || !engine_->hasImplementation() || converterIndex < 0 || converterIndex > 1)
        return;
    for (::FileSession* s : engine_->implementation()->sessionList()) {
        FileSessionViewData& view = *s->viewData();
        // Each window keeps its own extent and orientation; the range and the mode are shared.
        view.frequencyScales[static_cast<std::size_t>(converterIndex)].assignKeepingView(converter);
        view.analysisInput.invalidate(0);
    }
    engine_->requestUpdate(1, false);
}

void EngineViewAdapter::requestUpdate(int level, bool flag)
{
    if (engine_ && engine_->hasImplementation() && !engine_->isShuttingDown())
        engine_->requestUpdate(level, flag);
}
