#include "engine/audio-io/playback/PlayerBase.h"

#include "engine/signal/dsp/ShutdownDeadline.h"

#include <chrono>
#include <thread>

PlayerBase::PlayerBase(DeviceOptionsManagerBase* deviceOptions, std::mutex* playerMutex, int outputKind, int deviceChoice)
    : m_deviceOptions(deviceOptions), m_playerMutex(playerMutex), m_outputKind(outputKind), m_deviceChoice(deviceChoice)
{
}

void PlayerBase::setListener(PlayerListener* listener)
{
    if (m_playerMutex) {
        std::lock_guard<std::mutex> lock(*m_playerMutex);
        m_listener = listener;
    } else {
        m_listener = listener;
    }
}

// Call without holding the player mutex: isActive(true) may lock it, and a std::mutex is not
// recursive.
void PlayerBase::waitUntilStopped()
{
    // At the end of the program a player whose device went away may never answer inactive.
    while (isActive(true) && !ShutdownDeadline::passed())
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
}

NullFilePlayer::NullFilePlayer() : PlayerBase(nullptr, nullptr, PlayerOutputNull, 0) {}

bool NullFilePlayer::start(bool)
{
    return false;
}

void NullFilePlayer::stop(bool) {}

// Answering false at once makes waitUntilStopped return without sleeping.
bool NullFilePlayer::isActive(bool)
{
    return false;
}
