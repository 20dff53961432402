/*
 * Paints ruler-like axes with QPainter: a title, tick lines and number or time labels, on a linear
 * or a logarithmic scale. The public draw methods turn their edges into a Pass and hand it to
 * drawLinear or drawLog. Both call prepare first, then draw the title, whose extent limits where
 * labels may stand, then walk the ticks, and draw the gathered lines in one call at the end. The
 * title texts are shared by the painters of the process, while measured widths, shaped texts and
 * the last tick layout are cached per painter and dropped or recomputed when the font changes. The
 * font and its stored height must be set before drawing, since the strip of a horizontal axis is
 * placed by that height.
 */
#include "render/AxisPainter.h"

#include "foundation/FrameNumberFormatter.h"
#include "foundation/ScreenScale.h"
#include "options/ColorTable.h"
#include "options-gui/QColorForms.h"
#include "options-gui/FontTable.h"
#include "options/LinLogConverter.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStringList>
#include <QTextLayout>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace AxisPainterDetail {

// Indexes handed to tableQColor, so the numbers have to agree with the entries of the colour
// table.
enum AxisColours
{
    ScaleFont = 70,
    ScaleTicks = 71,
};

// Parallel arrays indexed by title number. The words of a title are kept apart so that a narrow
// vertical axis can stack them, and the unit so that a short title can stand alone.
struct TitleTable
{
    std::array<QString, AxisPainter::TitleCount> full, first, second, third, unit, sample;
    // The unit is the title's word in parentheses ("Vibrato Rate (Hz)"), not its second word.
    std::array<bool, AxisPainter::TitleCount> parenthesizedUnit{};
    bool built = false;
};

// A function-local static exists from the first call on, so a painter built during static
// initialization finds it ready.
TitleTable& titles()
{
    static TitleTable table;
    return table;
}

// With highDpi off, lengths stay at their base pixel values whatever the screen's factor is.
double scaleFactor(bool highDpi)
{
    return highDpi ? ScreenScale::instance().factorX() : 1.0;
}

}  // namespace AxisPainterDetail

// The state of one drawing, made on the stack by a draw method and passed down, so that nothing of
// the geometry outlives the call.
struct AxisPainter::Pass
{
    QPainter* painter = nullptr;
    // Filled in by prepare from the font; the draw methods leave it at 0.
    int ascent = 0;
    int left = 0, right = 0, top = 0, bottom = 0;
    // The bound set by the title: an x that labels stay left of on a horizontal axis, a y that
    // they stay below on a vertical one.
    int titleLimit = 0;
};

// Time axis: labels go through the formatter, and its type picks the title when the axis is drawn.
AxisPainter::AxisPainter(const LinearMapping* m, const LinLogConverter* log, const FrameNumberFormatter* formatter,
                         bool dpi)
    : mapping(m), timeFormatter(formatter), logConverter(log), highDpi(dpi), timeMode(true)
{
    computeSizes();
    initAxisTitles(false);
}

AxisPainter::AxisPainter(const LinearMapping* m, const LinLogConverter* log, bool dpi)
    : mapping(m), logConverter(log), highDpi(dpi)
{
    computeSizes();
    initAxisTitles(false);
}

// Turns the base lengths into whole pixels. The first nine are cut off, the last three rounded: at
// a factor of 1.5 a base of 3 gives 4 (from 4.5), while 4.666 gives 7 (from 6.999). At a factor of
// 1 the last three are 5, 4 and 1.
void AxisPainter::computeSizes()
{
    const double s = AxisPainterDetail::scaleFactor(highDpi);
    const double factors[9] = {1, 2, 1, 2, 3, 2, 3, 4, 1};
    for (int i = 0; i < 9; ++i)
        sizes[size_t(i)] = int(factors[i] * s);
    sizes[9] = int(std::lround(4.666 * s));
    sizes[10] = int(std::lround(4.0 * s));
    sizes[11] = int(std::lround(1.4 * s));
}

