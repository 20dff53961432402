// Frames per second of a 1920 x 1080 spectrogram pane scrolling through a minute of sound (4 new
// columns a frame, computed through the spectrogram model), with a pitch track and two overtone
// sliders drawn over it, beside a bare full-screen textured quad as the reference of what the
// GL driver manages per frame. A second case draws an hour of pitch over the pane (zoomed out).
// Offscreen OpenGL 3.3 core; run under xvfb-run with the software renderer for comparable numbers.

#include "engine/signal/analysis/FrequencyAnalyzer.h"
#include "engine/store/audio/WaveViewModelDataSource.h"
#include "engine/signal/frames/FreqViewModelSpectrum.h"
#include "engine/signal/pitch/PitchCache.h"
#include "engine/control/viewmodel/FreqViewModelInput.h"
#include "engine/control/viewmodel/FreqViewModelSpectrogram.h"
#include "options/AnalyzerDisplayType.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/FilterOverlay.h"
#include "options/LinLogConverter.h"
#include "options/SliderData.h"
#include "render/AxisPainter.h"
#include "render/PolygonSinks.h"
#include "render/ShaderProgramCache.h"
#include "views/AnalyzerDisplayModes.h"
#include "views/FreqViewGLPainter.h"
#include "views/FrequencyViewRenderer.h"
#include "views/TimeScaleBase.h"
#include "foundation/FrameNumberFormatter.h"
#include "foundation/LinearMapping.h"
#include "../tests/views/fakes/FakeViewSession.h"
#include "../tests/render/TriangleFill.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QOpenGLTexture>
#include <QOpenGLVertexArrayObject>
#include <QRect>
#include <QOpenGLBuffer>
#include <QPainter>
#include <QSurfaceFormat>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <memory>
#include <numbers>
#include <vector>

