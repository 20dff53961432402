#include "views/FrequencyView.h"

#include "engine/store/database/FileMarker.h"
#include "engine/signal/frames/FreqViewModelSpectrum.h"
#include "engine/control/viewmodel/FreqViewModelInput.h"
#include "engine/control/viewmodel/TimeRangeModel.h"
#include "foundation/CrossThreadCall.h"
#include "foundation/ScreenScale.h"
#include "options/AnalyzerDisplayMode.h"
#include "options/AnalyzerDisplayType.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/ColorTable.h"
#include "options/FilterOverlay.h"
#include "options-gui/FontTable.h"
#include "options/SliderData.h"
#include "render/ContextMenuKinds.h"
#include "render/DocumentHost.h"
#include "render/MultiOpenGLMdiParentWindow.h"
#include "views/FrequencyViewHarmonicLabels.h"
#include "views/SpectrumGLPainter.h"
#include "views/ViewSession.h"
#include "views/states/FreqViewStates.h"
#include "widgets/CursorManager.h"

#include <QContextMenuEvent>
#include <QThread>
#include <QFontMetrics>
#include <QPainter>
#include <QTimerEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace FrequencyViewDetail {

ToneDispatcher* toneDispatcherOf(render::FileSession* session)
{
    auto* document = dynamic_cast<ViewSession*>(session);
    return document ? document->toneDispatcher() : nullptr;
}

ToneSelectionOwner* toneOwnerOf(render::FileSession* session)
{
    auto* document = dynamic_cast<ViewSession*>(session);
    return document ? document->toneSelectionOwner() : nullptr;
}

} // namespace FrequencyViewDetail

FrequencyView::FrequencyView(render::FileSession* documentSession, FreqViewSession* frequencySession, int paneKind,
                             bool side, MultiOpenGLWindow* owner, int id)
    : RangedViewBase(documentSession, owner, id)
    , FrequencyViewRenderer(frequencySession, paneKind == 0 ? 0 : 1, side)
    , MidiInputSource(FrequencyViewDetail::toneDispatcherOf(documentSession), FrequencyViewDetail::toneOwnerOf(documentSession))
    , viewSession(frequencySession)
    , kind(paneKind)
    , sidePane(side)
{
    if (owner && owner->parentWindow)
        programCache = &owner->parentWindow->programCache;
    rulerLabelOffset = ScreenScale::instance().scaleXRounded(3.0);
    fontTableEntry(6).fillFont(rulerFont, 1.0, false);
    rulerPen.setColor(colourFromPacked(ColorTable::color(71)));
    FreqViewStates::registerStates(controller, this);
    controller.setState(FreqViewStates::StateId::Wait);
    installEventFilter(&controller);
}

FrequencyView::~FrequencyView()
{
    removeEventFilter(&controller);
}

void FrequencyView::customUIChanged()
{
    FrequencyViewRenderer::customUIChanged();
    rulerLabelOffset = ScreenScale::instance().scaleXRounded(3.0);
    fontTableEntry(6).fillFont(rulerFont, 1.0, false);
    rulerLabels.clear(); // laid out again in the new font when next drawn
    rulerPen.setColor(colourFromPacked(ColorTable::color(71)));
}

void FrequencyView::setHover(const QPoint& point, bool updateTime, bool updateValue, bool)
{
    setCursorFromPixel(point, updateTime, updateValue, true);
}

void FrequencyView::snapPoint(QPoint& point) const
{
    int x = point.x();
    snapToMarker(x);
    point.setX(x);
}

bool FrequencyView::isTranscribeToolActive() const
{
    auto* state = dynamic_cast<FreqViewStates::FreqViewState*>(controller.currentState());
    return state && state->isTranscribing();
}

void FrequencyView::toggleTranscribeTool()
{
    if (!isTranscribeToolActive()) {
        if (session)
            session->setFixSlidersOnScreen(true);
        controller.setState(FreqViewStates::StateId::EnterTranscribeTool);
        CursorManager::setCursor(12);
    } else {
        controller.setState(FreqViewStates::StateId::Wait);
        CursorManager::setCursor(0);
    }
}

void FrequencyView::syncSliderMapper()
{
    if (!frequencyConverter)
        return;
    // The painters read the mapper's changed flag; keep theirs.
    const bool changed = drawingContext.frequencyScale.changed();
    drawingContext.frequencyScale = *frequencyConverter;
    drawingContext.frequencyScale.setChanged(changed);
}

void FrequencyView::filterPane(FilterPane& pane, FilterControlLayout& layout) const
{
    const bool vertical = drawingContext.frequencyVertical;
    // The session keeps the pane's layout (laid out with the panes, read by the painters too).
    layout = viewSession->overlayGeometry(isSecondary ? 1 : 0, vertical ? width : height, vertical, 0);
    pane.frequencyScale = frequencyConverter;
    pane.vertical = vertical;
    pane.width = width;
    pane.height = height;
    pane.layout = &layout;
    pane.context = nullptr;
}

