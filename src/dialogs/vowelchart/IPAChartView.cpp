/*
 * Shows a chart with F1 running to the right and F2 running upwards, and lets the user drag a
 * probe or the vowels over it. It is painted in three layers: a cached chart image, a background
 * image that adds discs, matrix, symbols and axes, and a foreground with rulers, crosshair and
 * readouts. Option changes, panning and zooming all pass through applyOptions(), which lays out
 * the axes again and rebuilds the images. Pointer events are first moved into the region where F1
 * does not exceed F2; a drag then ends in setProbePoint(), which hands both values to the host.
 * Layout has to come before any conversion between values and pixels, because the margin, the plot
 * bottom and the two converters are set there.
 */
#include "dialogs/vowelchart/IPAChartView.h"

#include "dialogs/vowelchart/VowelChartHost.h"
#include "engine/control/facade/AppEngine.h"
#include "foundation/ScreenScale.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/ColorTable.h"
#include "options-gui/QColorForms.h"
#include "options-gui/FontTable.h"
#include "options/OvertoneSlider.h"
#include "options/RulerData.h"
#include "options-gui/RulerLabels.h"
#include "options/SliderData.h"
#include "options/SliderLine.h"
#include "options/ToneGeneratorOptions.h"
#include "options/VowelChartData.h"
#include "render/ContextMenuKinds.h"
#include "views/document/BrisantoGraphView.h"
#include "widgets/VowelChartIntervalPainter.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QGraphicsScene>
#include <QMouseEvent>
#include <QPainter>
#include <QPointingDevice>
#include <QPushButton>
#include <QRect>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <list>
#include <cmath>

namespace IPAChartColours {
// Indices into the colour table. Those used for lines also select the line width.
constexpr int NormalLine = 41;
constexpr int OctaveLine = 42;
constexpr int ResonanceLine = 51;
constexpr int ScaleFont = 70;
constexpr int VowelChartBackground = 76;
constexpr int VowelBackground = 78;
constexpr int CursorLine = 79;
constexpr int ImageExportArea = 107;
} // namespace IPAChartColours

namespace IPAChartViewDetail {
// The view constructed last, not owned. The destructor clears it only if it still points to that
// view.
IPAChartView* liveView = nullptr;

// Makes range bounds comparable as integers: 2943.001 and 2943.004 both give 294300, so a rounding
// difference that small does not count as a changed chart.
int hundredths(double value)
{
    return int(std::lround(value * 100.0));
}

bool isPowerOfTwo(int n)
{
    // n & (n - 1) clears the lowest set bit: 8 & 7 is 0, while 6 & 5 leaves 4. The test for n > 0
    // is needed because 0 would pass the bit test as well.
    return n > 0 && (n & (n - 1)) == 0;
}
} // namespace IPAChartViewDetail

// Decides whether the cached chart image and the hit lines of the harmonic vowels still fit. A
// further value that affects either must be compared here too, or a change in it alone would leave
// the old ones in use. The pixel ratio is a floating-point number and gets a tolerance; the rest
// must match exactly.
bool ChartImageKey::operator==(const ChartImageKey& o) const
{
    return width == o.width && height == o.height && std::fabs(pixelRatio - o.pixelRatio) <= 1e-11 &&
           leftMargin == o.leftMargin && plotBottom == o.plotBottom && f1Min == o.f1Min && f1Max == o.f1Max &&
           f2Min == o.f2Min && f2Max == o.f2Max && backgroundColour == o.backgroundColour && fontSize == o.fontSize &&
           fontFamily == o.fontFamily && logarithmic == o.logarithmic && english == o.english && plain == o.plain;
}

IPAChartView::IPAChartView(QWidget* parent, AppEngine* appEngine, VowelChartHost* chartHost)
    : GraphWidget(parent, &appEngine->toneGeneratorOptions()),
      engine(appEngine),
      host(chartHost),
      horizontalAxis(&horizontalMapping, &horizontal, false),
      verticalAxis(&verticalMapping, &vertical, false),
      harmonicVowels(ScreenScale::instance().scaleY(4.0))
{
    horizontal.setScaleMode(1, false);
    vertical.setScaleMode(1, false);
    horizontalAxis.titleIndex = 7;
    verticalAxis.titleIndex = 8;
    // The scene is the viewport, pixel for pixel.
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTransformationAnchor(NoAnchor);
    auto* button = new QPushButton(this);
    button->hide();
    // Set before applyOptions() runs, since that gives the button its text. The view is the Qt
    // parent and deletes the button.
    stopButton = button;
    IPAChartViewDetail::liveView = this;
    // The hook holds a bare pointer to this view, so the destructor has to clear it.
    BrisantoGraphView::vowelChartRepaintHook() = [this] { updateGraphicsScene(); };
    applyOptions();
    reloadNodes();
    setMouseTracking(true);
}

IPAChartView::~IPAChartView()
{
    // If a newer view has taken over, the hook belongs to that one and must stay.
    if (IPAChartViewDetail::liveView == this) {
        IPAChartViewDetail::liveView = nullptr;
        BrisantoGraphView::vowelChartRepaintHook() = nullptr;
    }
}

IPAChartView* IPAChartView::instance()
{
    return IPAChartViewDetail::liveView;
}

QSize IPAChartView::sizeHint() const
{
    const int edge = ScreenScale::instance().scaleXRounded(400);
    return QSize(edge, edge);
}

// ---- Mapping

