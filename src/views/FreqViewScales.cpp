#include "views/FreqViewScales.h"

#include "engine/control/facade/UpdateLevels.h"
#include "engine/control/viewmodel/FreqViewModelInput.h"
#include "options/AnalyzerDisplayType.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "foundation/ScreenScale.h"
#include "options/RulerData.h"
#include "options-gui/RulerLabels.h"
#include "options/SliderLine.h"
#include "render/DocumentHost.h"
#include "views/states/FreqViewEditRules.h"
#include "views/states/FreqViewStates.h"
#include "views/FrequencyView.h"
#include "views/RangedViewBase.h"
#include "views/states/ScaleRulerStates.h"

#include <QContextMenuEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

Options::BrisantoGraphOptions& scaleOptions()
{
    if (render::AppEngine* engine = render::AppEngine::instance())
        if (Options::BrisantoGraphOptions* options = engine->options())
            return *options;
    return Options::BrisantoGraphOptions::current();
}

// ---- Intensity scale ---------------------------------------------------------------------------

class FreqViewIntensityScale::RegularSpectrumType final : public FreqViewIntensityScale::SubType
{
public:
    using SubType::SubType;
    bool isCurrent() const override { return !scaleOptions().analyzerDisplayType().normalizeSpectrum; }
    double topValue() const override { return scaleOptions().analyzerData.colorMapTop; }
    double dragStartValue() const override { return topValue(); }
    void dragTo(double startValue, int coordinate) override
    {
        const int delta = scale->horizontal() ? scale->pressPoint.x() - coordinate : coordinate - scale->pressPoint.y();
        setTop(startValue + delta * scale->valuePerPixel());
    }
    void scrollBy(int pixels) override
    {
        double d = std::round(pixels * scale->valuePerPixel());
        if (!scale->horizontal())
            d = -d;
        setTop(topValue() + d);
    }
    void zoomAt(int, int delta, int coordinate) override
    {
        Options::AnalyzerData& data = scaleOptions().analyzerData;
        const double v = scale->levelAt(coordinate);
        const double h = 1.0 - delta * 0.1 / 120.0;
        const double top = (data.colorMapTop - v) * h + v;
        const double bottom = v - (v - (data.colorMapTop - data.colorMapRange)) * h;
        const double beforeTop = data.colorMapTop;
        const double beforeRange = data.colorMapRange;
        data.setColorMapTop(top);
        data.setColorMapRange(top - bottom);
        const bool changed = beforeTop != data.colorMapTop || beforeRange != data.colorMapRange;
        scale->optionChanged(false, changed);
    }
    void applyRange() override
    {
        const Options::AnalyzerData& data = scaleOptions().analyzerData;
        scale->valueMin = data.colorMapTop - data.colorMapRange;
        scale->valueMax = data.colorMapTop;
    }

private:
    void setTop(double value)
    {
        Options::AnalyzerData& data = scaleOptions().analyzerData;
        const double before = data.colorMapTop;
        data.setColorMapTop(value);
        scale->optionChanged(false, before != data.colorMapTop);
    }
};

class FreqViewIntensityScale::NormalizedSpectrumType final : public FreqViewIntensityScale::SubType
{
public:
    using SubType::SubType;
    bool isCurrent() const override { return scaleOptions().analyzerDisplayType().normalizeSpectrum; }
    double topValue() const override { return 0.0; }
    double dragStartValue() const override { return scaleOptions().analyzerData.normalizedSpectrumRange; }
    void dragTo(double startValue, int coordinate) override
    {
        const int delta = scale->horizontal() ? scale->pressPoint.x() - coordinate : coordinate - scale->pressPoint.y();
        setRange(startValue - delta * scale->valuePerPixel());
    }
    void scrollBy(int pixels) override
    {
        double d = std::round(pixels * scale->valuePerPixel());
        if (!scale->horizontal())
            d = -d;
        setRange(dragStartValue() - d);
    }
    void zoomAt(int, int delta, int) override
    {
        const double h = 1.0 - delta * 0.1 / 120.0;
        setRange(dragStartValue() * h);
    }
    void applyRange() override
    {
        scale->valueMin = -scaleOptions().analyzerData.normalizedSpectrumRange;
        scale->valueMax = 0.0;
    }

private:
    void setRange(double value)
    {
        Options::AnalyzerData& data = scaleOptions().analyzerData;
        const double before = data.normalizedSpectrumRange;
        data.setNormalizedSpectrumRange(value);
        scale->optionChanged(true, before != data.normalizedSpectrumRange);
    }
};