double FrequencyView::levelToPixel(double level) const
{
    const auto& analyzerOptions = viewOptions().analyzerData;
    const double top = analyzerOptions.resonanceIntensityTop;
    const double range = analyzerOptions.resonanceIntensityRange;
    const double extent = drawingContext.frequencyVertical ? width : height;
    const double signedExtent = drawingContext.frequencyVertical ? extent : -extent;
    const double factor = range != 0.0 ? signedExtent / range : 0.0;
    return (level - (top - range / 2.0)) * factor + extent / 2.0;
}

double FrequencyView::pixelToLevel(double pixel) const
{
    const auto& analyzerOptions = viewOptions().analyzerData;
    const double top = analyzerOptions.resonanceIntensityTop;
    const double range = analyzerOptions.resonanceIntensityRange;
    const double extent = drawingContext.frequencyVertical ? width : height;
    const double signedExtent = drawingContext.frequencyVertical ? extent : -extent;
    const double factor = extent != 0.0 ? range / signedExtent : 0.0;
    return (pixel - extent / 2.0) * factor + (top - range / 2.0);
}

bool FrequencyView::tonesMoved(int channel, ToneList& tones, ToneSelectionOwner* owner)
{
    SliderData* sliders = viewSession ? viewSession->sliderData() : nullptr;
    if (!owner || owner != toneOwner() || !sliders)
        return false;
    if (!sliders->collectPlayTones(channel, tones))
        return false;
    // Tone lists are sorted by id with one tone per id.
    std::stable_sort(tones.begin(), tones.end(), [](const SelectedTone& a, const SelectedTone& b) { return a.id < b.id; });
    tones.erase(std::unique(tones.begin(), tones.end(), [](const SelectedTone& a, const SelectedTone& b) { return a.id == b.id; }),
                tones.end());
    return true;
}

void FrequencyView::tonesChanged(ToneSelectionOwner* owner, int channel, int)
{
    if (owner == toneOwner() && (channel == 1 || channel == ToneDispatcher::AllChannels))
        invalidate();
}

bool FrequencyView::backgroundColor(uint32_t& colour) const
{
    colour = background & 0xffffffu;
    return true;
}

void FrequencyView::setGeometry(const QRect& rect)
{
    layoutDirty = true;
    intensityAxisDirty = true;
    RangedViewBase::setGeometry(rect);
}

void FrequencyView::preparePaintGL()
{
    // The first pass of a frame through this pane takes the new content; the frame's later passes
    // draw that again, so that all of them show the same columns (and the panes that follow the
    // spectrogram, its time scale, follow once). Content published meanwhile waits for the next.
    MultiOpenGLMdiParentWindow* window = guardedHost ? guardedHost->parentWindow : nullptr;
    const long long frame = window ? window->framesDrawn : -1;
    const bool again = frame >= 0 && frame == contentFrame;
    contentFrame = frame;
    // The painter has more of this pane's content to draw: only this pane needs the next frame,
    // which may be the next move's (see onSpectrogramBitmapUpdated).
    if (painter && (again ? painter->paintShownContent() : painter->paintContent())) {
        MultiOpenGLMdiParentWindow::MayWait joinNextFrame(window);
        invalidateWaitingContent();
    }
}

QRect FrequencyView::drawnPart() const
{
    const QRect whole(0, 0, width, height);
    return passClip.isEmpty() ? whole : passClip.translated(-geometry.topLeft()).intersected(whole);
}

void FrequencyView::paintGL()
{
    if (!painter)
        return;
    readoutLines.clear();
    // A painter with more to draw asks for the next frame.
    if (painter->paintOverlay())
        invalidateOwnArea();
}

void FrequencyView::resized(int w, int h)
{
    resizeView(w, h, 1.0);
    if (painter)
        painter->resize(w, h, 1.0);
}

void FrequencyView::drawReadoutLine(QPoint point, const QString& text)
{
    FrequencyViewRenderer::drawReadoutLine(point, text);
    addText(0, point, text, false);
}

void FrequencyView::scheduleRepaint()
{
    FrequencyViewRenderer::scheduleRepaint();
    invalidate();
}

bool FrequencyView::spectrumLook() const
{
    const FreqViewModelInput& input = viewSession->inputModel();
    return sidePane || (input.displayMode && input.displayMode->isSpectrumOnly());
}

void FrequencyView::installPainter()
{
    // The renderer decides by its own kind; a side pane is always a spectrum.
    FrequencyViewRenderer::installPainter();
}

bool FrequencyView::wheel(QWheelEvent* event)
{
    const QPoint p = event->position().toPoint();
    return FrequencyViewRenderer::wheel(p, event->angleDelta(), event->modifiers(), isSpectrumPane());
}

bool FrequencyView::event(QEvent* e)
{
    if (e->type() == QEvent::Wheel) {
        wheel(static_cast<QWheelEvent*>(e));
        return true;
    }
    return RangedViewBase::event(e);
}