QPointF IPAChartView::positionForValues(float f1, float f2)
{
    // Scene y grows downwards and F2 upwards, hence the subtraction: with an extent of 470 and F2
    // at pixel 120 of its axis, y is 350. The exact pixel is kept, without rounding, so that
    // values survive the way there and back.
    return QPointF(leftMarginPx + horizontal.toPixelExact(f1), vertical.pixelExtent() - vertical.toPixelExact(f2));
}

double IPAChartView::f1AtX(double x) const
{
    return horizontal.toValue(x - leftMarginPx);
}

double IPAChartView::f2AtY(double y) const
{
    // Undoes the y part of positionForValues(). layoutGeometry() gives plotBottomPx to the
    // vertical converter as its extent, so both directions count from the same baseline.
    return vertical.toValue(plotBottomPx - y);
}

// ---- Options and background

void IPAChartView::applyOptions()
{
    // Reads the options afresh into the view's own fields. storeRanges() relies on this: it writes
    // the new ranges to the options and lets them take effect here.
    const Options::BrisantoGraphOptions& o = engine->options();
    f1Min = o.vowelChartF1Min;
    f1Max = o.vowelChartF1Max;
    f2Min = o.vowelChartF2Min;
    f2Max = o.vowelChartF2Max;
    const int mode = o.vowelChartIsLog ? 1 : 0;
    horizontal.setScaleMode(mode, false);
    vertical.setScaleMode(mode, false);

    horizontalAxis.applyFontAndColor();
    verticalAxis.applyFontAndColor();
    // The plot starts to the right of the vertical axis labels, so the margin is measured once the
    // axis font is in place.
    leftMarginPx = verticalAxis.labelWidth(false);

    rulerPen = QPen(tableQColor(IPAChartColours::ResonanceLine));
    // The first pen only supplies the table colour; the final pen uses it at half opacity, so the
    // chart shows through the ruler lines.
    QColor rulerColour = rulerPen.color();
    rulerColour.setAlphaF(0.5f);
    rulerPen = QPen(rulerColour, ColorTable::lineWidth(IPAChartColours::ResonanceLine), Qt::SolidLine, Qt::SquareCap,
                    Qt::BevelJoin);
    crosshairPen = QPen(tableQColor(IPAChartColours::CursorLine), ColorTable::lineWidth(IPAChartColours::CursorLine),
                        Qt::DotLine, Qt::SquareCap, Qt::BevelJoin);
    labelOffset = ScreenScale::instance().scaleXRounded(2);
    fontTableEntry(FontTable::VowelChart).fillFontUnscaled(vowelFont);
    makeRulerLabelFont(rulerLabelFont, true);
    averageCharWidth = QFontMetrics(rulerLabelFont).averageCharWidth();

    if (stopButton)
        stopButton->setText(tr("Stop editing vowels"));

    // Dropping the image makes refreshChartImage() paint it again even when the key compares
    // equal.
    chartImageData = QImage();
    resetCachedContent();
    renderBackground();
    scene()->update();
}

// Sets both converters and both axis mappings from the scene size. The order matters: the height
// of the horizontal axis font determines plotBottomPx, and that in turn is the extent of the
// vertical axis. For a scene of 600 by 500 with a margin of 50 and the axis strip starting at 470,
// the plot is 550 wide and 470 high.
void IPAChartView::layoutGeometry()
{
    const QRectF rect = scene()->sceneRect();
    const int w = int(rect.width());
    const int h = int(rect.height());
    horizontal.setViewExtent(w - leftMarginPx);
    horizontal.setRange(f1Min, f1Max, false);
    horizontalMapping = LinearMapping::fromRanges(f1Min, f1Max, leftMarginPx, w);
    horizontalAxis.measureFontHeight();
    plotBottomPx = horizontalAxis.axisStripTop(h - 1);
    vertical.setViewExtent(plotBottomPx);
    vertical.setRange(f2Min, f2Max, false);
    verticalMapping = LinearMapping::fromRanges(f2Min, f2Max, 0, plotBottomPx);
}

void IPAChartView::renderBackground()
{
    // drawForeground() only ever widens the readout column, so this is where it can become narrow
    // again.
    readoutWidth = 0;
    // An image without a size is null and cannot be painted on. The size comes from the key that
    // refreshChartImage() stored last.
    if (key.width <= 0 || key.height <= 0)
        return;
    background = QImage(key.width, key.height, QImage::Format_RGB32);
    // From here on the painter works in scene units: at a ratio of 2 an image 1200 pixels wide is
    // painted as 600.
    background.setDevicePixelRatio(key.pixelRatio);
    QPainter painter(&background);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    composeBackground(painter);
}

