// The per-window update hub of a document window as its file session asks for it: the views'
// TimeRulerEventManager behind the engine's ViewUpdateHub interface, with the session and the
// engine answering what the hub needs to know. The application registers it once at start-up;
// every session window made afterwards gets one. GUI thread.
#pragma once

class TimeRulerEventManager;
class ViewUpdateHub;

// Makes every new session window's update hub a TimeRulerEventManager.
void registerSessionUpdateHubs();

// The views' hub behind a session window's update hub; null for a hub made elsewhere.
TimeRulerEventManager* sessionEventManager(ViewUpdateHub* hub);