void FrequencyView::contextMenu(QContextMenuEvent* event)
{
    render::AppEngine* app = render::AppEngine::instance();
    const QPoint p = event->pos();
    if (app) {
        const int t = drawingContext.frequencyVertical ? p.x() : p.y();
        app->setHoverFrame(int(std::lround(timeAxis.toValue(t) / std::max(viewSession->secondsPerFrame(), 1e-12))));
    }
    int menuKind = spectrumLook() ? ContextMenuSpectrum : ContextMenuSpectrogram;
    hitInfo = SliderLineRef();
    contextSliderCount = -1;
    if (SliderData* sliders = viewSession->sliderData()) {
        syncSliderMapper();
        const SliderLineRef hit = sliders->hitTest({p.x(), p.y()}, drawingContext);
        if (hit.slider && (hit.kind == 2 || hit.kind == 3 || (hit.kind >= 6 && hit.kind <= 8))) {
            hitInfo = hit;
            contextSliderCount = sliders->numSliders;
            viewSession->setContextPane(this);
            menuKind = spectrumLook() ? ContextMenuSpectrumSlider : ContextMenuSpectrogramSlider;
        }
    }
    lastContextMenuKind = menuKind;
    if (app && app->mainAppWindow())
        app->mainAppWindow()->showContextMenu(menuKind, event->globalPos(), this, false);
}

SliderLineRef FrequencyView::contextSliderLine() const
{
    // The pointers of a slider-line reference hold only while the slider set is unchanged, so
    // the reference is answered only while its slider is still the one at its index.
    SliderData* sliders = hitInfo.slider ? viewSession->sliderData() : nullptr;
    if (!sliders || sliders->numSliders != contextSliderCount || sliders->slider(hitInfo.sliderIndex) != hitInfo.slider)
        return SliderLineRef();
    return hitInfo;
}

int FrequencyView::contextSliderIndex() const
{
    const SliderLineRef line = contextSliderLine();
    return line.slider ? line.sliderIndex : -1;
}

void FrequencyView::beginSelection(const QPoint& point, int mode)
{
    if (!timeAxisShown())
        return;
    // The rest of the gesture reaches this pane.
    if (host && host->parentView)
        host->parentView->setMouseHandlerPane(this);
    controller.resetMousePosition(point);
    if (mode == 0) {
        controller.setState(FreqViewStates::StateId::EnterDragSelect);
        return;
    }
    if (mode == 1) {
        if (controller.currentState() != controller.stateAt(FreqViewStates::StateId::Wait))
            return;
        render::AppEngine* app = render::AppEngine::instance();
        const render::FileSession* current = app ? app->currentFileSession() : nullptr;
        const TimeRangeModel* range = current ? current->timeRangeModel()
                                              : (RangedViewBase::session ? RangedViewBase::session->timeRangeModel() : nullptr);
        if (app && range) {
            const int t = drawingContext.frequencyVertical ? point.x() : point.y();
            app->setSelection({range->cursorFrame, viewSession->inputModel().sampleAtPixel(t)}, 0, 0, true);
        }
    }
    controller.setState(FreqViewStates::StateId::ModifyDragSelect);
}

std::pair<int, int> FrequencyView::lineOffset()
{
    if (!host)
        return {0, 0};
    const QPoint origin = host->viewportOrigin;
    // The spectrum's fill is coloured along the intensity axis, the pitch line along the frequency axis.
    if (painter && painter->isSpectrumPainter())
        return {-origin.x(), -origin.y()};
    return {-origin.y(), -origin.x()};
}

void FrequencyView::showHandles(bool show, bool restartTimer)
{
    SliderData* sliders = viewSession->sliderData();
    const bool slidersShown = sliders && !sliders->activeSliders.empty() && sliders->showSliders
        && !(sliders->temporal && spectrumLook() && !sidePane);
    if (!sliders || (sliders->filters.isEmpty() && !slidersShown))
        return;
    if (restartTimer)
        handleTimer.start(HandleTimeoutMs, this);
    else
        handleTimer.stop();
    if (show) {
        slidersHighlightedFlag = true;
        if (!handlesVisible) {
            handlesVisible = true;
            invalidate();
        }
    }
}

void FrequencyView::hideHandles(bool repaint)
{
    handleTimer.stop();
    if (repaint) {
        slidersHighlightedFlag = false;
        if (handlesVisible) {
            handlesVisible = false;
            invalidate();
        }
    }
}

void FrequencyView::startPlayFocus()
{
    playFocusTimer.start(PlayFocusTimeoutMs, this);
    if (SliderData* sliders = viewSession->sliderData())
        sliders->setPlayFocusFrequency(true);
    if (ToneDispatcher* dispatcher = toneDispatcher())
        dispatcher->notifyTonesMoved(this, 1, toneOwner());
}

void FrequencyView::timerFired(int id)
{
    if (id == handleTimer.timerId()) {
        handleTimer.stop();
        if (handlesVisible) {
            handlesVisible = false;
            slidersHighlightedFlag = false;
            invalidate();
        }
    } else if (id == playFocusTimer.timerId()) {
        playFocusTimer.stop();
        if (SliderData* sliders = viewSession->sliderData())
            sliders->setPlayFocusFrequency(false);
        if (ToneDispatcher* dispatcher = toneDispatcher())
            dispatcher->notifyTonesMoved(this, 1, toneOwner());
        invalidate();
    }
}

void FrequencyView::timerEvent(QTimerEvent* event)
{
    timerFired(event->timerId());
}