void IPAChartView::composeBackground(QPainter& painter)
{
    // Comes first because the chart image, the discs and the matrix all use the margin, the plot
    // bottom and the converters set by it.
    layoutGeometry();
    const QRectF rect = scene()->sceneRect();
    const int w = int(rect.width());
    const int h = int(rect.height());
    refreshChartImage();
    painter.drawImage(QPointF(0, 0), chartImageData);

    painter.setFont(vowelFont);
    drawVowelDiscs(painter);
    if (engine->options().vowelChartShowResonanceMatrix)
        drawResonanceMatrix(painter);

    ScreenScale& screen = ScreenScale::instance();
    if (editingVowels) {
        painter.setFont(horizontalAxis.font);
        painter.setPen(Qt::red);
        const QString hint = tr("Move the characters with the mouse.");
        const QRect box = painter.fontMetrics().boundingRect(hint);
        const int y = screen.scaleYRounded(5) + box.height();
        int x = leftMarginPx + screen.scaleXRounded(10);
        const int textWidth = painter.fontMetrics().horizontalAdvance(hint);
        // If the hint fits, it moves to the right edge; otherwise it stays at the left margin so
        // that its beginning can be read. With x at 60, a text 250 wide and a view of 600, it is
        // drawn at 340, given an unscaled gap of 10.
        if (x + textWidth < width())
            x = width() - textWidth - screen.scaleXRounded(10);
        painter.drawText(x, y, hint);
    } else {
        // Symbols are painted into the background only outside the editing mode. While editing,
        // the scene holds a VowelNode for each vowel instead, and a second symbol would stay
        // behind when one is dragged.
        painter.setFont(vowelFont);
        painter.setPen(tableQColor(IPAChartColours::ScaleFont));
        const QFontMetrics metrics(vowelFont);
        for (const Vowel& vowel : engine->ipaChartData().vowels) {
            // Uses the same radius as drawVowelDiscs(), so a symbol that vowelCentre() moves in
            // from the edge stays on its disc.
            const QPoint centre = vowelCentre(vowel, vowelDiscRadius(metrics, vowel.symbol));
            const int symbolWidth = metrics.boundingRect(vowel.symbol).width();
            painter.drawText(centre.x() - symbolWidth / 2, centre.y() + metrics.descent() / 2, vowel.symbol);
        }
    }

    // The axes come last and so lie on top of anything that reaches into their strips.
    painter.setFont(horizontalAxis.font);
    if (engine->options().vowelChartIsLog) {
        horizontalAxis.drawHorizontalLogAxis(painter, leftMarginPx, w, h - 1, f1Min, f1Max);
        verticalAxis.drawVerticalLogAxis(painter, 0, leftMarginPx, 0, plotBottomPx, f2Min, f2Max, false);
    } else {
        horizontalAxis.drawHorizontalLinearAxis(painter, leftMarginPx, w, h - 1, f1Min, f1Max, true);
        verticalAxis.drawVerticalLinearAxis(painter, 0, leftMarginPx, 0, plotBottomPx, f2Min, f2Max, false, false, false);
    }
}

bool IPAChartView::refreshChartImage()
{
    const Options::BrisantoGraphOptions& o = engine->options();
    const QRectF rect = scene()->sceneRect();
    const double ratio = devicePixelRatioF();
    ChartImageKey next;
    // The key holds device pixels, cut to whole ones: 601 units at a ratio of 1.25 give 751. The
    // margin and plot bottom stay in scene units.
    next.width = int(rect.width() * ratio);
    next.height = int(rect.height() * ratio);
    next.pixelRatio = ratio;
    next.leftMargin = leftMarginPx;
    next.plotBottom = plotBottomPx;
    next.f1Min = IPAChartViewDetail::hundredths(f1Min);
    next.f1Max = IPAChartViewDetail::hundredths(f1Max);
    next.f2Min = IPAChartViewDetail::hundredths(f2Min);
    next.f2Max = IPAChartViewDetail::hundredths(f2Max);
    next.backgroundColour = int(ColorTable::color(IPAChartColours::VowelChartBackground));
    const FontTable::FontEntry& labelFont = fontTableEntry(FontTable::HarmonicVowels);
    next.fontSize = int(labelFont.size);
    next.fontFamily = QString::fromStdWString(labelFont.face);
    next.logarithmic = o.vowelChartIsLog;
    next.english = host ? host->uiIsEnglish() : true;
    next.plain = !o.vowelChartHarmonicVowels;

    const bool changed = !(next == key);
    key = next;
    // The hit lines are worked out in scene units, which is why the width is divided by the ratio
    // again. They have to follow the same ranges and scale as the painted image, or the probe
    // would snap beside the visible lines.
    if (changed || harmonicVowels.hitLines().empty())
        harmonicVowels.setUp(int(key.width / ratio), plotBottomPx, leftMarginPx, plotBottomPx, {f1Min, f1Max},
                             {f2Min, f2Max}, key.logarithmic, key.english);
    if (!changed && !chartImageData.isNull())
        return true;
    // The harmonic-vowel lines are drawn here in-process, so there is no failure to fall back from.
    paintChartImage();
    return true;
}

// Takes size, font, margins and ranges from the key and not from the options, so the image matches
// what the next comparison will assume.
void IPAChartView::paintChartImage()
{
    // At least one pixel each way: a null image could not be painted on and would count as missing
    // at every refresh.
    chartImageData = QImage(std::max(key.width, 1), std::max(key.height, 1), QImage::Format_RGB32);
    chartImageData.setDevicePixelRatio(key.pixelRatio);
    chartImageData.fill(tableQColor(IPAChartColours::VowelChartBackground));
    QPainter painter(&chartImageData);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font = painter.font();
    font.setFamily(key.fontFamily);
    // Qt accepts only point sizes above zero; otherwise the painter's default size stays.
    if (key.fontSize > 0)
        font.setPointSize(key.fontSize);
    painter.setFont(font);
    VowelChartIntervalPainter intervals(&painter, int(key.width / key.pixelRatio), int(key.height / key.pixelRatio),
                                        key.english, key.leftMargin, key.plotBottom,
                                        {key.f1Min / 100.0, key.f1Max / 100.0}, {key.f2Min / 100.0, key.f2Max / 100.0},
                                        key.logarithmic);
    // The shading goes in before the interval lines, so that it does not cover them.
    intervals.shadeBelowUnison();
    intervals.drawIntervals(key.plain);
}

