// The per-window update hub of a document window as its file session asks for it: the views'
// TimeRulerEventManager behind the engine's ViewUpdateHub interface, with the session and the
// engine answering what the hub needs to know. The application registers it once at start-up;
// every session window made afterwards gets one. GUI thread.
#pragma once

// Makes every new session window's update hub a TimeRulerEventManager.
void registerSessionUpdateHubs();
