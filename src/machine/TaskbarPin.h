#pragma once
// The one-shot request to pin the program to the taskbar, asked for by the boolean
// "RequestTaskbarPin" of the settings store (written by whatever installs the program). Linux
// desktops offer programs no such request: the flag is consumed and the answer logged.

// GUI thread, after start-up: removes the flag (and syncs the store) and logs once that pinning
// is not supported; without the flag it does nothing.
void requestTaskbarPin();