FreqViewIntensityScale::FreqViewIntensityScale(render::FileSession* fileSession, MultiOpenGLWindow* host, int paneId)
    : ScaleWindow(fileSession, nullptr, nullptr, ScaleStateId::Wait, host, paneId)
{
    painter.titleIndex = 4;
    updateRange();
    cursorSource = dynamic_cast<FreqViewSession*>(fileSession);
    if (cursorSource)
        cursorSource->addCursorListener(this);
}

FreqViewIntensityScale::~FreqViewIntensityScale()
{
    if (cursorSource)
        cursorSource->removeCursorListener(this);
}

void FreqViewIntensityScale::updateRange()
{
    if (!subType || !subType->isCurrent()) {
        if (scaleOptions().analyzerDisplayType().normalizeSpectrum)
            subType = std::make_unique<NormalizedSpectrumType>(this);
        else
            subType = std::make_unique<RegularSpectrumType>(this);
    }
    subType->applyRange();
    invalidate();
}

void FreqViewIntensityScale::resized(int width, int height)
{
    ScaleWindow::resized(width, height);
    updateRange();
}

int FreqViewIntensityScale::axisLength() const
{
    if (isHorizontal)
        return geometry.width() - startMargin - endMargin;
    return lengthOverride != 0 ? lengthOverride : geometry.height();
}

double FreqViewIntensityScale::valuePerPixel() const
{
    const int length = axisLength();
    return length > 0 ? (valueMax - valueMin) / length : 0.0;
}

double FreqViewIntensityScale::levelAt(int coordinate) const
{
    const int c = isHorizontal ? coordinate - startMargin : axisLength() - coordinate;
    return valueMin + c * valuePerPixel();
}

double FreqViewIntensityScale::valueAt(const QPoint& point)
{
    pressPoint = point;
    return subType ? subType->dragStartValue() : 0.0;
}

void FreqViewIntensityScale::dragTo(int, double startValue, int pixel)
{
    if (subType)
        subType->dragTo(startValue, pixel);
}

void FreqViewIntensityScale::autoScroll(int step)
{
    if (subType)
        subType->scrollBy(step);
}

void FreqViewIntensityScale::wheel(int modifiers, int delta, int pixel)
{
    if (subType)
        subType->zoomAt(modifiers, delta, pixel);
}

void FreqViewIntensityScale::optionChanged(bool normalised, bool changed)
{
    if (!changed)
        return;
    Options::BrisantoGraphOptions& options = scaleOptions();
    if (normalised)
        options.notifyNormalizedSpectrumRangeChanged();
    else
        options.notifyOutputZoomChanged();
    if (render::AppEngine* engine = render::AppEngine::instance())
        engine->requestUpdate(EngineUpdateLevel::Views, false);
    updateRange();
}

void FreqViewIntensityScale::fillStatus(StatusRecord& record) const
{
    record.levelText = QStringLiteral("%1 dB").arg(hoverLevel, 0, 'f', 1);
}

void FreqViewIntensityScale::notePointer(const QPoint& point)
{
    hoverLevel = levelAt(isHorizontal ? point.x() : point.y());
}

void FreqViewIntensityScale::afterCursorShown()
{
    if (session && session->mainView()) {
        const int pixel = isHorizontal ? cursorPixel - startMargin : cursorPixel;
        session->notifyCursorListeners(this, 8 | 16, 0.0, pixel, hoverLevel);
    }
}

void FreqViewIntensityScale::afterPointerLeft()
{
    if (session)
        session->notifyCursorListeners(this, 2, 0.0, -1, 0.0);
}

void FreqViewIntensityScale::cursorChanged(int flags, double, int, double level)
{
    if (flags & 2) {
        cursorPixel = -1;
    } else if (flags & 16) {
        const double vpp = valuePerPixel();
        const int p = vpp != 0.0 ? int(std::lround((level - valueMin) / vpp)) : 0;
        cursorPixel = isHorizontal ? startMargin + p : axisLength() - p;
    }
    invalidate();
}

// ---- Frequency scale ---------------------------------------------------------------------------

FreqViewFrequencyScale::FreqViewFrequencyScale(render::FileSession* fileSession, int index, MultiOpenGLWindow* host,
                                               int paneId)
    : ScaleWindow(fileSession, fileSession ? fileSession->linLogConverter(index) : nullptr, nullptr, ScaleStateId::FrequencyWait, host, paneId)
    , converterIndex(index)
{
    painter.titleIndex = 3;
    controller.registerState(ScaleStateId::FrequencyWait, new ScaleWindowStates::FreqScaleWaitState(this));
    controller.registerState(ScaleStateId::FrequencyMoveRuler, new ScaleWindowStates::FreqScaleMoveRulerState(this));
    controller.setState(homeState);
    const LinLogConverter* converter = frequencyConverter();
    isHorizontal = !converter || !converter->flipped();
    makeRulerLabelFont(labelFont, true);
    labelIndent = int(std::lround(2.0 * ScreenScale::pixelScale()));
    cursorSource = dynamic_cast<FreqViewSession*>(fileSession);
    if (cursorSource)
        cursorSource->addCursorListener(this);
}