bool FrequencyView::rulerLabelsShown() const
{
    render::FileSession* document = RangedViewBase::session;
    if (drawingContext.frequencyVertical || (sidePane && !sidePaneRulerLabels) || !document)
        return false;
    const render::RulerLists* rulers = document->rulerData();
    return rulers && !rulers->numberedRulers.empty();
}

void FrequencyView::paintOverlay(QPainter* p)
{
    if (!p || !rulerLabelsShown())
        return;
    render::FileSession* document = RangedViewBase::session;
    render::RulerLists* rulers = document->rulerData();
    p->save();
    p->setFont(rulerFont);
    p->setPen(rulerPen);
    size_t i = 0;
    for (auto ruler = rulers->numberedRulers.begin(); ruler != rulers->numberedRulers.end(); ++ruler, ++i) {
        if (rulerLabels.size() <= i) {
            QStaticText label(QStringLiteral("<i>f</i><sub>R%1</sub>").arg(i + 1));
            label.setTextFormat(Qt::RichText);
            label.setPerformanceHint(QStaticText::AggressiveCaching);
            label.prepare(QTransform(), rulerFont);
            rulerLabels.push_back(label);
        }
        double pixel = 0.0;
        bool vertical = false;
        if (!document->rulerPixel(rulerConverterIndex(), ruler->value, pixel, vertical))
            continue;
        const QStaticText& label = rulerLabels[i];
        const QSizeF size = label.size();
        p->drawStaticText(QPointF(pixel + rulerLabelOffset, height - size.height()), label);
    }
    p->restore();
}

// ---- Spectrogram pane

FrequencyViewSpectrogram::FrequencyViewSpectrogram(render::FileSession* documentSession,
                                                   FreqViewSession* frequencySession, MultiOpenGLWindow* owner,
                                                   int id)
    : FrequencyView(documentSession, frequencySession, 0, false, owner, id)
{
    if (TimeRulerEventManager* manager = viewSession->eventManager()) {
        manager->addFreqViewRangeThreadListener(this);
        manager->addFreqViewRangeListener(this);
        manager->addPlaybackCursorListener(this);
        manager->spectrogramViewPresent = true;
    }
    connect(this, &FrequencyViewSpectrogram::updatedSpectrogramBitmap, this,
            &FrequencyViewSpectrogram::onSpectrogramBitmapUpdated);
    markerSource = render::AppEngine::instance();
    if (markerSource)
        markerSource->addFileMarkerListener(this);
}

FrequencyViewSpectrogram::~FrequencyViewSpectrogram()
{
    if (markerSource)
        markerSource->removeFileMarkerListener(this);
    if (TimeRulerEventManager* manager = viewSession->eventManager()) {
        manager->spectrogramViewPresent = false;
        manager->removePlaybackCursorListener(this);
        manager->removeFreqViewRangeListener(this);
        manager->removeFreqViewRangeThreadListener(this);
    }
}

void FrequencyViewSpectrogram::onMarkersChanged()
{
    if (QThread::currentThread() == thread())
        requestRepaint();
    else
        CrossThreadCall::post(this, [this] { requestRepaint(); });
}

void FrequencyViewSpectrogram::spectrogramRangeComputed(const FrameRange& samples)
{
    emit updatedSpectrogramBitmap(samples);
}

void FrequencyViewSpectrogram::onSpectrogramBitmapUpdated(FrameRange samples)
{
    // New columns come a little after the move that asked for them; the next move redraws the
    // same edges, so they join its frame.
    MultiOpenGLMdiParentWindow::MayWait joinNextFrame(guardedHost ? guardedHost->parentWindow : nullptr);
    setTimeAxis(samples);
    if (TimeRulerEventManager* manager = viewSession->eventManager())
        manager->notifyFreqViewRange(samples);
    invalidateWaitingContent();
}

void FrequencyViewSpectrogram::freqViewPositionChanged(double seconds, int sample)
{
    if (seconds < 0.0) {
        hoverPixel = -1;
        hoverValid = false;
    } else {
        hoverPixel = int(std::lround(viewSession->inputModel().columnMapping.toPixel(sample)));
        hoverValid = true;
    }
    // The hover line and its read-out lie inside this pane.
    invalidateOwnArea();
}

void FrequencyViewSpectrogram::freqViewSelectionChanged(const FrameRange& previous, const FrameRange& current)
{
    const FrameRange shown = shownFrameRange;
    if (!drawingContext.frequencyVertical || shown.isEmpty() || width <= 0) {
        invalidateOwnArea();
        return;
    }
    // What changes lies between the old and the new start and between the old and the new end
    // (all of a selection that comes or goes). The shading runs by whole columns, smoothed into
    // their neighbours, and the edge lines have a width of their own.
    const double perFrame = double(width) / shown.length();
    const int columns = std::max(1, viewSession->inputModel().shownColumns.length());
    const int margin = 2 * static_cast<int>(std::ceil(double(width) / columns)) + 4
        + static_cast<int>(std::ceil(ColorTable::lineWidth(5)));  // the selection's edge line
    auto strip = [&](int from, int to) {
        const int x0 = static_cast<int>(std::floor((std::min(from, to) - shown.start) * perFrame)) - margin;
        const int x1 = static_cast<int>(std::ceil((std::max(from, to) - shown.start) * perFrame)) + margin;
        const QRect area = QRect(geometry.x() + x0, geometry.y(), x1 - x0, geometry.height()).intersected(geometry);
        if (!area.isEmpty())
            invalidateArea(area);
    };
    if (previous.isEmpty() || current.isEmpty()) {
        const FrameRange& band = previous.isEmpty() ? current : previous;
        if (!band.isEmpty())
            strip(band.start, band.end);
        return;
    }
    strip(previous.start, current.start);
    strip(previous.end, current.end);
}

