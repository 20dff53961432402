// A window showing one document with two panes, a selection, the image-export highlight and a
// pane text, for looking at the drawing layer on a real display.
#include "FakeDocuments.h"
#include "render/MdiPaneManager.h"
#include "render/MultiOpenGLMdiParentWindow.h"
#include "render/MultiOpenGLWindow.h"

#include <QGuiApplication>
#include <QPainter>
#include <QTimer>

namespace {

class ColourPane : public OpenGLChildWindow
{
public:
    ColourPane(MultiOpenGLWindow* host, int id, uint32_t colour) : OpenGLChildWindow(host, id), colour_(colour) {}
    bool backgroundColor(uint32_t& colour) const override
    {
        colour = colour_;
        return true;
    }
    bool drawsSelection() const override { return true; }
    std::pair<double, double> selectionPixelRange() const override { return {120.0, 260.0}; }
    void paintGL() override { addText(1, QPoint(10, 24), QStringLiteral("GL pane"), false); }

private:
    uint32_t colour_;
};

class PicturePane : public OpenGLBitmapChildWindow
{
public:
    using OpenGLBitmapChildWindow::OpenGLBitmapChildWindow;
    bool paintBitmap() override
    {
        if (imageValid)
            return false;
        QPainter painter(&image);
        painter.fillRect(image.rect(), QColor(20, 60, 120));
        painter.setPen(QPen(QColor(250, 200, 40), 3));
        for (int x = 0; x < image.width(); x += 4)
            painter.drawPoint(x, image.height() / 2 + static_cast<int>(40 * std::sin(x / 25.0)));
        imageValid = true;
        return true;
    }
};

struct Controller : MultiOpenGLWindow::MultiOpenGLParentView
{
    bool handleEvent(QEvent*) override { return false; }
    void setMouseHandlerPane(OpenGLChildWindow*) override {}
    void paintOver(QPainter*) override {}
    QRect selectionArea() const override { return {}; }
};

} // namespace

int main(int argc, char** argv)
{
    prepareOpenGLPlatform();
    QGuiApplication app(argc, argv);
    FakeSessions sessions;
    FakeSession* session = sessions.open(1);
    MdiPaneManager manager(&sessions);
    manager.rebuildFromSessions();
    MultiOpenGLMdiParentWindow window(&manager);
    window.resize(640, 400);
    Controller controller;
    MultiOpenGLWindow document(&window, &controller, session);
    session->view.window = &document;
    auto* upper = new ColourPane(&document, 1, 0xff303030u);
    auto* lower = new PicturePane(&document, 2);
    window.setPaintingEnabled(true);
    QObject::connect(&window, &MultiOpenGLMdiParentWindow::resized, [&] {
        const QRect d = session->paneRect();
        document.setGeometry(d);
        upper->setGeometry(QRect(d.x(), d.y(), d.width(), d.height() / 2));
        lower->setGeometry(QRect(d.x(), d.y() + d.height() / 2, d.width(), d.height() - d.height() / 2));
        document.setHighlightRect(QRect(d.width() / 2, 20, d.width() / 3, d.height() / 3));
        window.requestUpdate();
    });
    if (argc > 1)
        QTimer::singleShot(QString::fromLocal8Bit(argv[1]).toInt(), &app, &QCoreApplication::quit);
    return app.exec();
}
