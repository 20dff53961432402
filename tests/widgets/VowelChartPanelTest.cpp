// The vowel chart's control strip and its interval painter: toolbar order and height changes of
// the strip; shading, interval line geometry, label languages and the pushing apart of labels.
#include "widgets/VowelChartIntervalPainter.h"
#include "widgets/VowelChartPanel.h"

#include "options/ColorTable.h"
#include "options-gui/QColorForms.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QAction>
#include <QImage>
#include <QPainter>
#include <QToolBar>

#include <map>
#include <memory>

namespace VowelChartPanelTestDetail {

class FakePanelHost : public VowelChartPanelHost
{
public:
    QAction* actionById(Commands::Id command) override
    {
        auto& slot = actions[command];
        if (!slot)
            slot = std::make_unique<QAction>(QString::fromStdWString(commandIdName(command)));
        return slot.get();
    }
    int toolbarIconSize() const override { return 16; }
    void updateActionStates(const std::vector<Commands::Id>& commands) override
    {
        QStringList names;
        for (Commands::Id command : commands)
            names.push_back(QString::fromStdWString(commandIdName(command)));
        updated.push_back(names);
    }

    std::map<int, std::unique_ptr<QAction>> actions;
    std::vector<QStringList> updated;
};

struct PainterRig
{
    explicit PainterRig(bool english, std::pair<double, double> x = {200, 1200}, std::pair<double, double> y = {400, 3000})
        : image(400, 400, QImage::Format_RGB32), painter(&image),
          intervals(&painter, 400, 400, english, 40, 360, x, y, true)
    {
        image.fill(Qt::white);
    }
    QImage image;
    QPainter painter;
    VowelChartIntervalPainter intervals;
};

} // namespace VowelChartPanelTestDetail

using namespace VowelChartPanelTestDetail;

TEST(VowelChartPanel, ToolbarHoldsTheChartCommandsInOrderWithSeparators)
{
    FakePanelHost host;
    VowelChartPanel panel(nullptr, &host);
    ASSERT_NE(panel.toolbar(), nullptr);
    QStringList layout;
    for (QAction* action : panel.toolbar()->actions())
        layout << (action->isSeparator() ? QStringLiteral("|") : action->text());
    EXPECT_EQ(layout, (QStringList{"ID_SOUNDGENERATOR_RECORD", "|", "ID_VOWELCHART_ADDNODES", "ID_VOWELCHART_DELETENODE",
                                   "|", "ID_VOWELCHARTCONTEXT_SHOWRESONANCEMATRIX", "ID_FREQSCALE_DELETEALLRULERS", "|",
                                   "ID_EDIT_GENERATESOUND"}));
    panel.onToolbarStatusChanged();
    ASSERT_EQ(host.updated.size(), 1u);
    EXPECT_EQ(host.updated[0], (QStringList{"ID_SOUNDGENERATOR_STARTPLAYBACK", "ID_SOUNDGENERATOR_RECORD",
                                            "ID_VOWELCHART_ADDNODES", "ID_VOWELCHART_DELETENODE"}));
}

TEST(VowelChartPanel, HeightFollowsTheProfileControls)
{
    FakePanelHost host;
    VowelChartPanel panel(nullptr, &host);
    const int closed = panel.height();
    EXPECT_TRUE(panel.m_profileWidget->isHidden());
    panel.showProfileControls(true);
    EXPECT_FALSE(panel.m_profileWidget->isHidden());
    EXPECT_GT(panel.height(), closed);
    panel.showProfileControls(false);
    EXPECT_EQ(panel.height(), closed);
    EXPECT_EQ(panel.m_saveSchemeButton->text(), QStringLiteral("Rename / Copy"));
    EXPECT_EQ(panel.m_isReadOnlyCheckBox->objectName(), QStringLiteral("m_isReadOnlyCheckBox"));
}

