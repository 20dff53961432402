/*
 * Keeps one process-wide factory pointer, atomic so that it can be read on another thread, without
 * owning the factory.
 */
#include "engine/audio-io/generator/GeneratedSoundFactory.h"

#include <atomic>

namespace {
std::atomic<GeneratedSoundFactory*> installedGeneratedSoundFactory{nullptr};
}

GeneratedSoundFactory* generatedSoundFactory()
{
    return installedGeneratedSoundFactory.load();
}

void setGeneratedSoundFactory(GeneratedSoundFactory* factory)
{
    installedGeneratedSoundFactory.store(factory);
}
