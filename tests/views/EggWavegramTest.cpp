// The EGG wavegram texture: which pane shows the EGG and which the dEGG wavegram, ring uploads
// that wrap, and the cases that draw nothing. Read back from a software OpenGL framebuffer.
#include "engine/control/viewmodel/SpectrogramColumnStore.h"
#include "options-gui/ColorGradient.h"
#include "options/EggVibratoSettings.h"
#include "render/GLTestSupport.h"
#include "render/ShaderProgramCache.h"
#include "views/EggWavegram.h"
#include "views/ViewDump.h"

#include <QOpenGLFunctions>

#include <gtest/gtest.h>

#include <map>

namespace {

constexpr int Width = 100;  // columns of the pane = ring size

ColorGradientModel flatMap(float r, float g, float b)
{
    ColorGradientModel m;
    for (float pos : {0.0f, 1.0f}) {
        GradientStop s;
        s.pos = pos;
        s.r = r;
        s.g = g;
        s.b = b;
        m.stops.push_back(s);
    }
    return m;
}

ColorGradientModel greyRamp()
{
    ColorGradientModel m;
    for (float pos : {0.0f, 1.0f}) {
        GradientStop s;
        s.pos = pos;
        s.r = s.g = s.b = pos;
        m.stops.push_back(s);
    }
    return m;
}

struct WavegramFixture : ::testing::Test
{
    GLTestContext gl{2 * Width, 60};
    ShaderProgramCache cache;
    SpectrogramColumnStore store;
    Options::EggDisplaySettings display;
    EggWavegram wavegram;
    std::map<std::wstring, ColorGradientModel> maps;

    void SetUp() override
    {
        ASSERT_TRUE(gl.valid());
        // The version probe leaves the default framebuffer bound; draw into the test's again.
        isOpenGL33Available();
        gl.fbo->bind();
        initGLFunctions(true);
        maps.emplace(L"Red", flatMap(1, 0, 0));
        maps.emplace(L"Blue", flatMap(0, 0, 1));
        maps.emplace(L"Grey", greyRamp());
        display.EggColorMap2 = L"Red";
        display.DEggColorMap = L"Blue";
        wavegram.findColorMap = [this](const std::wstring& name) -> const ColorGradientModel* {
            const auto it = maps.find(name);
            return it == maps.end() ? nullptr : &it->second;
        };
        wavegram.initWavegramGL(cache, false);
    }
    void TearDown() override { wavegram.releaseGL(); }

    // One computed frame of `Width` columns whose wavegram values are value(column).
    template <typename Value>
    void compute(int e, int d, int ringOffset, Value value)
    {
        display.eggWavegramHeight = e;
        display.dEggWavegramHeight = d;
        SpectrogramStoreGeometry g;
        g.columnCount = Width;
        g.fixedCount = 4 + e + d;
        g.peakCount = 4;
        if (store.fixedCount != g.fixedCount)
            store.setGeometry(g);
        SpectrogramFrame& f = store.computeFrame();
        f.clear();
        f.origin = 0;
        f.framesPerColumn = 64;
        f.ringLength = Width;
        f.ringOffset = ringOffset;
        f.currentRange = FrameRange(0, Width);
        f.setRange(FrameRange(0, Width));
        f.addRange(FrameRange(0, Width), true);
        for (int c = 0; c < Width; ++c) {
            float* out = f.columnData(c);
            ASSERT_NE(out, nullptr);
            out[0] = 0;
            out[1] = 0.5f;
            out[2] = 0.5f;
            out[3] = -0.5f;
            for (int i = 4; i < 4 + e + d; ++i)
                out[i] = value(c);
        }
        f.dirty = true;
        store.publish();
    }
    void computeFlat(int e, int d) { compute(e, d, 0, [](int) { return 1.0f; }); }

