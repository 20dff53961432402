/*
 * Keeps one atomic probe pointer whose release store and acquire load show other threads a fully
 * built probe.
 */
#include "machine/DisplayProbe.h"

#include <atomic>

namespace DisplayProbeState {
std::atomic<DisplayProbe*> installed{nullptr};
}

DisplayProbe* displayProbe()
{
    return DisplayProbeState::installed.load(std::memory_order_acquire);
}

void setDisplayProbe(DisplayProbe* probe)
{
    DisplayProbeState::installed.store(probe, std::memory_order_release);
}