// Fills the shared table at the first construction. Later painters return at once, so the titles
// stay in the language active then until a call with force translates them again.
void AxisPainter::initAxisTitles(bool force)
{
    AxisPainterDetail::TitleTable& t = AxisPainterDetail::titles();
    if (t.built && !force)
        return;
    // The position in this list is the title number. A time formatter's typeIndex() is used as
    // that number directly, so the order of the time titles must match the formatter's types. The
    // macro just marks a text for translation; the lookup happens in the loop below.
    static const char* const texts[TitleCount] = {
        QT_TRANSLATE_NOOP("AxisPainter", "Time (s)"),
        QT_TRANSLATE_NOOP("AxisPainter", "Time (m:s)"),
        QT_TRANSLATE_NOOP("AxisPainter", "Time (h:m:s)"),
        QT_TRANSLATE_NOOP("AxisPainter", "Frequency (Hz)"),
        QT_TRANSLATE_NOOP("AxisPainter", "Intensity (dB)"),
        "dB",
        QT_TRANSLATE_NOOP("AxisPainter", "Amplitude"),
        QT_TRANSLATE_NOOP("AxisPainter", "First Resonance Frequency"),
        QT_TRANSLATE_NOOP("AxisPainter", "Second Resonance Frequency"),
        QT_TRANSLATE_NOOP("AxisPainter", "Time (ms)"),
        QT_TRANSLATE_NOOP("AxisPainter", "Contact Quotient"),
        QT_TRANSLATE_NOOP("AxisPainter", "EGG cycle_time"),
        QT_TRANSLATE_NOOP("AxisPainter", "dEGG cycle_time"),
        QT_TRANSLATE_NOOP("AxisPainter", "Vibrato Rate (Hz)"),
        QT_TRANSLATE_NOOP("AxisPainter", "Vibrato Extent (ct)"),
        QT_TRANSLATE_NOOP("AxisPainter", "Distance (m)"),
    };
    // One sample number per title, in the same order as the texts; labelWidth reserves room for
    // it.
    static const char* const samples[TitleCount] = {"00.000", "00:00.000", "10:00:00.000", "200000", "-144", "-144",
                                                    "-1.00",  "9999",      "9999",         "00000.00", "1.00", "1.00",
                                                    "1.00",   "",          "",             "100"};
    for (int i = 0; i < TitleCount; ++i) {
        // Title 5 is the bare "dB", which is not marked for translation; the number has to follow
        // that entry if the list is reordered.
        const QString full = i == 5 ? QString::fromLatin1(texts[i])
                                    : QCoreApplication::translate("AxisPainter", texts[i]);
        t.full[size_t(i)] = full;
        // Cleared first because a forced rebuild may find fewer words than before, and a leftover
        // word would then still be painted.
        t.first[size_t(i)].clear();
        t.second[size_t(i)].clear();
        t.third[size_t(i)].clear();
        t.unit[size_t(i)].clear();
        const QStringList words = full.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.size() < 2) {
            // A title of one word, such as "Amplitude", has no second or third word and no unit.
            t.first[size_t(i)] = full;
        } else {
            // An underscore keeps two words on one line: "EGG cycle_time" splits into "EGG" and
            // "cycle time".
            t.first[size_t(i)] = QString(words[0]).replace(QLatin1Char('_'), QLatin1Char(' '));
            t.second[size_t(i)] = QString(words[1]).replace(QLatin1Char('_'), QLatin1Char(' '));
            if (words.size() >= 3)
                t.third[size_t(i)] = QString(words[2]).replace(QLatin1Char('_'), QLatin1Char(' '));
            // The unit is the word in parentheses; a title without one keeps its second word.
            QString unit = words[1];
            t.parenthesizedUnit[size_t(i)] = false;
            // The last word in parentheses wins, so "Time (h:m:s)" ends with the unit "h:m:s" once
            // the parentheses are stripped below.
            for (const QString& word : words)
                if (word.startsWith(QLatin1Char('(')) && word.endsWith(QLatin1Char(')'))) {
                    unit = word;
                    t.parenthesizedUnit[size_t(i)] = true;
                }
            t.unit[size_t(i)] = unit.remove(QLatin1Char('(')).remove(QLatin1Char(')'));
        }
        t.sample[size_t(i)] = QString::fromLatin1(samples[i]);
    }
    t.built = true;
}

// An index out of range is clamped to the first or last title. The reference points into the
// shared table, so a forced rebuild changes the text behind it.
const QString& AxisPainter::title(int index)
{
    return AxisPainterDetail::titles().full[size_t(std::clamp(index, 0, TitleCount - 1))];
}

const QString& AxisPainter::titleUnit(int index)
{
    return AxisPainterDetail::titles().unit[size_t(std::clamp(index, 0, TitleCount - 1))];
}

// Takes font and tick colour from the tables and refreshes fontHeight with them, which the strip
// positions depend on. The caches need no clearing here, as they compare the font themselves.
void AxisPainter::applyFontAndColor()
{
    const FontTable::FontEntry entry = fontTableInstance().displayEntry(FontTable::Scales);
    entry.fillFont(font, highDpi ? ScreenScale::instance().factorX() : 1.0, false);
    tickPen.setColor(tableQColor(AxisPainterDetail::ScaleTicks));
    fontHeight = fontLineHeight(font);
}

// Needed after the font was changed by other means than applyFontAndColor, since fontHeight does
// not follow the font by itself.
int AxisPainter::measureFontHeight()
{
    fontHeight = fontLineHeight(font);
    return fontHeight;
}

// The same sum that the horizontal axes use for the top of their strip, so the two must be changed
// together. With a bottom edge of 100, a font height of 12 and a factor of 1 it gives 100 - 12 - 4
// = 84.
int AxisPainter::axisStripTop(int bottomEdge) const
{
    return bottomEdge - fontHeight - sizes[10];
}

// One and a half lines, rounded: a font height of 13 gives 19.5 and so 20.
int AxisPainter::titleRowHeight() const
{
    return int(std::lround(1.5 * fontHeight));
}

// Returns the advance width of a text, or the height of its bounding rectangle when upright, from
// a small cache that holds results for one font at a time.
int AxisPainter::TextMeasures::measure(const QFont& textFont, const QString& text, bool upright)
{
    // Entries do not record their font, so another font must empty the cache. Resetting the two
    // counters is enough, because entries beyond count are not looked at.
    if (!fontKnown || !(textFont == font)) {
        font = textFont;
        fontKnown = true;
        count = next = 0;
    }
    const int length = int(text.size());
    // An entry has room for MaxLength characters; a longer text is measured anew at each call.
    const bool kept = length <= MaxLength;
    if (kept)
        for (int i = 0; i < count; ++i) {
            // The same text can be held twice, once by width and once by height, so the kind of
            // measure is part of the key.
            const Entry& e = entries[size_t(i)];
            if (e.upright == upright && e.length == length && std::equal(text.cbegin(), text.cend(), e.text.cbegin()))
                return e.value;
        }
    // Counts the measurements really made, that is the cache misses and the texts too long to
    // keep.
    ++layouts;
    const QFontMetrics metrics(font);
    const int value = upright ? metrics.boundingRect(text).height() : metrics.horizontalAdvance(text);
    if (kept) {
        // The oldest goes first once the cache is full.
        Entry& e = entries[size_t(next)];
        std::copy(text.cbegin(), text.cend(), e.text.begin());
        e.length = length;
        e.value = value;
        e.upright = upright;
        // The entries form a ring: next wraps around at Capacity and count stops there.
        next = (next + 1) % Capacity;
        count = std::min(count + 1, Capacity);
    }
    return value;
}

