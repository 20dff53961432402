#pragma once
// Tick marks, numeric or time labels and the title of one axis, drawn with a QPainter: linear
// axes (decimal or time labels) in several placements, logarithmic axes decade by decade. Labels
// that would collide with the title or the previous label are left out and their ticks shortened.
// GUI thread only.

#include "foundation/LinearMapping.h"
#include "render/AxisTicks.h"

#include <QChar>
#include <QFont>
#include <QGlyphRun>
#include <QLine>
#include <QPen>
#include <QString>

#include <array>
#include <limits>
#include <vector>

class FrameNumberFormatter;
class LinLogConverter;
class QPainter;

class AxisPainter
{
public:
    static constexpr int TitleCount = 16;

    // Time labels.
    AxisPainter(const LinearMapping* mapping, const LinLogConverter* logConverter,
                const FrameNumberFormatter* timeFormatter, bool highDpi);
    // Decimal labels.
    AxisPainter(const LinearMapping* mapping, const LinLogConverter* logConverter, bool highDpi);

    void applyFontAndColor();
    int measureFontHeight();
    int axisStripTop(int bottomEdge) const;
    int titleRowHeight() const;
    int labelWidth(bool shortTitle) const;
    static int scaledTitleGap();
    static void initAxisTitles(bool force);
    static const QString& title(int index);
    static const QString& titleUnit(int index);

    void drawHorizontalLinearAxis(QPainter& painter, int left, int right, int bottomEdge, double start, double end,
                                  bool ticksAtTop);
    int drawHorizontalLogAxis(QPainter& painter, int left, int right, int bottomEdge, double start, double end);
    void drawVerticalLinearAxis(QPainter& painter, int left, int right, int top, int bottom, double start, double end,
                                bool direct, bool rotatedLabels, bool ticksOnLeft);
    void drawVerticalMirroredAxis(QPainter& painter, int left, int right, int top, int bottom, double start,
                                  double end, bool rotatedLabels, double divisor);
    void drawVerticalLogAxis(QPainter& painter, int left, int right, int top, int bottom, double start, double end,
                             bool rotatedLabels);

    const LinearMapping* mapping;
    const FrameNumberFormatter* timeFormatter = nullptr;
    const LinLogConverter* logConverter;
    QFont font;
    QPen tickPen;
    std::vector<QLine> tickLines;
    std::vector<double>* labelPositions = nullptr;
    // Tick labels of the last linear axis drawn that lie wholly inside the picture painted on (a
    // label cut by its edge or left out under the title does not count).
    int wholeLabelsDrawn = 0;
    // Tick labels of that axis drawn although the picture's edge cuts them.
    int cutLabelsDrawn = 0;
    // The title lines the last axis drawn carries, joined by blanks (empty when it has none).
    QString drawnTitle;
    bool highDpi;
    std::array<int, 12> sizes{};
    bool timeMode = false;
    bool shortTitle = false;
    // An upright scale too short even for its unit draws its numbers alone.
    bool noTitle = false;
    // An upright scale too short for its unit above the numbers writes the unit in its top left
    // corner beside them instead, where the scale is wide enough (else it draws no title).
    bool unitBeside = false;
    // Upright labels that the end of the axis would cut are left out.
    bool labelsInside = false;
    int fontHeight = 0;
    int titleIndex = 3;
    // A time line that scrolls: every tick and label stands where it would in a picture of the same
    // zoom painted at any other scroll position (ties rounded one way whatever the rounding noise of
    // the range, each label as wide as its own text), so a picture may be shifted and painted anew
    // only where it changed.
    bool timeline = false;
    // The pixels along the axis [paintFrom, paintTo) that the next linear axis is painted into
    // (the painter's clip): ticks, labels and a title wholly outside are left out.
    int paintFrom = std::numeric_limits<int>::min();
    int paintTo = std::numeric_limits<int>::max();

    // The ticks and label spacing of a linear axis over `extent` pixels from start to end, and
    // the width (or upright height) of its widest label, as drawLinear lays them out.
    struct LinearLayout
    {
        AxisTicks ticks;
        int labelMeasure = 0;
    };
    LinearLayout linearLayout(double start, double end, int extent, bool upright, bool timeLabels);
    // The pixel along a horizontal axis over [left, right] left of which the title leaves room
    // for labels (drawHorizontalLinearAxis with its ticks at the top).
    int topTitleLimit(int right);

