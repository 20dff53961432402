// The vibrato panes' grid on a real document window: a line in the "Tempered Line" colour across
// each pane at every labelled tick of the value scale beside it, none with "drawTempered" off,
// and after a wheel turn on a scale the lines move to its new ticks without another request.
#include "DocumentFixture.h"

#include "options/ColorTable.h"
#include "options-gui/QColorForms.h"
#include "render/MdiPaneManager.h"
#include "render/MultiOpenGLMdiParentWindow.h"
#include "views/document/FileSessionViewAdapter.h"
#include "views/ValueScales.h"
#include "views/VibratoView.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace VibratoGridTest {

constexpr int kRate = 16000;

// Two seconds of a steady 220 Hz tone.
bool writeSteadyTone(const QString& path)
{
    return DocumentTest::writeSineWav(path, kRate, 2 * kRate, 220.0, 12000.0);
}

class GridDocuments final : public render::FileSessionManagerBase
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

class GridMainWindow final : public DocumentMainWindow
{
public:
    explicit GridMainWindow(MultiOpenGLMdiParentWindow* window) : window(window) {}
    MultiOpenGLMdiParentWindow* glWindow() override { return window; }
    QWidget* mainWidget() override { return nullptr; }
    bool activatePane(int) override { return true; }
    void refreshActiveDocument() override {}
    void updateActions() override {}
    void refreshDocumentState() override {}
    void startDeferredUpdateTimer() override {}
    void startFollowUpTimer() override {}
    void pitchCacheUpdateStarted() override {}
    void pitchCacheUpdateFinished() override {}
    void activateDocumentAt(const QPoint&) override {}
    QRect dockedPanelsRect() override { return QRect(); }

    MultiOpenGLMdiParentWindow* window;
};

bool nearColour(QRgb pixel, uint32_t packed, int tolerance)
{
    const QColor want = fromColorRef(packed);
    return std::abs(qRed(pixel) - want.red()) + std::abs(qGreen(pixel) - want.green()) +
               std::abs(qBlue(pixel) - want.blue()) <= tolerance;
}