// Draws like QPainter::drawText with y as the baseline, but keeps the shaped glyphs of short texts
// so that a repeated label is not shaped again.
void AxisPainter::ShapedTexts::draw(QPainter& painter, int x, int y, const QString& text)
{
    const QPaintDevice* device = painter.device();
    const int length = int(text.size());
    // Cached glyphs are used at a pixel ratio of 1 and under no more than a translation. Rotated
    // or scaled text, and so the labels of a rotated axis, goes to drawText.
    if (!device || device->devicePixelRatioF() != 1.0 || painter.transform().type() > QTransform::TxTranslate
        || length == 0 || length > MaxLength) {
        ++shaped;
        painter.drawText(x, y, text);
        return;
    }
    const QFont& current = painter.font();
    const int deviceDpiX = device->logicalDpiX();
    const int deviceDpiY = device->logicalDpiY();
    // Shaping depends on the font and on the device's resolution, so a change in either empties
    // the cache.
    if (!fontKnown || !(current == font) || deviceDpiX != dpiX || deviceDpiY != dpiY) {
        font = current;
        dpiX = deviceDpiX;
        dpiY = deviceDpiY;
        fontKnown = true;
        count = next = 0;
    }
    const Entry* found = nullptr;
    for (int i = 0; i < count && !found; ++i) {
        const Entry& e = entries[size_t(i)];
        if (e.length == length && std::equal(text.cbegin(), text.cend(), e.text.cbegin()))
            found = &e;
    }
    if (!found) {
        ++shaped;
        // The oldest goes first once the cache is full.
        Entry& e = entries[size_t(next)];
        next = (next + 1) % Capacity;
        count = std::min(count + 1, Capacity);
        std::copy(text.cbegin(), text.cend(), e.text.begin());
        e.length = length;
        // Laid out for the device the painter draws on, as drawText lays it out.
        QTextLayout layout(text, current, device);
        layout.setCacheEnabled(true);
        layout.beginLayout();
        const QTextLine line = layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        // One glyph run can stand for the text when it made one line in one run. A text that needs
        // a substitute font for some characters gives several; the flag is kept so that later
        // calls go straight to drawText.
        e.direct = !line.isValid() || layout.lineCount() != 1 || runs.size() != 1;
        e.run = QGlyphRun();
        if (!e.direct) {
            e.run = runs.front();
            QList<QPointF> positions = e.run.positions();
            // The layout places glyphs from its top edge, while drawGlyphRun is given the
            // baseline. With the line at 0 and an ascent of 11, a glyph at y 11 moves to 0.
            const qreal baseline = line.y() + line.ascent();
            for (QPointF& at : positions)
                at.ry() -= baseline;
            e.run.setPositions(positions);
        }
        found = &e;
    }
    if (found->direct)
        painter.drawText(x, y, text);
    else
        painter.drawGlyphRun(QPointF(x, y), found->run);
}

// Width to reserve for a vertical axis: the wider of title and sample number, plus tick and
// margin. The long form compares the first two words separately because they are stacked. With
// words of 30 and 18 pixels and a sample of 42, a factor of 1 gives 42 + 4 + 3 = 49.
int AxisPainter::labelWidth(bool shortForm) const
{
    const AxisPainterDetail::TitleTable& t = AxisPainterDetail::titles();
    const size_t i = size_t(std::clamp(titleIndex, 0, TitleCount - 1));
    const int titleWidth = shortForm ? measures.advance(font, t.unit[i])
                                     : std::max(measures.advance(font, t.first[i]), measures.advance(font, t.second[i]));
    const int width = std::max(titleWidth, measures.advance(font, t.sample[i]));
    return width + int(std::ceil(4.0 * AxisPainterDetail::scaleFactor(highDpi))) + sizes[4];
}

// Same base length as sizes[9], but scaled by the screen's factor without regard to any painter's
// highDpi.
int AxisPainter::scaledTitleGap()
{
    return int(std::lround(4.666 * ScreenScale::instance().factorX()));
}

// Resets the results of the previous drawing and sets pen and font on the painter. It must come
// before any text: ShapedTexts::draw takes its font from the painter. The caller's pen and font
// are not restored afterwards.
void AxisPainter::prepare(Pass& pass)
{
    tickLines.clear();
    wholeLabelsDrawn = 0;
    cutLabelsDrawn = 0;
    drawnTitle.clear();
    if (labelPositions)
        labelPositions->clear();
    QPen pen(tableQColor(AxisPainterDetail::ScaleFont));
    // Whole pixels, rounded down but at least 1: a factor of 1.75 gives 1, and 2.5 gives 2.
    pen.setWidth(highDpi ? std::max(1, int(std::floor(AxisPainterDetail::scaleFactor(true)))) : 1);
    pen.setStyle(Qt::SolidLine);
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::BevelJoin);
    pass.painter->setPen(pen);
    pass.painter->setFont(font);
    pass.ascent = heights().ascent;
}

