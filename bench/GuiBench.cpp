// The document window as the program shows it (the default views of a 60 s 48 kHz sung voice, spectrogram
// and spectrum pane side by side, 1440 x 810)
// on the display, driven as playback drives it:
// every screen tick (60 a second, for 10 s) moves the play position by a tick's worth of sound and
// the views follow it, scrolling once it passes the middle of the view. Measured: the CPU time of the whole process per 10 s and the frames drawn;
// then the same playback with the window hidden, and the window held still for 10 s; and the spectrum pane's pictures alone, each drawn
// in a frame of its own. Beside them in the same run, the reference: a window
// of the same size that draws one textured quad per pane every tick. Run under xvfb-run with the
// software renderer for comparable numbers (goal: playback under 0.5 CPU-s per 10 s).
#include "DocumentWindowHost.h"
#include "../tests/common/SungVoice.h"
#include "engine/control/viewmodel/FreqViewModelInput.h"
#include "render/MultiOpenGLWindow.h"
#include "engine/signal/frames/FreqViewModelSpectrum.h"
#include "views/FrequencyView.h"
#include "views/TimeRulerEventManager.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QOpenGLBuffer>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QOpenGLTexture>
#include <QOpenGLVertexArrayObject>
#include <QOpenGLWindow>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <numbers>
#include <thread>
#include <vector>

namespace guiBench {

constexpr int kRate = 48000;
constexpr int kSeconds = 60;
constexpr int kTicks = 600;
constexpr int kWidth = 1440;
constexpr int kHeight = 810;

using benchHost::processCpuSeconds;
using benchHost::runFor;
using benchHost::setSamples;

void ensureApplication()
{
    benchHost::ensureApplication("bench_gui");
}

double ticked(const std::function<void(int)>& tick)
{
    return benchHost::ticked(kTicks, tick);
}

// The real document window with the file open and analysed.
struct Document : benchHost::DocumentWindowHost
{
    explicit Document(int samples = 0, int width = kWidth, int height = kHeight)
        : DocumentWindowHost("bench_gui", samples)
    {
        // The program's default profiles show the spectrum pane beside the spectrogram; without it
        // the figure leaves out the pane that changes at every tick of a sung voice.
        engine->options().analyzerDisplayMode = 3;
        if (!showWindow(width, height))
            return;
        const QString path = dir.filePath(QStringLiteral("voice.wav"));
        FileSession* session = createView();
        ok = sungVoice::write(path, kSeconds, kRate) && session->openFile(path.toStdWString(), nullptr);
        if (!ok)
            return;
        ok = attachView(width, height);
        // The analyses fill in before anything is measured.
        for (int round = 0; round < 40; ++round) {
            view->viewSession()->updateViews();
            runFor(100);
        }
    }

