#pragma once
// The engine's three states by the index the engine keeps them at (AppEngineStates.h).

enum class EngineStateId : int
{
    // No state yet: the engine has not entered one.
    None = -1,
    Waiting = 0,
    Recording = 1,
    PlaybackFile = 2,
};