// Looks the font's heights up once and again after the font has changed.
const AxisPainter::FontHeights& AxisPainter::heights()
{
    FontHeights& h = fontHeights;
    if (!h.known || !(h.font == font)) {
        const QFontMetrics metrics(font);
        h.known = true;
        h.font = font;
        h.ascent = metrics.ascent();
        h.height = metrics.height();
    }
    return h;
}

// Tells whether a label is near enough to the painted span to be worth drawing, with a margin on
// both sides. With a span from 100 to 200, a font height of 12 and a factor of 1, the margin is
// 15, so a label from 60 to 90 still counts.
bool AxisPainter::labelMeetsPaintedSpan(int x0, int w) const
{
    // (The heights are those of the axis being drawn, looked up as it was prepared.)
    const int room = fontHeights.height + sizes[6];
    return x0 - room < paintTo && x0 + w + room >= paintFrom;
}

// Gives 0 when the painter has no device. A device height of 400 at a pixel ratio of 2 gives 200.
int AxisPainter::pictureHeight(const QPainter& painter)
{
    const QPaintDevice* device = painter.device();
    return device ? int(device->height() / device->devicePixelRatioF()) : 0;
}

// Linear mapping around a centre; the mapping must not be null, which drawLinear checks
// beforehand. With centre 10 at pixel 200 and 50 pixels per unit, 10.5 lands on 225.
int AxisPainter::valuePixel(double value) const
{
    const double p = (value - mapping->centre) * mapping->pixelsPerValue + mapping->centrePixel;
    // On a time line a tie goes up whatever noise the range's arithmetic left in it, so that a
    // tick lands on the same pixel of the line however far the picture scrolled.
    if (timeline)
        return int(std::floor(p + 0.5 + 1e-4));
    // lround takes ties away from zero: -2.5 gives -3 here, whereas the time line's form above
    // gives -2.
    return int(std::lround(p));
}

// Chooses tick spacing and decimals so that labels fit along the extent. The last result is kept,
// as repaints of an unchanged axis ask for the same one.
AxisPainter::LinearLayout AxisPainter::linearLayout(double start, double end, int extent, bool upright,
                                                    bool timeLabels)
{
    const FrameNumberFormatter* formatter = timeLabels ? timeFormatter : nullptr;
    // Type and colon style are compared besides the pointer, because the same formatter object may
    // have been switched to another style.
    const int formatterType = formatter ? formatter->typeIndex() : 0;
    const bool colonStyle = formatter && formatter->colonStyle;
    // Whatever the calculation below depends on must be part of this memo, or a stale layout is
    // returned; sizes[7] is there because it is the gap between labels.
    LayoutMemo& memo = lastLayout;
    if (memo.known && memo.start == start && memo.end == end && memo.extent == extent && memo.upright == upright
        && memo.timeLabels == timeLabels && memo.formatter == formatter && memo.formatterType == formatterType
        && memo.colonStyle == colonStyle && memo.gap == sizes[7] && memo.font == font)
        return memo.layout;
    LinearLayout layout;
    AxisTicks& ticks = layout.ticks;
    if (timeLabels) {
        ticks.setRange(start / 60.0, end / 60.0);
        ticks.setDecimalsForSpan(end - start);
    } else {
        ticks.setRange(start, end);
    }
    // The sample for the label's size comes from a negative start, to include the minus sign, and
    // otherwise from the end. An end of 99 is sampled as 100, which allows for one more digit.
    const double x = start < 0 ? start : end;
    const long g = std::lround(x);
    const double sample = (g % 10 == 1) ? double(g) : double(g + 1);
    // The label's size depends on the decimals, and the spacing on the label's size, so the text
    // is formatted and measured again until the ticks report settled. After four rounds the last
    // result stands.
    for (int round = 0; round < 4; ++round) {
        QString text = formatLabel(sample, ticks.decimals, timeLabels);
        // With the digits made equal, the size depends on the shape of the text and not on its
        // digits: 121 and 134 both measure as "000", so the spacing does not waver as the range
        // moves.
        for (QChar& c : text)
            if (c.isDigit())
                c = QLatin1Char('0');
        // Along an axis with upright labels a label takes up its height, otherwise its width.
        layout.labelMeasure = upright ? measures.uprightHeight(font, text) : measures.advance(font, text);
        const bool settled = timeLabels ? ticks.computeTimeTicks(layout.labelMeasure + sizes[7], extent)
                                        : ticks.computeDecimalTicks(layout.labelMeasure + sizes[7], extent);
        if (settled)
            break;
    }
    memo.known = true;
    memo.start = start;
    memo.end = end;
    memo.extent = extent;
    memo.upright = upright;
    memo.timeLabels = timeLabels;
    memo.formatter = formatter;
    memo.formatterType = formatterType;
    memo.colonStyle = colonStyle;
    memo.gap = sizes[7];
    memo.font = font;
    memo.layout = layout;
    return layout;
}

// Gives the limit that drawTitle returns for a horizontal axis with ticks at the top, without
// drawing, so both sums must stay equal. With right at 800, a title of 60 pixels and a factor of 1
// it is 735. In time mode it also updates titleIndex.
int AxisPainter::topTitleLimit(int right)
{
    if (timeMode && timeFormatter)
        titleIndex = timeFormatter->typeIndex();
    const AxisPainterDetail::TitleTable& t = AxisPainterDetail::titles();
    const size_t i = size_t(std::clamp(titleIndex, 0, TitleCount - 1));
    const int width = measures.advance(font, shortTitle ? t.unit[i] : t.full[i]);
    return right - sizes[2] - sizes[0] - width - sizes[6];
}

