// What a scrolled pane's move costs on each frame: a window of the document's size (1440 x 810)
// holds a 1400 x 300 pane that scrolls by dx columns a frame (1, as playback moves the default
// view of a sung voice, 2 and 8). Each frame draws the new columns (a cleared strip) and moves the pane's
// pixels, then glFinish, so that the rasteriser's threads count too. Measured per frame: the wall
// time and the CPU of the whole process, beside the frame without any move (the reference), for
//  - the ring the drawing window kept: the strip goes into a texture of the pane's size, the ring
//    turns and is drawn back whole (two blits from it, one or two into it), with the ring's texture
//    as the window had it (GL_RGBA8 from GL_RGBA bytes) and in the formats nearest the window's
//    back buffer (BGRX, sRGB-capable; the sRGB ones with GL_FRAMEBUFFER_SRGB on during the blits);
//  - the move in place: blits within the back buffer no wider than dx (none overlaps its source).
// The software renderer copies a blit as plain memory only where source and destination have
// the same format; it draws any other as a textured quad. "exact" tells that the pixels came
// back unchanged. Run under xvfb-run with the software renderer.
#include "render/MultiOpenGLMdiParentWindow.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QRect>
#include <QSurfaceFormat>
#include <QWindow>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ringBench {

constexpr int kWidth = 1440;
constexpr int kHeight = 810;
const QRect kPane(20, 200, 1400, 300);

void ensureApplication()
{
    static int argc = 1;
    static char name[] = "bench_ring";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance())
        return;
    prepareOpenGLPlatform();
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    QSurfaceFormat::setDefaultFormat(format);
    new QGuiApplication(argc, argv);
}

// A shown window with its context current; the back buffer is what the ring copies from and to.
struct ApplicationFirst
{
    ApplicationFirst() { ensureApplication(); }
};

struct Surface : ApplicationFirst
{
    Surface()
    {
        window.setSurfaceType(QSurface::OpenGLSurface);
        window.resize(kWidth, kHeight);
        window.show();
        QElapsedTimer clock;
        clock.start();
        while (!window.isExposed() && clock.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ok = window.isExposed() && context.create() && context.makeCurrent(&window);
        if (ok)
            f = context.extraFunctions();
    }
    ~Surface()
    {
        if (ok)
            context.doneCurrent();
    }
    QWindow window;
    QOpenGLContext context;
    QOpenGLExtraFunctions* f = nullptr;
    bool ok = false;
};

struct RingFormat
{
    const char* name;
    GLenum internalFormat;
    GLenum format;
    bool srgbDuringBlits;
};

constexpr std::array<RingFormat, 5> kFormats{{
    {"RGBA8 from RGBA bytes (as before)", GL_RGBA8, GL_RGBA, false},
    {"RGBA8 from BGRA bytes", GL_RGBA8, GL_BGRA, false},
    {"RGB8 from BGRA bytes", GL_RGB8, GL_BGRA, false},
    {"SRGB8_ALPHA8 from BGRA bytes, sRGB on", GL_SRGB8_ALPHA8, GL_BGRA, true},
    {"SRGB8 from BGRA bytes, sRGB on", GL_SRGB8, GL_BGRA, true},
}};

struct Ring
{
    Ring(QOpenGLExtraFunctions* f, const RingFormat& format) : f(f), srgb(format.srgbDuringBlits)
    {
        f->glGenTextures(1, &texture);
        f->glBindTexture(GL_TEXTURE_2D, texture);
        f->glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format.internalFormat), kPane.width(), kPane.height(), 0,
                        format.format, GL_UNSIGNED_BYTE, nullptr);
        f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        f->glGenFramebuffers(1, &framebuffer);
        f->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        f->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        complete = f->glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        f->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    ~Ring()
    {
        f->glDeleteFramebuffers(1, &framebuffer);
        f->glDeleteTextures(1, &texture);
    }

