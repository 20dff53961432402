// An engine recording from and playing to the JACK dummy server: its own marker database and
// temporary folder, a fake application, the JACK device selected as input and output (48 kHz,
// 16-bit mono) and the engine initialised and running.
#pragma once

#include "EngineFakes.h"

#include "engine/store/database/MarkerDB.h"

#include <QString>

#include <memory>
#include <string>

namespace EngineFakes {

struct EngineRig
{
    EngineRig() = default;
    ~EngineRig();
    EngineRig(const EngineRig&) = delete;
    EngineRig& operator=(const EngineRig&) = delete;

    // An empty text when the engine is ready, else what went wrong. folder: database and
    // temporary recordings. With heldBackDevices the engine starts as the program does: its
    // device set-up held back (no players, recorder or MIDI yet). device: the input and output
    // used, by name (the server's own ports through PortAudio's JACK host by default).
    std::string start(const QString& folder, bool heldBackDevices = false, const QString& device = QString());

    std::unique_ptr<MarkerDB> db;
    std::unique_ptr<AppEngine> engine;
    std::unique_ptr<FakeMainApp> app;
};

} // namespace EngineFakes
