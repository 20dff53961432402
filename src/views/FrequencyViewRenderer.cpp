#include "views/FrequencyViewRenderer.h"

#include "engine/store/database/FileMarker.h"
#include "engine/control/facade/UpdateLevels.h"
#include "engine/control/viewmodel/FreqViewModelInput.h"
#include "foundation/FrameNumberFormatter.h"
#include "foundation/ScreenScale.h"
#include "foundation/StringTable.h"
#include "options/AnalyzerDisplayMode.h"
#include "options/AnalyzerDisplayType.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/ColorTable.h"
#include "options-gui/FontTable.h"
#include "options/FrequencyConverter.h"
#include "options/SliderData.h"
#include "render/LineSink.h"
#include "render/PainterTextures.h"
#include "render/ShaderProgramCache.h"
#include "views/AnalyzerDisplayModes.h"
#include "views/FreqViewGLPainter.h"
#include "views/SpectrumGLPainter.h"
#include "views/StatusbarHost.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>
#include <cwchar>

namespace FrequencyViewRendererDetail {

constexpr int PlaybackPositionLine = 3;
constexpr int TimeCursorLine = 4;
constexpr int BackgroundColour = 7;
constexpr int PitchLine = 14;
constexpr int LabelBackground = 38;
constexpr int LabelText = 40;
constexpr int ReadoutFont = 5;
constexpr double CentsPerLn = 1731.2340490667561;
// Length of the analysis-window marks.
constexpr float WindowMarkPixels = 10.0f;

uint32_t opaque(uint32_t c)
{
    return c | 0xff000000u;
}

QString formatDigits(double value, unsigned digits, const char* unit)
{
    return QString::asprintf("%.*f %s", int(digits), value, unit);
}

} // namespace FrequencyViewRendererDetail

FrequencyViewRenderer::FrequencyViewRenderer(FreqViewSession* s, int index, bool secondary)
    : session(s)
    , drawingContext(s->linLogConverter(index))
    , isSecondary(secondary)
    , frequencyConverter(&s->linLogConverter(index))
    , converterIndex(index)
{
    intensityAxis = LinearMapping::fromRanges(0.0, 1.0, 0.0, 1.0);
    timeAxis = LinearMapping::fromRanges(0.0, 1.0, 0.0, 1.0);
    drawingContext.drawingSlot = secondary ? 1 : 0;
    session->addCursorListener(this);
    customUIChanged();
}

FrequencyViewRenderer::~FrequencyViewRenderer()
{
    painter.reset();
    session->removeCursorListener(this);
}

void FrequencyViewRenderer::customUIChanged()
{
    using namespace FrequencyViewRendererDetail;
    fontTableEntry(ReadoutFont).fillFont(font, 1.0, false);
    drawingContext.applyLabelFonts();
    drawingContext.frequencyScale.setChanged(true);
    playbackColour = opaque(ColorTable::color(PlaybackPositionLine));
    playbackWidth = ColorTable::lineWidth(PlaybackPositionLine);
    timeCursorColour = opaque(ColorTable::color(TimeCursorLine));
    timeCursorWidth = ColorTable::lineWidth(TimeCursorLine);
    pitchLineColour = opaque(ColorTable::color(PitchLine));
    pitchLineWidth = ColorTable::lineWidth(PitchLine);
    background = ColorTable::color(BackgroundColour);
    lineHeight = QFontMetrics(drawingContext.font(0)).boundingRect(QStringLiteral("M")).height();
    pitchLabel = uiString(95);
    cursorLabelDefault = uiString(96);
    if (pitchLabel.isEmpty())
        pitchLabel = QStringLiteral("Pitch:");
    if (cursorLabelDefault.isEmpty())
        cursorLabelDefault = QStringLiteral("Cursor:");
    if (painter)
        painter->reloadColours();
}

bool FrequencyViewRenderer::spectrumLike() const
{
    return isSecondary || (analyzer && analyzer->isSpectrumOnly());
}

bool FrequencyViewRenderer::timeAxisShown() const
{
    return analyzer ? analyzer->hasTimeAxis() : true;
}

