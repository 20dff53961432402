#include "render/PainterTextures.h"

#include <gtest/gtest.h>

#include <QColor>

#include <algorithm>
#include <tuple>

namespace {

struct SpanExpect
{
    int ringStart, ringEnd, windowStart;
    bool hasData;
};

struct RingCase
{
    const char* name;
    int ringSize, ringOffset, dataStart, dataEnd, window;
    std::vector<SpanExpect> spans;
};

TEST(ColumnRingMappingTest, SpansTable)
{
    const RingCase cases[] = {
        {"wraps", 100, 80, 0, 50, 50, {{80, 100, 0, true}, {0, 30, 20, true}}},
        {"data in the middle", 100, 0, 10, 40, 50, {{10, 40, 10, true}, {0, 10, 0, false}, {40, 50, 40, false}}},
        {"past the ring's end", 100, 120, 0, 30, 30, {{20, 50, 0, true}}},
        {"no data", 100, 0, 0, 0, 20, {{0, 20, 0, false}}},
        {"data beyond the window", 100, 0, 60, 80, 20, {{0, 20, 0, false}}},
        // Three spans, the data span wrapping: its continuation comes last.
        {"three and a wrap", 10, 8, 1, 3, 5, {{9, 10, 1, true}, {8, 9, 0, false}, {1, 3, 3, false}, {0, 1, 2, true}}},
        {"empty window", 100, 5, 0, 10, 0, {}},
    };
    for (const RingCase& c : cases) {
        SCOPED_TRACE(c.name);
        ColumnRingMapping m;
        m.ringSize = c.ringSize;
        m.ringOffset = c.ringOffset;
        m.dataRange = {c.dataStart, c.dataEnd};
        m.windowRange = {0, c.window};
        m.update();
        ASSERT_EQ(m.spanCount, int(c.spans.size()));
        ASSERT_EQ(m.quads.size(), c.spans.size() * 5);
        for (size_t i = 0; i < c.spans.size(); ++i) {
            const SpanExpect& e = c.spans[i];
            EXPECT_EQ(std::make_tuple(m.spans[i].a, m.spans[i].b, m.spans[i].c, m.spans[i].hasData),
                      std::make_tuple(e.ringStart, e.ringEnd, e.windowStart, e.hasData))
                << i;
            const float n = float(c.ringSize);
            EXPECT_FLOAT_EQ(m.quads[i * 5 + 0], e.ringStart / n);
            EXPECT_FLOAT_EQ(m.quads[i * 5 + 1], e.ringEnd / n);
            EXPECT_FLOAT_EQ(m.quads[i * 5 + 2], 1 - 2 * e.windowStart / n);
            EXPECT_FLOAT_EQ(m.quads[i * 5 + 3], 1 - 2 * (e.ringEnd - e.ringStart + e.windowStart) / n);
            EXPECT_EQ(m.quads[i * 5 + 4], e.hasData ? 1.0f : 0.0f);
        }
    }
}

using Points = std::vector<std::pair<float, float>>;

TEST(NormalizedCurveTest, CurvesFromValues)
{
    struct Case
    {
        std::vector<float> values;
        int count;
        Points expected;
    };
    const Case cases[] = {
        {{5, 10}, 0, {{0, -1}, {1, 0}}},
        {{5}, 0, {{0, -1}, {1, 1}}},  // a single value: the curve ends at the top
        {{5, 10, 15}, -1, {{0.125f, -1}, {0.375f, 0}, {0.625f, 0.5f}}},
        {{5}, -1, {{0.125f, -0.5f}}},
        // First two values of four columns, then the drop to the running end and the close.
        {{5, 10, 30}, 2, {{0.125f, -1}, {0.375f, 0}, {0.5f, 2 * (20.0f - 4 + 2) / 20 - 1}, {1, 1}}},
    };
    for (const Case& c : cases) {
        NormalizedCurve curve;
        curve.buildFromValues(c.values, c.count, 4.0, 20.0);
        ASSERT_EQ(curve.points.size(), c.expected.size()) << c.count;
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_FLOAT_EQ(curve.points[i].first, c.expected[i].first) << c.count << " " << i;
            EXPECT_FLOAT_EQ(curve.points[i].second, c.expected[i].second) << c.count << " " << i;
        }
    }
}

