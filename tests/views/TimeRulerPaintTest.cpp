// The time ruler and its time scale drawn in a document on the OpenGL window, read back: the
// ruler's background, the selection fill, the range box frame, and the scale's band under the
// selection.

#include "options/ColorTable.h"
#include "render/MdiPaneManager.h"
#include "render/MultiOpenGLMdiParentWindow.h"
#include "views/AnalyzerDisplayModes.h"
#include "views/TimeRulerTimeScale.h"
#include "views/TimeRulerView.h"

#include "views/fakes/FakeViewSession.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <cstdlib>
#include <memory>

namespace TimeRulerPaintTestDetail {

using namespace ViewFakes;

QImage renderFrame(MultiOpenGLMdiParentWindow& window)
{
    QImage frame;
    window.grabTarget = &frame;
    window.update();
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(&window, &request);
    window.grabTarget = nullptr;
    return frame;
}

::testing::AssertionResult near(QColor actual, QColor expected)
{
    const int tolerance = 2;
    if (std::abs(actual.red() - expected.red()) <= tolerance && std::abs(actual.green() - expected.green()) <= tolerance
        && std::abs(actual.blue() - expected.blue()) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.name().toStdString() << " instead of " << expected.name().toStdString();
}

TEST(TimeRulerPaint, RulerAndScaleShowSelectionRangeBoxAndBand)
{
    Session session;
    Engine engine{&session};
    Sessions sessions{&session};
    MdiPaneManager manager{&sessions};
    MultiOpenGLMdiParentWindow window{&manager};
    window.resize(1000, 84);
    window.setPaintingEnabled(true);
    window.show();
    QElapsedTimer clock;
    clock.start();
    while (!window.isExposed() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(window.isExposed());

    session.input.displayMode = AnalyzerDisplayModes::spectrogram();
    session.rulerModel.columnCount = 1000;
    session.timeRange.markerPair = FrameRange(96000, 192000);   // pixels 200 .. 400
    session.rulerModel.selection = session.timeRange.markerPair;
    session.box.current = FrameRange(288000, 384000);           // pixels 600 .. 800

    auto document = std::make_unique<MultiOpenGLWindow>(&window, nullptr, &session);
    session.view.window = document.get();
    manager.rebuildFromSessions();
    auto* ruler = new TimeRulerView(&session, document.get(), 2);
    auto* scale = new TimeRulerTimeScale(&session, document.get(), ruler, 3);
    scale->valueMin = 0.0;
    scale->valueMax = 10.0;
    document->sortPanes();
    renderFrame(window);
    document->setGeometry(session.paneRect());
    ruler->setGeometry(QRect(0, 0, 1000, 60));
    scale->setGeometry(QRect(0, 60, 1000, 24));
    const QImage frame = renderFrame(window);
    ASSERT_EQ(frame.size(), QSize(1000, 84));
    ASSERT_TRUE(document->initialised);
    if (const char* path = std::getenv("QD_VIEW_SNAPSHOT"))
        frame.save(QString::fromLocal8Bit(path));

    const QColor background = ColorTable::qColor(29);
    const QColor selected = ColorTable::qColor(9);
    const QColor box = ColorTable::qColor(73);
    const QColor band = ColorTable::qColor(69);
    const QColor scaleBackground = ColorTable::qColor(68);
    struct Probe
    {
        QPoint at;
        QColor expected;
        const char* what;
    };
    const Probe probes[] = {
        {{100, 30}, background, "ruler background"},
        {{300, 30}, selected, "selection fill"},
        {{450, 30}, background, "right of the selection"},
        {{601, 30}, box, "box's left side"},
        {{799, 30}, box, "box's right side"},
        {{700, 1}, box, "box's top"},
        {{700, session.box.screenRect.bottom - 2}, box, "box's bottom, above the marker strip"},
        {{700, 30}, background, "inside the box"},
        {{590, 30}, background, "left of the box"},
        {{305, 62}, band, "scale band under the selection"},
        {{150, 62}, scaleBackground, "scale background"},
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(near(frame.pixelColor(p.at), p.expected)) << p.what;
    EXPECT_EQ(ruler->rangeBoxLeft, 600);
    EXPECT_EQ(ruler->rangeBoxRight, 800);
    document.reset();
}

} // namespace TimeRulerPaintTestDetail