void FrequencyViewRenderer::resizeView(int w, int h, double ratio)
{
    width = w;
    height = h;
    if (w == 0 || h == 0)
        return;
    pixelRatio = ratio;
    drawingContext.width = w;
    drawingContext.height = h;
    const int imageWidth = int(w * ratio);
    const int imageHeight = int(h * ratio);
    if (textLayer.width() != imageWidth || textLayer.height() != imageHeight) {
        textLayer = QImage(imageWidth, imageHeight, QImage::Format_RGB32);
        textLayer.fill(Qt::transparent);
        textLayer.setDevicePixelRatio(ratio);
    }
    applyDisplayOptions();
    const Options::BrisantoGraphOptions& options = Options::BrisantoGraphOptions::current();
    verticalLabelsAllowed = drawingContext.frequencyVertical && !(options.windowLayout.windowVisibility & 0x80);
}

void FrequencyViewRenderer::applyDisplayOptions()
{
    const Options::BrisantoGraphOptions& options = Options::BrisantoGraphOptions::current();
    drawTransparentSliders = options.drawTransparentSliders;
    drawTempered = options.drawTempered;
    drawDecibelLines = options.drawDecibelLines;
    layoutDirty = true;
    analyzer = isSecondary ? AnalyzerDisplayModes::spectrum() : session->inputModel().displayMode;
    if (!analyzer)
        analyzer = AnalyzerDisplayModes::spectrogram();
    // The pane's scale carries the orientation the layout gave it: flipped runs up the pane.
    drawingContext.frequencyVertical = frequencyConverter->flipped();
    setIntensityAxis(options.analyzerData.colorMapTop, options.analyzerData.colorMapRange);
    installPainter();
}

void FrequencyViewRenderer::installPainter()
{
    const bool spectrum = spectrumLike();
    const bool vertical = drawingContext.frequencyVertical;
    if (painter && (painter->isSpectrumPainter() != spectrum || painter->isFrequencyVertical() != vertical))
        painter.reset();
    if (!painter) {
        if (spectrum)
            painter = std::make_unique<SpectrumGLPainter>(this, session, &drawingContext);
        else
            painter = std::make_unique<FreqViewGLPainter>(this, session, &drawingContext, session->spectrogramModel());
        painter->resize(width, height, pixelRatio);
    }
}

double FrequencyViewRenderer::setIntensityAxis(double top, double range)
{
    const Options::BrisantoGraphOptions& options = Options::BrisantoGraphOptions::current();
    if (spectrumLike() && options.analyzerDisplayType().normalizeSpectrum) {
        top = 0.0;
        range = options.analyzerData.normalizedSpectrumRange;
    }
    double low = 0.0;
    double high = 0.0;
    if (drawingContext.frequencyVertical) {
        low = 0.0;
        high = width;
    } else {
        high = 0.0;
        low = height;
    }
    intensityAxis.valueSpan = range;
    intensityAxis.centre = top - range / 2.0;
    intensityAxis.centrePixel = (low + high) / 2.0;
    intensityAxis.pixelsPerValue = range != 0.0 ? (high - low) / range : 0.0;
    intensityAxis.valuesPerPixel = high != low ? range / (high - low) : 0.0;
    intensityAxisDirty = false;
    return high;
}

void FrequencyViewRenderer::setTimeAxis(const FrameRange& frames)
{
    const double perFrame = session->secondsPerFrame();
    const double t0 = frames.start * perFrame;
    const double t1 = frames.end * perFrame;
    const int length = drawingContext.frequencyVertical ? width : height;
    timeAxis = LinearMapping::fromRanges(t0, t1, 0.0, length);
}

int FrequencyViewRenderer::frequencyPixel(double frequency) const
{
    return frequencyConverter->toPixel(frequency);
}

void FrequencyViewRenderer::setCursorFromPixel(QPoint point, bool timeCursor, bool frequencyCursor, bool updateViews)
{
    const SliderPoint converted = drawingContext.fromPixel(point.x(), point.y());
    timeCursorOn = timeCursor;
    frequencyCursorOn = frequencyCursor;
    const bool vertical = drawingContext.frequencyVertical;
    cursorTimePixel = vertical ? point.x() : point.y();
    if (frequencyCursor) {
        cursorFrequency = converted.frequency;
        cursorFrequencyPixel = vertical ? point.y() : point.x();
    } else {
        cursorFrequency = -1.0;
        cursorFrequencyPixel = -1.0;
    }
    updateCursorValues(updateViews);
    if (session->linkedViews() && (timeCursorOn || frequencyCursorOn)) {
        const int flags = isSecondary || (analyzer && analyzer->isSpectrumOnly()) ? 28 : 20;
        session->notifyCursorListeners(this, flags, cursorFrequency, int(std::lround(cursorTimePixel)),
                                       cursorIntensity);
    }
}

