// Where options-change listeners find the engine's options record. The program installs one
// right after it creates the engine, before any window or dialog exists, and removes it before
// the engine is destroyed; listeners made in between list themselves in the record on
// construction and leave it on destruction. GUI thread only.
#pragma once

#include "options-gui/BrisantoGraphOptions.h"

class AppEngine;

class AppEngineOptionsAccess final : public Options::EngineOptionsAccess
{
public:
    // Installs itself; the engine must outlive this object.
    explicit AppEngineOptionsAccess(AppEngine& engine);
    // Uninstalls itself when it is still the installed access.
    ~AppEngineOptionsAccess() override;
    AppEngineOptionsAccess(const AppEngineOptionsAccess&) = delete;
    AppEngineOptionsAccess& operator=(const AppEngineOptionsAccess&) = delete;

    // The engine's record while the engine has its implementation; null before and after.
    Options::BrisantoGraphOptions* engineOptions() override;

private:
    AppEngine& m_engine;
};