void FreqViewFrequencyScale::customUIChanged()
{
    ScaleWindow::customUIChanged();
    makeRulerLabelFont(labelFont, true);
    labelIndent = int(std::lround(2.0 * ScreenScale::pixelScale()));
}

void FreqViewFrequencyScale::contextMenu(QContextMenuEvent* event)
{
    if (!event)
        return;
    const QPoint p = event->pos();
    const int along = isHorizontal ? p.x() : p.y();
    render::AppEngine* engine = render::AppEngine::instance();
    if (engine)
        engine->setContextFrequency(frequencyAt(along));
    render::RulerLists* rulers = session ? session->rulerData() : nullptr;
    const render::Ruler* near = rulers ? FreqViewEditRules::nearestRuler(*rulers, along, converterIndex,
                                                                         FreqViewStates::PixelConstants::get().hitTolerance)
                                       : nullptr;
    if (rulers)
        rulers->contextRuler = near;
    if (render::MainApp* app = engine ? engine->mainAppWindow() : nullptr)
        app->showContextMenu(contextMenuKind(), event->globalPos(), this, near && near->number < 0);
}

void FreqViewFrequencyScale::paintScale(QPainter& p)
{
    ScaleWindow::paintScale(p);
    const LinLogConverter* converter = frequencyConverter();
    render::RulerLists* rulers = session ? session->rulerData() : nullptr;
    if (isHorizontal || !converter || !rulers || rulers->isEmpty())
        return;
    p.save();
    p.setFont(labelFont);
    p.setPen(painter.tickPen);
    int n = 0;
    for (const std::list<render::Ruler>* list : {&rulers->numberedRulers, &rulers->freeRulers}) {
        for (const render::Ruler& ruler : *list) {
            const QStaticText& label = RulerLabelCache::instance().label(++n);
            const double y = converter->toPixelFlipped(ruler.value);
            p.drawStaticText(QPointF(labelIndent, y), label);
        }
    }
    p.restore();
}

FreqViewFrequencyScale::~FreqViewFrequencyScale()
{
    if (cursorSource)
        cursorSource->removeCursorListener(this);
}

const LinLogConverter* FreqViewFrequencyScale::frequencyConverter() const
{
    return session ? session->linLogConverter(converterIndex) : nullptr;
}

void FreqViewFrequencyScale::setExtent(int length)
{
    const LinLogConverter* converter = frequencyConverter();
    if (!converter)
        return;
    // A vertical axis runs flipped: its first pixel holds the top frequency. The scale always
    // keeps its range from low to high.
    const double first = converter->fromPixel(converter->pixelStart());
    const double last = converter->fromPixel(converter->pixelEnd());
    valueMin = std::min(first, last);
    valueMax = std::max(first, last);
    lengthOverride = length;
    isLogarithmic = converter->scaleMode() != 0;
    startMargin = 0;
    invalidate();
}

double FreqViewFrequencyScale::frequencyAt(int coordinate) const
{
    const LinLogConverter* converter = frequencyConverter();
    if (!converter)
        return -1.0;
    return isHorizontal ? converter->fromPixel(coordinate - startMargin) : converter->fromFlippedPixel(coordinate);
}

void FreqViewFrequencyScale::beginDrag()
{
    if (const LinLogConverter* converter = frequencyConverter())
        snapshot = *converter;
}

double FreqViewFrequencyScale::valueAt(const QPoint& point)
{
    return isHorizontal ? point.x() : point.y();
}

void FreqViewFrequencyScale::apply(const LinLogConverter& converter)
{
    if (render::AppEngine* engine = render::AppEngine::instance())
        engine->setFrequencyRange(converterIndex, converter);
}

void FreqViewFrequencyScale::dragTo(int, double startValue, int pixel)
{
    LinLogConverter copy = snapshot;
    const double shift = isHorizontal ? pixel - startValue : startValue - pixel;
    if (copy.scrollByPixels(shift))
        apply(copy);
}

void FreqViewFrequencyScale::autoScroll(int step)
{
    const LinLogConverter* converter = frequencyConverter();
    if (!converter)
        return;
    LinLogConverter copy = *converter;
    if (copy.scrollByPixels(isHorizontal ? -step : step)) {
        snapshot = copy;
        apply(copy);
    }
}