int FrequencyViewSpectrogram::hitPointAt(QPoint point, int radius)
{
    int best = -1;
    int bestDistance = 0;
    for (const HitPoint& h : hitPoints) {
        if (h.x > point.x() + radius)
            break;
        const int dx = std::abs(h.x - point.x());
        const int dy = std::abs(h.y - point.y());
        if (dx > radius || dy > radius)
            continue;
        if (best < 0 || dx + dy < bestDistance) {
            best = h.id;
            bestDistance = dx + dy;
        }
    }
    return best;
}

QRect FrequencyViewSpectrogram::playLineStrip(int column) const
{
    // The line's width plus the smoothing of its edges.
    const int reach = static_cast<int>(std::ceil(playbackWidth)) + 2;
    const int x = static_cast<int>(std::floor(playbackColumnPixel(column)));
    return QRect(geometry.x() + x - reach, geometry.y(), 2 * reach + 1, geometry.height()).intersected(geometry);
}

void FrequencyViewSpectrogram::playbackCursorChanged()
{
    // While the view holds still (same columns) only the playback line moves: the strips it leaves
    // and enters are all that change. While it follows playback, see followShownColumns.
    const FreqViewModelInput& input = viewSession->inputModel();
    const int hop = input.shownHopSize > 0 ? input.shownHopSize : input.hopSize;
    if (!playbackLineDrawn || !drawingContext.frequencyVertical || hop != playbackLineHop) {
        invalidate();
        return;
    }
    if (!(input.shownColumns == accountedColumns)) {
        followShownColumns();
        return;
    }
    const int column = currentPlaybackColumn();
    if (column == playbackColumn)
        return;
    if (playbackColumn >= 0)
        invalidateArea(playLineStrip(playbackColumn));
    if (column >= 0)
        invalidateArea(playLineStrip(column));
    playbackColumn = column;
}

void FrequencyViewSpectrogram::prepareFrame()
{
    const FreqViewModelInput& input = viewSession->inputModel();
    const int hop = input.shownHopSize > 0 ? input.shownHopSize : input.hopSize;
    if (columnsAccounted && !(input.shownColumns == accountedColumns && hop == accountedHop))
        followShownColumns();
}

void FrequencyViewSpectrogram::followShownColumns()
{
    // The view moved along its time axis. By whole pixels, the picture already shown moves and
    // only the columns it uncovers are new; otherwise the whole pane is redrawn.
    const FreqViewModelInput& input = viewSession->inputModel();
    const int hop = input.shownHopSize > 0 ? input.shownHopSize : input.hopSize;
    const int length = input.shownColumns.length();
    const long long moved = static_cast<long long>(input.shownColumns.start - accountedColumns.start) * width;
    SliderData* sliders = viewSession->sliderData();
    // Labels, cursors and handles stay where they are while the picture would move under them.
    // (The vibrato cycle under the pointer is marked only while its read-out is on and cycles are
    // highlighted; the read-out alone draws nothing here.) Sliders in
    // columns draw only those in their visible range, which does not follow time; sliders placed
    // in time may come into view as it moves.
    const bool slidersDrawn = sliders && sliders->showSliders && !sliders->activeSliders.empty()
        && (sliders->temporal
            || sliders->firstVisible < std::min(sliders->endVisible, static_cast<int>(sliders->activeSliders.size())));
    const bool fixedOverlays = cursorTimePixel >= 0.0 || slidersHighlightedFlag
        || (input.useHoverCursor && viewSession->vibratoReadoutActive()
            && Options::BrisantoGraphOptions::current().vibratoDisplay.highlightCurrentCycle)
        || slidersDrawn;
    const bool whole = hop != accountedHop || !drawingContext.frequencyVertical || length <= 0
        || length != accountedColumns.length() || moved % length != 0 || fixedOverlays;
    const int column = playbackLineDrawn ? currentPlaybackColumn() : -1;
    accountedColumns = input.shownColumns;
    accountedHop = hop;
    if (whole) {
        invalidateOwnArea();
        return;
    }
    // The old line's strip moves with the picture and is redrawn where it lands.
    if (playbackLineDrawn && playbackColumn >= 0)
        invalidateArea(playLineStrip(playbackColumn));
    const int dx = -static_cast<int>(moved / length);
    scrollOwnArea(dx);
    if (column >= 0)
        invalidateArea(playLineStrip(column));
    if (playbackLineDrawn)
        playbackColumn = column;
    // Lines through the newest columns (pitch, peaks) reach a little into the older ones, and the
    // relief of the last column reads the one after it. The edge the picture moves towards keeps
    // its moved pixels: the first column's relief reads the column before it, which the texture
    // keeps past the ring, and the lines are drawn past the pane's edges.
    const int margin = 2 * static_cast<int>(std::ceil(double(width) / length)) + 4;
    if (dx > 0)
        invalidateArea(QRect(geometry.x(), geometry.y(), dx + margin, geometry.height()));
    invalidateArea(QRect(geometry.right() + 1 + (dx < 0 ? dx : 0) - margin, geometry.y(), margin - (dx < 0 ? dx : 0),
                         geometry.height()));
}

