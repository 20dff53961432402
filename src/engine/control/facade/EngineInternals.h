// The engine's own way in to the implementation behind the facade. Only the engine's folders and
// its tests include this; the other subsystems use AppEngine.
#pragma once

#include "engine/control/facade/AppEngine.h"

struct EngineInternals
{
    static AppEngineImplementation* implementationOf(const AppEngine& engine) { return engine.implementation(); }
};