void IPAChartView::drawVowelDiscs(QPainter& painter)
{
    QColor colour = tableQColor(IPAChartColours::VowelBackground);
    // Half transparent, so that the harmonic vowel lines remain visible through the discs.
    if (engine->options().vowelChartHarmonicVowels)
        colour.setAlphaF(0.5f);
    painter.setPen(colour);
    painter.setBrush(colour);
    const QFontMetrics metrics(vowelFont);
    for (const Vowel& vowel : engine->ipaChartData().vowels) {
        const int radius = vowelDiscRadius(metrics, vowel.symbol);
        painter.drawEllipse(vowelCentre(vowel, radius), radius, radius);
    }
    painter.setBrush(Qt::NoBrush);
}

int IPAChartView::vowelDiscRadius(const QFontMetrics& metrics, const QString& symbol)
{
    const QRect box = metrics.boundingRect(symbol);
    // The larger side of the symbol's box serves as the radius, not the diameter, which leaves
    // room around the symbol: a box of 9 by 14 gives a disc 28 across.
    return std::max(box.width(), box.height());
}

QPoint IPAChartView::vowelCentre(const Vowel& vowel, int radius) const
{
    QPoint centre(leftMarginPx + horizontal.toPixel(vowel.f1), int(vertical.pixelExtent() - vertical.toPixel(vowel.f2)));
    // A vowel the chart shows at all is shown whole: where an edge would cut its disc, disc and
    // symbol move in as far as they must (an "i" at F2 2943 Hz lies a few pixels below the top of
    // the default range, one at 3081 Hz a few above it). A vowel whose disc lies wholly outside
    // stays there.
    const QRect plot(leftMarginPx, 0, int(scene()->sceneRect().width()) - leftMarginPx, plotBottomPx);
    const QRect disc(centre - QPoint(radius, radius), QSize(2 * radius + 1, 2 * radius + 1));
    // The size test also protects the clamps below, where the lower bound must not exceed the
    // upper. With a radius of 14, a plot 29 wide leaves just one possible column, and one 28 wide
    // leaves none.
    if (!plot.intersects(disc) || plot.width() <= 2 * radius || plot.height() <= 2 * radius)
        return centre;
    centre.setX(std::clamp(centre.x(), plot.left() + radius, plot.right() - radius));
    centre.setY(std::clamp(centre.y(), plot.top() + radius, plot.bottom() - radius));
    return centre;
}

bool IPAChartView::recordingOpen() const
{
    return engine->hasActiveFileSession() && engine->currentFileSession();
}

// Prefers the active slider and falls back to the first one. Zero means there is no fundamental,
// and drawResonanceMatrix() then draws nothing.
double IPAChartView::sliderFundamental() const
{
    SliderData& sliders = engine->currentSliderData();
    if (sliders.numSliders == 0)
        return 0.0;
    if (OvertoneSlider* active = sliders.activeSlider())
        return active->fundamental;
    if (OvertoneSlider* first = sliders.slider(0))
        return first->fundamental;
    return 0.0;
}

void IPAChartView::drawResonanceMatrix(QPainter& painter)
{
    if (!recordingOpen())
        return;
    const double f0 = sliderFundamental();
    // Written this way round it also rejects a NaN. With a fundamental of zero the loops below
    // would never end.
    if (!(f0 > 0.0))
        return;
    matrixLines.clear();
    octaveLines.clear();
    const double f1Top = horizontal.toValue(horizontal.pixelExtent());
    const double f2Top = vertical.toValue(vertical.pixelExtent());
    const double s = ScreenScale::instance().scaleX(4.0);
    // Puts a small cross wherever a multiple of the fundamental on one axis meets a multiple on
    // the other. j starts at i because F2 is not below F1 in the valid region. With a fundamental
    // of 200, an F1 limit of 1000 and an F2 limit of 3000, i runs to 5 and j to 15.
    for (int i = 1; i * f0 <= f1Top; ++i) {
        for (int j = i; j * f0 <= f2Top; ++j) {
            const QPointF p = positionForValues(float(i * f0), float(j * f0));
            const double x = std::round(p.x());
            const double y = std::round(p.y());
            // A cross counts as an octave only if both multiples are powers of two: (2, 4) does,
            // (2, 3) does not.
            std::vector<QLine>& list =
                IPAChartViewDetail::isPowerOfTwo(i) && IPAChartViewDetail::isPowerOfTwo(j) ? octaveLines : matrixLines;
            list.emplace_back(int(std::lround(x - s / 2)), int(y), int(std::lround(x + s / 2)), int(y));
            list.emplace_back(int(x), int(std::lround(y - s / 2)), int(x), int(std::lround(y + s / 2)));
        }
    }
    painter.setPen(QPen(tableQColor(IPAChartColours::NormalLine), ColorTable::lineWidth(IPAChartColours::NormalLine)));
    painter.drawLines(matrixLines.data(), int(matrixLines.size()));
    painter.setPen(QPen(tableQColor(IPAChartColours::OctaveLine), ColorTable::lineWidth(IPAChartColours::OctaveLine)));
    painter.drawLines(octaveLines.data(), int(octaveLines.size()));
}

void IPAChartView::drawBackground(QPainter* painter, const QRectF&)
{
    painter->drawImage(QPointF(0, 0), background);
}