namespace paintBench {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kRate = 48000;
constexpr int kFrames = 60 * kRate;
constexpr int kPoints = 4096;
constexpr int kHop = 256;
constexpr int kScroll = 4;

class MinuteSource : public WaveViewModelDataSource
{
public:
    MinuteSource() : samples_(size_t(kFrames))
    {
        for (int i = 0; i < kFrames; ++i) {
            const double t = double(i) / kRate;
            const double f = 220.0 * std::pow(2.0, 0.5 * std::sin(2 * std::numbers::pi * 5.0 * t) / 12.0);
            phase_ += 2 * std::numbers::pi * f / kRate;
            samples_[size_t(i)] = float(0.4 * std::sin(phase_) + 0.2 * std::sin(2 * phase_));
        }
    }
    int frameCount() override { return kFrames; }
    int sampleRate() override { return kRate; }
    void readFrames(float* buffer, int start, int count, bool, bool) override
    {
        for (int i = 0; i < count; ++i) {
            const int k = start + i;
            buffer[i] = k >= 0 && k < kFrames ? samples_[size_t(k)] : 0.0f;
        }
    }

private:
    double phase_ = 0.0;
    std::vector<float> samples_;
};

class Track : public PitchTrackSource
{
public:
    Track()
    {
        const int slices = 60 * 100;
        for (int k = 0; k < slices; ++k) {
            const double t = k / 100.0;
            pitch.push_back(float(220.0 * std::pow(2.0, 0.5 * std::sin(2 * std::numbers::pi * 5.0 * t) / 12.0)));
        }
        continuity.assign(pitch.size(), 0.0f);
        mean.assign(pitch.size(), 220.0f);
    }
    // An hour of slices (100 a second) over the pane, whatever the frames shown: the line of a
    // zoomed-out view, with many slices to a pixel column.
    void showHour()
    {
        const int slices = 3600 * 100;
        pitch.clear();
        for (int k = 0; k < slices; ++k) {
            const double t = k / 100.0;
            pitch.push_back(float(220.0 * std::pow(2.0, 0.5 * std::sin(2 * std::numbers::pi * 5.5 * t) / 12.0)));
        }
        continuity.assign(pitch.size(), 0.0f);
        mean.assign(pitch.size(), 220.0f);
        hour = true;
    }
    void sliceMapping(const FrameRange& frames, int, PitchSliceMapping& m) override
    {
        if (hour) {
            const double span = double(pitch.size());
            m.frameRange = frames;
            m.firstSlice = 0;
            m.endSlice = int(pitch.size());
            m.sliceStep = std::max(int(span / kWidth) - 1, 1);
            m.toDevice = {span, span / 2, 2.0 / span, span / 2, 0.0};
            return;
        }
        const double s0 = frames.start / 480.0;
        const double s1 = frames.end / 480.0;
        m.frameRange = frames;
        m.firstSlice = std::max(int(s0), 0);
        m.endSlice = std::min(int(s1) + 1, int(pitch.size()));
        m.sliceStep = 1;
        const double span = s1 - s0;
        m.toDevice = {span, (s0 + s1) / 2, span != 0.0 ? 2.0 / span : 0.0, span / 2, 0.0};
    }
    const std::vector<float>& pitchValues() const override { return pitch; }
    const std::vector<float>& meanPitchValues() const override { return mean; }
    const std::vector<float>& continuityValues() const override { return continuity; }
    std::vector<float> pitch, mean, continuity;
    bool hour = false;
};

class Session : public FreqViewSession
{
public:
    LinLogConverter& linLogConverter(int index) override { return converters[index & 1]; }
    const FilterControlLayout& overlayGeometry(int index, int size, bool vertical, int unit) override
    {
        FilterControlLayout& layout = overlays[static_cast<size_t>(index & 1)];
        layoutFilterControls(layout, size, vertical, unit);
        return layout;
    }
    std::array<FilterControlLayout, 2> overlays;
    FreqViewModelInput& inputModel() override { return input; }
    FreqViewModelSpectrogram* spectrogramModel() override { return &spectrogram; }
    FreqViewModelSpectrum* spectrumModel() override { return &spectrum; }
    SliderData* sliderData() override { return &sliders; }
    PitchTrackSource* pitchTrack() override { return &track; }
    FrameRange selection() const override { return {}; }
    int soundLength() const override { return kFrames; }
    double secondsPerFrame() const override { return 1.0 / kRate; }
    // A window without engine, hub or other panes: nothing beyond the picture is drawn.
    TimeRulerEventManager* eventManager() override { return nullptr; }
    int playbackFrame() const override { return -1; }
    bool playbackCursorHidden() const override { return false; }
    FrameRange ltasRange() const override { return {}; }
    void visitAverageSpectra(AverageSpectrumVisitor&) override {}
    FileSessionViewData* viewData() override { return nullptr; }
    FormantEstimator* formantEstimator() override { return nullptr; }
    render::RulerLists* frequencyRulers() override { return nullptr; }
    void setContextPane(QObject*) override {}
    FileMarkerData* fileMarkers() const override { return nullptr; }
    bool vibratoReadoutActive() const override { return false; }
    bool linkedViews() const override { return false; }
    void addCursorListener(FrequencyCursorListener*) override {}
    void removeCursorListener(FrequencyCursorListener*) override {}
    void notifyCursorListeners(FrequencyCursorListener*, int, double, int, double) override {}
    int viewNumber() const override { return 0; }
    void updateAllViews() override {}
    const FrameNumberFormatter* timeFormat() const override { return nullptr; }
    void commitFrequencyRange(int, const LinLogConverter&) override {}
    void zoomTimeAtPosition(int, int, double, bool) override {}

    LinLogConverter converters[2];
    FreqViewModelInput input;
    FreqViewModelSpectrogram spectrogram;
    FreqViewModelSpectrum spectrum;
    SliderData sliders;
    Track track;
};

struct GL
{
    GL()
    {
        static int argc = 1;
        static char name[] = "bench_paint";
        static char* argv[] = {name, nullptr};
        if (!QGuiApplication::instance()) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            app = std::make_unique<QGuiApplication>(argc, argv);
        }
        QSurfaceFormat format;
        format.setVersion(3, 3);
        format.setProfile(QSurfaceFormat::CoreProfile);
        surface.setFormat(format);
        surface.create();
        context.setFormat(format);
        ok = context.create() && context.makeCurrent(&surface);
        if (ok) {
            fbo = std::make_unique<QOpenGLFramebufferObject>(kWidth, kHeight);
            ok = fbo->bind();
            initGLFunctions(true);
        }
    }
    void begin()
    {
        QOpenGLFunctions* f = context.functions();
        f->glViewport(0, 0, kWidth, kHeight);
        f->glClearColor(0, 0, 0, 1);
        f->glClear(GL_COLOR_BUFFER_BIT);
    }
    std::unique_ptr<QGuiApplication> app;
    QOffscreenSurface surface;
    QOpenGLContext context;
    std::unique_ptr<QOpenGLFramebufferObject> fbo;
    bool ok = false;
};