    // The same copies as the drawing window's ring (rows counted from the bottom).
    void copyInto(const QRect& part)
    {
        const int w = kPane.width();
        f->glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        f->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
        const int y = kHeight - part.y() - part.height();
        const int ringY = kPane.y() + kPane.height() - part.y() - part.height();
        const int h = part.height();
        const int first = (part.x() - kPane.x() + start) % w;
        const int ahead = std::min(part.width(), w - first);
        f->glBlitFramebuffer(part.x(), y, part.x() + ahead, y + h, first, ringY, first + ahead, ringY + h,
                             GL_COLOR_BUFFER_BIT, GL_NEAREST);
        if (ahead < part.width())
            f->glBlitFramebuffer(part.x() + ahead, y, part.x() + part.width(), y + h, 0, ringY, part.width() - ahead,
                                 ringY + h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    void copyBack()
    {
        const int w = kPane.width();
        const int h = kPane.height();
        const int y = kHeight - kPane.y() - h;
        f->glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
        f->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        f->glBlitFramebuffer(start, 0, w, h, kPane.x(), y, kPane.x() + w - start, y + h, GL_COLOR_BUFFER_BIT,
                             GL_NEAREST);
        if (start > 0)
            f->glBlitFramebuffer(0, 0, start, h, kPane.x() + w - start, y, kPane.x() + w, y + h, GL_COLOR_BUFFER_BIT,
                                 GL_NEAREST);
    }
    void blitsBegin() const
    {
        f->glDisable(GL_SCISSOR_TEST);
        if (srgb)
            f->glEnable(GL_FRAMEBUFFER_SRGB);
    }
    void blitsEnd() const
    {
        if (srgb)
            f->glDisable(GL_FRAMEBUFFER_SRGB);
        f->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    QOpenGLExtraFunctions* f;
    bool srgb;
    GLuint texture = 0;
    GLuint framebuffer = 0;
    bool complete = false;
    int start = 0;
};

// A frame's drawing in the pane: the columns that came into view at its right end.
void drawNewColumns(QOpenGLExtraFunctions* f, int frame, int dx)
{
    const QRect strip(kPane.right() + 1 - dx, kPane.y(), dx, kPane.height());
    f->glEnable(GL_SCISSOR_TEST);
    f->glScissor(strip.x(), kHeight - strip.y() - strip.height(), strip.width(), strip.height());
    f->glClearColor(static_cast<float>(frame % 7) / 7.0f, static_cast<float>(frame % 11) / 11.0f, 0.5f, 1.0f);
    f->glClear(GL_COLOR_BUFFER_BIT);
}

// Moves the pane's pixels dx columns to the left within the back buffer, as the drawing window
// does on the software renderer.
void moveInPlace(QOpenGLExtraFunctions* f, int dx, bool oneCopy)
{
    const int y = kHeight - kPane.bottom() - 1;
    const int kept = kPane.width() - dx;
    f->glDisable(GL_SCISSOR_TEST);
    if (oneCopy) {
        f->glBlitFramebuffer(kPane.x() + dx, y, kPane.x() + dx + kept, y + kPane.height(), kPane.x(), y,
                             kPane.x() + kept, y + kPane.height(), GL_COLOR_BUFFER_BIT, GL_NEAREST);
        return;
    }
    for (int done = 0; done < kept; done += dx) {
        const int width = std::min(dx, kept - done);
        const int x = kPane.x() + done;
        f->glBlitFramebuffer(x + dx, y, x + dx + width, y + kPane.height(), x, y, x + width, y + kPane.height(),
                             GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
}

std::vector<std::uint32_t> readPane(QOpenGLExtraFunctions* f)
{
    std::vector<std::uint32_t> pixels(static_cast<size_t>(kPane.width()) * kPane.height());
    f->glReadPixels(kPane.x(), kHeight - kPane.bottom() - 1, kPane.width(), kPane.height(), GL_RGBA, GL_UNSIGNED_BYTE,
                    pixels.data());
    return pixels;
}

// Fills the pane with columns of differing colours.
std::vector<std::uint32_t> fillPane(QOpenGLExtraFunctions* f)
{
    f->glEnable(GL_SCISSOR_TEST);
    for (int x = 0; x < kPane.width(); ++x) {
        f->glScissor(kPane.x() + x, kHeight - kPane.bottom() - 1, 1, kPane.height());
        f->glClearColor(static_cast<float>(x % 256) / 255.0f, static_cast<float>((x * 7) % 256) / 255.0f,
                        static_cast<float>((x * 13) % 256) / 255.0f, 1.0f);
        f->glClear(GL_COLOR_BUFFER_BIT);
    }
    f->glDisable(GL_SCISSOR_TEST);
    return readPane(f);
}

// The pane sent through the ring and back: true when every pixel came back as it was.
bool ringRoundTripExact(QOpenGLExtraFunctions* f, Ring& ring)
{
    const std::vector<std::uint32_t> before = fillPane(f);
    ring.blitsBegin();
    ring.start = 0;
    ring.copyInto(kPane);
    ring.blitsEnd();
    f->glClearColor(0, 0, 0, 1);
    f->glClear(GL_COLOR_BUFFER_BIT);
    ring.blitsBegin();
    ring.copyBack();
    ring.blitsEnd();
    return readPane(f) == before;
}

// The pane moved in place: true when every column kept shows what the column dx to its right did.
bool inPlaceMoveExact(QOpenGLExtraFunctions* f, int dx, bool oneCopy)
{
    const std::vector<std::uint32_t> before = fillPane(f);
    moveInPlace(f, dx, oneCopy);
    const std::vector<std::uint32_t> after = readPane(f);
    const int w = kPane.width();
    for (int row = 0; row < kPane.height(); ++row)
        for (int x = 0; x + dx < w; ++x)
            if (after[static_cast<size_t>(row * w + x)] != before[static_cast<size_t>(row * w + x + dx)])
                return false;
    return true;
}

constexpr int kInPlace = static_cast<int>(kFormats.size());
constexpr int kOneCopy = kInPlace + 1;

// Arguments: -1 for no move, a ring format's index, or kInPlace; and the move's columns.
void BM_ScrolledPaneFrame(benchmark::State& state)
{
    Surface surface;
    if (!surface.ok) {
        state.SkipWithError("no window with an OpenGL context");
        return;
    }
    QOpenGLExtraFunctions* f = surface.f;
    const int which = static_cast<int>(state.range(0));
    const int dx = static_cast<int>(state.range(1));
    std::unique_ptr<Ring> ring;
    if (which >= 0 && which < kInPlace) {
        ring = std::make_unique<Ring>(f, kFormats[static_cast<size_t>(which)]);
        if (!ring->complete) {
            state.SkipWithError("the ring's framebuffer is incomplete");
            return;
        }
        state.SetLabel(std::string("ring, ") + kFormats[static_cast<size_t>(which)].name);
        state.counters["exact"] = ringRoundTripExact(f, *ring) ? 1.0 : 0.0;
    } else if (which == kInPlace) {
        state.SetLabel("in place");
        state.counters["exact"] = inPlaceMoveExact(f, dx, false) ? 1.0 : 0.0;
    } else if (which == kOneCopy) {
        state.SetLabel("in place, one copy");
        state.counters["exact"] = inPlaceMoveExact(f, dx, true) ? 1.0 : 0.0;
    } else {
        state.SetLabel("no move (reference)");
    }
    // What the window's back buffer is, for reading the figures.
    GLint alpha = 0;
    GLint encoding = 0;
    f->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    f->glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE,
                                             &alpha);
    f->glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_COLOR_ENCODING,
                                             &encoding);
    state.counters["backBufferAlphaBits"] = alpha;
    state.counters["backBufferSrgb"] = encoding == GL_SRGB ? 1.0 : 0.0;
    const QRect strip(kPane.right() + 1 - dx, kPane.y(), dx, kPane.height());
    int frame = 0;
    const auto moveFrame = [&] {
        drawNewColumns(f, ++frame, dx);
        if (ring) {
            ring->blitsBegin();
            ring->copyInto(strip);
            ring->start = (ring->start + dx) % kPane.width();
            ring->copyBack();
            ring->blitsEnd();
        } else if (which == kInPlace || which == kOneCopy) {
            moveInPlace(f, dx, which == kOneCopy);
        }
        f->glFinish();
    };
    // A few frames outside the measurement (the blitter builds its shaders on first use).
    for (int i = 0; i < 5; ++i)
        moveFrame();
    for (auto _ : state)
        moveFrame();
}
BENCHMARK(BM_ScrolledPaneFrame)
    ->ArgsProduct({benchmark::CreateDenseRange(-1, kOneCopy, 1), {1, 2, 8}})
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->MinTime(0.5);

} // namespace ringBench
