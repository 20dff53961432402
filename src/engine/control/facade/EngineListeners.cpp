/*
 * Connects listeners to whichever set of lists is installed for the process. Each listener's base
 * constructor adds it to the list of its interface and the destructor removes it, both through
 * current(). The notify methods then dispatch to those lists, so the lists must be installed
 * before the listeners that are to hear them are constructed.
 */
#include "engine/control/facade/EngineListeners.h"

namespace {
EngineListenerLists* g_installedListenerLists = nullptr;
}

void EngineListenerLists::install(EngineListenerLists* lists)
{
    // Only the pointer is kept; ownership stays with the caller, and listeners already registered
    // elsewhere are not moved over.
    g_installedListenerLists = lists;
}

EngineListenerLists* EngineListenerLists::current()
{
    return g_installedListenerLists;
}

void EngineListenerLists::notifyDeviceChange(bool devicesChanged, bool secondFlag)
{
    deviceChangeListeners.dispatch([&](DeviceChangeListener* l) { l->onDeviceChange(devicesChanged, secondFlag); });
}

void EngineListenerLists::notifyRecordingStatus(bool recording)
{
    recordingStatusListeners.dispatch([&](RecordingStatusListener* l) { l->onRecordingStatusChanged(recording); });
}

void EngineListenerLists::notifyCustomUIChanged()
{
    customUIListeners.dispatch([](CustomUIListener* l) { l->customUIChanged(); });
}

CustomUIListener::CustomUIListener()
{
    // Only the address is stored here; the derived part of the object does not exist yet.
    if (auto* lists = EngineListenerLists::current())
        lists->customUIListeners.add(this);
}

CustomUIListener::~CustomUIListener()
{
    // A listener that outlives the installed lists finds null here and has nothing to leave.
    if (auto* lists = EngineListenerLists::current())
        lists->customUIListeners.remove(this);
}

AppEngineListener::AppEngineListener()
{
    if (auto* lists = EngineListenerLists::current())
        lists->appEngineListeners.add(this);
}

AppEngineListener::~AppEngineListener()
{
    if (auto* lists = EngineListenerLists::current())
        lists->appEngineListeners.remove(this);
}

DeviceChangeListener::DeviceChangeListener()
{
    if (auto* lists = EngineListenerLists::current())
        lists->deviceChangeListeners.add(this);
}

DeviceChangeListener::~DeviceChangeListener()
{
    if (auto* lists = EngineListenerLists::current())
        lists->deviceChangeListeners.remove(this);
}

RecordingStatusListener::RecordingStatusListener()
{
    if (auto* lists = EngineListenerLists::current())
        lists->recordingStatusListeners.add(this);
}

RecordingStatusListener::~RecordingStatusListener()
{
    if (auto* lists = EngineListenerLists::current())
        lists->recordingStatusListeners.remove(this);
}