    // Measures of short texts (advances, and heights of upright labels) in a font, kept until the
    // font changes: a scale drawn again and again (a time scale as its view scrolls) lays out a
    // text once. Filled once; allocates nothing.
    class TextMeasures
    {
    public:
        static constexpr int Capacity = 64;
        static constexpr int MaxLength = 40;
        int advance(const QFont& font, const QString& text) { return measure(font, text, false); }
        int uprightHeight(const QFont& font, const QString& text) { return measure(font, text, true); }
        // Texts laid out since the cache was made (those too long to keep included).
        long long layouts = 0;

    private:
        struct Entry
        {
            std::array<QChar, MaxLength> text{};
            int length = 0;
            int value = 0;
            bool upright = false;
        };
        int measure(const QFont& font, const QString& text, bool upright);
        QFont font;
        bool fontKnown = false;
        std::array<Entry, Capacity> entries{};
        int count = 0;
        int next = 0;
    };
    mutable TextMeasures measures;

    // Short texts shaped once and kept as glyphs until the font changes: drawn again (a time
    // scale's labels and title as its picture scrolls), a text is not shaped again. The glyphs
    // land where QPainter::drawText puts them, pixel for pixel. Only for a painter that draws
    // unturned at one device pixel per pixel; any other, and texts that do not form one glyph
    // run, go through drawText. Filled once; allocates nothing after.
    class ShapedTexts
    {
    public:
        static constexpr int Capacity = 48;
        static constexpr int MaxLength = 40;
        // Draws `text` with its baseline's left end at (x, y), as QPainter::drawText(x, y, text).
        void draw(QPainter& painter, int x, int y, const QString& text);
        // Texts shaped since the cache was made (those drawn through drawText included).
        long long shaped = 0;

    private:
        struct Entry
        {
            std::array<QChar, MaxLength> text{};
            int length = 0;
            // Positions relative to the baseline's left end; no glyphs when the text takes drawText.
            QGlyphRun run;
            bool direct = false;
        };
        QFont font;
        int dpiX = 0;
        int dpiY = 0;
        bool fontKnown = false;
        std::array<Entry, Capacity> entries{};
        int count = 0;
        int next = 0;
    };
    ShapedTexts shapedTexts;

private:
    enum class Placement
    {
        HorizontalTop,
        HorizontalBottom,
        VerticalRotated,
        VerticalUpright,
        VerticalUprightLeft,
    };
    struct Pass;

    // The last linear layout and what it was made from: a scrolled picture asks for the same one
    // for its key and each strip it paints.
    struct LayoutMemo
    {
        bool known = false;
        double start = 0.0;
        double end = 0.0;
        int extent = 0;
        bool upright = false;
        bool timeLabels = false;
        const FrameNumberFormatter* formatter = nullptr;
        int formatterType = 0;
        bool colonStyle = false;
        int gap = 0;
        QFont font;
        LinearLayout layout;
    };
    LayoutMemo lastLayout;

    // The font's ascent and line height, kept until the font changes: a scale painted again and
    // again (a time scale's strips as its view scrolls) looks them up once.
    struct FontHeights
    {
        bool known = false;
        QFont font;
        int ascent = 0;
        int height = 0;
    };
    FontHeights fontHeights;
    const FontHeights& heights();
    // Whether a label drawn from x0 with the advance w may put ink into [paintFrom, paintTo)
    // (with room for glyphs that reach past their advance).
    bool labelMeetsPaintedSpan(int x0, int w) const;

    void computeSizes();
    void prepare(Pass& pass);
    void drawLinear(Pass& pass, double start, double end, Placement placement, bool mirrored, bool timeLabels,
                    bool mirroredTitle);
    int drawTitle(Pass& pass, Placement placement, bool mirroredTitle);
    QString formatLabel(double value, int decimals, bool timeLabels) const;
    void drawLog(Pass& pass, double start, double end, bool horizontal, bool rotated);
    int valuePixel(double value) const;
    // The height of what the painter paints on, in device-independent pixels.
    static int pictureHeight(const QPainter& painter);
};