void FrequencyViewRenderer::updateCursorValues(bool updateViews)
{
    const Options::BrisantoGraphOptions& options = Options::BrisantoGraphOptions::current();
    cursorIntensity = 0.0f;
    intensityValid = false;
    auxiliary[0] = auxiliary[1] = auxiliary[2] = 0.0;
    valuesValid = true;
    viewNumber = session->viewNumber();
    CursorReadoutRequest request = readoutRequest();
    request.snapping = options.snapMode == 1 || options.snapMode == 2;
    if (analyzer)
        analyzer->updateCursorReadout(request);
    if (cursorFrequency > 0.0)
        cursorFrequencyPixel = frequencyPixel(cursorFrequency);
    if (request.intensityMeaningful)
        cursorTimePixel = intensityPixel(cursorIntensity);
    FreqViewModelInput& input = session->inputModel();
    if (!input.useHoverCursor) {
        cursorValuesStale = true;
        input.invalidate(FreqViewChangeLevel::HoverMoved);
        return;
    }
    if (analyzer && !analyzer->isSpectrumOnly())
        input.setHoverPixel(int(std::lround(cursorTimePixel)));
    scheduleRepaint();
    StatusbarHost::refreshFrom(this);
    if (updateViews)
        session->updateAllViews();
}

CursorReadoutRequest FrequencyViewRenderer::readoutRequest()
{
    CursorReadoutRequest request;
    request.spectrumModel = session->spectrumModel();
    request.session = session;
    request.intensityAxis = &intensityAxis;
    request.cursorFrequency = &cursorFrequency;
    request.cursorIntensity = &cursorIntensity;
    request.intensityValid = &intensityValid;
    request.cursorTimePixel = &cursorTimePixel;
    request.cursorFrequencyPixel = &cursorFrequencyPixel;
    request.valuesValid = &valuesValid;
    request.auxiliary = auxiliary;
    request.viewNumber = &viewNumber;
    request.cursorLabel = &cursorLabel;
    return request;
}

void FrequencyViewRenderer::traceFromPixel(QPoint point, bool updateViews, bool notifyStatusBar)
{
    const SliderPoint converted = drawingContext.fromPixel(point.x(), point.y());
    const bool vertical = drawingContext.frequencyVertical;
    cursorTimePixel = vertical ? point.x() : point.y();
    cursorFrequencyPixel = vertical ? point.y() : point.x();
    cursorFrequency = converted.frequency;
    CursorReadoutRequest request = readoutRequest();
    if (analyzer)
        analyzer->trackCursorReadout(request);
    if (cursorFrequency > 0.0)
        cursorFrequencyPixel = frequencyPixel(cursorFrequency);
    if (request.intensityMeaningful)
        cursorTimePixel = intensityPixel(cursorIntensity);
    FreqViewModelInput& input = session->inputModel();
    if (!input.useHoverCursor) {
        cursorValuesStale = true;
        input.invalidate(FreqViewChangeLevel::HoverMoved);
    } else if (analyzer && !analyzer->isSpectrumOnly()) {
        input.setHoverPixel(int(std::lround(cursorTimePixel)));
    }
    scheduleRepaint();
    if (notifyStatusBar)
        StatusbarHost::refreshFrom(this);
    if (updateViews)
        session->updateAllViews();
}

void FrequencyViewRenderer::cursorChanged(int flags, double frequency, int pixel, double intensity)
{
    bool changed = false;
    if ((flags & 1) && frequencyCursorOn) {
        frequencyCursorOn = false;
        changed = true;
    }
    if ((flags & 2) && timeCursorOn) {
        timeCursorOn = false;
        changed = true;
    }
    if (flags & 4) {
        cursorFrequency = frequency;
        cursorFrequencyPixel = frequencyPixel(frequency);
        frequencyCursorOn = true;
        changed = true;
    }
    if (analyzer && analyzer->isSpectrumOnly()) {
        if (flags & 8) {
            cursorTimePixel = pixel;
            timeCursorOn = intensityValid = changed = true;
        }
    } else if (flags & 16) {
        cursorTimePixel = intensityPixel(intensity);
        timeCursorOn = intensityValid = changed = true;
    }
    if (changed)
        scheduleRepaint();
}