void FrequencyViewSpectrogram::preparePaintGL()
{
    FrequencyView::preparePaintGL();
    // What this frame draws: the columns the painter reads now.
    const FreqViewModelInput& input = viewSession->inputModel();
    accountedColumns = input.shownColumns;
    accountedHop = input.shownHopSize > 0 ? input.shownHopSize : input.hopSize;
    columnsAccounted = true;
}

void FrequencyViewSpectrogram::invalidateWaitingContent()
{
    FrameRange columns;
    const FreqViewModelInput& input = viewSession->inputModel();
    const int length = input.shownColumns.length();
    if (!painter || !drawingContext.frequencyVertical || length <= 0 || !painter->waitingColumns(columns)) {
        invalidateOwnArea();
        return;
    }
    if (columns.isEmpty())
        return;
    // Smoothing, relief shading and lines through the columns reach into their neighbours.
    const double perColumn = double(width) / length;
    const int margin = 2 * static_cast<int>(std::ceil(perColumn)) + 4;
    const int x0 = static_cast<int>(std::floor((columns.start - input.shownColumns.start) * perColumn)) - margin;
    const int x1 = static_cast<int>(std::ceil((columns.end - input.shownColumns.start) * perColumn)) + margin;
    const QRect area = QRect(geometry.x() + x0, geometry.y(), x1 - x0, geometry.height()).intersected(geometry);
    if (!area.isEmpty())
        invalidateArea(area);
}

// ---- Spectrum pane

FrequencyViewSpectrum::FrequencyViewSpectrum(render::FileSession* documentSession, FreqViewSession* frequencySession,
                                             bool side, MultiOpenGLWindow* owner, int id)
    : FrequencyView(documentSession, frequencySession, 1, side, owner, id)
{
    if (TimeRulerEventManager* manager = viewSession->eventManager()) {
        manager->spectrumViewPresent = true;
        manager->addSpectrumUpdateUIListener(this);
    }
    harmonicPlaces.reserve(MaxHarmonics);
    HarmonicLabels::instance().prepare(false);
    if (owner && owner->parentWindow)
        HarmonicLabels::releaseWith(owner->parentWindow);
}

void FrequencyViewSpectrum::customUIChanged()
{
    FrequencyView::customUIChanged();
    HarmonicLabels::instance().prepare(true);
}

FrequencyViewSpectrum::~FrequencyViewSpectrum()
{
    if (TimeRulerEventManager* manager = viewSession->eventManager()) {
        manager->spectrumViewPresent = false;
        manager->removeSpectrumUpdateUIListener(this);
    }
}

QSize FrequencyViewSpectrum::harmonicLabelBox()
{
    HarmonicLabels& labels = HarmonicLabels::instance();
    labels.prepare(false);
    return labels.box();
}

void FrequencyViewSpectrum::harmonicLabelPlaces(const float* levels, int bins, double f0, double binsPerHz,
                                                int spaceWidth, int gap, std::vector<HarmonicLabelPlace>& out,
                                                QSize tickSize) const
{
    out.clear();
    if (!(f0 > 0.0) || bins < 2)
        return;
    for (int k = 1; k <= MaxHarmonics; ++k) {
        const double f = k * f0;
        const int bin = std::clamp(int(std::lround(f * binsPerHz)), 0, bins - 1);
        if (bin >= bins - 1)
            break;
        const double level = levels[bin];
        if (level < LowestLabelledLevel)
            continue;
        const int h = frequencyConverter->toPixel(f);
        const int l = int(std::lround(intensityAxis.toPixel(level)));
        HarmonicLabelPlace place{k, {}, {}};
        if (drawingContext.frequencyVertical) {
            place.tick = {spaceWidth + std::min(width, l), height - h};
            place.label = {place.tick.x() + tickSize.width() + gap, height - h};
        } else {
            place.tick = {h, l < 0 ? -spaceWidth : l - spaceWidth};
            place.label = {h, place.tick.y() - tickSize.height() - gap};
        }
        out.push_back(place);
    }
}

bool SpectrumPixels::sameAs(const SpectrumPixels& other) const
{
    if (!valid || !other.valid || width != other.width || height != other.height || vertical != other.vertical
        || centre != other.centre || scale != other.scale || parts != other.parts || pointCount != other.pointCount
        || firstPosition != other.firstPosition || lastPosition != other.lastPosition || curves != other.curves
        || pitchPixel != other.pitchPixel || note != other.note || cents != other.cents
        || std::strcmp(pitchText, other.pitchText) != 0 || std::strcmp(levelText, other.levelText) != 0
        || labelCount != other.labelCount)
        return false;
    for (int i = 0; i < labelCount; ++i)
        if (labels[i].harmonic != other.labels[i].harmonic || labels[i].tick != other.labels[i].tick
            || labels[i].label != other.labels[i].label)
            return false;
    return true;
}

