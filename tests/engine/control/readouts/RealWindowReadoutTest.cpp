// The read-outs on a real window: a generated vibrato tone, analysed by the window's own pitch
// track and the long-term-average worker, reads out as the tone was made.
#include "engine/control/readouts/fakes/VibratoToneSession.h"
#include "fakes/ReadoutFakes.h"

#include "engine/control/readouts/AnalysisViewAdapter.h"
#include "engine/control/readouts/AnalysisViewHost.h"
#include "engine/control/readouts/EngineAnalysisSources.h"
#include "foundation/StringTable.h"

#include <QRegularExpression>

namespace RealWindowReadoutTestDetail {

using ReadoutFakes::VibratoToneSession;

// Runs the read-outs on a real engine and window and reads the numbers back out of the finished
// HTML, to compare them with the formula that generated the tone. The helper returns the first
// captured number, or -1 when the pattern does not match; the logarithm of a negative ratio is not
// a number, so a missing pitch fails its check.
double number(const QString& doc, const QString& pattern)
{
    const QRegularExpressionMatch m = QRegularExpression(pattern).match(doc);
    return m.hasMatch() ? m.captured(1).toDouble() : -1.0;
}

TEST(RealWindowReadouts, AVibratoToneReadsOutItsPitchRateAndExtent)
{
    StringTableQt strings;
    VibratoToneSession tone;
    ASSERT_EQ(tone.start(), "");
    // Eleven whole vibrato cycles from 0.5 s.
    const int rate = VibratoToneSession::kRate;
    ASSERT_TRUE(tone.averageMarker(FrameRange{rate / 2, rate / 2 + 2 * rate}, 1, L"sung"));

    // Declared after the tone, so the sources and the host are destroyed before the engine they
    // use.
    EngineAnalysisSources sources(tone.engine.get());
    AnalysisViewHost host(&sources);
    AnalysisViewAdapter* adapter = host.analysisViewAdapter();
    ReadoutFakes::FakeView view;
    adapter->view = &view;
    host.analysisViewData().activeTypes = 0x20 | 0x02;
    host.initializeAnalyzers();
    adapter->onActiveFileSessionChanged(tone.session);
    // At 2.0 s the vibrato has made 11 whole cycles, so the formula gives exactly 220 Hz there.
    tone.session->setCursor(2 * rate);
    adapter->context().dirty = true;
    adapter->context().refresh();
    const QString doc = view.last;

    const double mean = number(doc, QStringLiteral("Mean Pitch:</th><td>([0-9.]+)</td>"));
    // The factor 1200 turns the ratio into cents; one cent at 220 Hz is about 0.13 Hz.
    EXPECT_NEAR(1200.0 * std::log2(mean / 220.0), 0.0, 1.0) << doc.toStdString();
    EXPECT_TRUE(doc.contains(QStringLiteral("Mean Vibrato Rate:</th><td>5.5</td>"))) << doc.toStdString();
    EXPECT_TRUE(doc.contains(QStringLiteral("Mean Vibrato Extent:</th><td>\u00b150</td>"))) << doc.toStdString();
    EXPECT_TRUE(doc.contains(QStringLiteral("<h2>Marker sung</h2>")));
    // The time position comes before the marker section, so its rate is met first.
    const double atPosition = number(doc, QStringLiteral("Vibrato Rate:</th><td>([0-9.]+)</td>"));
    EXPECT_NEAR(atPosition, 5.5, 0.25);
    const double pitch = number(doc, QStringLiteral("<th>Pitch:</th><td>([0-9.]+)</td>"));
    // The pitch moves fastest at this point, by about 1728 cents a second, so 10 cents allow a
    // time offset of some 6 ms.
    EXPECT_NEAR(1200.0 * std::log2(pitch / VibratoToneSession::vibratoHz(2.0)), 0.0, 10.0);
}

} // namespace RealWindowReadoutTestDetail
