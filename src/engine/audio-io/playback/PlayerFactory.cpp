/*
 * Builds a PortAudioPlayer from the unchanged arguments and gives the caller sole ownership; a
 * mutex passed in must outlive the player.
 */
#include "engine/audio-io/playback/PlayerFactory.h"

#include "engine/audio-io/devices/PortAudioPlayer.h"
#include "foundation/Log.h"

#include <QString>

std::unique_ptr<PlayerBase> createPlayer(DeviceOptionsManagerBase* deviceOptions, std::mutex* playerMutex, int outputKind,
                                         int deviceChoice)
{
    logMessage(QStringLiteral("Creating player for API %1").arg(0));
    return std::make_unique<PortAudioPlayer>(deviceOptions, playerMutex, outputKind, deviceChoice);
}