void FreqViewFrequencyScale::wheel(int, int delta, int pixel)
{
    const LinLogConverter* converter = frequencyConverter();
    if (!converter)
        return;
    const int length = lengthOverride != 0 ? lengthOverride : geometry.height();
    const double at = isHorizontal ? pixel - startMargin : length - pixel;
    LinLogConverter copy = *converter;
    if (copy.zoomAt(at, copy.fromPixel(at), delta * 0.1 / 120.0 + 1.0, true))
        apply(copy);
}

void FreqViewFrequencyScale::fillStatus(StatusRecord& record) const
{
    if (!(displayedFrequency > 0.0))
        return;
    record.frequency = displayedFrequency;
    record.noteLabel =
        QString::fromStdWString(formatLineLabel(false, true, true, 0, float(displayedFrequency), false, -1, 0.0f));
}

void FreqViewFrequencyScale::notePointer(const QPoint& point)
{
    displayedFrequency = frequencyAt(isHorizontal ? point.x() : point.y());
}

void FreqViewFrequencyScale::afterCursorShown()
{
    if (session && session->mainView())
        session->notifyCursorListeners(this, 4, displayedFrequency, 0, 0.0);
}

void FreqViewFrequencyScale::afterPointerLeft()
{
    displayedFrequency = -1.0;
    cursorPixel = -1;
    if (session)
        session->notifyCursorListeners(nullptr, 1, 0.0, -1, 0.0);
}

void FreqViewFrequencyScale::cursorChanged(int flags, double frequency, int, double)
{
    const LinLogConverter* converter = frequencyConverter();
    if (flags & 1) {
        cursorPixel = -1;
    } else if ((flags & 4) && converter) {
        displayedFrequency = frequency;
        const double p = isHorizontal ? converter->toPixelExact(frequency) + startMargin
                                      : converter->toPixelFlipped(frequency);
        cursorPixel = int(std::lround(p));
    }
    invalidate();
}

// ---- Time scale --------------------------------------------------------------------------------

FreqViewTimeScale::FreqViewTimeScale(render::FileSession* fileSession, FrequencyView* hostView, MultiOpenGLWindow* host,
                                     int paneId)
    : TimeScaleBase(fileSession, nullptr, hostView, host, paneId)
    , view(hostView)
{
    rangeEvents = fileSession ? fileSession->timeRulerEventManager() : nullptr;
    if (rangeEvents)
        rangeEvents->addFreqViewRangeListener(this);
}

FreqViewTimeScale::~FreqViewTimeScale()
{
    if (rangeEvents)
        rangeEvents->removeFreqViewRangeListener(this);
}

bool FreqViewTimeScale::followView()
{
    if (isDragging || !view || !view->viewSession)
        return false;
    const FreqViewModelInput& input = view->viewSession->inputModel();
    const FrameRange painted = view->shownFrameRange;
    const int columns = input.shownColumns.end - input.shownColumns.start;
    if (painted == lastRange && columns == lastColumns)
        return false;
    lastRange = painted;
    lastColumns = columns;
    const double perFrame = view->viewSession->secondsPerFrame();
    valueMin = painted.start * perFrame;
    valueMax = painted.end * perFrame;
    cursorPixel = input.hoverPixel < 0 ? -1 : input.hoverPixel + (isHorizontal ? startMargin : 0);
    // The scale under the view moved with it; nothing else did. (This runs as the frame is
    // drawn, which draws the new picture wherever it still draws this pane.)
    invalidateOwnImageWhileDrawing();
    return true;
}

bool FreqViewTimeScale::paintBitmap()
{
    followView();
    return TimeScaleBase::paintBitmap();
}

void FreqViewTimeScale::freqViewSelectionChanged(const FrameRange&, const FrameRange&)
{
    refreshSelection();
    if (!imageValid || !(bandPixels(selection, secondsPerFrame) == paintedBand))
        invalidateOwnImage();
}

void FreqViewTimeScale::freqViewPositionChanged(double seconds, int)
{
    if (seconds < 0.0 || valueMax <= valueMin) {
        cursorPixel = -1;
    } else {
        const int length = isHorizontal ? geometry.width() - startMargin - endMargin
                                        : (lengthOverride != 0 ? lengthOverride : geometry.height());
        const double p = (seconds - valueMin) / (valueMax - valueMin) * length;
        cursorPixel = int(std::lround(isHorizontal ? p + startMargin : p));
    }
    // The hover mark is part of this scale's picture.
    invalidateOwnImage();
}