namespace FrequencyViewDetail {

// The pixel across the intensity axis of a curve value in device coordinates; far values are held
// well off the pane, where they still steer the curve's slope into it.
std::int32_t intensityPixelOf(double ndc, int extent)
{
    const double pixel = (ndc + 1.0) * 0.5 * extent;
    if (std::isnan(pixel))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(std::lround(std::clamp(pixel, -1.0e6, 1.0e6)));
}

void appendCurvePixels(const std::vector<float>& values, const SpectrumIntensityTransform& t, int extent,
                       std::vector<std::int32_t>& out)
{
    for (const float v : values)
        out.push_back(intensityPixelOf(t.toNdc(v), extent));
}

} // namespace FrequencyViewDetail

void FrequencyViewSpectrum::placeHarmonicLabels(const SpectrumResult* r)
{
    harmonicPlaces.clear();
    const Options::AnalyzerDisplayType& display = Options::BrisantoGraphOptions::current().analyzerDisplayType();
    const FreqViewModelSpectrum* model = viewSession->spectrumModel();
    if (!r || !display.harmonicsLabel || !display.displaySpectrum || !model || !HarmonicLabels::exists())
        return;
    const HarmonicLabels& labels = HarmonicLabels::instance();
    if (!labels.prepared || r->spectrum.empty() || int(r->spectrum.size()) != model->binCount || !(r->pitch > 0.0)
        || !(model->sampleRate > 0.0))
        return;
    const QSizeF tickSize = labels.tick(drawingContext.frequencyVertical).size();
    const double binsPerHz = model->binCount / (model->sampleRate / 2.0);
    harmonicLabelPlaces(r->spectrum.data(), int(r->spectrum.size()), r->pitch, binsPerHz, labels.spaceWidth,
                        labels.gap, harmonicPlaces, tickSize.toSize());
}

bool FrequencyViewSpectrum::reduceToPixels(SpectrumResult& r, bool map, SpectrumPixels& out)
{
    using namespace FrequencyViewDetail;
    out.valid = false;
    auto* spectrumPainter = dynamic_cast<SpectrumGLPainter*>(painter.get());
    FreqViewModelSpectrum* model = viewSession->spectrumModel();
    if (!spectrumPainter || !model)
        return false;
    // What the painter draws of r, as it decides it.
    const Options::BrisantoGraphOptions& options = Options::BrisantoGraphOptions::current();
    const Options::AnalyzerDisplayType& display = options.analyzerDisplayType();
    const bool vertical = drawingContext.frequencyVertical;
    const SpectrumIntensityTransform t = spectrumPainter->intensityTransform();
    const int extent = vertical ? width : height;
    const BinToRowMap& binMap = model->binMap;
    const bool spectrumShown = display.displaySpectrum && !r.spectrum.empty() && r.minimum < r.maximum;
    const bool secondShown = spectrumShown && display.unfilteredSpectrum && !r.secondSpectrum.empty();
    const bool smoothedShown = display.displaySmoothedCurve && !r.display.empty();
    out.width = width;
    out.height = height;
    out.vertical = vertical;
    out.centre = t.centre;
    out.scale = t.scale;
    out.parts = (spectrumShown ? 1u : 0u) | (secondShown ? 2u : 0u) | (smoothedShown ? 4u : 0u)
        | (display.spectrumType2 & 0xffu) << 8;
    out.pointCount = binMap.pointCount();
    out.firstPosition = binMap.pointPosition.empty() ? 0.0f : binMap.pointPosition.front();
    out.lastPosition = binMap.pointPosition.empty() ? 0.0f : binMap.pointPosition.back();
    out.curves.clear();
    if (spectrumShown) {
        if (map)
            r.mapSpectrum(binMap);
        appendCurvePixels(r.mappedSpectrum, t, extent, out.curves);
        if (secondShown) {
            if (map)
                r.mapSecond(binMap);
            appendCurvePixels(r.mappedSecond, t, extent, out.curves);
        }
    }
    if (smoothedShown) {
        if (map)
            r.mapDisplay(binMap);
        appendCurvePixels(r.mappedDisplay, t, extent, out.curves);
    }
    // The pitch mark and the read-out under the cursors.
    const float pitch = display.pitchOnSpectrum() && r.pitch > 0.0 ? float(r.pitch) : 0.0f;
    out.pitchPixel = pitch > 0.0f ? static_cast<std::int32_t>(std::lround(frequencyConverter->toPixelExact(pitch))) : -1;
    out.note = 0;
    out.cents = 0;
    out.pitchText[0] = '\0';
    out.levelText[0] = '\0';
    if (display.showsSecondSpectrumCursorInfo()) {
        if (pitch > 0.0f) {
            noteAndCents(pitch, out.note, out.cents);
            std::snprintf(out.pitchText, sizeof out.pitchText, "%.*f", int(options.analyzerData.freqDisplayDigits),
                          double(pitch));
        }
        if (r.peak > 0.0f)
            std::snprintf(out.levelText, sizeof out.levelText, "%.3f",
                          std::clamp(20.0 * std::log10(double(r.peak)), -150.0, 0.0));
    }
    placeHarmonicLabels(&r);
    out.labelCount = std::min(int(harmonicPlaces.size()), SpectrumPixels::MaxLabels);
    std::copy_n(harmonicPlaces.begin(), out.labelCount, out.labels);
    out.valid = true;
    return true;
}