// Time labels without a formatter fall through to plain numbers.
QString AxisPainter::formatLabel(double value, int decimals, bool timeLabels) const
{
    if (timeLabels && timeFormatter) {
        wchar_t buffer[64];
        timeFormatter->formatTo(buffer, 64, decimals, value, false);
        return QString::fromWCharArray(buffer);
    }
    // Rounding to an integer first makes -0.3 come out as "0" and not as "-0".
    if (decimals <= 0)
        return QString::number(std::lround(value));
    return QString::number(value, 'f', decimals);
}

// Draws the title for the placement and returns the bound that labels must respect, which the
// callers store in titleLimit.
int AxisPainter::drawTitle(Pass& pass, Placement placement, bool mirroredTitle)
{
    const AxisPainterDetail::TitleTable& t = AxisPainterDetail::titles();
    const size_t i = size_t(std::clamp(titleIndex, 0, TitleCount - 1));
    QPainter& p = *pass.painter;
    const QFontMetrics metrics(font);
    const QString& text = shortTitle ? t.unit[i] : t.full[i];
    const int width = measures.advance(font, text);
    switch (placement) {
    case Placement::HorizontalTop: {
        const int x = pass.right - sizes[2] - sizes[0] - width;
        // The limit is returned even when the title lies outside the painted span, so a partial
        // repaint leaves out the same labels as a full one.
        if (x < paintTo && x + width >= paintFrom)
            shapedTexts.draw(p, x, pass.top + pass.ascent + sizes[4], text);
        return x - sizes[6];
    }
    case Placement::HorizontalBottom: {
        const int x = pass.right - sizes[0] - width;
        if (x < paintTo && x + width >= paintFrom)
            shapedTexts.draw(p, x, pass.top + sizes[1] + pass.ascent, text);
        return x + sizes[6];
    }
    case Placement::VerticalRotated:
        // Rotated by 90 degrees the text runs downwards, so its width is what it takes from the
        // top of the axis. Without the restore, the labels drawn later would be shifted and turned
        // as well.
        p.save();
        p.translate(pass.right - sizes[4], sizes[1]);
        p.rotate(90.0);
        shapedTexts.draw(p, 0, pass.ascent, text);
        p.restore();
        return pass.top + width + sizes[6];
    default: {
        // Upright lines from the top down, right-aligned.
        if (noTitle)
            return pass.top;
        if (unitBeside) {
            // In the top left corner, clear of the widest number a tick of this axis may carry.
            const int numbers = metrics.horizontalAdvance(QStringLiteral("-00.0"));
            // What is left of the strip beside the numbers. With a strip of 60 pixels, numbers of
            // 30 and a factor of 1, this leaves 60 - 9 - 30 = 21; a wider unit is not drawn and
            // drawnTitle stays empty. The returned limit is the top edge, as the unit takes no row
            // from the labels.
            const int room = pass.right - sizes[0] - sizes[4] - sizes[1] - numbers - sizes[6] - pass.left;
            if (metrics.horizontalAdvance(t.unit[i]) <= room) {
                shapedTexts.draw(p, pass.left + sizes[1], pass.top + pass.ascent, t.unit[i]);
                drawnTitle = t.unit[i];
            }
            return pass.top;
        }
        QStringList lines;
        if (shortTitle)
            lines << t.unit[i];
        else
            lines << t.first[i] << t.second[i];
        // The third word is for the mirrored form. A short title whose unit came from parentheses
        // skips it, or "Vibrato Rate (Hz)" would show its unit twice.
        if (mirroredTitle && !t.third[i].isEmpty() && !(shortTitle && t.parenthesizedUnit[i]))
            lines << t.third[i];
        const int rightEdge = mirroredTitle ? pass.right - sizes[3] - sizes[1] : pass.right - sizes[4];
        int y = pass.top;
        for (const QString& line : lines) {
            // A missing word takes up no row.
            if (line.isEmpty())
                continue;
            shapedTexts.draw(p, rightEdge - measures.advance(font, line), y + pass.ascent, line);
            y += metrics.height();
            // Records the lines really drawn, joined by blanks, such as "Intensity (dB)".
            drawnTitle += (drawnTitle.isEmpty() ? QString() : QStringLiteral(" ")) + line;
        }
        return y;
    }
    }
}