void IPAChartView::drawForeground(QPainter* painter, const QRectF& exposed)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setFont(vowelFont);
    // The whole scene is the reference for lines and hover, whatever part is exposed.
    const QRectF r = scene()->sceneRect();
    (void)exposed;

    // Positions that are zero or negative mean that there is no ruler line; the tests for > 0
    // below depend on this.
    double x = 0.0;
    double y = 0.0;
    float f1 = 0.0f;
    float f2 = 0.0f;
    // During a drag the lines follow the probe and the rulers of the recording are not consulted.
    if (probeDragging) {
        x = probePoint.x();
        y = probePoint.y();
        f1 = shownF1Value;
        f2 = shownF2Value;
    } else if (recordingOpen()) {
        x = y = -1.0;
        // The rulers in the order of their labels fR1, fR2, ...: the resonance rulers first, then
        // those the user placed on the frequency scale.
        const RulerData& rulers = engine->rulerData(engine->currentFileSession());
        int n = 0;
        // n counts across both lists: the first ruler found gives F1 and the second F2. With one
        // numbered ruler and three free ones, F2 comes from the first free one. If there is only
        // one ruler, f2 stays 0 and the ruler readout is left out.
        for (const std::list<Ruler>* list : {&rulers.numberedRulers, &rulers.freeRulers}) {
            for (auto it = list->begin(); it != list->end() && n < 2; ++it, ++n) {
                if (n == 0) {
                    f1 = it->value;
                    x = leftMarginPx + horizontal.toPixel(f1);
                } else {
                    f2 = it->value;
                    y = int(vertical.pixelExtent() - vertical.toPixel(f2));
                }
            }
        }
    }
    const bool hovering = !probeDragging && hoverPoint.x() >= 0 && hoverPoint.x() < r.right() && hoverPoint.y() >= 0 &&
                          hoverPoint.y() < r.bottom();
    // Hovering replaces only the numbers in the readout; the ruler lines keep their places.
    if (hovering) {
        f1 = shownF1Value;
        f2 = shownF2Value;
    }

    painter->setPen(rulerPen);
    if (x > 0)
        painter->drawLine(QPointF(x, 0), QPointF(x, r.height()));
    if (y > 0)
        painter->drawLine(QPointF(0, y), QPointF(r.width(), y));

    painter->setPen(horizontalAxis.tickPen);
    painter->setFont(rulerLabelFont);
    const QFontMetrics metrics(rulerLabelFont);
    RulerLabelCache& labels = RulerLabelCache::instance();
    if (x > 0)
        painter->drawStaticText(QPointF(x + labelOffset, plotBottomPx - metrics.lineSpacing()), labels.label(1));
    if (y > 0)
        painter->drawStaticText(QPointF(labelOffset, y), labels.label(2));

    if (hovering) {
        painter->setPen(crosshairPen);
        if (hoverPoint.x() > 0)
            painter->drawLine(QPointF(hoverPoint.x(), 0), QPointF(hoverPoint.x(), r.height()));
        if (hoverPoint.y() > 0)
            painter->drawLine(QPointF(0, hoverPoint.y()), QPointF(r.width(), hoverPoint.y()));
    }

    // A missing value is 0, so the readout appears only when both are known.
    if (f1 > 0 && f2 > 0) {
        const QStaticText& label1 = labels.labelWithColon(1);
        const QStaticText& label2 = labels.labelWithColon(2);
        QRectF box = r.adjusted(0, 0, -ScreenScale::instance().scaleXRounded(5), 0);
        const bool notes = engine->options().vowelChartShowNoteNames;
        QString note1, note2, text1, text2;
        int widthNeeded = 0;
        if (notes) {
            note1 = QString::fromStdWString(formatLineLabel(false, true, false, 0, f1, false, 0, 0.0f));
            note2 = QString::fromStdWString(formatLineLabel(false, true, false, 0, f2, false, 0, 0.0f));
            text1 = QStringLiteral("(%1 Hz)").arg(double(f1), 0, 'f', 0);
            text2 = QStringLiteral("(%1 Hz)").arg(double(f2), 0, 'f', 0);
            widthNeeded = std::max(metrics.horizontalAdvance(note1 + text1), metrics.horizontalAdvance(note2 + text2)) +
                          averageCharWidth;
        } else {
            text1 = QStringLiteral("%1 Hz").arg(double(f1), 0, 'f', 0);
            text2 = QStringLiteral("%1 Hz").arg(double(f2), 0, 'f', 0);
            widthNeeded = std::max(metrics.horizontalAdvance(text1), metrics.horizontalAdvance(text2));
        }
        // The column keeps its widest size so far, which stops the labels from jumping as digits
        // change: needed widths of 60, 72 and 65 give 60, 72 and 72.
        readoutWidth = std::max(readoutWidth, widthNeeded);
        // Three text lines above the plot bottom: F2 takes the first, F1 the second, and the third
        // stays free for the ruler label drawn at that height. With a line spacing of 15 and the
        // bottom at 470, these start at 425, 440 and 455.
        const double top = plotBottomPx - 3 * metrics.lineSpacing();
        const double labelX = box.right() - readoutWidth - label1.size().width();
        box.setLeft(labelX + label1.size().width());
        box.setTop(top);
        auto line = [&](const QStaticText& label, const QString& note, const QString& text, double lineTop) {
            painter->drawStaticText(QPointF(labelX, lineTop), label);
            const QRectF row(box.left(), lineTop, box.width(), metrics.lineSpacing());
            if (notes) {
                painter->drawText(row, Qt::AlignLeft | Qt::AlignTop, note);
                painter->drawText(row, Qt::AlignRight | Qt::AlignTop, text);
            } else {
                painter->drawText(row, Qt::AlignRight | Qt::AlignTop, text);
            }
        };
        line(label2, note2, text2, top);
        line(label1, note1, text1, top + metrics.lineSpacing());
    }

    // Painted last, so the tint lies over the chart, the nodes and the readouts.
    if (highlighted) {
        QColor colour = tableQColor(IPAChartColours::ImageExportArea);
        colour.setAlphaF(0.4f);
        painter->fillRect(r, colour);
    }
}