void FrequencyViewRenderer::clearCursor(bool updateViews)
{
    mouseInside = false;
    if (cursorTimePixel < 0.0 && cursorFrequencyPixel < 0.0)
        return;
    auxiliary[0] = 0.0;
    cursorTimePixel = cursorFrequencyPixel = -1.0;
    FreqViewModelInput& input = session->inputModel();
    input.setHoverPixel(-1);
    if (input.useHoverCursor) {
        StatusbarHost::refreshFrom(this);
        if (updateViews)
            session->updateAllViews();
    }
    if (session->linkedViews())
        session->notifyCursorListeners(this, 3, 0.0, -1, 0.0);
}

void FrequencyViewRenderer::snapToMarker(int& timePixel) const
{
    if (!drawingContext.frequencyVertical)
        return;
    FileMarkerData* markers = session->fileMarkers();
    if (!markers)
        return;
    const FreqViewModelInput& input = session->inputModel();
    const int hop = input.shownHopSize > 0 ? input.shownHopSize : input.hopSize;
    const FrameRange shown{input.shownColumns.start * hop, input.shownColumns.end * hop};
    const MarkerPixelMapping mapping{input.columnMapping.centre, input.columnMapping.pixelsPerValue,
                                     input.columnMapping.centrePixel};
    int x = timePixel;
    if (markers->hitTest(shown, mapping, x, nullptr) != MarkerHitNone)
        timePixel = x;
}

void FrequencyViewRenderer::addAnalysisWindowMarks(LineSink& lines)
{
    using FrequencyViewRendererDetail::WindowMarkPixels;
    const Options::AnalyzerDisplayType& display = Options::BrisantoGraphOptions::current().analyzerDisplayType();
    const FreqViewModelInput& input = session->inputModel();
    const int hop = input.shownHopSize > 0 ? input.shownHopSize : input.hopSize;
    if (hop <= 0 || cursorTimePixel < 0.0 || cursorFrequencyPixel < 0.0)
        return;
    LineSinkPen pen{&lines, timeCursorColour, timeCursorWidth * 1.5f * 0.5f};
    const float row = float(cursorFrequencyPixel);
    const long n = std::lround(input.frameLength / 2.0 / hop);
    if (n > 0 && display.displaySpectrogram) {
        pen.addVerticalSegment(float(cursorTimePixel - n), row - WindowMarkPixels, row);
        pen.addVerticalSegment(float(cursorTimePixel + n), row - WindowMarkPixels, row);
    }
    PitchTrackSource* track = session->pitchTrack();
    const long m = track ? std::lround(track->windowLength() / 2.0 / hop) : 0;
    if (m > 0 && display.displayPitch != 0) {
        pen.addVerticalSegment(float(cursorTimePixel - m), row, row + WindowMarkPixels);
        pen.addVerticalSegment(float(cursorTimePixel + m), row, row + WindowMarkPixels);
    }
}

void FrequencyViewRenderer::setConverterIndex(int index)
{
    if (index == converterIndex)
        return;
    converterIndex = index;
    refresh();
}

void FrequencyViewRenderer::onSliderTransparencyChanged()
{
    drawingContext.frequencyScale.setChanged(true);
    scheduleRepaint();
}

void FrequencyViewRenderer::setIntensityRange(double top, double range)
{
    FreqViewModelInput& input = session->inputModel();
    input.invalidate(FreqViewChangeLevel::GridChanged);
    input.setColorMap(top, range);
    setIntensityAxis(top, range);
}

void FrequencyViewRenderer::refresh()
{
    if (width == 0 || height == 0)
        return;
    if (spectrumLike())
        scheduleRepaint();
    session->inputModel().invalidate(FreqViewChangeLevel::GridChanged);
    layoutDirty = true;
}

ShaderProgramCache& FrequencyViewRenderer::glResources()
{
    if (!programCache) {
        // A pane not yet placed in a window draws with programs of its own.
        if (!ownProgramCache)
            ownProgramCache = std::make_unique<ShaderProgramCache>();
        return *ownProgramCache;
    }
    return *programCache;
}