TEST(VowelChartIntervalPainter, LabelsFollowTheLanguageAndRowsWithoutGermanTextStayAsTheyAre)
{
    const struct
    {
        bool english;
        int row;
        const char* text;
    } cases[] = {
        {true, 0, "unison 1:1"}, {false, 0, "Prime 1:1"}, {true, 12, "fifth 3:2"},   {false, 12, "Quinte 3:2"},
        {true, 18, "7:2"},       {false, 18, "7:2"},      {true, 17, "1 oct. + major third 5:2"},
    };
    for (const auto& c : cases) {
        PainterRig rig(c.english);
        rig.intervals.drawIntervals(false);
        ASSERT_EQ(rig.intervals.labels().size(), 31u);
        EXPECT_EQ(rig.intervals.labels()[size_t(c.row)].text, QString::fromUtf8(c.text)) << c.row << c.english;
    }
}

TEST(VowelChartIntervalPainter, HiddenDrawsOnlyTheShadingBelowTheUnisonLine)
{
    PainterRig rig(true);
    rig.intervals.shadeBelowUnison();
    rig.intervals.drawIntervals(true);
    EXPECT_TRUE(rig.intervals.labels().empty());
    const QColor shade = tableQColor(77);
    // Right of where the unison line enters (F1 = F2 = 400 Hz) and near the bottom: F1 > F2.
    const int entryX = int(rig.intervals.imageX(400.0));
    EXPECT_EQ(rig.image.pixelColor(390, 355), shade);
    // Left of the entry nothing is shaded; the upper left stays white (no lines drawn).
    EXPECT_EQ(rig.image.pixelColor(entryX - 20, 355), QColor(Qt::white));
    EXPECT_EQ(rig.image.pixelColor(60, 20), QColor(Qt::white));
}

TEST(VowelChartIntervalPainter, AFlatLineEntersAtTheBottomAndASteepOneAtTheLeftEdge)
{
    PainterRig rig(true);
    rig.intervals.drawIntervals(false);
    // Unison (ratio 1): 1 x 200 < 400, so it enters through the bottom at x = 400 / 1 Hz; its
    // line is drawn there in colour index 0.
    const QPointF bottomEntry(rig.intervals.imageX(400.0), rig.intervals.imageY(400.0));
    EXPECT_NEAR(bottomEntry.y(), 360.0, 1.0);
    EXPECT_EQ(rig.image.pixelColor(int(bottomEntry.x()) + 1, int(bottomEntry.y()) - 1).red() < 255, true);
    // A ratio of 3:2 enters at x = 400 / 1.5 Hz, not at the margin.
    const double fifthX = rig.intervals.imageX(400.0 / 1.5);
    EXPECT_GT(fifthX, 41.0);
    // The octave 2:1 starts on the left edge (2 x 200 >= 400): its label starts at the margin.
    EXPECT_NEAR(rig.intervals.labels()[1].x, 40.0, 0.5);
    // Labels of lines entering from the bottom start at their entry point or right of it.
    EXPECT_GE(rig.intervals.labels()[12].x, fifthX - 20.0);
}

TEST(VowelChartIntervalPainter, AnOverlappingLabelStartsTenPixelsAfterTheEarlierBox)
{
    // A narrow linear F1 range makes every line almost flat and starts them all on the left edge,
    // a few pixels apart, so later labels land on earlier ones unless pushed along their line.
    QImage image(400, 400, QImage::Format_RGB32);
    QPainter painter(&image);
    VowelChartIntervalPainter intervals(&painter, 400, 400, true, 40, 360, {100, 110}, {100, 1300}, false);
    intervals.drawIntervals(false);
    const auto& labels = intervals.labels();
    ASSERT_EQ(labels.size(), 31u);
    const QFontMetricsF metrics(painter.font());
    auto width = [&](size_t i) { return metrics.boundingRect(labels[i].text).width(); };
    auto moved = [&](size_t i) { return labels[i].x > 40.5f; };
    size_t first = 0;
    while (first < labels.size() && !moved(first))
        ++first;
    ASSERT_LT(first, labels.size()) << "some label had to be moved";
    // Its new start is 10 pixels past the right edge of one of the earlier, unmoved boxes.
    bool found = false;
    for (size_t j = 0; j < first; ++j)
        found = found || std::abs(labels[first].x - (labels[j].x + width(j) + 10.0)) < 1.5;
    EXPECT_TRUE(found) << labels[first].text.toStdString() << " at " << labels[first].x;
}
