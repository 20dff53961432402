// Listener interfaces through which components observe the engine and one another. A listener
// registers itself in its constructor and removes itself in its destructor, so it is never called
// after it was destroyed; a list holds each listener at most once; a notification is not sent
// back to the component that raised it (the raiser passes itself as the originator).
// Registration, removal and dispatch run on the GUI thread; no list is locked.
#pragma once

#include "foundation/ListenerList.h"

#include <cstdint>

class FileSession;
class FileMarker;

class AppEngineListener;
class DeviceChangeListener;
class RecordingStatusListener;
class CustomUIListener;

// The listener lists the engine holds. The engine implementation owns one and installs it for
// the process while it exists; listeners constructed while none is installed stay unregistered.
class EngineListenerLists {
public:
    ListenerList<AppEngineListener> appEngineListeners;
    ListenerList<DeviceChangeListener> deviceChangeListeners;
    ListenerList<RecordingStatusListener> recordingStatusListeners;
    ListenerList<CustomUIListener> customUIListeners;

    // GUI thread. install(nullptr) removes the installed lists.
    static void install(EngineListenerLists* lists);
    static EngineListenerLists* current();

    // Dispatchers for the interfaces whose lists carry no further engine work.
    void notifyDeviceChange(bool devicesChanged, bool secondFlag);
    void notifyRecordingStatus(bool recording);
    void notifyCustomUIChanged();
};

// Fonts, colours, profiles or other custom UI settings changed.
class CustomUIListener {
public:
    CustomUIListener();
    virtual ~CustomUIListener();
    virtual void customUIChanged() = 0;
};

// Engine events; every operation defaults to doing nothing.
class AppEngineListener {
public:
    AppEngineListener();
    virtual ~AppEngineListener();
    virtual void onSlidersChanged() {}
    // The tone generator's settings changed; with rebuild a listener that shows its resonances
    // builds them anew instead of moving the ones it has.
    virtual void onToneGeneratorChanged(bool rebuild) { (void)rebuild; }
    virtual void onSelectionDragged() {}
    virtual void onAnalyzersInitialized() {}
    virtual void onFileSessionClosing(FileSession* session) { (void)session; }
    virtual void onActiveFileSessionChanged(FileSession* session) { (void)session; }
    virtual void onCursorOrSelectionChanged(FileSession* session) { (void)session; }
    virtual void onFileSessionLoaded(FileSession* session) { (void)session; }
    virtual void onFileSessionSaved(FileSession* session) { (void)session; }
};

// The audio or MIDI device set changed. The engine always passes (true, false).
class DeviceChangeListener {
public:
    DeviceChangeListener();
    virtual ~DeviceChangeListener();
    virtual void onDeviceChange(bool devicesChanged, bool secondFlag) = 0;
};

// Recording started (true) or stopped (false).
class RecordingStatusListener {
public:
    RecordingStatusListener();
    virtual ~RecordingStatusListener();
    virtual void onRecordingStatusChanged(bool recording) = 0;
};

// Markers of any open file changed; the engine keeps the list.
class FileMarkerListener {
public:
    virtual ~FileMarkerListener() = default;
    virtual void onMarkersChanged() {}
    virtual void onMarkerChanged(FileMarker* marker) { (void)marker; }
    // A marker became the selected one; with showPanel the marker panel is brought up to show it.
    virtual void onMarkerSelected(int64_t markerId, bool showPanel)
    {
        (void)markerId;
        (void)showPanel;
    }
};

// Level meter. A negative time means there is no level (the display resets); 0 means now.
// Raised on the recorder's thread while waiting: store the values and schedule a repaint only.
class InputLevelListener {
public:
    virtual ~InputLevelListener() = default;
    virtual void onInputLevel(float average, float peak, int64_t timeNs) = 0;
};