HandleSpriteImage& FrequencyViewRenderer::glyphAtlas()
{
    HandleSpriteImage& sprites = handleSpriteImage();
    if (sprites.image.isNull()) {
        int size = int(std::lround(ScreenScale::instance().factorX() * 15.0)) | 1;
        buildHandleSprites(sprites, size, pixelRatio, true);
    }
    return sprites;
}

bool FrequencyViewRenderer::drawSliderLabels()
{
    SliderData* sliders = session->sliderData();
    if (!sliders || sliders->activeSliders.empty() || !sliders->showSliders)
        return false;
    if (!(analyzer && analyzer->showsTimePanes()) && sliders->temporal)
        return false;
    if (textLayer.isNull())
        return false;
    textLayer.fill(Qt::transparent);
    QPainter p(&textLayer);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(drawingContext.font(0));
    p.setPen(colourFromPacked(ColorTable::color(FrequencyViewRendererDetail::LabelText)));
    p.setBackground(colourFromPacked(ColorTable::color(FrequencyViewRendererDetail::LabelBackground)));
    p.setBackgroundMode(Qt::OpaqueMode);
    drawingContext.qpainter = &p;
    sliders->drawSliders(drawingContext, false);
    drawingContext.qpainter = nullptr;
    return true;
}

bool FrequencyViewRenderer::drawSliderBoundaries()
{
    SliderData* sliders = session->sliderData();
    if (!slidersHighlightedFlag || !sliders)
        return false;
    sliders->drawBoundariesAndHandles(drawingContext);
    return true;
}

void FrequencyViewRenderer::drawCursors(LineSink& lines, float pitch, bool withReadout, float amplitude)
{
    const Options::BrisantoGraphOptions& options = Options::BrisantoGraphOptions::current();
    const Options::AnalyzerDisplayType& display = options.analyzerDisplayType();
    const bool vertical = drawingContext.frequencyVertical;
    bool cursorsDrawn = false;
    if (cursorsVisible()) {
        cursorsDrawn = true;
        LineSinkPen pen{&lines, timeCursorColour, timeCursorWidth * 0.5f};
        bool allowed = isSecondary ? options.showIntensityCursor
                                   : (timeAxisShown() ? options.showTimeCursor : options.showIntensityCursor);
        if (timeCursorOn && cursorTimePixel >= 0.0 && allowed) {
            if (vertical)
                pen.addVerticalBar(float(cursorTimePixel));
            else
                pen.addHorizontalBar(float(cursorTimePixel));
        }
        if (options.showFrequencyCursor && frequencyCursorOn && cursorFrequencyPixel >= 0.0) {
            if (vertical)
                pen.addHorizontalBar(float(cursorFrequencyPixel));
            else
                pen.addVerticalBar(float(cursorFrequencyPixel));
        }
        if (options.showTimeRangeCrosshair && vertical && analyzer && analyzer->showsSpectrogram())
            addAnalysisWindowMarks(lines);
    }
    if (!withReadout)
        playbackLineDrawn = false;
    if (!withReadout && options.showPlaybackCursor) {
        const FreqViewModelInput& input = session->inputModel();
        const int column = currentPlaybackColumn();
        playbackColumn = column;
        playbackLineDrawn = true;
        playbackLineColumns = input.shownColumns;
        playbackLineHop = input.shownHopSize > 0 ? input.shownHopSize : input.hopSize;
        playbackLineFraction = input.followFraction;
        if (column >= 0) {
            LineSinkPen pen{&lines, playbackColour, playbackWidth * 0.5f};
            const float p = playbackColumnPixel(column);
            if (vertical)
                pen.addVerticalBar(p);
            else
                pen.addHorizontalBar(p);
        }
    }
    if (pitch > 0.0f) {
        const double pixel = frequencyConverter->toPixelExact(pitch);
        const float halfWidth = pitchLineWidth * 0.5f;
        if (vertical) {
            // A vertical axis is flipped: its exact pixel already counts from the top.
            const double row = frequencyConverter->flipped() ? pixel : height - pixel;
            const float y = float(1.0 - row * 2.0 / std::max(height, 1));
            const float dy = halfWidth * 2.0f / float(std::max(height, 1));
            lines.addQuad(-1.0f, -0.8f, y - dy, y + dy, pitchLineColour);
        } else {
            const float x = float(pixel * 2.0 / std::max(width, 1) - 1.0);
            const float dx = halfWidth * 2.0f / float(std::max(width, 1));
            lines.addQuad(x - dx, x + dx, -1.0f, -0.8f, pitchLineColour);
        }
    }
    if (withReadout && display.writeCursorInfo
        && (display.trackPitchOn2ndSpectrum || display.showFreqOn2ndSpectrum || display.showIntensityOn2ndSpectrum)) {
        if (cursorsDrawn && session->inputModel().useHoverCursor && mouseInside)
            drawCursorReadout();
        else
            drawPitchReadout(pitch, amplitude);
    }
}

