// Sixteen harmonic labels with their ticks drawn into a 300 x 600 spectrum overlay, the way every
// frame draws them: from the texts laid out once (prepared static texts, the pane's path) beside
// the reference of measuring and laying the same texts out in every frame. Both report the heap
// allocations of a frame. Raster painter on the offscreen platform.

#include "views/FrequencyViewHarmonicLabels.h"

#include <benchmark/benchmark.h>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPen>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

namespace harmonicLabelsBench {

std::atomic<long> allocations{0};

constexpr int kWidth = 300;
constexpr int kHeight = 600;

struct App
{
    App()
    {
        static int argc = 1;
        static char name[] = "bench_harmonics";
        static char* argv[] = {name, nullptr};
        if (!QGuiApplication::instance()) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            app = std::make_unique<QGuiApplication>(argc, argv);
        }
    }
    std::unique_ptr<QGuiApplication> app;
};

App& application()
{
    static App app;
    return app;
}

// Where the frame puts harmonic k: its row, and the level reached there along the row.
QPointF tickAt(int k)
{
    return QPointF(120.0 + 7.0 * (k % 5), kHeight - 30.0 * k);
}

void preparedTexts(benchmark::State& state)
{
    application();
    HarmonicLabels& labels = HarmonicLabels::instance();
    labels.prepare(false);
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    const QPen pen(Qt::white);
    const QStaticText& tick = labels.tick(true);
    const QSizeF tickSize = tick.size();
    long frames = 0;
    long before = 0;
    for (auto _ : state) {
        image.fill(Qt::black);
        QPainter p(&image);
        // Setting the painter's font copies it for the device (QPainter's own cost, once a frame).
        p.setFont(labels.font);
        p.setPen(pen);
        before = allocations.load();
        for (int k = 1; k <= HarmonicLabels::Count; ++k) {
            const QStaticText& label = labels.label(k);
            const QPointF at = tickAt(k);
            p.drawStaticText(QPointF(at.x(), at.y() - tickSize.height() / 2.0), tick);
            p.drawStaticText(QPointF(at.x() + tickSize.width() + labels.gap, at.y() - label.size().height() / 2.0),
                             label);
        }
        state.counters["allocations/frame"] = double(allocations.load() - before);
        p.end();
        ++frames;
    }
    state.counters["frames/s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}

void laidOutEveryFrame(benchmark::State& state)
{
    application();
    HarmonicLabels& labels = HarmonicLabels::instance();
    labels.prepare(false);
    const QFont font = labels.font;
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    const QPen pen(Qt::white);
    long frames = 0;
    long before = 0;
    for (auto _ : state) {
        image.fill(Qt::black);
        QPainter p(&image);
        p.setFont(font);
        p.setPen(pen);
        before = allocations.load();
        const QFontMetrics metrics(font);
        const QString tick = QStringLiteral("\u2212");
        const QRect tickBox = metrics.boundingRect(tick);
        const int gap = int(0.4 * metrics.horizontalAdvance(QLatin1Char(' ')));
        for (int k = 1; k <= HarmonicLabels::Count; ++k) {
            const QPointF at = tickAt(k);
            const QString label = QStringLiteral("H%1").arg(k);
            p.drawText(QPointF(at.x(), at.y() + metrics.ascent() / 2.0), tick);
            p.drawText(QPointF(at.x() + tickBox.width() + gap, at.y() + metrics.ascent() / 2.0), label);
        }
        state.counters["allocations/frame"] = double(allocations.load() - before);
        p.end();
        ++frames;
    }
    state.counters["frames/s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}

BENCHMARK(laidOutEveryFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(preparedTexts)->Unit(benchmark::kMicrosecond);

} // namespace harmonicLabelsBench

// Every heap allocation of the process is counted, so that a frame's share can be reported.
void* operator new(std::size_t size)
{
    harmonicLabelsBench::allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
