#pragma once
// Every mouse-cursor change goes through one application-wide override cursor. Busy phases of
// the GUI thread nest; while one is active, cursor changes are ignored so the wait cursor stays.
// GUI thread only.

namespace CursorManager {

// Kinds 1 to 15 set or change the override cursor; 0 removes it.
void setCursor(int kind);
// Ends every busy phase at once and removes one level of override cursor.
void resetCursor();
// The nesting depth of busy phases (0 when none).
int busyCount();

} // namespace CursorManager

// Shows the wait cursor for its lifetime. Starting it processes pending events once so that the
// cursor shows before the operation blocks; callers must not let a command run twice meanwhile.
class WaitCursorGuard
{
public:
    WaitCursorGuard();
    ~WaitCursorGuard();
    WaitCursorGuard(const WaitCursorGuard&) = delete;
    WaitCursorGuard& operator=(const WaitCursorGuard&) = delete;
};
