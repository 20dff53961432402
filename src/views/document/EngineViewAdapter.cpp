#include "views/document/EngineViewAdapter.h"

#include "engine/store/database/FileMarker.h"
#include "engine/signal/dsp/FrameRange.h"
#include "engine/control/facade/AppEngine.h"
#include "engine/control/facade/EngineListeners.h"
#include "engine/control/facade/MainApp.h"
#include "engine/control/facade/UpdateLevels.h"
#include "engine/control/session/FileSession.h"
#include "engine/control/session/FileSessionViewData.h"
#include "engine/store/storage/FileManager.h"
#include "options/AnalyzerDisplayMode.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/ToneGeneratorOptions.h"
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
    void showContextMenu(int kind, const QPoint& globalPosition, OpenGLChildWindow* pane, bool showDeleteRuler) override
    {
        if (::MainApp* app = engine->mainApp())
            app->showPaneContextMenu(kind, globalPosition, pane, showDeleteRuler);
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

SearchHistoryData* EngineViewAdapter::searchHistory() const
{
    return engine_ && engine_->hasImplementation() ? &engine_->options().searchHistory() : nullptr;
}

void EngineViewAdapter::notifySelectionDragged(bool cursorMoved)
{
    if (engine_ && engine_->hasImplementation())
        engine_->notifySelectionDragged(cursorMoved);
}

int EngineViewAdapter::hoverFrame() const
{
    return engine_ && engine_->hasImplementation() ? engine_->hoverFrame() : -1;
}

void EngineViewAdapter::setHoverFrame(int frame)
{
    if (engine_ && engine_->hasImplementation())
        engine_->setHoverFrame(frame);
}

render::MainApp* EngineViewAdapter::mainAppWindow() const
{
    return engine_ && engine_->mainApp() ? menus_ : nullptr;
}

void EngineViewAdapter::clearHoverPosition()
{
    if (session())
        engine_->clearHoverPosition();
}

void EngineViewAdapter::updateViews()
{
    if (session())
        engine_->updateViews();
}

void EngineViewAdapter::setSelection(const FrameRange& requested, int edgeCode, int margin, bool notify)
{
    if (session())
        engine_->setSelection(requested, edgeCode, margin, notify);
}

void EngineViewAdapter::setCursor(int frame, bool clearSelection, bool notify)
{
    if (!session())
        return;
    engine_->setCursor(frame, clearSelection, notify);
    if (!clearSelection && notify)
        engine_->updateViews();
}

void EngineViewAdapter::setCursorInState(int sample, bool scroll)
{
    if (session())
        engine_->setCursorInState(sample, scroll);
}

bool EngineViewAdapter::extendSelectionInState(int modifiers, int pixel, bool animate)
{
    return session() && engine_->extendSelectionInState(modifiers, pixel, animate);
}

void EngineViewAdapter::animateTimeRange(int start, int end, int frame, bool clearSelection)
{
    if (!session())
        return;
    // Without a range the views glide to show the frame in their middle, keeping their width.
    if (start < 0 || end <= start)
        engine_->animateTimeRange(-1, 0, frame, clearSelection);
    else
        engine_->animateTimeRange(start, end - start, frame, clearSelection);
}

void EngineViewAdapter::scrollToCursor(render::FileSession* viewSession)
{
    (void)viewSession;
    if (session())
        engine_->scrollToCursor(false, false);
}

void EngineViewAdapter::zoomTimeAtPosition(int delta, int pixel, double seconds, bool timeAxis)
{
    if (session())
        engine_->zoomTimeAtPosition(delta, pixel, seconds, timeAxis);
}

void EngineViewAdapter::scrollTimeByWheel(int delta)
{
    if (session())
        engine_->scrollByWheel(delta);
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
    if (session())
        engine_->notifySingleMarkerChange(marker);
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
    // One range for both panes of every window, committed as the wheel commits it: each window
    // keeps its own extent and orientation, and the engine's own scale and the long-term average
    // take the range as well.
    engine_->commitFrequencyRangeChange(converter);
}

void EngineViewAdapter::requestUpdate(EngineUpdateLevel level, bool defer)
{
    if (engine_ && engine_->hasImplementation() && !engine_->isShuttingDown())
        engine_->requestUpdate(level, defer);
}

Options::ToneGeneratorOptions* EngineViewAdapter::toneGeneratorOptions() const
{
    return engine_ && engine_->hasImplementation() ? &engine_->toneGeneratorOptions() : nullptr;
}

void EngineViewAdapter::notifyToneGeneratorChanged()
{
    if (engine_ && engine_->hasImplementation() && !engine_->isShuttingDown())
        engine_->notifyToneGeneratorChanged(nullptr, true);
}

void EngineViewAdapter::commitToneGeneratorDisplaySync(const void* originator, bool sync)
{
    // The end of a ruler or resonance drag: the resonance rulers and curve follow the filters.
    // The generator's own display flag comes with the tone generator.
    (void)originator, (void)sync;
    if (engine_ && engine_->hasImplementation() && !engine_->isShuttingDown())
        engine_->notifyToneGeneratorChanged(nullptr, false);
}