// Draws one linear axis: base line, title, then ticks from the first one on, with labels where
// they fit. A mirrored axis reflects the positions between top and bottom.
void AxisPainter::drawLinear(Pass& pass, double start, double end, Placement placement, bool mirrored,
                             bool timeLabels, bool mirroredTitle)
{
    // An empty range draws nothing at all.
    if (end - start == 0.0 || !mapping || !std::isfinite(start) || !std::isfinite(end))
        return;
    // Results of the previous drawing are reset from here on; the return above leaves tickLines,
    // the label counters and labelPositions as they were.
    prepare(pass);
    QPainter& p = *pass.painter;
    const bool horizontal = placement == Placement::HorizontalTop || placement == Placement::HorizontalBottom;
    const bool upright = placement == Placement::VerticalUpright || placement == Placement::VerticalUprightLeft;
    switch (placement) {
    case Placement::HorizontalTop: tickLines.emplace_back(pass.left, pass.top, pass.right, pass.top); break;
    case Placement::HorizontalBottom: tickLines.emplace_back(pass.left, pass.bottom, pass.right, pass.bottom); break;
    case Placement::VerticalUprightLeft: tickLines.emplace_back(pass.left, pass.bottom, pass.left, pass.top); break;
    default: tickLines.emplace_back(pass.right, pass.top, pass.right, pass.bottom); break;
    }

    const int extent = horizontal ? pass.right - pass.left : pass.bottom - pass.top;
    const LinearLayout layout = linearLayout(start, end, extent, upright, timeLabels);
    const AxisTicks& ticks = layout.ticks;
    const int lineHeight = heights().height;
    // How far a label may reach from its tick, for the ticks left out beyond the painted span.
    const int reach = 2 * layout.labelMeasure + sizes[6] + sizes[7];
    // Must precede drawTitle, which picks its text by titleIndex.
    if (timeLabels && timeFormatter)
        titleIndex = timeFormatter->typeIndex();
    pass.titleLimit = drawTitle(pass, placement, mirroredTitle);
    // Written as a negation so that a step that is not a number ends here too, leaving the line
    // and the title.
    if (!(ticks.tickStep > 0.0)) {
        p.drawLines(tickLines.data(), int(tickLines.size()));
        return;
    }

    // Position within the label period; the first tick may lie in the middle of one. With a label
    // every 10 ticks and a medium tick at 5, n runs from 1 to 10, is set to 0 at the label and
    // goes on with 1.
    int n = ticks.tickCounterStart;
    int lastCount = -1;
    QSize lastSize;
    // Bounded: a label every tick over the whole extent at most.
    const long maxTicks = long(std::max(1.0, std::ceil((end - ticks.firstTick) / ticks.tickStep))) + 2;
    for (long k = 0; ticks.firstTick <= end && k <= maxTicks; ++k) {
        // Multiplied out from the first tick, so that rounding errors do not add up from tick to
        // tick.
        const double value = ticks.firstTick + double(k) * ticks.tickStep;
        int pos = valuePixel(value);
        // Reflection within the axis: between 10 and 110, position 30 becomes 90.
        if (mirrored)
            pos = pass.top + pass.bottom - pos;
        int length = sizes[2];
        if (pos + reach < paintFrom || pos - reach >= paintTo) {
            // Neither the tick nor its label reaches the painted span: only the count goes on.
            if (n != ticks.mediumTickEvery && n == ticks.ticksPerLabel)
                n = 0;
            // The count must advance just as it does for drawn ticks, or the labels would move to
            // other ticks depending on which part is repainted.
            ++n;
            if (value > end)
                break;
            continue;
        }
        if (n == ticks.mediumTickEvery) {
            length = sizes[3];
        } else if (n == ticks.ticksPerLabel) {
            n = 0;
            length = sizes[4];
            // Recorded before the tests for room, so a position is listed even if its label is
            // then left out.
            if (labelPositions)
                labelPositions->push_back(pos);
            const QString label = formatLabel(value, ticks.decimals, timeLabels);
            if (timeline) {
                lastSize = QSize(measures.advance(font, label), lineHeight);
            } else if (int(label.size()) != lastCount) {
                // Off the time line, consecutive labels with the same number of characters share
                // one measured width; on it each label is measured by itself.
                lastCount = int(label.size());
                lastSize = QSize(measures.advance(font, label), lineHeight);
            }
            const int w = lastSize.width(), h = lastSize.height();
            bool drawn = false;
            switch (placement) {
            // (A label that stands on the axis but wholly outside the span painted is not drawn;
            // it is there all the same.)
            case Placement::HorizontalTop: {
                const int x0 = pos - (w >> 1);
                // The label must begin inside the picture and end clear of the title.
                if (x0 >= 0 && x0 + sizes[6] + w < pass.titleLimit) {
                    if (labelMeetsPaintedSpan(x0, w))
                        shapedTexts.draw(p, x0, pass.top + sizes[4] + pass.ascent, label);
                    drawn = true;
                }
                break;
            }
            case Placement::HorizontalBottom: {
                const int x0 = pos - (w >> 1);
                if (x0 + w + sizes[6] < pass.titleLimit) {
                    if (labelMeetsPaintedSpan(x0, w))
                        shapedTexts.draw(p, x0, pass.top + sizes[1] + pass.ascent, label);
                    drawn = true;
                }
                break;
            }
            case Placement::VerticalRotated:
                if (pos - (w >> 1) > pass.titleLimit) {
                    p.save();
                    p.translate(pass.right - sizes[4], pos - (w >> 1));
                    p.rotate(90.0);
                    shapedTexts.draw(p, 0, pass.ascent, label);
                    p.restore();
                    drawn = true;
                }
                break;
            case Placement::VerticalUpright:
                // The title stands above, so labels must start below its limit. With labelsInside
                // a label cut off by the lower edge is left out as well.
                if (pos - (h >> 1) > pass.titleLimit && (!labelsInside || pos - (h >> 1) + h <= pictureHeight(p))) {
                    shapedTexts.draw(p, pass.right - sizes[0] - sizes[4] - sizes[1] - w, pos - (h >> 1) + pass.ascent, label);
                    drawn = true;
                }
                break;
            case Placement::VerticalUprightLeft:
                if (pos - (h >> 1) > pass.titleLimit) {
                    shapedTexts.draw(p, pass.right - w - 5, pos - (h >> 1) + pass.ascent, label);
                    drawn = true;
                }
                break;
            }
            if (!drawn) {
                // A tick whose label found no room is drawn at medium length, so long ticks mark
                // the labelled values.
                length = sizes[3];
            } else {
                // Along the axis a label spans its width, unless it stands upright beside a vertical axis;
                // it counts when it lies wholly inside the picture.
                const int along = horizontal || placement == Placement::VerticalRotated ? w : h;
                const QPaintDevice* device = p.device();
                const double ratio = device ? device->devicePixelRatioF() : 1.0;
                const int pictureEnd = device ? int((horizontal ? device->width() : device->height()) / ratio) : 0;
                if (pos - (along >> 1) >= 0 && pos - (along >> 1) + along <= pictureEnd)
                    ++wholeLabelsDrawn;
                else
                    ++cutLabelsDrawn;
            }
        }
        switch (placement) {
        case Placement::HorizontalTop:
            tickLines.emplace_back(pos, pass.top + sizes[0], pos, pass.top + sizes[0] + length);
            break;
        case Placement::HorizontalBottom:
            tickLines.emplace_back(pos, pass.bottom - sizes[0], pos, pass.bottom - sizes[0] - length);
            break;
        case Placement::VerticalUprightLeft: tickLines.emplace_back(pass.left, pos, pass.left + length, pos); break;
        default:
            tickLines.emplace_back(pass.right - sizes[0], pos, pass.right - sizes[0] - length, pos);
            break;
        }
        ++n;
        // Tested after drawing, so one tick beyond the end is still set; its label may reach back
        // into the range.
        if (value > end)
            break;
    }
    // The first entry is the base line, so the list is not empty here.
    p.drawLines(tickLines.data(), int(tickLines.size()));
}