class VibratoGridRowsTest : public DocumentTest::DocumentFixture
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
        DocumentFixture::TearDown();
    }

    void openOnWindow(const QString& path)
    {
        manager = std::make_unique<MdiPaneManager>(&sessions);
        window = std::make_unique<MultiOpenGLMdiParentWindow>(manager.get());
        mainWindow = std::make_unique<GridMainWindow>(window.get());
        installed = std::make_unique<DocumentTest::InstalledMainWindow>(mainWindow.get());
        window->resize(900, 600);
        window->setPaintingEnabled(true);
        window->show();
        QElapsedTimer clock;
        clock.start();
        while (!window->isExposed() && clock.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_TRUE(window->isExposed());

        openDocument(900, 600);
        FileSession* session = view->session();
        ASSERT_TRUE(session->openFile(path.toStdWString(), nullptr));
        sessions.session = view->viewSession();
        session->setLayoutRect(QRect(0, 0, 900, 600), false, true, 0);
        ASSERT_TRUE(view->commitChangesAndUpdateViews(true));
        manager->rebuildFromSessions();
        ASSERT_NE(view->paneHost(), nullptr);
    }

    // A frame painted on request.
    QImage requestedFrame()
    {
        QImage frame;
        window->grabTarget = &frame;
        window->update();
        QEvent request(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(window.get(), &request);
        window->grabTarget = nullptr;
        return frame.convertToFormat(QImage::Format_RGB32);
    }

    // The next frame that the window paints of its own accord within the time (null when none).
    QImage nextFrame(int waitMs = 1000)
    {
        QImage frame;
        window->grabTarget = &frame;
        QElapsedTimer clock;
        clock.start();
        while (frame.isNull() && clock.elapsed() < waitMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        window->grabTarget = nullptr;
        return frame.convertToFormat(QImage::Format_RGB32);
    }

    // Lets the window paint every frame it asked for until it stays idle.
    void settle()
    {
        for (int i = 0; i < 50 && !nextFrame(300).isNull(); ++i) {
        }
    }

    GridDocuments sessions;
    std::unique_ptr<MdiPaneManager> manager;
    std::unique_ptr<MultiOpenGLMdiParentWindow> window;
    std::unique_ptr<GridMainWindow> mainWindow;
    std::unique_ptr<DocumentTest::InstalledMainWindow> installed;
};

struct GridPane
{
    const char* name;
    VibratoView* view;
    VibratoScale* scale;
    GridRect rect;
};

// Rows of the frame (pane top + tick row) at which the scale's labelled ticks lie.
std::vector<int> tickRows(const GridPane& pane)
{
    std::vector<int> rows;
    for (double tick : pane.scale->tickList)
        rows.push_back(pane.rect.top + static_cast<int>(std::floor(tick)));
    return rows;
}

// Whether the whole row across the sampled columns shows the grid colour.
bool gridLineAt(const QImage& frame, const GridPane& pane, int y)
{
    for (int x : {pane.rect.left + pane.rect.width() / 5, pane.rect.left + pane.rect.width() / 2,
                  pane.rect.right - pane.rect.width() / 5})
        if (!nearColour(frame.pixel(x, y), pane.view->stripeColour, 6))
            return false;
    return true;
}

bool nearAnyOf(int y, const std::vector<int>& rows, int distance)
{
    for (int r : rows)
        if (std::abs(r - y) <= distance)
            return true;
    return false;
}

TEST_F(VibratoGridRowsTest, GridLinesLieAtTheScalesLabelledTicksOnlyWhileTemperedLinesAreDrawn)
{
    const QString path = dir.filePath(QStringLiteral("steady.wav"));
    ASSERT_TRUE(writeSteadyTone(path));
    options().analyzerDisplayMode = 3;
    options().windowLayout.windowVisibility = 0x16157Fu | 0x8000000u;
    options().windowLayout.waveViewHeight2 = 0.5;
    options().drawTempered = true;
    options().analyzerDisplayType().setShowVibratoCycles(false);
    // Ranges whose ticks are not placed symmetrically about the middle, so a grid counted from the
    // wrong edge misses them.
    options().vibratoDisplay.vibratoFreqMin = 0.0;
    options().vibratoDisplay.vibratoFreqMax = 13.0;
    options().vibratoDisplay.vibratoExtentMin = 0.0;
    options().vibratoDisplay.vibratoExtentMax = 170.0;
    openOnWindow(path);
    if (HasFatalFailure())
        return;

    auto* rateScale = view->paneAs<VibratoRateScale>(PaneIds::VibratoRateScale);
    auto* extentScale = view->paneAs<VibratoExtentScale>(PaneIds::VibratoExtentScale);
    ASSERT_NE(rateScale, nullptr);
    ASSERT_NE(extentScale, nullptr);
    const GridPane panes[] = {
        {"rate", view->paneAs<VibratoRateView>(PaneIds::VibratoRate), rateScale,
         view->layoutTree().item(PaneIds::VibratoRate).rect},
        {"extent", view->paneAs<VibratoExtentView>(PaneIds::VibratoExtent), extentScale,
         view->layoutTree().item(PaneIds::VibratoExtent).rect},
    };
    for (const GridPane& pane : panes) {
        ASSERT_NE(pane.view, nullptr) << pane.name;
        EXPECT_EQ(pane.view->gridRows, &pane.scale->tickList) << pane.name;
        // The scale stands beside its pane with the same top edge, so its rows are the pane's rows.
        EXPECT_EQ(pane.scale->geometry.top(), pane.rect.top) << pane.name;
        ASSERT_GT(pane.rect.height(), 60) << pane.name;
        ASSERT_FALSE(nearColour(fromColorRef(pane.view->background).rgb(), pane.view->stripeColour, 6)) << pane.name;
    }

    settle();
    const QImage frame = requestedFrame();
    if (const char* snapshot = std::getenv("QD_VIEW_SNAPSHOT"))
        frame.save(QString::fromLocal8Bit(snapshot));

    for (const GridPane& pane : panes) {
        const std::vector<int> rows = tickRows(pane);
        ASSERT_GE(rows.size(), 3u) << pane.name;
        for (int y : rows) {
            if (y >= pane.rect.bottom)
                continue;  // a tick on the bottom edge lies just below the pane
            EXPECT_TRUE(gridLineAt(frame, pane, y)) << pane.name << " tick row " << y;
            // The scale draws its own tick there, in the scale's colour, at its axis edge.
            const int axis = pane.scale->geometry.right();
            bool scaleTick = false;
            for (int x = axis - 6; x <= axis; ++x)
                scaleTick = scaleTick || nearColour(frame.pixel(x, y), ColorTable::color(70), 40);
            EXPECT_TRUE(scaleTick) << pane.name << " scale tick at row " << y;
        }
        // Between two ticks, and where the ticks would lie counted from the other edge, nothing.
        int lines = 0;
        for (int y = pane.rect.top; y < pane.rect.bottom; ++y) {
            const bool line = gridLineAt(frame, pane, y);
            lines += line ? 1 : 0;
            if (!nearAnyOf(y, rows, 0)) {
                EXPECT_FALSE(line) << pane.name << " line at row " << y << " away from every tick";
            }
        }
        EXPECT_GE(lines, int(rows.size()) - 1) << pane.name;
    }

    options().drawTempered = false;
    const QImage plain = requestedFrame();
    for (const GridPane& pane : panes)
        for (int y = pane.rect.top; y < pane.rect.bottom; ++y)
            EXPECT_FALSE(gridLineAt(plain, pane, y)) << pane.name << " line at row " << y << " with tempered lines off";
}

TEST_F(VibratoGridRowsTest, AWheelTurnOnTheScaleMovesTheGridToItsNewTicksInTheFollowingFrame)
{
    const QString path = dir.filePath(QStringLiteral("steady.wav"));
    ASSERT_TRUE(writeSteadyTone(path));
    options().analyzerDisplayMode = 3;
    options().windowLayout.windowVisibility = 0x16157Fu | 0x8000000u;
    options().windowLayout.waveViewHeight2 = 0.5;
    options().vibratoDisplay.setShowExtent(false);
    options().drawTempered = true;
    options().analyzerDisplayType().setShowVibratoCycles(false);
    options().vibratoDisplay.vibratoFreqMin = 0.0;
    options().vibratoDisplay.vibratoFreqMax = 10.0;
    openOnWindow(path);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(view->paneAs<VibratoExtentView>(PaneIds::VibratoExtent), nullptr);
    auto* scale = view->paneAs<VibratoRateScale>(PaneIds::VibratoRateScale);
    ASSERT_NE(scale, nullptr);
    const GridPane pane{"rate", view->paneAs<VibratoRateView>(PaneIds::VibratoRate), scale,
                        view->layoutTree().item(PaneIds::VibratoRate).rect};
    ASSERT_NE(pane.view, nullptr);
    settle();
    const std::vector<int> before = tickRows(pane);
    ASSERT_GE(before.size(), 3u);

    // Zooming out about the bottom edge (0 Hz): the range grows to 0 .. 20 Hz and the ticks move.
    // The frame the wheel asks for draws the pane before the scale finds its new ticks; the scale
    // then asks for the frame that shows them.
    scale->wheel(0, -1200, scale->axisLength());
    EXPECT_DOUBLE_EQ(options().vibratoDisplay.vibratoFreqMax, 20.0);
    ASSERT_FALSE(nextFrame().isNull()) << "the wheel turn asked for no frame";
    const std::vector<int> after = tickRows(pane);
    ASSERT_NE(after, before);
    const QImage frame = nextFrame();
    ASSERT_FALSE(frame.isNull()) << "no frame followed the scale's new ticks";
    if (const char* snapshot = std::getenv("QD_VIEW_SNAPSHOT2"))
        frame.save(QString::fromLocal8Bit(snapshot));
    for (int y : after) {
        if (y < pane.rect.bottom) {
            EXPECT_TRUE(gridLineAt(frame, pane, y)) << "new tick row " << y;
        }
    }
    for (int y : before) {
        if (y < pane.rect.bottom && !nearAnyOf(y, after, 0)) {
            EXPECT_FALSE(gridLineAt(frame, pane, y)) << "old tick row " << y;
        }
    }
}

} // namespace VibratoGridTest
