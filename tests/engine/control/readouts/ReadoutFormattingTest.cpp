// How the pitch, vibrato and EGG read-outs format their values.
#include "fakes/ReadoutFixture.h"

namespace ReadoutFormattingTestDetail {

using ReadoutFakes::ReadoutFixture;
using ReadoutFormatting = ReadoutFixture;

// Checks the exact table cells that the read-outs write for given numbers: rounding, units, and
// what stands in for a missing value. The tests set values on the fake window, build the document
// and search it for cells, so the fakes decide each number and no signal is analysed. Values at
// the time position come from one set of fields and values of a marker range from another. The
// last test watches a side effect on the window instead of the text.
TEST_F(ReadoutFormatting, PitchAtThePosition)
{
    activate(0x20);
    // Each case has one value missing, so the two rows prove independent: 220.456 rounds to
    // 220.46, 199.994 to 199.99, and a zero becomes n/a without a unit cell.
    const struct
    {
        double pitch;
        double mean;
        const char* pitchCell;
        const char* meanCell;
    } cases[] = {
        {220.456, 0.0, "<tr><th>Pitch:</th><td>220.46</td><td class=\"unit\">Hz</td></tr>",
         "<tr><th>Mean Pitch at pos:</th><td>n/a</td></tr>"},
        {0.0, 199.994, "<tr><th>Pitch:</th><td>n/a</td></tr>",
         "<tr><th>Mean Pitch at pos:</th><td>199.99</td><td class=\"unit\">Hz</td></tr>"},
    };
    for (const auto& c : cases) {
        session.pitchTrack.pitch = c.pitch;
        session.pitchTrack.mean = c.mean;
        const QString doc = document();
        EXPECT_TRUE(doc.contains(QString::fromUtf8(c.pitchCell))) << doc.toStdString();
        EXPECT_TRUE(doc.contains(QString::fromUtf8(c.meanCell))) << doc.toStdString();
    }
}

TEST_F(ReadoutFormatting, VibratoAtThePosition)
{
    activate(0x02);
    session.pitchTrack.hasCycles = true;
    // The rate keeps one decimal (5.56 gives 5.6) and the extent none (48.7 gives 49). Zeros while
    // cycles exist keep both rows and show n/a.
    const struct
    {
        double rate;
        double extent;
        const char* rateCell;
        const char* extentCell;
    } cases[] = {
        {5.56, 48.7, "<td>5.6</td><td class=\"unit\">Hz</td>", "<td>\u00b149</td><td class=\"unit\">ct</td>"},
        {0.0, 0.0, "<th>Vibrato Rate:</th><td>n/a</td>", "<th>Vibrato Extent:</th><td>n/a</td>"},
    };
    for (const auto& c : cases) {
        session.pitchTrack.rate = c.rate;
        session.pitchTrack.extent = c.extent;
        const QString doc = document();
        // The narrow literals hold the plus-minus sign as several bytes, so they are decoded as
        // UTF-8 before the search.
        EXPECT_TRUE(doc.contains(QString::fromUtf8(c.rateCell))) << doc.toStdString();
        EXPECT_TRUE(doc.contains(QString::fromUtf8(c.extentCell))) << doc.toStdString();
    }
    session.pitchTrack.hasCycles = false;
    EXPECT_FALSE(document().contains(QStringLiteral("Vibrato"))) << "no cycles at all: no vibrato rows";
}

TEST_F(ReadoutFormatting, VibratoOfARange)
{
    activate(0x02);
    engine.addEntry(1, true, L"m", FrameRange{0, 16000});
    // In a range section the unit cell carries its own alignment style, unlike the unit cell at
    // the time position.
    const QString unit = QStringLiteral("</td><td style=\"text-align:left; padding-left:0;\">");
    // The missing value differs by field. Rate and extent use zero, but a jitter of 0.0 is a real
    // result and is printed, so jitter and shimmer use -1. The shimmer of 12.25 is rounded up to
    // 12.3.
    const struct
    {
        VibratoStatisticsValues values;
        QString rate;
        QString extent;
        QString jitter;
        QString shimmer;
    } cases[] = {
        {{5.54, 50.4, 0.0, 12.25}, QStringLiteral("<td>5.5") + unit + QStringLiteral("Hz</td>"),
         QStringLiteral("<td>\u00b150") + unit + QStringLiteral("ct</td>"),
         QStringLiteral("Jitter:</th><td>0.0") + unit + QStringLiteral("%</td>"),
         QStringLiteral("Shimmer</th><td>12.3") + unit + QStringLiteral("%</td>")},
        {{0.0, 0.0, -1.0, -1.0}, QStringLiteral("Mean Vibrato Rate:</th><td>n/a</td>"),
         QStringLiteral("Mean Vibrato Extent:</th><td>n/a</td>"), QStringLiteral("Jitter:</th><td>n/a</td>"),
         QStringLiteral("Shimmer</th><td>n/a</td>")},
    };
    for (const auto& c : cases) {
        session.pitchTrack.statistics = c.values;
        const QString doc = document();
        for (const QString& cell : {c.rate, c.extent, c.jitter, c.shimmer})
            EXPECT_TRUE(doc.contains(cell)) << cell.toStdString() << "\n" << doc.toStdString();
    }
}

TEST_F(ReadoutFormatting, EggValuesAndSlopesInDegrees)
{
    activate(0x40);
    session.hasEgg = true;
    // The fields are cycle length, contact quotient, and the largest and smallest slope. Slopes
    // are shown as angles: atan(1) is 45.0 degrees and atan(-2) is -63.4 degrees.
    session.egg = {120, 0.456, 1.0, -2.0};
    const QString doc = document();
    EXPECT_TRUE(doc.contains(QStringLiteral("<tr><th>Contact Quotient:</th><td>0.46</td></tr>")));
    EXPECT_TRUE(doc.contains(QStringLiteral("<tr><th>dEGG Max:</th><td>45.0&deg;</td></tr>")));
    EXPECT_TRUE(doc.contains(QStringLiteral("<tr><th>dEGG Min:</th><td>-63.4&deg;</td></tr>")));
    EXPECT_FALSE(doc.contains(QStringLiteral("No valid EGG data")));

    // A cycle length of zero marks the values as invalid; the quotient left over from before must
    // then not be printed.
    session.egg.cycleLength = 0;
    const QString invalid = document();
    EXPECT_TRUE(invalid.contains(QStringLiteral("No valid EGG data for this time position.")));
    EXPECT_FALSE(invalid.contains(QStringLiteral("Contact Quotient")));

    session.hasEgg = false;
    EXPECT_FALSE(document().contains(QStringLiteral("EGG"))) << "no short-term model: not even the message";
}

TEST_F(ReadoutFormatting, HighlightingTheCurrentCycleRepaintsTheDocument)
{
    activate(0x02);
    session.pitchTrack.hasCycles = true;
    // A first build with the option off sets the baseline: no repaint. Turning the option on makes
    // the next build ask for exactly one.
    document();
    EXPECT_EQ(session.repaints, 0);
    engine.opts.vibratoDisplay.highlightCurrentCycle = true;
    document();
    EXPECT_EQ(session.repaints, 1);
}

} // namespace ReadoutFormattingTestDetail
