// The formant-path timeline over a real engine: the cursor and its clamping at the margins, the
// time and path mapping, dragging nodes (the first stays, others clamp to the ends) and scrubbing,
// which sets the generator's formants from the path at every move.
#include "views/FormantPathTimeline.h"

#include "engine/store/database/MarkerDB.h"
#include "engine/control/facade/AppEngine.h"
#include "engine/control/facade/EngineListeners.h"
#include "options/ToneGeneratorOptions.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>
#include <memory>

namespace FormantPathTimelineTestDetail {

struct ChangeCounter : AppEngineListener
{
    void onToneGeneratorChanged(bool) override { ++changes; }
    int changes = 0;
};

class Timeline : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QStandardPaths::setTestModeEnabled(true);
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(db.openOrCreateFileMarkerDB(dir.filePath(QStringLiteral("hxMetaData.db")).toStdWString()));
        engine = std::make_unique<AppEngine>(false, true);
        engine->createImplementation(false, &db);
        Options::ToneGeneratorOptions& tone = engine->toneGeneratorOptions();
        tone.duration = 5.0;
        tone.nodes.clear();
        const double formants[3][2] = {{300, 2200}, {700, 1200}, {400, 800}};
        for (int i = 0; i < 3; ++i) {
            ResonanceNode node;
            node.setFiltersWithFormants(formants[i][0], formants[i][1], node);
            node.filters().resize(2);
            for (int k = 0; k < 2; ++k) {
                node.filters()[size_t(k)].frequency = formants[i][k];
                node.filters()[size_t(k)].enabled = true;
            }
            node.setTimeFraction(i / 2.0);
            tone.nodes.push_back(node);
        }
        tone.selectedNodeIndex = -1;
        // The generator's current set: the path moves its enabled formants.
        tone.defaultNode.filters() = tone.nodes[0].filters();
        counter = std::make_unique<ChangeCounter>();
        timeline = std::make_unique<FormantPathTimeline2>(nullptr, engine.get());
        // An axis of 400 pixels between the two 15-pixel margins.
        timeline->resize(431, 60);
        timeline->show();
        QCoreApplication::processEvents();
        timeline->refresh();
    }
    void TearDown() override
    {
        timeline.reset();
        counter.reset();
        engine.reset();
    }
    void send(QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, at, timeline->viewport()->mapToGlobal(at),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(timeline->viewport(), &event);
    }
    double lowY() const { return timeline->height() - 3.0; }

    QTemporaryDir dir;
    MarkerDB db;
    std::unique_ptr<AppEngine> engine;
    std::unique_ptr<ChangeCounter> counter;
    std::unique_ptr<FormantPathTimeline2> timeline;
};

} // namespace FormantPathTimelineTestDetail

using FormantPathTimelineTestDetail::Timeline;

TEST_F(Timeline, MapsTheMiddleToHalfTheDurationAndClampsThePressToTheMargins)
{
    EXPECT_NEAR(timeline->timeAtX(215), 2.5, 1e-9);
    EXPECT_NEAR(timeline->fractionAtX(215), 0.5, 1e-9);
    EXPECT_NEAR(timeline->timeAtX(15), 0.0, 1e-9);
    EXPECT_NEAR(timeline->timeAtX(415), 5.0, 1e-9);

    send(QEvent::MouseButtonPress, QPointF(5, lowY()), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(timeline->cursorX(), 15.0);
    EXPECT_TRUE(timeline->isScrubbing());
    send(QEvent::MouseButtonRelease, QPointF(5, lowY()), Qt::NoButton);
    EXPECT_LT(timeline->cursorX(), 0.0);
    send(QEvent::MouseButtonPress, QPointF(430, lowY()), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(timeline->cursorX(), 431.0 - 15.0);
    send(QEvent::MouseButtonRelease, QPointF(430, lowY()), Qt::NoButton);
}

TEST_F(Timeline, ScrubbingSetsTheGeneratorsFormantsFromThePathAtEveryMove)
{
    Options::ToneGeneratorOptions& tone = engine->toneGeneratorOptions();
    FormantPath reference;
    reference.build(tone);
    send(QEvent::MouseButtonPress, QPointF(15, lowY()), Qt::LeftButton);
    ASSERT_GE(tone.currentFilters().filters.size(), 2u);
    EXPECT_NEAR(tone.currentFilters().filters[0].frequency, 300.0, 1.0) << "the start of the path";
    double previous = tone.currentFilters().filters[0].frequency;
    int changes = counter->changes;
    // Across the glide after the middle node every move gives new formants, those of the path.
    const FormantPathSegment& glide = reference.pathSegments().at(1);
    ASSERT_GT(timeline->xAtFraction(glide.end) - timeline->xAtFraction(glide.start), 8.0);
    for (int k = 1; k <= 4; ++k) {
        const double x = std::round(timeline->xAtFraction(glide.start + k * (glide.end - glide.start) / 5.0));
        send(QEvent::MouseMove, QPointF(x, lowY()), Qt::LeftButton);
        const double expected = reference.formantsAt(timeline->fractionAtX(x)).filters()[0].frequency;
        EXPECT_GT(counter->changes, changes) << x;
        EXPECT_NEAR(tone.currentFilters().filters[0].frequency, expected, 1e-6) << x;
        EXPECT_NE(tone.currentFilters().filters[0].frequency, previous) << x;
        changes = counter->changes;
        previous = tone.currentFilters().filters[0].frequency;
    }
    send(QEvent::MouseButtonRelease, QPointF(300, lowY()), Qt::NoButton);
    EXPECT_FALSE(timeline->isScrubbing());
}

TEST_F(Timeline, TheFirstNodeStaysAndADraggedNodeClampsToTheEnds)
{
    Options::ToneGeneratorOptions& tone = engine->toneGeneratorOptions();
    const auto& nodes = timeline->pathNodes();
    ASSERT_EQ(nodes.size(), 3u);
    const QPointF first = nodes[0]->pos();
    EXPECT_NEAR(first.x(), 15.0, 0.5);
    send(QEvent::MouseButtonPress, first, Qt::LeftButton);
    send(QEvent::MouseMove, first + QPointF(60, 0), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, first + QPointF(60, 0), Qt::NoButton);
    EXPECT_EQ(nodes[0]->pos(), first);
    EXPECT_DOUBLE_EQ(tone.nodes[0].timeFraction, 0.0);

    // Node 1 dragged far to the left stops at the start, node 2 far to the right at the end.
    const QPointF middle = nodes[1]->pos();
    send(QEvent::MouseButtonPress, middle, Qt::LeftButton);
    EXPECT_EQ(tone.selectedNodeIndex, 1);
    send(QEvent::MouseMove, QPointF(-100, middle.y()), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, QPointF(-100, middle.y()), Qt::NoButton);
    EXPECT_DOUBLE_EQ(tone.nodes[1].timeFraction, 0.0);
    const QPointF last = timeline->pathNodes()[2]->pos() - QPointF(3, 0);
    send(QEvent::MouseButtonPress, last, Qt::LeftButton);
    EXPECT_EQ(tone.selectedNodeIndex, 2);
    send(QEvent::MouseMove, last - QPointF(100, 0), Qt::LeftButton);
    send(QEvent::MouseMove, last + QPointF(400, 0), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, last + QPointF(400, 0), Qt::NoButton);
    EXPECT_DOUBLE_EQ(tone.nodes[2].timeFraction, 1.0);
}