int FrequencyViewSpectrum::redrawIntervalMs()
{
    return FreqViewModelSpectrum::periodMs(viewOptions().analyzerData.updatesPerSecond);
}

bool FrequencyViewSpectrum::drawsAllOfPane() const
{
    const MultiOpenGLMdiParentWindow* window = guardedHost ? guardedHost->parentWindow : nullptr;
    if (!window)
        return false;
    const std::vector<QRect>* clips = window->frameClips();
    return !clips || std::any_of(clips->begin(), clips->end(), [this](const QRect& rect) { return rect.contains(clipRect); });
}

long long FrequencyViewSpectrum::hostFrame() const
{
    const MultiOpenGLMdiParentWindow* window = guardedHost ? guardedHost->parentWindow : nullptr;
    return window ? window->framesDrawn : -1;
}

bool FrequencyViewSpectrum::askForSpectrumPicture()
{
    FreqViewModelSpectrum* model = viewSession ? viewSession->spectrumModel() : nullptr;
    const long long frame = hostFrame();
    // A picture asked for is not drawn yet: it will show the newest spectrum.
    if (frame >= 0 && frame == pictureAskedAtFrame)
        return true;
    if (model) {
        const std::uint64_t version = model->frontVersion.load();
        if (version == spectrumVersionDrawn)
            return false;
        // Drawn at this pane's resolution, the new spectrum may look just like the one shown.
        if (drawnPixels.valid && reduceToPixels(*model->frontBuffer(), true, newPixels)
            && newPixels.sameAs(drawnPixels)) {
            spectrumVersionDrawn = version;
            return false;
        }
    }
    pictureAskedAtFrame = frame;
    invalidateOwnArea();
    return true;
}

void FrequencyViewSpectrum::spectrumUpdated()
{
    // Within a period of the last picture the spectrum waits for the pacer's next step.
    if (redrawPacer.timer.isActive()) {
        spectrumWaiting = true;
        return;
    }
    if (askForSpectrumPicture()) {
        if (const int interval = redrawIntervalMs(); interval > 0)
            redrawPacer.timer.start(interval, Qt::PreciseTimer, &redrawPacer);
    }
}

void FrequencyViewSpectrum::redrawPeriodPassed()
{
    // A period without a new picture ends the pacing: the next spectrum is shown at once.
    const bool waiting = spectrumWaiting;
    spectrumWaiting = false;
    if (!waiting || !askForSpectrumPicture())
        redrawPacer.timer.stop();
}

void SpectrumRedrawPacer::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == timer.timerId())
        pane->redrawPeriodPassed();
    else
        QObject::timerEvent(event);
}

void FrequencyViewSpectrum::paintGL()
{
    // A spectrum published while the window is busy drawing its first frames waits for its notice
    // behind them in the event queue. Until the pane shows one, a frame that draws all of it takes
    // the newest at once; after that, new spectra wait for their notice and the pacer.
    FreqViewModelSpectrum* spectra = viewSession->spectrumModel();
    if (spectra && !drawnPixels.drawsCurves() && drawsAllOfPane())
        spectra->acquireFrontBuffer();
    FrequencyView::paintGL();
    const long long frame = hostFrame();
    if (frame < 0 || frame != countedFrame)
        ++framesWithPane;
    countedFrame = frame;
    FreqViewModelSpectrum* model = viewSession->spectrumModel();
    // The painter mapped the curves it drew; they are read as they are.
    if (!model || !reduceToPixels(*model->frontBuffer(), false, drawnPixels)) {
        drawnPixels.valid = false;
        spectrumVersionDrawn = ~std::uint64_t(0);
    } else {
        spectrumVersionDrawn = model->frontVersion.load();
    }
}

void FrequencyViewSpectrum::paintOverlay(QPainter* p)
{
    FrequencyView::paintOverlay(p);
    FreqViewModelSpectrum* model = viewSession->spectrumModel();
    if (!p || !model)
        return;
    // Every frame only places the texts laid out once: no text is measured or laid out and the
    // labels allocate nothing (the places' vector keeps its room for all sixteen).
    placeHarmonicLabels(model->frontBuffer());
    if (harmonicPlaces.empty())
        return;
    HarmonicLabels& labels = HarmonicLabels::instance();
    p->save();
    p->setPen(rulerPen);
    // The texts were laid out in this font; a painter in another one would lay them out again.
    p->setFont(labels.font);
    labels.draw(*p, harmonicPlaces.data(), int(harmonicPlaces.size()), drawingContext.frequencyVertical);
    p->restore();
}
