// A press on the vowel chart sounds the tone generator's vowel on the sound card (the JACK dummy
// server) for as long as the button is held, and the sound ends with the release.
#include "ProgramTest.h"

#include "app/core/MainWindow.h"
#include "app/window/WindowDocks.h"
#include "dialogs/vowelchart/IPAChartView.h"
#include "dialogs/vowelchart/IPAChartViewFrame.h"
#include "Engine/engine/AppEngine.h"
#include "options/BrisantoGraphOptions.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTest>

#include <sndfile.h>

#include <cmath>
#include <vector>

namespace VowelChartSoundDetail {

// The ports that feed the server's first playback port (the program's outputs).
QStringList portsPlayingToTheCard()
{
    QProcess lsp;
    lsp.start(QStringLiteral("jack_lsp"), {QStringLiteral("-c")});
    if (!lsp.waitForFinished(10000))
        return {};
    const QStringList lines = QString::fromUtf8(lsp.readAllStandardOutput()).split(QLatin1Char('\n'));
    QStringList sources;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i] != QStringLiteral("system:playback_1"))
            continue;
        for (int j = i + 1; j < lines.size() && lines[j].startsWith(QLatin1Char(' ')); ++j)
            sources << lines[j].trimmed();
    }
    return sources;
}

// The RMS level of what a port plays during about a second (recorded by a JACK client of its
// own while the program's events go on); -1 when nothing could be recorded.
double levelOf(const QString& port, const QString& file)
{
    QFile::remove(file);
    QProcess rec;
    rec.start(QStringLiteral("jack_rec"), {QStringLiteral("-f"), file, QStringLiteral("-d"), QStringLiteral("1"), port});
    if (!rec.waitForStarted(10000))
        return -1.0;
    // The program's events go on while the recorder runs.
    QElapsedTimer clock;
    clock.start();
    while (rec.state() != QProcess::NotRunning && clock.elapsed() < 15000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        rec.waitForFinished(20);
    }
    if (rec.state() != QProcess::NotRunning) {
        rec.kill();
        rec.waitForFinished(5000);
    }
    SF_INFO info{};
    SNDFILE* sound = sf_open(QFile::encodeName(file).constData(), SFM_READ, &info);
    if (!sound)
        return -1.0;
    std::vector<float> samples(static_cast<std::size_t>(info.frames * info.channels));
    const sf_count_t got = sf_readf_float(sound, samples.data(), info.frames);
    sf_close(sound);
    if (got <= 0)
        return -1.0;
    double sum = 0.0;
    for (sf_count_t i = 0; i < got * info.channels; ++i)
        sum += double(samples[std::size_t(i)]) * samples[std::size_t(i)];
    return std::sqrt(sum / double(got * info.channels));
}

} // namespace VowelChartSoundDetail

using VowelChartSound = ProgramTest;

TEST_F(VowelChartSound, APressSoundsTheVowelOnTheCardUntilTheRelease)
{
    if (!insideProgram()) {
        ASSERT_TRUE(writeToneFile(testFile(QStringLiteral("take.wav")), 2.0, 44100, 220.0));
        runInsideProgram({testFile(QStringLiteral("take.wav"))});
        return;
    }
    ASSERT_TRUE(waitFor([this]() { return activeSession() != nullptr; }));
    engine().options().vowelChartPlayVowels = true;
    IPAChartViewFrame* frame = window().docks() ? window().docks()->vowelChartPanel() : nullptr;
    ASSERT_NE(frame, nullptr);
    if (!frame->isVisible() || frame->visibleRegion().isEmpty())
        action(L"ID_VIEW_VOWELCHART")->trigger();
    ASSERT_TRUE(waitFor([frame]() { return frame->isVisible() && !frame->visibleRegion().isEmpty(); }, 5000));
    QWidget* chart = frame->view()->viewport();
    ASSERT_TRUE(waitFor([chart]() { return chart->width() > 40 && chart->height() > 40; }, 5000));

    // Upper left: a low first and a high second formant, above the diagonal.
    const QPoint vowel(chart->width() / 4, chart->height() / 4);
    QTest::mousePress(chart, Qt::LeftButton, Qt::NoModifier, vowel);
    ASSERT_TRUE(waitFor([]() { return !VowelChartSoundDetail::portsPlayingToTheCard().isEmpty(); }, 10000))
        << "nothing plays to the sound card";
    const QString port = VowelChartSoundDetail::portsPlayingToTheCard().first();
    const double held = VowelChartSoundDetail::levelOf(port, testFile(QStringLiteral("held.wav")));
    EXPECT_GT(held, 0.01) << "the held press sounds (" << port.toStdString() << ")";

    QTest::mouseRelease(chart, Qt::LeftButton, Qt::NoModifier, vowel);
    // The fade-out ends within a few tenths of a second.
    settle(500);
    if (VowelChartSoundDetail::portsPlayingToTheCard().contains(port)) {
        const double released = VowelChartSoundDetail::levelOf(port, testFile(QStringLiteral("released.wav")));
        EXPECT_GE(released, 0.0) << "the port could still be recorded";
        EXPECT_LT(released, 0.001) << "silent after the release";
    }
}