GL& gl()
{
    static GL instance;
    return instance;
}

void texturedQuad(benchmark::State& state)
{
    GL& g = gl();
    if (!g.ok) {
        state.SkipWithError("no OpenGL 3.3 context");
        return;
    }
    QImage image(kWidth, kHeight, QImage::Format_RGBA8888);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            image.setPixel(x, y, qRgba(x & 0xff, y & 0xff, (x + y) & 0xff, 255));
    QOpenGLTexture texture(image, QOpenGLTexture::DontGenerateMipMaps);
    QOpenGLShaderProgram program;
    program.addShaderFromSourceCode(QOpenGLShader::Vertex, "#version 330\n"
                                                           "in vec2 position;\n"
                                                           "out vec2 uv;\n"
                                                           "void main() { uv = position * 0.5 + 0.5;"
                                                           " gl_Position = vec4(position, 0.0, 1.0); }\n");
    program.addShaderFromSourceCode(QOpenGLShader::Fragment, "#version 330\n"
                                                             "in vec2 uv;\n"
                                                             "uniform sampler2D image;\n"
                                                             "out vec4 colour;\n"
                                                             "void main() { colour = texture(image, uv); }\n");
    program.link();
    QOpenGLVertexArrayObject vao;
    vao.create();
    vao.bind();
    QOpenGLBuffer buffer;
    buffer.create();
    buffer.bind();
    const float quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    buffer.allocate(quad, sizeof(quad));
    program.bind();
    program.enableAttributeArray("position");
    program.setAttributeBuffer("position", GL_FLOAT, 0, 2);
    QOpenGLFunctions* f = g.context.functions();
    for (auto _ : state) {
        g.begin();
        texture.bind(0);
        f->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        f->glFinish();
    }
    vao.release();
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// The spectrogram of a scrolling-pane bench: its column store, sound and analyser, and the input
// with the pane's width and hop.
FreqViewModelInput& setUpSpectrogram(Session& session, const LinLogConverter& scale, MinuteSource& source,
                                     FrequencyAnalyzer& analyzer)
{
    SpectrogramStoreGeometry geometry;
    geometry.columnCount = kWidth;
    geometry.pixelRows = kHeight;
    geometry.binCount = kPoints / 2;
    geometry.sampleRate = kRate;
    geometry.scale = scale;
    session.spectrogram.columnStore().setGeometry(geometry);
    session.spectrogram.setSource(&source);
    session.spectrogram.setAnalyzer(&analyzer);
    FreqViewModelInput& input = session.input;
    input.width = kWidth;
    input.hopSize = kHop;
    input.setFrameSize(kPoints, kPoints / 2);
    input.setFileLength(kFrames);
    return input;
}

// Computes and publishes the pane's columns from the first one on. The input's changes are
// cleared once they are computed, as the view's update thread clears them: the next scroll step
// computes only the columns scrolled in.
void computeColumns(Session& session, int first)
{
    FreqViewModelInput& input = session.input;
    input.requestColumns({first, first + kWidth});
    input.commitRequestedRange();
    {
        QMutexLocker lock(&session.spectrogram.mutex());
        session.spectrogram.update(input, true);
    }
    input.clearChanges();
    session.spectrogram.columnStore().publish();
}

constexpr int kFirstColumn = kPoints / 2 / kHop;

// The first column after one more scroll step; back at the start (a range restart) at the sound's end.
int scrolledFirst(FreqViewModelInput& input, int first)
{
    first += kScroll;
    if (first > kFrames / kHop - kPoints / kHop - kWidth) {
        first = kFirstColumn;
        input.rangeRestart = true;
    }
    return first;
}

void scrollingSpectrogram(benchmark::State& state)
{
    const bool hourOfPitch = state.range(0) != 0;
    GL& g = gl();
    if (!g.ok) {
        state.SkipWithError("no OpenGL 3.3 context");
        return;
    }
    AnalyzerDisplayModes::installProvider();
    Options::BrisantoGraphOptions& options = Options::BrisantoGraphOptions::current();
    options.analyzerDisplayType().displayPitch = 2;
    options.analyzerDisplayType().showMeanPitchLine = false;
    options.analyzerDisplayType().useSpectrogramShadeEffect = state.range(1) != 0;
    MinuteSource source;
    FrequencyAnalyzer analyzer;
    analyzer.init(kRate, kPoints, kPoints, 2, 0.0);
    analyzer.setDisplayRange(0.0, 100.0);
    Session session;
    if (hourOfPitch)
        session.track.showHour();
    LinLogConverter scale;
    scale.setScaleMode(1, false);
    scale.setViewExtent(kHeight);
    scale.setRange(50.0, 5000.0, false);
    session.converters[0] = scale;
    session.converters[1] = scale;
    session.input.displayMode = AnalyzerDisplayModes::spectrogram();
    session.sliders.setTimeRange(0.0, 10.0, nullptr, true);
    session.sliders.insertSlider(1.0, 4.0, 220.0f, 4);
    session.sliders.insertSlider(5.0, 9.0, 330.0f, 3);

    FreqViewModelInput& input = setUpSpectrogram(session, scale, source, analyzer);

    ShaderProgramCache cache;
    FrequencyViewRenderer renderer(&session, 0, false);
    renderer.programCache = &cache;
    renderer.resizeView(kWidth, kHeight, 1.0);
    FreqViewGLPainterBase* painter = renderer.painter.get();

    int first = kFirstColumn;
    for (auto _ : state) {
        computeColumns(session, first);
        g.begin();
        painter->paintContent();
        painter->paintOverlay();
        g.context.functions()->glFinish();
        first = scrolledFirst(input, first);
    }
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// The same scrolling pane drawn as a playback frame redraws it: not whole, but in the strips that
// change (the columns scrolled in at one edge, the ring's edge at the other, the play line's old
// and new place), each under its own scissor, the pane's drawing made once for each. Beside the
// whole-pane frames above (the reference, in the same run).
void scrollingSpectrogramStrips(benchmark::State& state)
{
    GL& g = gl();
    if (!g.ok) {
        state.SkipWithError("no OpenGL 3.3 context");
        return;
    }
    AnalyzerDisplayModes::installProvider();
    Options::BrisantoGraphOptions& options = Options::BrisantoGraphOptions::current();
    options.analyzerDisplayType().displayPitch = 2;
    options.analyzerDisplayType().showMeanPitchLine = false;
    options.analyzerDisplayType().useSpectrogramShadeEffect = state.range(1) != 0;
    MinuteSource source;
    FrequencyAnalyzer analyzer;
    analyzer.init(kRate, kPoints, kPoints, 2, 0.0);
    analyzer.setDisplayRange(0.0, 100.0);
    Session session;
    if (state.range(0) != 0)
        session.track.showHour();
    LinLogConverter scale;
    scale.setScaleMode(1, false);
    scale.setViewExtent(kHeight);
    scale.setRange(50.0, 5000.0, false);
    // Frequency up the pane, time across it, as the program shows it.
    scale.setFlipped(true);
    session.converters[0] = scale;
    session.converters[1] = scale;
    session.input.displayMode = AnalyzerDisplayModes::spectrogram();

    FreqViewModelInput& input = setUpSpectrogram(session, scale, source, analyzer);

    // A renderer that draws only the part of the pane its frame redraws.
    class StripRenderer final : public FrequencyViewRenderer
    {
    public:
        using FrequencyViewRenderer::FrequencyViewRenderer;
        QRect drawnPart() const override { return part; }
        QRect part;
    };
    ShaderProgramCache cache;
    StripRenderer renderer(&session, 0, false);
    renderer.programCache = &cache;
    renderer.resizeView(kWidth, kHeight, 1.0);
    FreqViewGLPainterBase* painter = renderer.painter.get();
    // Left edge (the ring's edge), the play line's old and new places, the columns scrolled in.
    const int margin = 6;
    const std::array<QRect, 3> strips = {QRect(0, 0, margin, kHeight), QRect(kWidth / 2 - 7, 0, 14, kHeight),
                                         QRect(kWidth - kScroll - margin, 0, kScroll + margin, kHeight)};
    QOpenGLFunctions* f = g.context.functions();
    g.begin();
    int first = kFirstColumn;
    for (auto _ : state) {
        // The columns are computed outside the timing: only the drawing is measured.
        state.PauseTiming();
        computeColumns(session, first);
        state.ResumeTiming();
        f->glEnable(GL_SCISSOR_TEST);
        bool fresh = true;
        for (const QRect& strip : strips) {
            f->glScissor(strip.x(), kHeight - strip.y() - strip.height(), strip.width(), strip.height());
            f->glClear(GL_COLOR_BUFFER_BIT);
            renderer.part = strip;
            if (fresh)
                painter->paintContent();
            else
                painter->paintShownContent();
            painter->paintOverlay();
            fresh = false;
        }
        f->glDisable(GL_SCISSOR_TEST);
        f->glFinish();
        first = scrolledFirst(input, first);
    }
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(texturedQuad)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
// First argument 0: the pitch line of the minute shown, a slice or so to a column; 1: an hour of
// pitch over the pane (zoomed out), 187 slices to a column. Second argument 1: the spectrogram lit
// as a relief (as the program shows it), 0: its plain colours.
BENCHMARK(scrollingSpectrogram)
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime();
// Three strips a frame (6, 14 and 10 pixels wide) of the minute's pane, beside its whole frames;
// first argument 0: the minute's pitch line, 1: an hour of pitch over the pane; second argument
// 1: relief, 0: plain.
BENCHMARK(scrollingSpectrogramStrips)
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime();

// A time scale 1400 pixels long following its view as playback scrolls it, one picture per
// frame: steps of one pixel, which shift the picture and paint its ends and the strip scrolled in,
// beside steps of a pixel and a half, which paint it whole (the reference, in the same run).
void scrolledTimeScale(benchmark::State& state)
{
    gl();
    const bool wholePixels = state.range(0) != 0;
    class Scale final : public TimeScaleBase
    {
    public:
        explicit Scale(render::FileSession* s) : TimeScaleBase(s, nullptr, nullptr, nullptr, 5) {}
    };
    ViewFakes::Session session;
    ViewFakes::Engine engine(&session);
    FrameNumberFormatter format;
    format.setType(FrameNumberFormatter::Minutes);
    session.format = &format;
    Scale scale(&session);
    scale.startMargin = 40;
    scale.setGeometry(QRect(0, 0, 1440, scale.thickness(true)));
    scale.cursorPixel = -1;
    const double pixelsPerSecond = 100.0;
    const double extent = 1400.0;
    const double step = wholePixels ? 1.0 : 1.5;
    double at = 0.0;
    for (auto _ : state) {
        scale.valueMin = at / pixelsPerSecond;
        scale.valueMax = scale.valueMin + extent / pixelsPerSecond;
        scale.imageValid = false;
        benchmark::DoNotOptimize(scale.paintBitmap());
        at += step;
        if (at > 3000.0 * pixelsPerSecond)
            at = 0.0;
    }
    session.format = nullptr;
    const double pictures = double(scale.wholePictures + scale.shiftedPictures);
    state.counters["shifted"] = pictures > 0 ? double(scale.shiftedPictures) / pictures : 0.0;
    state.counters["columns"] = double(scale.lastPaintedColumns);
    state.SetLabel(wholePixels ? "whole-pixel steps (shifted)" : "1.5-pixel steps (painted whole)");
}

BENCHMARK(scrolledTimeScale)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->UseRealTime();

// The labels and title of a scrolled time scale's two ends, drawn as each frame draws them: kept
// as shaped glyphs, beside QPainter::drawText shaping them every time (the reference, same run).
void timeScaleTexts(benchmark::State& state)
{
    const bool kept = state.range(0) != 0;
    LinearMapping mapping;
    AxisPainter axis(&mapping, nullptr, false);
    axis.applyFontAndColor();
    QImage picture(1440, 24, QImage::Format_RGB32);
    const QString texts[] = {QStringLiteral("0:41"), QStringLiteral("0:42"), QStringLiteral("0:43"),
                             QStringLiteral("0:54"), QStringLiteral("0:55"), QStringLiteral("Time (m:s)")};
    for (auto _ : state) {
        QPainter painter(&picture);
        painter.setFont(axis.font);
        int x = 3;
        for (const QString& text : texts) {
            if (kept)
                axis.shapedTexts.draw(painter, x, 16, text);
            else
                painter.drawText(x, 16, text);
            x += 60;
        }
    }
    benchmark::DoNotOptimize(picture.constBits());
    state.counters["shaped"] = double(axis.shapedTexts.shaped);
    state.SetLabel(kept ? "kept glyphs" : "drawText (reference)");
}

BENCHMARK(timeScaleTexts)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->UseRealTime();

double processSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The fill under a spectrum of 550 points in a pane of 300 x 550 pixels (harmonics 24 pixels
// apart), in one colour, redrawn with a new spectrum each time after the pane is cleared: bands
// of whole rows up to the rows' edges (1), beside two thin triangles per point (0, the reference,
// in the same run). "process us" counts the renderer's threads too; run with LP_NUM_THREADS=2 as
// the program sets it.
void spectrumFill(benchmark::State& state)
{
    GL& g = gl();
    if (!g.ok) {
        state.SkipWithError("no OpenGL 3.3 context");
        return;
    }
    const bool bands = state.range(0) != 0;
    constexpr int paneWidth = 300;
    constexpr int paneRows = 550;
    ShaderProgramCache cache;
    MonochromePolygonSink triangles(&cache, 11);
    MonochromePolygonSinkWithOrientation banded(&cache, 11, true);
    PolygonSink& sink = bands ? static_cast<PolygonSink&>(banded) : triangles;
    if (!sink.initialize()) {
        state.SkipWithError("fill program");
        return;
    }
    triangles.colour[0] = banded.colour[0] = 1.0f;
    triangles.colour[3] = banded.colour[3] = 1.0f;
    FillEdges edges;
    std::vector<PolygonVertex> curve(paneRows);
    QOpenGLFunctions* f = g.context.functions();
    int step = 0;
    f->glViewport(0, 0, paneWidth, paneRows);
    f->glScissor(0, 0, paneWidth, paneRows);
    f->glEnable(GL_SCISSOR_TEST);
    f->glClearColor(0, 0, 0, 1);
    const double processStart = processSeconds();
    for (auto _ : state) {
        // The pane alone is cleared, as a frame clears it.
        f->glClear(GL_COLOR_BUFFER_BIT);
        ++step;
        for (int row = 0; row < paneRows; ++row) {
            const double peak = std::pow(std::abs(std::cos((row + step) * std::numbers::pi / 24.0)), 8.0);
            curve[size_t(row)] = {float(paneWidth * (0.25 + 0.6 * peak * (1.0 - row / 900.0))), float(row)};
        }
        sink.bind(true);
        sink.setUniforms();
        if (bands) {
            edges.build(curve.data(), curve.size(), paneRows);
            edges.addBands(sink, float(paneWidth));
            sink.setFillEdges(QPointF(0.0, 0.0), false);
        } else {
            addTriangleFill(sink, curve, paneWidth, paneRows);
        }
        sink.uploadVertices();
        const int count = sink.uploadIndices();
        if (bands)
            edges.bind();
        f->glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, nullptr);
        if (bands)
            edges.release();
        sink.release();
        f->glFinish();
    }
    f->glDisable(GL_SCISSOR_TEST);
    // The renderer's threads count too: the process's time per fill.
    state.counters["process us"] = (processSeconds() - processStart) * 1e6 / double(std::max<std::int64_t>(state.iterations(), 1));
    state.counters["quads"] = double(sink.indices.size() / 6);
    state.SetLabel(bands ? "bands of rows" : "two triangles per point (reference)");
}

BENCHMARK(spectrumFill)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->UseRealTime();

} // namespace paintBench