// ---- Engine notifications and public updates

void IPAChartView::onSlidersChanged()
{
    // The resonance matrix is part of the background image and takes its fundamental from the
    // sliders, so a plain repaint would show the old matrix.
    rebuildBackgroundNow();
}

void IPAChartView::rebuildBackgroundNow()
{
    // Makes Qt discard any background it has cached; otherwise the view could go on showing the
    // previous image.
    resetCachedContent();
    renderBackground();
    scene()->update();
}

void IPAChartView::onToneGeneratorChanged(bool rebuild)
{
    if (rebuild) {
        // Rebuilding clears the scene, vowel nodes included: leave the editing mode first so that
        // no list keeps pointing at deleted items.
        const bool wasEditing = editingVowels;
        if (wasEditing)
            leaveEditVowelPositionsMode();
        reloadNodes();
        if (wasEditing)
            enterEditVowelPositionsMode();
    }
    restoreCurrentNode();
    Options::ToneGeneratorOptions& tone = engine->toneGeneratorOptions();
    // The first two filters are taken as F1 and F2, so a list with fewer entries leaves the node
    // as it is.
    if (current && tone.currentFilters().filters.size() >= 2) {
        const auto& filters = tone.currentFilters().filters;
        current->setValues(float(filters[0].frequency), float(filters[1].frequency));
        repositionNodes();
    }
    scene()->update();
}

void IPAChartView::setHighlighted(bool on)
{
    if (on == highlighted)
        return;
    highlighted = on;
    scene()->update();
}

void IPAChartView::updateGraphicsScene()
{
    scene()->update();
}

void IPAChartView::repositionNodes()
{
    // While the flag is set, nodeMoved() ignores position changes. Without it, placing a node
    // could write values worked out from pixels back into the node and cut off the fraction of F2.
    // The destructor clears the flag on every way out, but to false and not to its former state,
    // so these guards must not be nested.
    struct Restore
    {
        bool& flag;
        ~Restore() { flag = false; }
    } restore{suppressNodeMoves};
    suppressNodeMoves = true;
    for (Node* node : nodes)
        node->setPos(positionForValues(node->valueX(), node->valueY()));
    for (Node* node : vowelNodes)
        node->setPos(positionForValues(node->valueX(), node->valueY()));
}

// ---- Vowel editing

void IPAChartView::placeStopEditingButton()
{
    if (!stopButton)
        return;
    ScreenScale& screen = ScreenScale::instance();
    // The button needs its final size first, because its width determines where it starts when
    // placed against the right edge.
    stopButton->adjustSize();
    stopButton->move(width() - stopButton->width() - screen.scaleXRounded(10),
                     horizontalAxis.fontHeight + screen.scaleYRounded(15));
}

void IPAChartView::enterEditVowelPositionsMode()
{
    if (editingVowels)
        return;
    // Set before the background is rebuilt, since composeBackground() checks it to show the hint
    // in place of the symbols.
    editingVowels = true;
    if (stopButton) {
        stopButton->show();
        placeStopEditingButton();
    }
    const std::vector<Vowel>& vowels = engine->ipaChartData().vowels;
    {
        struct Restore
        {
            bool& flag;
            ~Restore() { flag = false; }
        } restore{suppressNodeMoves};
        suppressNodeMoves = true;
        for (const Vowel& vowel : vowels) {
            auto* node = new VowelNode(this, int(vowelNodes.size()), vowel.symbol);
            scene()->addItem(node);
            // Unlike vowelCentre(), this does not move a vowel in from the edge, so the node
            // stands where its own values lie.
            node->setPos(leftMarginPx + horizontal.toPixel(vowel.f1),
                         int(vertical.pixelExtent() - vertical.toPixel(vowel.f2)));
            node->setValues(vowel.f1, vowel.f2);
            vowelNodes.push_back(node);
        }
    }
    rebuildBackgroundNow();
}

void IPAChartView::leaveEditVowelPositionsMode()
{
    if (!editingVowels)
        return;
    if (stopButton)
        stopButton->hide();
    // The current node may be one of those about to be deleted, so it is released first.
    setCurrentNode(nullptr);
    // The list is emptied before the nodes are deleted, so nothing that runs meanwhile finds a
    // dead pointer in it.
    const std::vector<Node*> doomed = std::move(vowelNodes);
    vowelNodes.clear();
    for (Node* node : doomed) {
        if (pressed == node)
            pressed = nullptr;
        // Deleting a graphics item also takes it out of its scene.
        delete node;
    }
    // Cleared before the rebuild, which then paints the symbols into the background again.
    editingVowels = false;
    rebuildBackgroundNow();
}

void IPAChartView::nodeMoved(Node* node)
{
    if (suppressNodeMoves)
        return;
    const double f1 = f1AtX(node->pos().x());
    // F2 is cut to whole hertz, 1234.8 becoming 1234, while F1 keeps its fraction.
    const double f2 = std::trunc(f2AtY(node->pos().y()));
    node->setValues(float(f1), float(f2));
    // Only a vowel node moved during a drag with the left button counts as an edit by the user;
    // other nodes just take on the new values.
    if (probeDragging && node->type() == Node::Type && dynamic_cast<VowelNode*>(node)) {
        rebuildBackgroundNow();
        emit modifiedVowelPositionByMouse();
        // The discs show the positions just stored.
        rebuildBackgroundNow();
    }
}

void IPAChartView::prepareNodePainter(QPainter* painter)
{
    painter->setFont(vowelFont);
    painter->setPen(tableQColor(IPAChartColours::ScaleFont));
}

