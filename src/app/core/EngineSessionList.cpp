#include "app/core/EngineSessionList.h"

#include "engine/control/facade/AppEngine.h"
#include "engine/control/facade/FileSessionManagerBase.h"
#include "engine/control/session/FileSession.h"
#include "views/document/BrisantoGraphView.h"
#include "views/document/FileSessionViewAdapter.h"

namespace EngineSessionListDetail {

::FileSessionManagerBase* engine()
{
    AppEngine* e = AppEngine::global();
    return e && e->hasImplementation() ? e->fileSessionManager() : nullptr;
}

// The document view's face of a session; null while no document view shows it.
render::FileSession* documentOf(::FileSession* session)
{
    auto* view = session ? dynamic_cast<BrisantoGraphView*>(session->mainView()) : nullptr;
    return view ? view->viewSession() : nullptr;
}

} // namespace EngineSessionListDetail

using EngineSessionListDetail::documentOf;

void EngineSessionList::activateFileSessionByNumber(int windowNumber)
{
    if (::FileSessionManagerBase* e = EngineSessionListDetail::engine())
        e->activateFileSessionByNumber(windowNumber);
}

int EngineSessionList::fileSessionCount() const
{
    ::FileSessionManagerBase* e = EngineSessionListDetail::engine();
    return e ? e->fileSessionCount() : 0;
}

render::FileSession* EngineSessionList::fileSessionByNumber(int windowNumber) const
{
    ::FileSessionManagerBase* e = EngineSessionListDetail::engine();
    return e ? documentOf(e->fileSessionByNumber(windowNumber)) : nullptr;
}

render::FileSession* EngineSessionList::fileSessionAt(int index) const
{
    ::FileSessionManagerBase* e = EngineSessionListDetail::engine();
    return e ? documentOf(e->fileSessionAt(index)) : nullptr;
}

bool EngineSessionList::hasCurrentFileSession() const
{
    ::FileSessionManagerBase* e = EngineSessionListDetail::engine();
    return e && e->hasCurrentFileSession();
}

render::FileSession* EngineSessionList::currentFileSession() const
{
    ::FileSessionManagerBase* e = EngineSessionListDetail::engine();
    return e ? documentOf(e->currentFileSession()) : nullptr;
}
