#pragma once
// Marks a session as being in the middle of a long file operation (open, save, format
// conversion). Such operations run on the GUI thread and their progress display lets the event
// loop run, so a menu command, a shortcut or a timer may try to close the very session whose
// sound is being read or written; the engine refuses to close a session while a guard holds it.
// GUI thread only.

class FileSession;

class FileSessionBusyGuard
{
public:
    // session may be null (nothing is held then).
    explicit FileSessionBusyGuard(const FileSession* session);
    ~FileSessionBusyGuard();
    FileSessionBusyGuard(const FileSessionBusyGuard&) = delete;
    FileSessionBusyGuard& operator=(const FileSessionBusyGuard&) = delete;

    // True while at least one guard holds the session.
    static bool isBusy(const FileSession* session);

private:
    const FileSession* m_session;
};