// ---- Pointer

QPointF IPAChartView::eventScenePosition(const QMouseEvent* event) const
{
    // mapToScene() takes whole pixels, so the fraction is added afterwards: 100.6 maps as 101 and
    // gets -0.4. This works because scene and viewport have the same scale.
    return mapToScene(event->position().toPoint()) + (event->position() - event->position().toPoint());
}

// Fills point in either case but returns an event only if the pointer lies where F1 exceeds F2; on
// null the caller passes on the original. The replacement keeps F2 and lowers F1 to it, so a
// pointer at F1 900 and F2 700 becomes 700 and 700. The caller owns the new event and must keep it
// until the base class has handled it.
std::unique_ptr<QMouseEvent> IPAChartView::clampToValidRegion(QMouseEvent* event, QPointF& point)
{
    point = eventScenePosition(event);
    const double f1 = f1AtX(point.x());
    const double f2 = f2AtY(point.y());
    if (!(f1 > f2))
        return nullptr;
    point = positionForValues(float(f2), float(f2));
    const QPointF local = mapFromScene(point);
    return std::make_unique<QMouseEvent>(event->type(), local, mapToGlobal(local), event->button(), event->buttons(),
                                         event->modifiers(), QPointingDevice::primaryPointingDevice());
}

void IPAChartView::mousePressEvent(QMouseEvent* event)
{
    handlePress(event);
}

void IPAChartView::handlePress(QMouseEvent* event)
{
    lastMousePoint = event->position().toPoint();
    pressPoint = eventScenePosition(event);
    // Control with the left button moves the chart instead of the probe, and the crosshair is
    // hidden for that time.
    if ((event->modifiers() & Qt::ControlModifier) && event->button() == Qt::LeftButton) {
        panning = true;
        hoverPoint = QPointF(-1, -1);
        return;
    }
    QPointF point;
    std::unique_ptr<QMouseEvent> replaced = clampToValidRegion(event, point);
    GraphWidget::mousePressEvent(replaced ? replaced.get() : event);
    if (event->button() == Qt::LeftButton) {
        // Must be set before setProbePoint(), which stores the probe position only during a drag.
        probeDragging = true;
        hoveredLine = -1;
        if (engine->options().vowelChartHarmonicVowels) {
            // The line found here is kept for the whole drag, so the probe slides along it and
            // does not jump to a neighbour. A negative index means that no line is near.
            hoveredLine = harmonicVowels.nearestLine(point.x(), point.y());
            int px = int(point.x());
            int py = int(point.y());
            if (hoveredLine >= 0 && harmonicVowels.projectOntoLine(hoveredLine, px, py))
                point = QPointF(px, py);
        }
        setProbePoint(point);
        if (engine->options().vowelChartPlayVowels) {
            // Remembers whether the sound really started, because the release handler stops it
            // only in that case.
            generatorStarted = host && host->startVowel();
            emit toolbarStatusChanged();
        } else {
            generatorStarted = false;
        }
    }
    emit toolbarStatusChanged();
}

void IPAChartView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (editingVowels) {
        GraphWidget::mouseDoubleClickEvent(event);
        return;
    }
    // Qt sends a double click in place of the second press, so without this call the second of two
    // quick clicks would not start a drag.
    handlePress(event);
}

void IPAChartView::storeRanges(const LinLogConverter& h, const LinLogConverter& v)
{
    Options::BrisantoGraphOptions& o = engine->options();
    // Pixel 0 of each axis is its lower bound and the full extent its upper bound.
    o.vowelChartF1Min = h.toValue(0.0);
    o.vowelChartF1Max = h.toValue(h.pixelExtent());
    o.vowelChartF2Min = v.toValue(0.0);
    o.vowelChartF2Max = v.toValue(v.pixelExtent());
    applyOptions();
    // Nodes keep their values and get new positions, which needs the converters that
    // applyOptions() has just updated.
    repositionNodes();
}

void IPAChartView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint whole = event->position().toPoint();
    // Repeated events on the same whole pixel are dropped, which saves needless updates of the
    // probe and the scene.
    if (whole == lastMousePoint)
        return;
    lastMousePoint = whole;
    if (panning) {
        const QPointF at = eventScenePosition(event);
        // The scrolling is done on copies; the view's own converters change only when the stored
        // ranges are read back.
        LinLogConverter h = horizontal;
        LinLogConverter v = vertical;
        // The plane follows the pointer.
        h.scrollByPixels(at.x() - pressPoint.x());
        v.scrollByPixels(pressPoint.y() - at.y());
        // Moving the reference along makes each event scroll by its own step: from 100 to 110 to
        // 125 gives 10 and then 15, not 25.
        pressPoint = at;
        storeRanges(h, v);
        return;
    }
    QPointF point;
    std::unique_ptr<QMouseEvent> replaced = clampToValidRegion(event, point);
    QGraphicsView::mouseMoveEvent(replaced ? replaced.get() : event);
    hoverPoint = point;
    if (probeDragging) {
        const Options::BrisantoGraphOptions& o = engine->options();
        // The matrix has priority over the harmonic lines, and holding Alt suspends it. The branch
        // is empty because snapToResonanceMatrix() has already changed point.
        if (o.vowelChartShowResonanceMatrix && !(event->modifiers() & Qt::AltModifier) && snapToResonanceMatrix(point)) {
        } else if (o.vowelChartHarmonicVowels && hoveredLine >= 0) {
            int px = int(point.x());
            int py = int(point.y());
            if (harmonicVowels.projectOntoLine(hoveredLine, px, py))
                point = QPointF(px, py);
            hoverPoint = point;
        }
        setProbePoint(point);
        return;
    }
    // Without a drag only the highlight and the readout follow the pointer; the host is not told.
    hoveredLine = engine->options().vowelChartHarmonicVowels ? harmonicVowels.nearestLine(point.x(), point.y()) : -1;
    shownF1Value = float(f1AtX(point.x()));
    shownF2Value = float(f2AtY(point.y()));
    scene()->update();
}

