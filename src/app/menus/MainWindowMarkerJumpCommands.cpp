// The commands that bring markers of the active document into view: its current marker (zoomed
// to it with a small margin, selected, in a glide) and the marker before or after its cursor.
#include "app/core/MainWindow.h"

#include "engine/control/facade/AppEngine.h"

void MainWindow::OnMarkersZoomtocurrentmarker()
{
    AppEngine* engine = AppEngine::global();
    if (engine && engine->hasImplementation() && engine->hasActiveFileSession())
        engine->jumpToActiveMarker();
}

namespace MainWindowMarkerJumpDetail {

AppEngine* steppingEngine()
{
    AppEngine* engine = AppEngine::global();
    return engine && engine->hasImplementation() ? engine : nullptr;
}

} // namespace MainWindowMarkerJumpDetail

void MainWindow::OnMarkerPrevious()
{
    if (AppEngine* engine = MainWindowMarkerJumpDetail::steppingEngine())
        engine->goToPreviousMarker(false);
}

void MainWindow::OnMarkerNext()
{
    if (AppEngine* engine = MainWindowMarkerJumpDetail::steppingEngine())
        engine->goToNextMarker(false);
}

void MainWindow::OnMarkersZoomtopreviousmarker()
{
    if (AppEngine* engine = MainWindowMarkerJumpDetail::steppingEngine())
        engine->goToPreviousMarker(true);
}

void MainWindow::OnMarkersZoomtonextmarker()
{
    if (AppEngine* engine = MainWindowMarkerJumpDetail::steppingEngine())
        engine->goToNextMarker(true);
}
