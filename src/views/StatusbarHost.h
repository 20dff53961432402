#pragma once
// The status bar as the panes see it: the main window creates one and installs it while it
// exists; a pane under the pointer asks it to re-read the read-outs from that pane, and a pointer
// leaving a pane clears them. Without a host (tests, no main window) the requests do nothing.
// GUI thread only.

class StatusbarSource;

class StatusbarHost
{
public:
    virtual ~StatusbarHost() = default;

    // Re-reads the read-outs from source; a null source clears them.
    virtual void showStatusFrom(const StatusbarSource* source) = 0;

    static StatusbarHost* instance() { return slot(); }
    static void setInstance(StatusbarHost* host) { slot() = host; }
    // Forwards to the installed host, if any.
    static void refreshFrom(const StatusbarSource* source)
    {
        if (StatusbarHost* host = instance())
            host->showStatusFrom(source);
    }

private:
    static StatusbarHost*& slot()
    {
        static StatusbarHost* host = nullptr;
        return host;
    }
};
