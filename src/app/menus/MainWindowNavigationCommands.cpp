// The main window's own moves on the time axis of the active recording: to its start or end, and
// zooming in or out, either around the engine's anchor (a pending hover frame, else a visible
// cursor, else the middle) or around the mouse pointer, which the panes under it handle as a
// wheel turn with the middle button held.
#include "app/core/MainWindow.h"

#include "engine/control/facade/AppEngine.h"
#include "render/MultiOpenGLMdiParentWindow.h"

#include <QCoreApplication>
#include <QCursor>
#include <QPointingDevice>
#include <QWheelEvent>

namespace MainWindowNavigationDetail {

// The engine's implementation when there is an active recording to move on.
AppEngine* navigationEngine()
{
    AppEngine* engine = AppEngine::global();
    if (!engine || !engine->hasImplementation() || !engine->hasActiveFileSession())
        return nullptr;
    return engine;
}

// A wheel notch with the middle button held at the pointer, when the pointer is over the drawing
// window. The test is on the window's own rectangle: the mapped point is in the window's
// coordinates, while its geometry is placed in its parent's.
void wheelAtPointer(QWindow* drawing, int angle)
{
    if (!drawing)
        return;
    const QPoint global = QCursor::pos();
    const QPoint local = drawing->mapFromGlobal(global);
    if (!QRect(QPoint(0, 0), drawing->size()).contains(local))
        return;
    QWheelEvent wheel(QPointF(local), QPointF(global), QPoint(0, 0), QPoint(0, angle), Qt::MiddleButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false, Qt::MouseEventNotSynthesized,
                      QPointingDevice::primaryPointingDevice());
    QCoreApplication::sendEvent(drawing, &wheel);
}

} // namespace MainWindowNavigationDetail

void MainWindow::OnToolsRewindStartOfFile()
{
    AppEngine* engine = AppEngine::global();
    if (engine && engine->hasImplementation())
        engine->goToBeginning(true);
}

void MainWindow::OnToolsForwardEndOfFile()
{
    if (AppEngine* engine = MainWindowNavigationDetail::navigationEngine())
        engine->goToEnd(true);
}

void MainWindow::OnToolsZoomin()
{
    if (AppEngine* engine = MainWindowNavigationDetail::navigationEngine())
        engine->zoomInAtHover(-1);
}

void MainWindow::OnToolsZoomout()
{
    if (AppEngine* engine = MainWindowNavigationDetail::navigationEngine())
        engine->zoomOutAtHover(-1);
}

void MainWindow::OnZoominCurrent()
{
    MainWindowNavigationDetail::wheelAtPointer(m_mdiWindow.data(), 120);
}

void MainWindow::OnZoomoutCurrent()
{
    MainWindowNavigationDetail::wheelAtPointer(m_mdiWindow.data(), -120);
}
