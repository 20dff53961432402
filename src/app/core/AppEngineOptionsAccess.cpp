#include "app/core/AppEngineOptionsAccess.h"

#include "engine/control/facade/AppEngine.h"

AppEngineOptionsAccess::AppEngineOptionsAccess(AppEngine& engine)
    : m_engine(engine)
{
    Options::EngineOptionsAccess::install(this);
}

AppEngineOptionsAccess::~AppEngineOptionsAccess()
{
    // Listeners that outlive the engine must not reach a record through a dead access.
    if (Options::EngineOptionsAccess::installed() == this)
        Options::EngineOptionsAccess::install(nullptr);
}

Options::BrisantoGraphOptions* AppEngineOptionsAccess::engineOptions()
{
    // The implementation owns the record; while it is being destroyed the engine no longer
    // reports one, so a listener dying with it finds no record to leave.
    return m_engine.hasImplementation() ? &m_engine.options() : nullptr;
}
