// Makes the output players; every player plays through PortAudio.
#pragma once

#include <memory>
#include <mutex>

class DeviceOptionsManagerBase;
class PlayerBase;

// playerMutex may be null and is not owned; outputKind and deviceChoice as PlayerBase takes them.
std::unique_ptr<PlayerBase> createPlayer(DeviceOptionsManagerBase* deviceOptions, std::mutex* playerMutex, int outputKind,
                                         int deviceChoice);
