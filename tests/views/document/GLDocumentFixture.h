#pragma once
// The document fixture on the main OpenGL window, as the program shows a document: the window is
// shown on the virtual display, a sound file is opened into a new document laid out over the
// whole window, and frames are rendered and read back. The panes reach the engine through the
// program's own EngineViewAdapter.

#include "DocumentFixture.h"

#include "render/MdiPaneManager.h"
#include "render/MultiOpenGLMdiParentWindow.h"
#include "views/document/DocumentMainWindow.h"
#include "views/document/EngineViewAdapter.h"
#include "views/document/FileSessionViewAdapter.h"
#include "views/document/HitTestGrid.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>

#include <cstdlib>
#include <map>

namespace DocumentTest {

// The one document's session as the main OpenGL window asks for it.
class OneDocument final : public render::FileSessionManagerBase
{
public:
    void activateFileSessionByNumber(int) override {}
    int fileSessionCount() const override { return session ? 1 : 0; }
    render::FileSession* fileSessionByNumber(int number) const override
    {
        return session && number == session->windowNumber() ? session : nullptr;
    }
    render::FileSession* fileSessionAt(int index) const override { return index == 0 ? session : nullptr; }
    bool hasCurrentFileSession() const override { return session != nullptr; }
    render::FileSession* currentFileSession() const override { return session; }
    render::FileSession* session = nullptr;
};

class GLMainWindow final : public DocumentMainWindow
{
public:
    explicit GLMainWindow(MultiOpenGLMdiParentWindow* window) : window(window) {}
    MultiOpenGLMdiParentWindow* glWindow() override { return window; }
    QWidget* mainWidget() override { return nullptr; }
    bool activatePane(int) override { return true; }
    void refreshActiveDocument() override {}
    void updateActions() override { ++updatePasses; }
    void refreshDocumentState() override {}
    void startDeferredUpdateTimer() override {}
    void startFollowUpTimer() override {}
    void pitchCacheUpdateStarted() override {}
    void pitchCacheUpdateFinished() override {}
    void activateDocumentAt(const QPoint&) override {}
    QRect dockedPanelsRect() override { return QRect(); }

    MultiOpenGLMdiParentWindow* window;
    int updatePasses = 0;
};

inline QImage renderFrame(MultiOpenGLMdiParentWindow& window)
{
    QImage frame;
    window.grabTarget = &frame;
    window.update();
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(&window, &request);
    window.grabTarget = nullptr;
    return frame.convertToFormat(QImage::Format_RGB32);
}

// The most frequent colour of a rectangle: the pane's background.
inline QRgb backgroundOf(const QImage& image, const GridRect& r)
{
    std::map<QRgb, int> counts;
    for (int y = r.top; y < r.bottom; y += 2)
        for (int x = r.left; x < r.right; x += 2)
            ++counts[image.pixel(x, y)];
    QRgb best = 0;
    int most = -1;
    for (const auto& [colour, count] : counts)
        if (count > most) {
            best = colour;
            most = count;
        }
    return best;
}

inline bool differs(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) > 24;
}

// Share of the pixels of a rectangle that differ from the pane's background.
inline double contentShare(const QImage& image, const GridRect& r)
{
    const QRgb background = backgroundOf(image, r);
    int differing = 0, total = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            ++total;
            differing += differs(image.pixel(x, y), background) ? 1 : 0;
        }
    return total ? double(differing) / total : 0.0;
}

// The main OpenGL window with one document on it, laid out over the whole window.
class GLDocumentFixture : public DocumentFixture
{
protected:
    void TearDown() override
    {
        // The controller goes before the window its panes draw on.
        delete view;
        view = nullptr;
        installed.reset();
        mainWindow.reset();
        window.reset();
        manager.reset();
        if (render::AppEngine::instance() == panesEngine.get())
            render::AppEngine::setInstance(nullptr);
        panesEngine.reset();
        DocumentFixture::TearDown();
    }

    // Shows the window, opens the sound file into a new document and lays it out.
    void openOnWindow(const QString& path, QSize size = QSize(900, 600))
    {
        // The panes reach the engine as the program's do.
        panesEngine = std::make_unique<EngineViewAdapter>(engine.get());
        render::AppEngine::setInstance(panesEngine.get());
        manager = std::make_unique<MdiPaneManager>(&sessions);
        window = std::make_unique<MultiOpenGLMdiParentWindow>(manager.get());
        mainWindow = std::make_unique<GLMainWindow>(window.get());
        installed = std::make_unique<InstalledMainWindow>(mainWindow.get());
        window->resize(size);
        window->setPaintingEnabled(true);
        window->show();
        QElapsedTimer clock;
        clock.start();
        while (!window->isExposed() && clock.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_TRUE(window->isExposed());

        openDocument(size.width(), size.height());
        FileSession* session = view->session();
        ASSERT_TRUE(session->openFile(path.toStdWString(), nullptr));
        sessions.session = view->viewSession();
        session->setLayoutRect(QRect(QPoint(0, 0), size), false, true, 0);
        ASSERT_TRUE(view->commitChangesAndUpdateViews(true));
        manager->rebuildFromSessions();
        ASSERT_NE(view->paneHost(), nullptr);
    }

    // Brings the views up to date, lets queued results arrive and renders a frame.
    QImage settle(int rounds)
    {
        QImage frame;
        for (int round = 0; round < rounds; ++round) {
            view->viewSession()->updateViews();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            frame = renderFrame(*window);
        }
        return frame;
    }

    const GridRect& paneRect(int paneId) const { return view->layoutTree().item(paneId).rect; }

    OneDocument sessions;
    std::unique_ptr<EngineViewAdapter> panesEngine;
    std::unique_ptr<MdiPaneManager> manager;
    std::unique_ptr<MultiOpenGLMdiParentWindow> window;
    std::unique_ptr<GLMainWindow> mainWindow;
    std::unique_ptr<InstalledMainWindow> installed;
};

} // namespace DocumentTest