// The strip is laid upwards from bottomEdge. At 100, with a font height of 12 and a factor of 1,
// it runs from 84 to 99.
void AxisPainter::drawHorizontalLinearAxis(QPainter& painter, int left, int right, int bottomEdge, double start,
                                           double end, bool ticksAtTop)
{
    Pass pass;
    pass.painter = &painter;
    pass.left = left;
    pass.right = right;
    pass.top = bottomEdge - fontHeight - sizes[10];
    pass.bottom = bottomEdge - sizes[11];
    drawLinear(pass, start, end, ticksAtTop ? Placement::HorizontalTop : Placement::HorizontalBottom, false, timeMode,
               false);
}

// An axis that is not direct is mirrored and, with upright labels, may show the third title word.
// Ticks on the left apply to a direct number axis with upright labels; in other cases ticksOnLeft
// has no effect.
void AxisPainter::drawVerticalLinearAxis(QPainter& painter, int left, int right, int top, int bottom, double start,
                                         double end, bool direct, bool rotatedLabels, bool ticksOnLeft)
{
    Pass pass{&painter, 0, left, right, top, bottom, 0};
    Placement placement = rotatedLabels ? Placement::VerticalRotated : Placement::VerticalUpright;
    if (!rotatedLabels && !timeMode && direct && ticksOnLeft)
        placement = Placement::VerticalUprightLeft;
    drawLinear(pass, start, end, placement, !direct, timeMode, !direct && !rotatedLabels);
}

// Mirrored in any case, and labelled with plain numbers even if the painter is in time mode.
void AxisPainter::drawVerticalMirroredAxis(QPainter& painter, int left, int right, int top, int bottom, double start,
                                           double end, bool rotatedLabels, double)
{
    Pass pass{&painter, 0, left, right, top, bottom, 0};
    drawLinear(pass, start, end, rotatedLabels ? Placement::VerticalRotated : Placement::VerticalUpright, true, false,
               !rotatedLabels);
}

// Returns the top of the strip, the same value as axisStripTop for this edge.
int AxisPainter::drawHorizontalLogAxis(QPainter& painter, int left, int right, int bottomEdge, double start,
                                       double end)
{
    Pass pass;
    pass.painter = &painter;
    pass.left = left;
    pass.right = right;
    pass.top = bottomEdge - fontHeight - sizes[10];
    pass.bottom = bottomEdge - sizes[11];
    drawLog(pass, start, end, true, false);
    return pass.top;
}

void AxisPainter::drawVerticalLogAxis(QPainter& painter, int, int right, int top, int bottom, double start,
                                      double end, bool rotatedLabels)
{
    Pass pass{&painter, 0, 0, right, top, bottom, 0};
    drawLog(pass, start, end, false, rotatedLabels);
}