int FrequencyViewRenderer::currentPlaybackColumn() const
{
    const FreqViewModelInput& input = session->inputModel();
    const int hop = input.shownHopSize > 0 ? input.shownHopSize : input.hopSize;
    const int columns = input.shownColumns.length();
    // The line stands in the frames the picture and its time scale show: while the columns of a
    // new range are still being computed, the old picture stays, and so does its scale.
    const FrameRange frames = shownFrameRange.isEmpty()
                                  ? FrameRange(input.shownColumns.start * hop, input.shownColumns.end * hop)
                                  : shownFrameRange;
    const double framesPerColumn = columns > 0 ? double(frames.length()) / columns : 0.0;
    const int frame = session->playbackFrame();
    int column = framesPerColumn > 0.0 && frame >= 0 ? int(std::floor((frame - double(frames.start)) / framesPerColumn))
                                                     : -1;
    if (column < 0 || column >= columns - 3 || !(analyzer && analyzer->showsSpectrogram())
        || session->playbackCursorHidden())
        column = -1;
    return column;
}

float FrequencyViewRenderer::playbackColumnPixel(int column) const
{
    const int length = drawingContext.frequencyVertical ? width : height;
    return float(column * double(length) / std::max(1, session->inputModel().shownColumns.length()));
}

void FrequencyViewRenderer::noteAndCents(double frequency, int& note, long& cents)
{
    const FrequencyConverter& converter = FrequencyConverter::instance();
    note = converter.noteIndexOf(frequency);
    const double reference =
        note > 156 ? std::pow(1.0594630943592953, note - 57) * converter.a1Freq() : converter.noteFrequency(note);
    cents = std::lround(FrequencyViewRendererDetail::CentsPerLn * std::log(frequency / reference));
}

QString FrequencyViewRenderer::noteWithCents(double frequency)
{
    int n = 0;
    long cents = 0;
    noteAndCents(frequency, n, cents);
    return FrequencyConverter::instance().noteName(n) + QString::asprintf("%+2ldct", cents);
}

void FrequencyViewRenderer::drawCursorReadout()
{
    using namespace FrequencyViewRendererDetail;
    const Options::BrisantoGraphOptions& options = Options::BrisantoGraphOptions::current();
    const Options::AnalyzerDisplayType& display = options.analyzerDisplayType();
    const int h = readoutLineHeight();
    const int n = int(display.pitchCursorLabel) + int(display.trackPitchOn2ndSpectrum)
        + int(display.showFreqOn2ndSpectrum) + int(display.showIntensityOn2ndSpectrum);
    int y = height - n * h + h / 2;
    const int x = h / 2;
    if (display.pitchCursorLabel) {
        drawReadoutLine({x, y}, cursorLabel.isEmpty() ? cursorLabelDefault : cursorLabel);
        y += h;
    }
    if (display.trackPitchOn2ndSpectrum) {
        if (cursorFrequency > 0.0)
            drawReadoutLine({x, y}, noteWithCents(cursorFrequency));
        y += h;
    }
    if (display.showFreqOn2ndSpectrum) {
        if (cursorFrequency > 0.0)
            drawReadoutLine({x, y}, formatDigits(cursorFrequency, options.analyzerData.freqDisplayDigits, "Hz"));
        y += h;
    }
    if (display.showIntensityOn2ndSpectrum)
        drawReadoutLine({x, y}, formatDigits(cursorIntensity, options.analyzerData.freqDisplayDigits, "dB"));
}

