// The engine's list of open sessions as other subsystems look sessions up. GUI thread.
#pragma once

class FileSession;

class FileSessionManagerBase
{
public:
    virtual ~FileSessionManagerBase() = default;
    virtual bool activateFileSessionByNumber(int sessionNumber) = 0;
    virtual int fileSessionCount() const = 0;
    // The session with that window serial number, or null.
    virtual FileSession* fileSessionByNumber(int sessionNumber) const = 0;
    virtual FileSession* fileSessionByNumber2(int sessionNumber) const { return fileSessionByNumber(sessionNumber); }
    // Index into the sessions in creation order; null out of range.
    virtual FileSession* fileSessionAt(int index) const = 0;
    virtual bool hasCurrentFileSession() const = 0;
    virtual FileSession* currentFileSession() const = 0;
};