// Draws a logarithmic axis power of ten by power of ten, each with its own step. Labels that would
// meet the title or a neighbour are dropped, but their ticks remain. A range it cannot divide
// still gets its line and title.
void AxisPainter::drawLog(Pass& pass, double start, double end, bool horizontal, bool rotated)
{
    prepare(pass);
    QPainter& p = *pass.painter;
    if (horizontal) {
        tickLines.emplace_back(pass.left, pass.top, pass.right, pass.top);
        pass.titleLimit = drawTitle(pass, Placement::HorizontalTop, false);
    } else {
        tickLines.emplace_back(pass.right, pass.top, pass.right, pass.bottom);
        pass.titleLimit = drawTitle(pass, rotated ? Placement::VerticalRotated : Placement::VerticalUpright, !rotated);
    }
    // Decades need a positive, rising range.
    if (!logConverter || !(start > 0.0) || !(end > start) || !std::isfinite(end)) {
        p.drawLines(tickLines.data(), int(tickLines.size()));
        return;
    }
    const QFontMetrics metrics(font);
    // Twice the width of the largest number, and at least 1 because it is used as a divisor.
    const int minSpacing = std::max(1, 2 * measures.advance(font, QString::number(std::lround(end))));
    // A tick goes on the pixel that holds the value's exact position (pixel edges at whole
    // numbers), as the pane draws it; rounding the position would set ticks half a pixel off.
    auto pixelOf = [&](double v) {
        // Undoes the converter's flip by reflecting within its pixel range: between 0 and 400, a
        // flipped 100 is 300. The vertical form uses ceil because it reflects once more, and
        // subtracting the ceiling equals taking the floor of the reflected position.
        const double exact = logConverter->pixelStart() + logConverter->pixelEnd() - logConverter->toPixelFlipped(v);
        return horizontal ? pass.left + int(std::floor(exact)) : pass.top + pass.bottom - int(std::ceil(exact));
    };
    // Edge of the last label considered, which the next smaller value is tested against; shared by
    // the calls of decade.
    int limit = 0;
    auto decade = [&](double lo, double hi, double baseStep, bool later) {
        // How many labels have room between the two values.
        const int fit = std::abs(pixelOf(hi) - pixelOf(lo)) / minSpacing;
        double step = baseStep, c = baseStep;
        // Divides the step by ten as long as more labels fit than steps are needed. From 100 to
        // 1000 with a base of 100, room for 20 keeps the step at 100 (9 steps, while 10 would need
        // 90); room for 100 takes it down to 10.
        if (hi > lo)
            for (int guard = 0; guard < 64 && fit > (hi - lo) / c; ++guard) {
                step = c;
                c /= 10.0;
            }
        long inc = std::lround(step);
        // Ticks stand on whole numbers, so smaller steps are raised to 1, which also keeps the
        // loop below moving.
        if (inc < 2)
            inc = 1;
        // The multiples of the step inside the range, from high to low: from 150 to 1000 by 100
        // they run from 1000 down to 200.
        const long from = long(std::floor(hi / step) * step);
        long to = long(std::ceil(lo / step) * step);
        // The lower bound of a later decade was already the top tick of the one before, so it is
        // left out here.
        if (later)
            to += inc;
        bool first = true;
        for (long v = from; v >= to; v -= inc) {
            const int pos = pixelOf(double(v));
            const QString label = QString::number(v);
            const int w = measures.advance(font, label), h = metrics.height();
            bool drawn = false;
            if (horizontal) {
                const int x0 = pos - (w >> 1);
                // A limit of 0 switches the test against the title off. A label blocked by the
                // title still moves limit, so the next one keeps its distance from that place.
                if (pass.titleLimit != 0 && x0 + w >= pass.titleLimit) {
                    limit = x0 - sizes[6];
                } else if (!first && x0 + w >= limit) {
                } else {
                    // The branch above, for a label too close to its neighbour, leaves limit
                    // alone, so the next is measured against the last one placed. The first label
                    // of a decade skips that test.
                    limit = x0 - sizes[6];
                    shapedTexts.draw(p, x0, pass.top + sizes[4] + pass.ascent, label);
                    drawn = true;
                }
                tickLines.emplace_back(pos, pass.top + sizes[0], pos, pass.top + sizes[0] + (drawn ? sizes[4] : sizes[5]));
            } else {
                if (rotated) {
                    const int y0 = pos - (w >> 1);
                    if (pass.titleLimit != 0 && pass.titleLimit >= y0 - w) {
                        limit = y0 + sizes[6];
                    } else if (!first && limit >= y0 - w) {
                    } else {
                        limit = y0 + sizes[6];
                        p.save();
                        p.translate(pass.right - sizes[4], y0);
                        p.rotate(90.0);
                        shapedTexts.draw(p, 0, pass.ascent, label);
                        p.restore();
                        drawn = true;
                    }
                } else {
                    const int y0 = pos - (h >> 1);
                    if (pass.titleLimit != 0 && pass.titleLimit >= y0) {
                        limit = y0 + sizes[8];
                    } else if (!first && limit >= y0 - h) {
                    } else {
                        // Remembers this label's top plus a gap. The next lies further down and
                        // needs its own top more than h below that: with h 12, a label at 40 sets
                        // 41, and the next must start after 53.
                        limit = y0 + sizes[8];
                        shapedTexts.draw(p, pass.right - sizes[4] - sizes[1] - w, y0 + pass.ascent, label);
                        drawn = true;
                    }
                }
                tickLines.emplace_back(pass.right, pos, pass.right - (drawn ? sizes[4] : sizes[5]), pos);
            }
            first = false;
        }
    };
    // The powers of ten that hold the two ends: 50 gives 1 and 20000 gives 4.
    const int firstPower = int(std::floor(std::log10(start)));
    const int lastPower = int(std::floor(std::log10(end)));
    if (firstPower == lastPower) {
        decade(start, end, std::pow(10.0, firstPower), false);
    } else {
        double lo = start;
        // From 50 to 20000 this makes the pieces 50 to 100, 100 to 1000, 1000 to 10000 and 10000
        // to 20000, with base steps of 10, 100, 1000 and 10000. An end on an exact power stops the
        // loop without an empty piece.
        for (int k = firstPower; lo < end; ++k) {
            const double hi = std::min(std::pow(10.0, k + 1), end);
            decade(lo, hi, std::pow(10.0, k), k != firstPower);
            lo = hi;
        }
    }
    p.drawLines(tickLines.data(), int(tickLines.size()));
}
