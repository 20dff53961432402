// The peak tables: the loudest peaks, their order, numbers and highlight in every sort mode, the
// frequency limits of the spectral peaks and the level floor of the harmonics.
#include "fakes/ReadoutFixture.h"

#include "engine/control/readouts/PeakReadouts.h"
#include "options/VoiceRanges.h"

#include <QRegularExpression>

namespace PeakTableTestDetail {

using ReadoutFakes::ReadoutFixture;

// A spectrum of binCount bins at -100 dB with symmetric peaks (so each lies exactly on its bin).
void makeSpectrum(ReadoutFakes::FakeSession& s, int binCount, double binWidth,
                  const std::vector<std::pair<int, float>>& peaks, double pitch = 0.0)
{
    // The first value divided by the second gives the bin width: 512 bins of 10 Hz make 10240 /
    // 1024 = 10, so bin 20 lies at 200 Hz.
    s.grid.setSize(2.0 * binCount * binWidth, 2 * binCount);
    s.spectrum = SpectrumResult();
    s.spectrum.spectrum.assign(static_cast<std::size_t>(binCount), -100.0f);
    // Equal neighbours 10 dB down keep an interpolated peak on its bin. A peak needs a bin on both
    // sides, so neither the first nor the last bin can hold one. Peaks two bins apart share a
    // neighbour, and the one listed later sets it and keeps its symmetry.
    for (const auto& [bin, level] : peaks) {
        s.spectrum.spectrum[static_cast<std::size_t>(bin)] = level;
        s.spectrum.spectrum[static_cast<std::size_t>(bin - 1)] = level - 10.0f;
        s.spectrum.spectrum[static_cast<std::size_t>(bin + 1)] = level - 10.0f;
    }
    // The extremes are set by hand and not computed from the levels, so they do not follow the
    // peaks passed in.
    s.spectrum.minimum = -100.0f;
    s.spectrum.maximum = 0.0f;
    s.spectrum.sampleRange = FrameRange{0, 4096};
    s.spectrum.pitch = pitch;
    s.hasSpectrum = true;
}

// What a test reads back from one table row; number keeps its H for a harmonic.
struct Row
{
    QString number;
    QString frequency;
    bool highlighted;
};

// Picks the rows out of the HTML with one pattern: group 1 is there for a highlighted row, group 2
// is the number and group 3 the frequency. The cell with the multiple of the fundamental is
// optional and skipped. A row of another shape is passed over silently, so callers assert the
// number of rows before they index.
std::vector<Row> tableRows(const QString& doc)
{
    std::vector<Row> rows;
    static const QRegularExpression re(
        QStringLiteral("<tr( class=hl)?>\\n<td class=ar>(H?\\d+):</td>\\n(?:<td class=ar>\\d*<i>f</i><sub>o</sub></td>\\n)?"
                       "<td class=ar>([0-9.]+)</td>"));
    auto it = re.globalMatch(doc);
    while (it.hasNext()) {
        const auto m = it.next();
        rows.push_back({m.captured(2), m.captured(3), !m.captured(1).isEmpty()});
    }
    return rows;
}

// Switches off the optional columns, which leaves rows of number and frequency, and allows three
// peaks down to -60 dB. Tests that need more change the same data.
class PeakTables : public ReadoutFixture
{
protected:
    void SetUp() override
    {
        ReadoutFixture::SetUp();
        AnalysisViewData& d = host.analysisViewData();
        d.showNoteName = false;
        d.showIntensity = false;
        d.showPlanetaryTones = false;
        d.maxNumPeaks = 3;
        d.minIntensity = -60.0;
    }
};

TEST_F(PeakTables, TheLoudestPeaksInEverySortMode)
{
    activate(0x01);
    // 100, 200, 300, 400, 500 Hz at levels -40, -10, -30, -20, -50: the loudest three are 200, 300, 400.
    makeSpectrum(session, 512, 10.0, {{10, -40.0f}, {20, -10.0f}, {30, -30.0f}, {40, -20.0f}, {50, -50.0f}});
    const struct
    {
        bool byFrequency;
        bool ascending;
        std::vector<const char*> frequencies;
        std::vector<const char*> numbers;
        int highlight;
    } cases[] = {
        {true, false, {"200.0", "300.0", "400.0"}, {"1", "2", "3"}, 0},
        {true, true, {"400.0", "300.0", "200.0"}, {"3", "2", "1"}, 2},
        {false, false, {"200.0", "400.0", "300.0"}, {"1", "2", "3"}, 0},
        {false, true, {"300.0", "400.0", "200.0"}, {"3", "2", "1"}, 2},
    };
    for (const auto& c : cases) {
        AnalysisViewData& d = host.analysisViewData();
        d.sortByFrequency = c.byFrequency;
        // Only the flag of the sort key in use is set, so a table that read the other one would
        // come out in the wrong order.
        d.sortFrequencyAscending = c.byFrequency && c.ascending;
        d.sortIntensityAscending = !c.byFrequency && c.ascending;
        const QString doc = document();
        const auto rows = tableRows(doc);
        ASSERT_EQ(rows.size(), 3u) << doc.toStdString();
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_EQ(rows[k].frequency, QString::fromUtf8(c.frequencies[k])) << c.byFrequency << c.ascending << k;
            EXPECT_EQ(rows[k].number, QString::fromUtf8(c.numbers[k])) << c.byFrequency << c.ascending << k;
            EXPECT_EQ(rows[k].highlighted, static_cast<int>(k) == c.highlight) << c.byFrequency << c.ascending << k;
        }
        EXPECT_TRUE(doc.contains(QStringLiteral("<h3>Spectral Peaks</h3>")));
    }
}

