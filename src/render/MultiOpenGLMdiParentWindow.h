#pragma once
// The single OpenGL window of the main window. It draws a frame only when asked to (something
// changed). Every frame it clears the surface, draws the separator between the pane groups, lets
// the visible document of each group paint itself, draws the image-export highlight and finally
// the panes' texts and QPainter overlays. It routes
// every pointer, wheel, context-menu and drop event to the document under the mouse (or to the
// document holding the mouse). GUI thread, except requestUpdateFromThread.

#include "Engine/audio/EngineListeners.h"
#include "render/LineSink.h"
#include "render/ShaderProgramCache.h"

#include <QColor>
#include <QFont>
#include <QOpenGLWindow>
#include <QPen>
#include <QPointer>
#include <QRect>
#include <QTimer>

#include <array>
#include <functional>
#include <vector>

class MdiPaneManager;
class MultiOpenGLWindow;
class OpenGLChildWindow;

namespace render {
class FileSession;
class MainAppWindow;
}

struct TextLayerEntry
{
    QPoint position;  // window device pixels, top-left origin
    QString text;
    OpenGLChildWindow* pane = nullptr;
    bool centred = false;
};

class MultiOpenGLMdiParentWindow : public QOpenGLWindow, public AppEngineListener, public CustomUIListener
{
    Q_OBJECT

public:
    static constexpr int TextLayerCount = 3;

    MultiOpenGLMdiParentWindow(MdiPaneManager* paneLayout, QWindow* parent = nullptr);
    ~MultiOpenGLMdiParentWindow() override;

    void requestUpdate();
    void requestUpdateFromThread();
    void setContinuousRendering(bool on);
    void setPaintingEnabled(bool on);
    void checkDevicePixelRatio();
    void hideHighlightRect();
    QImage grabHighlightRect();
    void customUIChanged() override;
    int lineSpacing(int layer) const { return textLineSpacing[static_cast<size_t>(layer)]; }
    // The main window's handler for dropped files; none by default.
    void setMainAppWindow(render::MainAppWindow* window) { mainAppWindow = window; }

    bool paintingEnabled = false;
    bool continuousRendering = false;
    ShaderProgramCache programCache;
    MdiPaneManager* paneLayout;
    LineSink frameSink;
    LineSink highlightSink;
    QRect highlightRect;
    bool highlightVisible = false;
    QImage* grabTarget = nullptr;
    QPointer<QObject> mouseGrabber;
    QPointer<MultiOpenGLWindow> hoverTarget;
    std::array<QPen, TextLayerCount> textPens;
    std::array<QFont, TextLayerCount> textFonts;
    std::array<int, TextLayerCount> textLineSpacing{};
    std::array<std::vector<TextLayerEntry>, TextLayerCount> textLayers;
    std::vector<MultiOpenGLWindow*> paintedDocuments;
    QColor backgroundColor;
    double devicePixelRatio = 1.0;
    render::MainAppWindow* mainAppWindow = nullptr;
    // Runs at the screen's rate while continuous rendering is on (the engine state's tick).
    std::function<void()> continuousTick;
    // Frames painted since the window was made (a still window adds none).
    long long framesDrawn = 0;
    // A frame was asked for while the render loop runs; the next tick draws it.
    bool framePending = false;

signals:
    void resized();
    void requestUpdateFromThreadSignal();

protected:
    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;
    void paintOverGL() override;
    bool event(QEvent* event) override;

private:
    bool dispatch(QEvent* event);
    MultiOpenGLWindow* documentOf(render::FileSession* session) const;
    MultiOpenGLWindow* currentDocument() const;
    render::FileSession* sessionUnder(const QPoint& position) const;
    void onContinuousTick();

    QTimer tickTimer;
};

// Before the application object: on Linux the xcb platform unless one was chosen (child GL
// windows, floating tool bars and cursor polling need it), and Mesa's software renderer when it
// is forced. Must run before the first GL context.
void prepareOpenGLPlatform();