void FrequencyViewRenderer::drawPitchReadout(float pitch, float amplitude)
{
    using namespace FrequencyViewRendererDetail;
    const Options::BrisantoGraphOptions& options = Options::BrisantoGraphOptions::current();
    const Options::AnalyzerDisplayType& display = options.analyzerDisplayType();
    if (!(pitch > 0.0f) && !(amplitude > 0.0f))
        return;
    if (!display.trackPitchOn2ndSpectrum && !display.showFreqOn2ndSpectrum && !display.showIntensityOn2ndSpectrum)
        return;
    const int h = readoutLineHeight();
    const int n = int(display.pitchCursorLabel) + int(display.trackPitchOn2ndSpectrum)
        + int(display.showFreqOn2ndSpectrum) + int(display.showIntensityOn2ndSpectrum);
    int y = height - n * h + h / 2;
    const int x = h / 2;
    if (display.pitchCursorLabel) {
        if (pitch > 0.0f)
            drawReadoutLine({x, y}, pitchLabel);
        y += h;
    }
    if (display.trackPitchOn2ndSpectrum) {
        if (pitch > 0.0f)
            drawReadoutLine({x, y}, noteWithCents(pitch));
        y += h;
    }
    if (display.showFreqOn2ndSpectrum) {
        if (pitch > 0.0f)
            drawReadoutLine({x, y}, formatDigits(pitch, options.analyzerData.freqDisplayDigits, "Hz"));
        y += h;
    }
    if (display.showIntensityOn2ndSpectrum && amplitude > 0.0f) {
        const double level = std::clamp(20.0 * std::log10(double(amplitude)), -150.0, 0.0);
        drawReadoutLine({x, y}, QString::asprintf("%.3f dB", level));
    }
}

void FrequencyViewRenderer::fillStatus(StatusRecord& record) const
{
    if (!valuesValid || cursorTimePixel < 0.0)
        return;
    const Options::BrisantoGraphOptions& options = Options::BrisantoGraphOptions::current();
    const double seconds = analyzer && analyzer->isSpectrumOnly()
        ? session->playbackFrame() * session->secondsPerFrame()
        : timeAxis.toValue(cursorTimePixel);
    record.time = seconds;
    wchar_t buffer[256] = {};
    if (const FrameNumberFormatter* format = session->timeFormat())
        format->type().formatFractional(buffer, 256, 2, seconds, true, true);
    else
        std::swprintf(buffer, 256, L"%.2fs", seconds);
    record.timeText = QString::fromWCharArray(buffer);
    if (cursorFrequency > 0.0) {
        record.frequency = cursorFrequency;
        record.frequencyText = FrequencyViewRendererDetail::formatDigits(cursorFrequency, options.analyzerData.freqDisplayDigits, "Hz");
        record.noteLabel = noteWithCents(cursorFrequency);
    }
    if (intensityValid && std::isfinite(cursorIntensity))
        record.levelText = QString::asprintf("%.1f dB", double(cursorIntensity));
    else
        record.levelText.clear();
}

bool FrequencyViewRenderer::wheel(QPoint point, QPoint angleDelta, Qt::KeyboardModifiers modifiers, bool spectrumPane)
{
    const bool vertical = drawingContext.frequencyVertical;
    const int c = vertical ? point.x() : point.y();
    const int d = vertical ? height - point.y() : point.x();
    if (!(c > 0 && c < (vertical ? width : height)))
        return false;
    if (!spectrumPane && !(modifiers & Qt::AltModifier)) {
        // The time under the pointer on the range the views show now: the columns of an earlier
        // notch may still be computing, and the next notch must zoom about the same point.
        const double seconds = session->inputModel().columnMapping.toValue(c) * session->secondsPerFrame();
        session->zoomTimeAtPosition(angleDelta.y(), c, seconds, modifiers & Qt::ControlModifier);
        return true;
    }
    LinLogConverter zoomed = *frequencyConverter;
    const int delta = angleDelta.x() != 0 ? angleDelta.x() : angleDelta.y();
    const double factor = delta * 0.1 / 120.0 + 1.0;
    if (zoomed.zoomAt(d, 0.0, factor, true))
        session->commitFrequencyRange(converterIndex, zoomed);
    return true;
}
