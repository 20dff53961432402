// The machine-wide switch for downloading media from web links. Writing it needs the rights to
// change the system-wide settings; the outcome is printed for the user who asked from a terminal.
// GUI thread, during start-up.
#pragma once

class QTextStream;

// Writes "EnableWebLinks" into the system-wide settings of the application and prints
// "Opening weblinks was enabled" / "... disabled", or "Enabling/disabling weblinks requires admin
// rights." when the system-wide settings cannot be written. Returns whether it was written.
bool setWebLinksEnabled(bool enable, QTextStream& out);
