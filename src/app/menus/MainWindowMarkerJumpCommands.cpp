// The command that brings the active document's current marker into view: zoomed to it with a
// small margin, selected, in a glide.
#include "app/core/MainWindow.h"

#include "Engine/engine/AppEngine.h"

void MainWindow::OnMarkersZoomtocurrentmarker()
{
    AppEngine* engine = AppEngine::global();
    if (engine && engine->hasImplementation() && engine->hasActiveFileSession())
        engine->jumpToActiveMarker();
}
