// Listener interfaces through which components observe the engine and one another. A listener
// registers itself in its constructor and removes itself in its destructor, so it is never called
// after it was destroyed; a list holds each listener at most once; a notification is not sent
// back to the component that raised it (the raiser passes itself as the originator).
// Registration, removal and dispatch run on the GUI thread; no list is locked.
#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <vector>

class FileSession;
class FileMarker;

// A vector of non-owning pointers: add appends unless present, remove erases the first
// occurrence, dispatch walks first to last. A listener must not add or remove listeners of the
// same list from inside a notification.
template <class Listener>
class ListenerList {
public:
    void add(Listener* listener)
    {
        if (listener && std::find(m_items.begin(), m_items.end(), listener) == m_items.end())
            m_items.push_back(listener);
    }
    void remove(Listener* listener)
    {
        const auto it = std::find(m_items.begin(), m_items.end(), listener);
        if (it != m_items.end())
            m_items.erase(it);
    }
    bool contains(const Listener* listener) const
    {
        return std::find(m_items.begin(), m_items.end(), listener) != m_items.end();
    }
    std::size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }

    // Calls f(listener) on every listener except originator. Objects are compared by their
    // complete object, so a raiser whose listener base is not its first base is still skipped.
    template <class F, class Originator = void>
    void dispatch(F&& f, const Originator* originator = nullptr) const
    {
        const void* self = completeObject(originator);
        for (Listener* l : m_items)
            if (!self || completeObject(l) != self)
                f(l);
    }

private:
    template <class T>
    static const void* completeObject(const T* object)
    {
        if constexpr (std::is_polymorphic_v<T>)
            return object ? dynamic_cast<const void*>(object) : nullptr;
        else
            return object;
    }

    std::vector<Listener*> m_items;
};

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