TEST(NormalizedCurveTest, StepCurvesAndTheirStrips)
{
    struct Case
    {
        int rise, fall;
        size_t points;
        int split;
        std::vector<uint16_t> indices;
        int splitIndexCount;
    };
    const Case cases[] = {
        {3, 0, 2, 0, {0, 3, 1, 0, 2, 3}, 0},
        // No segment joins points 1 and 2 across the break.
        {3, 2, 4, 2, {0, 3, 1, 0, 2, 3, 4, 7, 5, 4, 6, 7}, 6},
        {0, 0, 2, 0, {0, 3, 1, 0, 2, 3}, 0},
    };
    for (const Case& c : cases) {
        NormalizedCurve curve;
        curve.buildStep(10, c.rise, c.fall);
        curve.buildStrip();
        EXPECT_EQ(curve.points.size(), c.points) << c.rise << "/" << c.fall;
        EXPECT_EQ(curve.splitPoint, c.split);
        EXPECT_EQ(curve.stripIndices, c.indices) << c.rise << "/" << c.fall;
        EXPECT_EQ(curve.splitIndexCount, c.splitIndexCount);
        ASSERT_EQ(curve.stripVertices.size(), c.points * 4);
        for (size_t i = 0; i < c.points; ++i) {
            EXPECT_EQ(curve.stripVertices[i * 4], curve.points[i].first);
            EXPECT_EQ(curve.stripVertices[i * 4 + 3], curve.points[i].second);
        }
    }
    NormalizedCurve curve;
    curve.buildStep(10, 3, 2);
    EXPECT_FLOAT_EQ(curve.points[1].first, 0.7f);
    EXPECT_FLOAT_EQ(curve.points[2].first, 0.7f);
    EXPECT_EQ(curve.points[2].second, -1.0f);
}