void IPAChartView::mouseReleaseEvent(QMouseEvent* event)
{
    QPointF point;
    std::unique_ptr<QMouseEvent> replaced = clampToValidRegion(event, point);
    QGraphicsView::mouseReleaseEvent(replaced ? replaced.get() : event);
    scene()->update();
    if (event->button() == Qt::LeftButton) {
        if (generatorStarted) {
            if (host)
                host->stopVowel();
            emit toolbarStatusChanged();
        }
        // A negative position means no hover, so the readout goes back to the rulers until the
        // pointer moves again.
        hoverPoint = QPointF(-1, -1);
        probeDragging = false;
        panning = false;
    }
    emit toolbarStatusChanged();
}

void IPAChartView::leaveEvent(QEvent* event)
{
    hoverPoint = QPointF(-1, -1);
    scene()->update();
    GraphWidget::leaveEvent(event);
}

void IPAChartView::wheelEvent(QWheelEvent* event)
{
    // One wheel step is 120 units, so a step forward gives a factor of 1.1 and a step back 0.9.
    const double factor = 1.0 + 0.1 * (event->angleDelta().y() / 120.0);
    const QPointF at = mapToScene(event->position().toPoint());
    LinLogConverter h = horizontal;
    LinLogConverter v = vertical;
    // Both axes zoom around the pointer, each measured from its own origin. If either refuses,
    // nothing is stored, so the two axes do not drift apart.
    if (!h.zoomAt(at.x() - leftMarginPx, 0.0, factor, false) || !v.zoomAt(plotBottomPx - at.y(), 0.0, factor, false))
        return;
    storeRanges(h, v);
}

void IPAChartView::contextMenuEvent(QContextMenuEvent* event)
{
    if (host)
        host->showContextMenu(ContextMenuVowelChart, event->globalPos(), this, false);
}

void IPAChartView::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    scene()->setSceneRect(0, 0, viewport()->width(), viewport()->height());
    if (editingVowels)
        placeStopEditingButton();
    chartImageData = QImage();
    // The new scene size must be set before this, and refreshChartImage() must run before
    // renderBackground(), which takes the size of its image from the key.
    layoutGeometry();
    refreshChartImage();
    resetCachedContent();
    renderBackground();
    repositionNodes();
    scene()->update();
    emit sizeChanged();
}

bool IPAChartView::snapToResonanceMatrix(QPointF& point)
{
    if (!recordingOpen())
        return false;
    const double f0 = engine->selectedSliderValue();
    if (!(f0 > 0.0))
        return false;
    const double f1 = f1AtX(point.x());
    const double f2 = f2AtY(point.y());
    // The matrix points around the pointer: with a fundamental of 200, F1 450 and F2 1330 the
    // candidates are 400 and 600 by 1200 and 1400. Exactly on a multiple both entries are equal,
    // which does no harm.
    const std::array<double, 2> xs = {std::floor(f1 / f0) * f0, std::ceil(f1 / f0) * f0};
    const std::array<double, 2> ys = {std::floor(f2 / f0) * f0, std::ceil(f2 / f0) * f0};
    const bool logarithmic = engine->options().vowelChartIsLog;
    auto scenePoint = [&](double a, double b) {
        // Below the fundamental the lower neighbour is 0, which has no place on a logarithmic
        // axis; the lower bound of the chart stands in for it.
        if (logarithmic) {
            a = a > 0.0 ? a : f1Min;
            b = b > 0.0 ? b : f2Min;
        }
        return positionForValues(float(a), float(b));
    };
    double best = 0.0;
    QPointF bestPoint;
    bool found = false;
    for (double a : xs)
        for (double b : ys) {
            const QPointF p = scenePoint(a, b);
            // The distance is measured in pixels and not in hertz, so the pull feels the same in
            // every part of the chart and on both scales.
            const double d = std::hypot(p.x() - point.x(), p.y() - point.y());
            if (!found || d < best) {
                best = d;
                bestPoint = p;
                found = true;
            }
        }
    // Too far from the nearest point, the caller's position stays untouched and the harmonic line
    // can still take effect.
    if (!found || !(best < ScreenScale::instance().scaleX(16.0)))
        return false;
    point = bestPoint;
    return true;
}

void IPAChartView::setProbePoint(QPointF point)
{
    // With a current node, its position counts and not that of the pointer.
    if (current)
        point = current->pos();
    if (!recordingOpen())
        return;
    float f1 = float(f1AtX(point.x()));
    float f2 = float(f2AtY(point.y()));
    // A node can lie where F1 exceeds F2, even though the pointer itself was moved out of that
    // region. Swapping keeps the order that the readout and the host are given.
    if (f1 > f2)
        std::swap(f1, f2);
    shownF1Value = f1;
    shownF2Value = f2;
    if (probeDragging) {
        if (current)
            current->setValues(f1, f2);
        // Keeps the scene position for the lines in drawForeground(); the values beside it come
        // from the two shown fields.
        probePoint = point;
    }
    if (host)
        host->setVowelFormants(f1, f2, this);
    scene()->update();
}