TEST_F(PeakTables, SpectralPeaksStayWithinFiveHertzAndTwentyKilohertz)
{
    activate(0x01);
    // Room for more peaks than the spectrum has, so a missing one was cut by the frequency limit
    // and not by the count.
    host.analysisViewData().maxNumPeaks = 10;
    // Bin 1 lies at 4.9 Hz and bin 3 at 14.7 Hz. The peak outside the limit is the louder one, so
    // it would come through if level alone decided.
    makeSpectrum(session, 100, 4.9, {{1, -10.0f}, {3, -20.0f}});
    auto rows = tableRows(document());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].frequency, QStringLiteral("14.7")) << "4.9 Hz is below the limit";

    // A bin is 400.02 Hz wide here, which puts bin 50 at 20001 Hz, just outside, and bin 46 at
    // 18400.92 Hz.
    makeSpectrum(session, 100, 20001.0 / 50.0, {{46, -20.0f}, {50, -10.0f}});
    rows = tableRows(document());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].frequency, QStringLiteral("18400.9")) << "20001 Hz is above the limit";
}

// Two rules cut the list. Harmonic 2 at -95 dB falls below the floor; of the four left, number 4
// at -60 dB is the quietest and exceeds the limit of three. The rest keep their harmonic numbers
// and stand in harmonic order, with the highlight on H3, the loudest at -20 dB.
TEST_F(PeakTables, HarmonicsBelowMinusNinetyAreLeftOutAndTheLoudestKept)
{
    activate(0x10);
    host.analysisViewData().maxNumHarmonics = 3;
    // f0 100 Hz on a 10 Hz grid: harmonic k at bin 10k. Harmonic 2 at -95 dB is cut.
    makeSpectrum(session, 512, 10.0, {{10, -30.0f}, {20, -95.0f}, {30, -20.0f}, {40, -60.0f}, {50, -25.0f}}, 100.0);
    const QString doc = document();
    const auto rows = tableRows(doc);
    ASSERT_EQ(rows.size(), 3u) << doc.toStdString();
    EXPECT_EQ(rows[0].number, QStringLiteral("H1"));
    EXPECT_EQ(rows[1].number, QStringLiteral("H3"));
    EXPECT_EQ(rows[2].number, QStringLiteral("H5"));
    EXPECT_TRUE(rows[1].highlighted);
    EXPECT_TRUE(doc.contains(QStringLiteral("<h3>Harmonics</h3>")));
}

TEST_F(PeakTables, ScientificHarmonicNotation)
{
    activate(0x10);
    host.analysisViewData().showIntensity = true;
    makeSpectrum(session, 512, 10.0, {{10, -30.0f}, {30, -20.0f}}, 100.0);
    const QString doc = document();
    // The first harmonic shows the bare symbol without a factor, the third a 3 before it. With
    // intensity on, a level symbol and the level with two decimals follow the frequency. Harmonic
    // 2 lies at the -100 dB background and gets no row.
    EXPECT_TRUE(doc.contains(QStringLiteral("<td class=ar>H1:</td>\n<td class=ar><i>f</i><sub>o</sub></td>\n"
                                            "<td class=ar>100.0</td>\n<td class=ar><i>L</i><sub>1</sub></td>\n"
                                            "<td class=ar>-30.00</td>")))
        << doc.toStdString();
    EXPECT_TRUE(doc.contains(QStringLiteral("<td class=ar>H3:</td>\n<td class=ar>3<i>f</i><sub>o</sub></td>\n"
                                            "<td class=ar>300.0</td>")));
    EXPECT_EQ(doc.count(QStringLiteral("colspan=2>")), 2) << "Frequency and Intensity span two columns";
}