    bool ok = false;
};

void report(benchmark::State& state, double cpu, long long frames, long long partialFrames, long long pixels = 0,
            long long scrolled = 0)
{
    // What the frames cost the rasteriser: the device pixels they redrew, per frame, and those
    // they moved where a pane scrolled along with playback (in place in the back buffer on the
    // software renderer, a plain copy; elsewhere drawn back from the pane's ring).
    state.counters["pixelsPerFrame"] = frames > 0 ? static_cast<double>(pixels) / static_cast<double>(frames) : 0.0;
    state.counters["scrolledPixelsPerFrame"] =
        frames > 0 ? static_cast<double>(scrolled) / static_cast<double>(frames) : 0.0;
    state.counters["cpuSecondsPer10s"] = cpu * 600.0 / kTicks;
    state.counters["framesDrawn"] = static_cast<double>(frames);
    // Frames that redrew and presented only the changed rectangles.
    state.counters["partialFrames"] = static_cast<double>(partialFrames);
}

// Frames that drew the document's spectrum pane so far (0 without one).
long long spectrumPaneFrames(const Document& document)
{
    if (MultiOpenGLWindow* host = document.view->paneHost())
        for (OpenGLChildWindow* pane : host->panes)
            if (const auto* spectrum = dynamic_cast<const FrequencyViewSpectrum*>(pane))
                return spectrum->framesWithPane;
    return 0;
}

void BM_DocumentWindowPlayback(benchmark::State& state)
{
    Document document(static_cast<int>(state.range(0)));
    if (!document.ok) {
        state.SkipWithError("the document window could not be shown");
        return;
    }
    const long long frames = document.window->framesDrawn;
    const long long partial = document.window->partialFramesDrawn;
    const long long pixels = document.window->pixelsDrawn;
    const long long scrolled = document.window->pixelsScrolled;
    const long long spectrumFrames = spectrumPaneFrames(document);
    MultiOpenGLWindow* host = document.view->paneHost();
    const long long bitmapColumns = host ? host->bitmapColumnsUploaded : 0;
    double cpu = 0.0;
    for (auto _ : state) {
        FreqViewModelInput& input = document.view->session()->freqViewModelInput();
        cpu = ticked([&](int tick) {
            // A tick's sound played: the play position moves on, the range follows it (past the
            // middle of the view it scrolls along) and the views update as the playing state's
            // tick has them.
            const int sample = tick * kRate / 60;
            input.synchronizeReticule();
            input.syncReticule(sample);
            document.engine->setCursorInState(sample, true);
            document.engine->updateViews();
        });
    }
    report(state, cpu, document.window->framesDrawn - frames, document.window->partialFramesDrawn - partial,
           document.window->pixelsDrawn - pixels, document.window->pixelsScrolled - scrolled);
    // The spectrum pane is redrawn at most at the analyser's update rate (12 a second by default).
    state.counters["spectrumPaneFrames"] = static_cast<double>(spectrumPaneFrames(document) - spectrumFrames);
    // Picture columns of the bitmap panes (the time scale) sent to the texture per frame drawn: a
    // scrolled time scale sends its ends, not its whole width.
    const long long drawn = document.window->framesDrawn - frames;
    state.counters["bitmapColumnsPerFrame"] =
        host && drawn > 0 ? static_cast<double>(host->bitmapColumnsUploaded - bitmapColumns) / static_cast<double>(drawn) : 0.0;
}
// The argument is the multisampling setting: none and the most the setting offers.
BENCHMARK(BM_DocumentWindowPlayback)->Arg(0)->Arg(16)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// The spectrum pane's pictures alone: the spectra of the sung voice's first notes (taken from the
// analysis beforehand, at the pace the analyser delivers them while playing) handed to the pane
// one after another, each drawn in the frame it asks for. Measured: the process's CPU time per
// picture (the renderer's threads too) and the rectangles each frame cleared. While the
// spectrogram scrolls beside it, the frame that draws a new spectrum also redraws the strip at
// the spectrogram's edge next to it, and the two rectangles become one (1); beside it the pane's
// rectangle alone (0, the reference).
struct SpectrumSequence
{
    std::vector<SpectrumResult> spectra;
};

const SpectrumSequence& spectrumSequence(Document& document)
{
    static SpectrumSequence sequence;
    if (!sequence.spectra.empty())
        return sequence;
    FreqViewModelSpectrum* model = document.view->viewSession()->timeRulerEventManager()->spectrumManager().spectrumModel;
    // Inside the first phrase's notes, past its swell.
    const int first = kRate * 3 / 10;
    for (int k = 0; k < 20; ++k) {
        const std::uint64_t version = model->frontVersion.load();
        document.engine->setCursorInState(first + k * kRate * 10 / 126, true);
        document.engine->updateViews();
        QElapsedTimer clock;
        clock.start();
        while (model->frontVersion.load() == version && clock.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        runFor(30);
        sequence.spectra.push_back(*model->frontBuffer());
    }
    return sequence;
}

void BM_SpectrumPanePictures(benchmark::State& state)
{
    Document document;
    if (!document.ok) {
        state.SkipWithError("the document window could not be shown");
        return;
    }
    const bool joined = state.range(0) != 0;
    TimeRulerEventManager* hub = document.view->viewSession()->timeRulerEventManager();
    FreqViewModelSpectrum& model = *hub->spectrumManager().spectrumModel;
    const SpectrumSequence& sequence = spectrumSequence(document);
    MultiOpenGLMdiParentWindow& window = *document.window;
    OpenGLChildWindow* spectrogram = nullptr;
    FrequencyViewSpectrum* pane = nullptr;
    if (MultiOpenGLWindow* host = document.view->paneHost())
        for (OpenGLChildWindow* child : host->panes) {
            if (dynamic_cast<FrequencyViewSpectrogram*>(child))
                spectrogram = child;
            if (auto* spectrum = dynamic_cast<FrequencyViewSpectrum*>(child))
                pane = spectrum;
        }
    if (!spectrogram || !pane || sequence.spectra.empty()) {
        state.SkipWithError("no spectrogram or no spectra");
        return;
    }
    // The strip at the spectrogram's edge beside the pane that playback's scrolls redraw (the
    // columns the newest ones' lines reach into, seven at the default layout).
    const QRect& g = spectrogram->geometry;
    const QRect edge(g.right() + 1 - 7, g.y(), 7, g.height());
    // A whole frame first, so that the pictures that follow are partial.
    window.requestUpdate();
    runFor(300);
    const long long frames = window.framesDrawn;
    const long long partial = window.partialFramesDrawn;
    const long long cleared = window.rectsCleared;
    const long long spectrumFrames = pane->framesWithPane;
    // Waits for events without spinning (the pacer's timer and the frames' requests come) until
    // done, or a second passed.
    auto waitFor = [](const std::function<bool()>& done) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < 1000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    };
    double cpu = 0.0;
    for (auto _ : state) {
        const double start = processCpuSeconds();
        for (int round = 0; round < 4; ++round)
            for (const SpectrumResult& spectrum : sequence.spectra) {
                // Past the pacer's period the pane asks for the picture at once, so that the
                // strip joins its frame.
                waitFor([pane] { return !pane->redrawPacer.timer.isActive(); });
                SpectrumResult& back = model.buffers[model.backIndex];
                back = spectrum;
                back.mapped = false;
                model.publish();
                const long long before = pane->framesWithPane;
                emit hub->spectrumManager().updatedSpectrum();
                if (joined)
                    spectrogram->invalidateArea(edge);
                waitFor([pane, before] { return pane->framesWithPane > before; });
            }
        cpu = processCpuSeconds() - start;
    }
    const double drawn = static_cast<double>(window.framesDrawn - frames);
    const long long pictures = pane->framesWithPane - spectrumFrames;
    state.counters["cpuMsPerPicture"] = pictures > 0 ? cpu * 1000.0 / static_cast<double>(pictures) : 0.0;
    state.counters["pictures"] = static_cast<double>(pictures);
    state.counters["framesDrawn"] = drawn;
    state.counters["partialFrames"] = static_cast<double>(window.partialFramesDrawn - partial);
    state.counters["clearedPerFrame"] = drawn > 0 ? static_cast<double>(window.rectsCleared - cleared) / drawn : 0.0;
}
BENCHMARK(BM_SpectrumPanePictures)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// The same playback with the window hidden (unmapped, as a minimised window is): the ticks go on,
// no frame is drawn (goal: 0.3 CPU-s per 10 s). Then the window is shown again, which must draw
// the frame that catches up (counted in caughtUpFrames).
void BM_DocumentWindowPlaybackHidden(benchmark::State& state)
{
    Document document;
    if (!document.ok) {
        state.SkipWithError("the document window could not be shown");
        return;
    }
    document.window->hide();
    for (int wait = 0; wait < 100 && !document.window->hiddenFromView(); ++wait)
        runFor(20);
    if (!document.window->hiddenFromView()) {
        state.SkipWithError("the document window could not be hidden");
        return;
    }
    const long long frames = document.window->framesDrawn;
    const long long partial = document.window->partialFramesDrawn;
    double cpu = 0.0;
    for (auto _ : state) {
        FreqViewModelInput& input = document.view->session()->freqViewModelInput();
        cpu = ticked([&](int tick) {
            const int sample = tick * kRate / 60;
            input.synchronizeReticule();
            input.syncReticule(sample);
            document.engine->setCursorInState(sample, true);
            document.engine->updateViews();
        });
    }
    report(state, cpu, document.window->framesDrawn - frames, document.window->partialFramesDrawn - partial);
    const long long hiddenFrames = document.window->framesDrawn;
    document.window->show();
    for (int wait = 0; wait < 100 && document.window->framesDrawn == hiddenFrames; ++wait)
        runFor(20);
    state.counters["caughtUpFrames"] = static_cast<double>(document.window->framesDrawn - hiddenFrames);
}
BENCHMARK(BM_DocumentWindowPlaybackHidden)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_DocumentWindowStill(benchmark::State& state)
{
    Document document;
    if (!document.ok) {
        state.SkipWithError("the document window could not be shown");
        return;
    }
    const long long frames = document.window->framesDrawn;
    const long long partial = document.window->partialFramesDrawn;
    double cpu = 0.0;
    for (auto _ : state)
        cpu = ticked([](int) {});
    report(state, cpu, document.window->framesDrawn - frames, document.window->partialFramesDrawn - partial);
}
BENCHMARK(BM_DocumentWindowStill)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// The whole window drawn again, frame after frame, as a resize, a zoom or a newly shown window
// has it (the argument is the window's width, at 16:9): the wall time from the request to the
// drawn frame, which the software renderer's thread count trades against playback's CPU.
void BM_DocumentWindowWholeFrame(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    Document document(0, width, width * 9 / 16);
    if (!document.ok) {
        state.SkipWithError("the document window could not be shown");
        return;
    }
    const double cpu = processCpuSeconds();
    long long frames = 0;
    for (auto _ : state) {
        const long long before = document.window->framesDrawn;
        document.window->requestUpdate();
        QElapsedTimer clock;
        clock.start();
        while (document.window->framesDrawn == before && clock.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // The frame is on the screen only when the renderer has finished it.
        document.window->makeCurrent();
        document.window->context()->functions()->glFinish();
        document.window->doneCurrent();
        ++frames;
    }
    state.counters["cpuMsPerFrame"] = frames > 0 ? (processCpuSeconds() - cpu) * 1000.0 / static_cast<double>(frames) : 0.0;
}
BENCHMARK(BM_DocumentWindowWholeFrame)->Arg(1440)->Arg(1920)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// The reference: a window of the document's size drawing one textured quad per pane of the
// document (their rectangles as laid out) at every tick.
class QuadWindow final : public QOpenGLWindow
{
public:
    explicit QuadWindow(std::vector<QRect> rects) : rects(std::move(rects)) {}
    ~QuadWindow() override
    {
        makeCurrent();
        texture.reset();
        program.reset();
        vao.destroy();
        buffer.destroy();
        doneCurrent();
    }
    long long frames = 0;

protected:
    void initializeGL() override
    {
        QImage image(256, 256, QImage::Format_RGBA8888);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                image.setPixel(x, y, qRgba(x, y, (x + y) & 0xff, 255));
        texture = std::make_unique<QOpenGLTexture>(image, QOpenGLTexture::DontGenerateMipMaps);
        program = std::make_unique<QOpenGLShaderProgram>();
        program->addShaderFromSourceCode(QOpenGLShader::Vertex, "#version 330\n"
                                                                "in vec2 position;\n"
                                                                "out vec2 uv;\n"
                                                                "void main() { uv = position * 0.5 + 0.5;"
                                                                " gl_Position = vec4(position, 0.0, 1.0); }\n");
        program->addShaderFromSourceCode(QOpenGLShader::Fragment, "#version 330\n"
                                                                  "in vec2 uv;\n"
                                                                  "uniform sampler2D image;\n"
                                                                  "out vec4 colour;\n"
                                                                  "void main() { colour = texture(image, uv); }\n");
        program->link();
        vao.create();
        vao.bind();
        buffer.create();
        buffer.bind();
        const float quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
        buffer.allocate(quad, sizeof(quad));
        program->bind();
        program->enableAttributeArray("position");
        program->setAttributeBuffer("position", GL_FLOAT, 0, 2);
        vao.release();
    }
    void paintGL() override
    {
        ++frames;
        QOpenGLFunctions* f = context()->functions();
        const int h = static_cast<int>(height() * devicePixelRatio());
        f->glClearColor(0, 0, 0, 1);
        f->glClear(GL_COLOR_BUFFER_BIT);
        vao.bind();
        program->bind();
        texture->bind(0);
        for (const QRect& r : rects) {
            f->glViewport(r.x(), h - r.y() - r.height(), r.width(), r.height());
            f->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        }
        vao.release();
    }

private:
    std::vector<QRect> rects;
    std::unique_ptr<QOpenGLTexture> texture;
    std::unique_ptr<QOpenGLShaderProgram> program;
    QOpenGLVertexArrayObject vao;
    QOpenGLBuffer buffer{QOpenGLBuffer::VertexBuffer};
};

void BM_ReferenceQuadPerPane(benchmark::State& state)
{
    std::vector<QRect> rects;
    {
        ensureApplication();
        Document document;
        if (!document.ok) {
            state.SkipWithError("the document window could not be shown");
            return;
        }
        if (MultiOpenGLWindow* host = document.view->paneHost())
            for (const OpenGLChildWindow* pane : host->panes)
                if (!pane->geometry.isEmpty())
                    rects.push_back(pane->geometry);
    }
    setSamples(0);
    QuadWindow window(rects);
    window.resize(kWidth, kHeight);
    window.show();
    QElapsedTimer clock;
    clock.start();
    while (!window.isExposed() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    runFor(200);
    const long long frames = window.frames;
    double cpu = 0.0;
    for (auto _ : state)
        cpu = ticked([&](int) { window.update(); });
    state.counters["cpuSecondsPer10s"] = cpu * 600.0 / kTicks;
    state.counters["framesDrawn"] = static_cast<double>(window.frames - frames);
    state.counters["panes"] = static_cast<double>(rects.size());
}
BENCHMARK(BM_ReferenceQuadPerPane)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace guiBench