    // Paints into the left half (pane 55, or the only pane) with the right half as the secondary pane.
    QImage paint(bool secondary, bool inSecondPosition, bool wholeWidth = false)
    {
        gl.clear();
        QOpenGLFunctions* f = gl.context.functions();
        f->glViewport(0, 0, wholeWidth ? 2 * Width : Width, gl.height);
        EggWavegram::PaintInputs in;
        in.display = &display;
        in.soundFrames = 48000;
        in.paneWidth = Width;
        in.inSecondPosition = inSecondPosition;
        if (secondary)
            in.viewportToSecondary = [f] { f->glViewport(Width, 0, Width, 60); };
        SpectrogramFrame& frame = store.takeForDisplay();
        wavegram.paintWavegram(frame, store, in);
        store.releaseDisplayed();
        f->glFinish();
        return gl.read();
    }
};

enum Fill { Black, Red, Blue };
Fill fillOf(const QImage& image, int x0, int x1)
{
    int red = 0, blue = 0, black = 0, other = 0;
    for (int y = 2; y < image.height() - 2; y += 3)
        for (int x = x0 + 2; x < x1 - 2; x += 3) {
            const QColor c(image.pixel(x, y));
            if (c.red() > 200 && c.blue() < 50)
                ++red;
            else if (c.blue() > 200 && c.red() < 50)
                ++blue;
            else if (c.red() < 20 && c.green() < 20 && c.blue() < 20)
                ++black;
            else
                ++other;
        }
    if (other > 0 || (red && blue) || (red && black) || (blue && black))
        return Fill(-1);
    return red ? Red : (blue ? Blue : Black);
}

TEST_F(WavegramFixture, PanesShowTheEggAndDEggPartsWithTheirFlags)
{
    struct Case
    {
        const char* name;
        int e, d;
        bool secondary, inSecondPosition;
        Fill left, right;
    };
    const Case cases[] = {
        // Panes 55 and 59: EGG (flag 0) in the first, dEGG (flag 1) in the second.
        {"both panes", 10, 10, true, false, Red, Blue},
        // Pane 59 alone: its one wavegram with flag 1.
        {"pane 59 alone", 0, 20, false, true, Blue, Black},
        // Pane 55 with a secondary pane but no EGG size: the one strip goes to the secondary pane.
        {"dEGG only", 0, 20, true, false, Black, Blue},
        // Pane 55 alone with both sizes: both parts there, flags 0 then 0.
        {"pane 55 alone", 10, 10, false, false, Red, Black},
    };
    for (const Case& c : cases) {
        wavegram.resized();
        computeFlat(c.e, c.d);
        const QImage image = paint(c.secondary, c.inSecondPosition);
        dumpViewImage(image, c.name);
        EXPECT_EQ(fillOf(image, 0, Width), c.left) << c.name;
        EXPECT_EQ(fillOf(image, Width, 2 * Width), c.right) << c.name;
    }
}

TEST_F(WavegramFixture, RowsWrappingPastTheRingEndLandWhereUnwrappedRowsDo)
{
    display.EggColorMap2 = L"Grey";
    auto ramp = [](int c) { return (c + 0.5f) / Width; };
    compute(20, 0, 0, ramp);
    const QImage straight = paint(false, false);
    wavegram.resized();
    compute(20, 0, 37, ramp);
    const QImage wrapped = paint(false, false);
    dumpViewImage(wrapped, "wavegram-wrapped");
    for (int x = 1; x < Width - 1; x += 7) {
        const int a = qGray(straight.pixel(x, 30)), b = qGray(wrapped.pixel(x, 30));
        EXPECT_NEAR(a, b, 6) << x;
        EXPECT_NEAR(a, (x + 0.5) * 255.0 / Width, 8) << x;
    }
}

TEST_F(WavegramFixture, AResizeKeepsTheRowsUnlessTheWavegramSizesChange)
{
    computeFlat(10, 10);
    EXPECT_EQ(fillOf(paint(true, false), 0, Width), Red);
    // A resize that leaves the wavegram sizes (a layout pass when a take stops): the history's
    // columns are not computed again, so the next frame brings no rows; those uploaded stay.
    wavegram.resized();
    SpectrogramFrame& shown = store.takeForDisplay();
    shown.blockCount = 0;
    shown.dirty = false;
    const QImage kept = paint(true, false);
    EXPECT_EQ(fillOf(kept, 0, Width), Red);
    EXPECT_EQ(fillOf(kept, Width, 2 * Width), Blue);
    EXPECT_TRUE(wavegram.textureDataValid);

    // Other sizes split a row between the wavegrams elsewhere: the old rows go, and nothing is
    // drawn until rows of the new layout arrive.
    display.eggWavegramHeight = 12;
    display.dEggWavegramHeight = 8;
    wavegram.resized();
    SpectrogramFrame& next = store.takeForDisplay();
    next.blockCount = 0;
    next.dirty = false;
    EXPECT_EQ(fillOf(paint(true, false), 0, 2 * Width), Black);
    EXPECT_FALSE(wavegram.textureDataValid);
    computeFlat(12, 8);
    EXPECT_EQ(fillOf(paint(true, false), 0, Width), Red);
}

TEST_F(WavegramFixture, NothingIsDrawnWithoutAColourMap)
{
    // A colour map that does not exist: nothing, however many rows arrive.
    display.DEggColorMap = L"No such map";
    wavegram.customUIChanged();
    computeFlat(10, 10);
    EXPECT_EQ(fillOf(paint(true, false), 0, 2 * Width), Black);
    EXPECT_EQ(wavegram.colourMapTexture, nullptr);
}

TEST_F(WavegramFixture, WavegramsSwitchedOffOrTooShortRecordsDrawNothing)
{
    display.eggHistoryShowWavegram = false;
    display.eggHistoryShowDEggWavegram = false;
    computeFlat(10, 10);
    EXPECT_EQ(fillOf(paint(true, false), 0, 2 * Width), Black);
    display.eggHistoryShowWavegram = true;
    compute(0, 0, 0, [](int) { return 1.0f; });  // four values per column
    EXPECT_EQ(fillOf(paint(true, false), 0, 2 * Width), Black);
}

} // namespace