TEST(GridMeshTest, MeshCases)
{
    const float positions[] = {-5.0f, 10.0f, 60.0f, 120.0f};
    struct Case
    {
        const char* name;
        const float* positions;
        int bins;
        GridMeshMode mode;
        int axis;
        bool ok;
        std::vector<float> v;  // expected v per point
        std::vector<int> bin;  // the bin each point stands for
    };
    const Case cases[] = {
        // Evenly spaced bins lie on one line: its two ends carry it.
        {"uniform", nullptr, 4, GridMeshMode::Uniform, 100, true, {-0.75f, 0.75f}, {0, 3}},
        // First and last positions clamped to the axis; no three on one line.
        {"positions", positions, 4, GridMeshMode::BinPositions, 100, true, {-1.0f, -0.8f, 0.2f, 1.0f}, {0, 1, 2, 3}},
        {"one bin", nullptr, 1, GridMeshMode::Uniform, 100, false, {}, {}},
        {"no axis", nullptr, 4, GridMeshMode::Uniform, 0, false, {}, {}},
        {"no positions", nullptr, 4, GridMeshMode::BinPositions, 100, false, {}, {}},
        {"16-bit limit", nullptr, 32769, GridMeshMode::Uniform, 100, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NormalizedCurve mesh;
        mesh.addPoint(9, 9);  // stale content is dropped either way
        EXPECT_EQ(buildGridMesh(c.positions, c.bins, c.mode, c.axis, mesh), c.ok);
        if (!c.ok) {
            EXPECT_TRUE(mesh.points.empty());
            EXPECT_TRUE(mesh.stripIndices.empty());
            continue;
        }
        ASSERT_EQ(mesh.points.size(), c.v.size());
        for (size_t i = 0; i < c.v.size(); ++i) {
            EXPECT_FLOAT_EQ(mesh.points[i].first, (c.bin[i] + 0.5f) / c.bins);
            EXPECT_FLOAT_EQ(mesh.points[i].second, c.v[i]);
        }
        EXPECT_EQ(mesh.stripIndices.size(), (c.v.size() - 1) * 6);
    }
    // The largest mesh (no point on a line with its neighbours): every index still fits 16 bits.
    std::vector<float> zigzag(32768);
    for (size_t i = 0; i < zigzag.size(); ++i)
        zigzag[i] = i % 2 == 0 ? 100.0f : 900.0f;
    NormalizedCurve big;
    ASSERT_TRUE(buildGridMesh(zigzag.data(), 32768, GridMeshMode::BinPositions, 1000, big));
    EXPECT_EQ(big.stripVertices.size(), 32768u * 4);
    EXPECT_EQ(*std::max_element(big.stripIndices.begin(), big.stripIndices.end()), 65535);
}

TEST(GridMeshTest, PointsOnALineWithTheirNeighboursAreDropped)
{
    using Points = std::vector<std::pair<float, float>>;
    struct Case
    {
        const char* name;
        Points points;
        double tolerance;
        Points expected;
    };
    const Case cases[] = {
        {"one line", {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, 0.01, {{0, 0}, {3, 3}}},
        {"a bend", {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {4, 6}}, 0.01, {{0, 0}, {2, 2}, {4, 6}}},
        // The middle point is 0.05 off the line between its neighbours.
        {"off within the tolerance", {{0, 0}, {1, 1.05f}, {2, 2}}, 0.1, {{0, 0}, {2, 2}}},
        {"off beyond it", {{0, 0}, {1, 1.05f}, {2, 2}}, 0.01, {{0, 0}, {1, 1.05f}, {2, 2}}},
        // Each point within the tolerance of the line through its neighbours, but not all of them
        // of the line from the first to the last: the line ends at the last point it can reach.
        {"slow drift",
         {{0, 0}, {1, 0.08f}, {2, 0.24f}, {3, 0.48f}, {4, 0.8f}},
         0.1,
         {{0, 0}, {3, 0.48f}, {4, 0.8f}}},
        {"two points", {{0, 0}, {1, 5}}, 0.1, {{0, 0}, {1, 5}}},
        {"not rising across", {{0, 0}, {2, 2}, {1, 1}, {3, 3}}, 0.1, {{0, 0}, {2, 2}, {1, 1}, {3, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Points points = c.points;
        dropCollinearPoints(points, c.tolerance);
        EXPECT_EQ(points, c.expected);
    }
}

TEST(HandleSpritesTest, VariantsAndCells)
{
    struct V { int hover; bool disabled, selected; int expected; };
    const V variants[] = {{0, false, false, 0}, {1, false, false, 1}, {1, true, true, 2},
                          {0, false, true, 3}, {1, false, true, 4}};
    for (const V& v : variants)
        EXPECT_EQ(spriteVariant(v.hover, v.disabled, v.selected), v.expected);

    struct C { int glyph, variant; QPoint expected; };
    const C cells[] = {{0, 0, {1, 0}}, {2, 4, {65, 32}}, {11, 2, {33, 176}}, {12, 0, {49, 64}},
                       {13, 2, {49, 144}}, {14, 1, {81, 32}}, {15, 2, {81, 160}}};
    for (const C& c : cells)
        EXPECT_EQ(spriteCell(c.glyph, c.variant, 16), c.expected) << c.glyph << "/" << c.variant;
}

TEST(HandleSpritesTest, ImageLayoutAndGlyphs)
{
    HandleSpriteImage sprites;
    buildHandleSprites(sprites, 16, 2.0, true);
    EXPECT_EQ(sprites.cell, 16);
    EXPECT_EQ(sprites.image.size(), QSize(194, 384));
    EXPECT_EQ(sprites.image.devicePixelRatio(), 2.0);
    // The dash column alternates half-transparent black and white.
    EXPECT_EQ(sprites.image.pixelColor(0, 0), QColor(0, 0, 0, 0x7f));
    EXPECT_EQ(sprites.image.pixelColor(0, 1), QColor(255, 255, 255, 0x7f));
    EXPECT_EQ(sprites.image.pixelColor(0, 383), QColor(255, 255, 255, 0x7f));
    auto centre = [&](int glyph, int variant, int w, int h) {
        const QPoint p = spriteCell(glyph, variant, 16);
        return sprites.image.pixelColor(int((p.x() + w / 2.0) * 2), int((p.y() + h / 2.0) * 2));
    };
    // Filled glyphs are opaque at their centres; the outline-only circle is not.
    for (int glyph : {0, 1, 2, 4, 6, 10, 11})
        EXPECT_EQ(centre(glyph, 0, 16, 16).alpha(), 255) << glyph;
    EXPECT_EQ(centre(3, 0, 16, 16).alpha(), 0);
    for (int variant : {0, 1, 2}) {
        EXPECT_GT(centre(12, variant, 32, 16).alpha(), 0) << variant;
        EXPECT_GT(centre(14, variant, 16, 32).alpha(), 0) << variant;
    }
    // Selected and normal looks differ.
    EXPECT_NE(centre(2, 0, 16, 16), centre(2, 3, 16, 16));

    HandleSpriteImage opaque;
    buildHandleSprites(opaque, 8, 1.0, false);
    EXPECT_EQ(opaque.image.size(), QSize(49, 96));
    // An unused cell keeps the background.
    EXPECT_EQ(opaque.image.pixelColor(28, 92), QColor(255, 0, 255));
}

}  // namespace