// Once the window has a range for an average, the spectrum at the position gives no tables,
// although it has peaks and a pitch. They return when an average entry for that window carries the
// same spectrum.
TEST_F(PeakTables, NothingAtThePositionOfAWindowWithAnAverage)
{
    activate(0x01 | 0x10);
    makeSpectrum(session, 512, 10.0, {{10, -30.0f}, {30, -20.0f}}, 100.0);
    session.ltas = FrameRange{0, 4096};
    EXPECT_FALSE(document().contains(QStringLiteral("<h3>")));
    auto& entry = engine.addEntry(1, false, L"", FrameRange{0, 4096});
    // Ties the entry to this session; its result is filled by hand, so no average has to be
    // computed.
    entry.windowSerialNumber = session.serial;
    entry.result = session.spectrum;
    const QString doc = document();
    EXPECT_TRUE(doc.contains(QStringLiteral("<h3>Harmonics</h3>")));
    // Order within the document: the heading of the average, then the harmonics, then the spectral
    // peaks.
    EXPECT_LT(doc.indexOf(QStringLiteral("<h3>Harmonics</h3>")), doc.indexOf(QStringLiteral("<h3>Spectral Peaks</h3>")));
    EXPECT_GT(doc.indexOf(QStringLiteral("<h3>")), doc.indexOf(QStringLiteral("Long-Term Average")));
}

TEST_F(PeakTables, NoTableForDisagreeingSizesOrZeroRows)
{
    activate(0x01);
    makeSpectrum(session, 512, 10.0, {{10, -30.0f}});
    // One bin fewer than the spectrum has levels, so frequencies from the grid would not match the
    // levels.
    session.grid.binCount = 511;
    EXPECT_FALSE(document().contains(QStringLiteral("<h3>")));
    // The sizes agree again, so the table is now missing because of the row limit of 0 alone.
    session.grid.binCount = 512;
    host.analysisViewData().maxNumPeaks = 0;
    EXPECT_FALSE(document().contains(QStringLiteral("<h3>")));
}

TEST_F(PeakTables, NoteNamesAndPlanetaryTonesLabelTheRows)
{
    activate(0x01);
    AnalysisViewData& d = host.analysisViewData();
    d.showNoteName = true;
    d.showPlanetaryTones = true;
    Options::AmbitusData tones;
    tones.ranges.assign(1, Options::AmbitusRange(L"Sun", 200.0, 210.0, 230.0, 240.0, 0x0000ff, -1));
    tones.ranges[0].center = 222.0;
    tones.centRadius = 50.0;
    // The engine gets a pointer to the local data, so the changes of displayMode below take effect
    // without setting it again, and tones has to live until the last document is built.
    engine.ranges = &tones;
    // Bin 22 is 220 Hz, an A in the usual tuning, and lies inside the range around the tone at 222
    // Hz.
    makeSpectrum(session, 512, 10.0, {{22, -20.0f}});

    tones.displayMode = Options::AmbitusData::RangesAsStored;
    QString doc = document();
    EXPECT_FALSE(doc.contains(QStringLiteral("Planetary Tone"))) << "display mode 0 hides the column";
    // The pattern leaves octave and cents open and pins down the note letter and the form of the
    // label.
    EXPECT_TRUE(doc.contains(QRegularExpression(QStringLiteral("<td class=al>A\\d[+-] ?\\d+ct </td>"))))
        << doc.toStdString();

    tones.displayMode = Options::AmbitusData::TonesWithBand;
    doc = document();
    EXPECT_TRUE(doc.contains(QStringLiteral(">Planetary Tone</th>")));
    // 220 Hz lies 15.7 cents below the tone at 222 Hz.
    EXPECT_TRUE(doc.contains(QRegularExpression(
        QStringLiteral("<td class=al><font color=#[0-9a-f]{6}>&#x2587;&#x2587;</font> Sun-16 \n</td>"))))
        << doc.toStdString();

    // The display mode would still show the column, so it is the view's own option that hides it
    // here.
    d.showPlanetaryTones = false;
    EXPECT_FALSE(document().contains(QStringLiteral("Planetary Tone")));
}

} // namespace PeakTableTestDetail
