/*
 * Shows one file session as a set of OpenGL panes and keeps that set in step with the options. A
 * layout pass runs through commitChangesAndUpdateViews: computeLayout turns options and measured
 * scale sizes into rectangles in tree and returns visibility bits, then reconcilePanes creates,
 * moves or deletes panes to match. Later calls such as repaints, captures and axis changes work on
 * the panes that pass left behind. Update threads are stopped before panes change, and panes go
 * while the shared GL context can be made current. Without a session, most methods do nothing.
 */
#include "views/document/BrisantoGraphView.h"

#include "engine/control/facade/AppEngine.h"
#include "engine/signal/pitch/PitchCache.h"
#include "engine/control/viewmodel/TimeRangeModel.h"
#include "engine/control/session/FileSession.h"
#include "engine/control/session/FileSessionOperations.h"
#include "foundation/Log.h"
#include "foundation/ScreenScale.h"
#include "options/AnalyzerDisplayMode.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/LinLogConverter.h"
#include "options/SearchHistoryData.h"
#include "options/WindowLayout.h"
#include "render/MultiOpenGLMdiParentWindow.h"
#include "views/AmbitusView.h"
#include "views/EggHistoryScale.h"
#include "views/EggHistoryView.h"
#include "views/FillerPanel.h"
#include "views/FreqViewMarkerView.h"
#include "views/FreqViewScales.h"
#include "views/FrequencyView.h"
#include "views/Keyboard.h"
#include "views/ShortTermWaveView.h"
#include "views/StatusBarViews.h"
#include "views/TimeRulerEventManager.h"
#include "views/TimeRulerTimeScale.h"
#include "views/TimeRulerView.h"
#include "views/ValueScales.h"
#include "views/VibratoView.h"
#include "views/WaveView.h"
#include "views/commands/DocumentSaveController.h"
#include "views/commands/TQViewBase.h"
#include "views/document/AmbitusViewSizeCalculator.h"
#include "views/document/BrisantoGraphViewStates.h"
#include "views/document/DocumentCommandContext.h"
#include "views/document/DocumentLayout.h"
#include "views/document/DocumentMainWindow.h"
#include "views/document/FileSessionViewAdapter.h"
#include "widgets/CursorManager.h"

#include <QApplication>
#include <QDebug>
#include <QCursor>
#include <QEvent>
#include <QMouseEvent>
#include <QRubberBand>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>

// The stored width is cut to an integer before scaling and the product is cut again, so 101 at a
// ratio of 1.5 gives 151, not 152. converterIndex plays no part, so the sizers for both axes
// return the same value.
int AmbitusViewSizeCalculator::thickness() const
{
    // With no session there is no stored width, and 0 makes the staff take no room in the sums
    // that use it.
    if (!session)
        return 0;
    const int width = static_cast<int>(session->options().windowLayout.maxStaffWidth);
    return static_cast<int>(width * ScreenScale::devicePixelRatio());
}

namespace BrisantoGraphViewDetail {

// The display-mode strategy of the options (spectrogram while none is installed).
const AnalyzerDisplayMode* displayModeOf(FileSession* session)
{
    // Null means either no session or no installed mode; the two helpers below accept it, so
    // callers can pass the result on unchecked.
    return session ? session->options().displayMode() : nullptr;
}

// A null mode answers false, which keeps the layout to a single frequency view.
bool showsBeside(const AnalyzerDisplayMode* mode)
{
    return mode && mode->showsBothPanes();
}

// A null mode answers false too, so the spectrogram's orientation and bits are the ones used by
// default.
bool spectrumOnly(const AnalyzerDisplayMode* mode)
{
    return mode && mode->isSpectrumOnly();
}

// Negative extents are put in order: x 10 with width -4 becomes left 6, right 10. The right and
// bottom edges are x + width and y + height, one more than QRect::right() and bottom() would
// return, so a rectangle at 10 that is 100 wide ends at 110.
GridRect gridRectOf(const QRect& rect)
{
    const int left = std::min(rect.x(), rect.x() + rect.width());
    const int right = std::max(rect.x(), rect.x() + rect.width());
    const int top = std::min(rect.y(), rect.y() + rect.height());
    const int bottom = std::max(rect.y(), rect.y() + rect.height());
    return GridRect{left, top, right, bottom};
}

QRect qRectOf(const GridRect& rect)
{
    // Built from position and size because QRect's two-corner constructor takes inclusive edges
    // and would come out one pixel larger each way.
    return QRect(rect.left, rect.top, rect.width(), rect.height());
}

// Deletes a pane now: its GL resources go while the document's context can still be current.
void deletePane(QPointer<OpenGLChildWindow>& slot)
{
    if (OpenGLChildWindow* pane = slot.data()) {
        // The slot is emptied before the delete, so code that runs during the pane's destruction
        // and looks at the slot finds null instead of a half-destroyed pane.
        slot.clear();
        delete pane;
    }
}

} // namespace BrisantoGraphViewDetail



// Builds the session-bound helpers first, then the mouse states, then the listeners and signal
// connections. No pane exists yet when it returns: the host and the panes come with the first
// commitChangesAndUpdateViews that finds a non-empty layout rectangle.
BrisantoGraphView::BrisantoGraphView(QWidget* parent, FileSession* model)
    : QObject(parent)
    , parentWidgetPtr(parent)
{
    frameH = QImage(QStringLiteral(":/res/frameH.bmp"));
    frameV = QImage(QStringLiteral(":/res/frameV.bmp"));

    AppEngine* engine = AppEngine::global();
    // Without an engine implementation fileSession is not assigned here, and the model argument
    // goes unused.
    if (engine && engine->hasImplementation())
        fileSession = engine->createFileSession(false, model, nullptr);
    // The objects in this block exist only together with a session, which is why other methods
    // test adapter, commands, saver and the sizers before use. Order matters: commands and saver
    // are constructed from commandContext, and saver also from saveDocument, so those come first.
    if (fileSession) {
        adapter = std::make_unique<FileSessionViewAdapter>(fileSession, this);
        fileSession->setMainView(this);
        markerSizer = std::make_unique<FreqViewMarkerViewSizeCalculator>();
        ambitusSizer0 = std::make_unique<AmbitusViewSizeCalculator>(fileSession, 0);
        ambitusSizer1 = std::make_unique<AmbitusViewSizeCalculator>(fileSession, 1);
        commandContext = std::make_unique<DocumentCommandContext>(*this);
        commands = std::make_unique<TQViewBase>(*commandContext);
        saveDocument = std::make_unique<FileSessionDocument>(*fileSession);
        saver = std::make_unique<DocumentSaveController>(*saveDocument, fileSession->options(), *commandContext);
        engine->activateFileSession(fileSession, false);
    }

    using BrisantoGraphViewStates::StateId;
    // The states are registered before setState asks for Wait, which has to be known to the
    // controller by then. setMouseHandlerPane later looks up DeferToChildView by its id.
    guiController.registerState(StateId::Wait, new BrisantoGraphViewStates::TQVWaitState(this));
    guiController.registerState(StateId::ResizeGeneric, new BrisantoGraphViewStates::ResizeGeneric(this));
    guiController.registerState(StateId::DeferToChildView, new BrisantoGraphViewStates::DeferToChildView(this));
    guiController.setState(StateId::Wait);

    if (fileSession) {
        Options::BrisantoGraphOptions& options = fileSession->options();
        const auto& zoomListeners = options.outputZoomListeners();
        // Registering only when absent keeps this view from being called twice per zoom change;
        // the destructor removes it once.
        if (std::find(zoomListeners.begin(), zoomListeners.end(), this) == zoomListeners.end())
            options.addOutputZoomListener(this);
    }

    // Created without a parent, so the band is a top-level window and its geometry is in global
    // screen coordinates, which showResizeBand has to supply.
    band = std::make_unique<QRubberBand>(QRubberBand::Line);
    band->hide();

    if (fileSession) {
        if (PitchCache* cache = fileSession->pitchCache()) {
            // Passing this as the context object ends the connection when the view is destroyed,
            // so the lambda cannot run on a dead view.
            connect(cache, &PitchCache::updatedPitchCache, this, [this, cache] {
                // While a long track fills in, only a change inside the shown time range needs a
                // new picture.
                const FrameRange changed = cache->changedFrames();
                const FrameRange& shown = fileSession->timeRangeModel().range;
                // An empty changed range or an empty shown range counts as "may matter" and
                // repaints. With frames 100 to 200 shown, a change at 150 to 160 repaints and one
                // at 300 to 310 does not.
                if (changed.isEmpty() || shown.isEmpty() || !changed.intersection(shown).isEmpty())
                    repaintAll();
            });
            connect(cache, &PitchCache::updateStarted, this, [] {
                if (DocumentMainWindow* window = DocumentMainWindow::instance())
                    window->pitchCacheUpdateStarted();
            });
            connect(cache, &PitchCache::updateFinished, this, [] {
                if (DocumentMainWindow* window = DocumentMainWindow::instance())
                    window->pitchCacheUpdateFinished();
            });
        }
    }
    // The metrics are one shared object, not a member of this view; noteAreaWidth reads its piano
    // thickness from there.
    DocumentViewMetrics::current() = DocumentViewMetrics::forScale(ScreenScale::pixelScale());
    CursorManager::setCursor(0);
    // This is what brings the parent widget's mouse presses to eventFilter.
    if (parentWidgetPtr)
        parentWidgetPtr->installEventFilter(this);
}

// Watches the parent widget for presses so that a click activates the document under the pointer.
// It returns false on every path, so the widget still receives the event.
bool BrisantoGraphView::eventFilter(QObject* watched, QEvent* event)
{
    (void)watched;
    if (event->type() != QEvent::MouseButtonPress)
        return false;
    DocumentMainWindow* window = DocumentMainWindow::instance();
    // While a modal dialog or a popup is open, a press must not switch the active document behind
    // it.
    if (!window || QApplication::activeModalWidget() || QApplication::activePopupWidget())
        return false;
    // The current global cursor position is used rather than the event's own, so no mapping from
    // the watched widget is needed.
    const QPoint global = QCursor::pos();
    qDebug() << "mouse click at " << global;
    window->activateDocumentAt(global);
    return false;
}

// Tears down in dependency order: update threads, keyboards, engine activity, the session's links
// to this view, the remaining panes and last the host. Moving the pane deletion after the host
// would leave deleteAllPanes without a window whose context it can make current.
BrisantoGraphView::~BrisantoGraphView()
{
    // The window's update threads compute into models and call panes that go below.
    if (fileSession)
        fileSession->stopUpdateThreads();
    // Deleting a pane frees GL resources, which needs the context to be current. If the parent
    // window or its context is already gone, this step is skipped and deleteAllPanes removes the
    // keyboards later.
    if (host && host->parentWindow && host->parentWindow->context()) {
        host->parentWindow->makeCurrent();
        if (qobject_cast<KeyboardView*>(panes[PaneIds::Keyboard0].data()))
            BrisantoGraphViewDetail::deletePane(panes[PaneIds::Keyboard0]);
        if (qobject_cast<KeyboardView*>(panes[PaneIds::Keyboard1].data()))
            BrisantoGraphViewDetail::deletePane(panes[PaneIds::Keyboard1]);
    }
    AppEngine* engine = fileSession ? fileSession->appEngine() : nullptr;
    if (engine)
        engine->stopAll(false);
    if (fileSession) {
        // The options and the session can outlive this object, so both must drop their pointer to
        // it before it is gone.
        fileSession->options().removeOutputZoomListener(this);
        fileSession->setMainView(nullptr);
    }
    band.reset();
    deleteAllPanes();
    delete host;
    host = nullptr;
}

// Used by the destructor and by layout passes that leave no room for the frequency view. It may
// run repeatedly, since empty slots are skipped.
void BrisantoGraphView::deleteAllPanes()
{
    // The context is made current once for all the deletions below.
    if (host && host->parentWindow && host->parentWindow->context())
        host->parentWindow->makeCurrent();
    // The roster goes before the frequency views because the spectrogram's time scale in it keeps
    // a pointer to the primary view.
    for (QPointer<OpenGLChildWindow>& slot : panes)
        BrisantoGraphViewDetail::deletePane(slot);
    if (secondaryView) {
        OpenGLChildWindow* view = secondaryView.data();
        secondaryView.clear();
        delete view;
    }
    if (primaryView) {
        OpenGLChildWindow* view = primaryView.data();
        primaryView.clear();
        delete view;
    }
}

// The cast is unchecked and holds because reconcileFrequencyViews stores only
// FrequencyViewSpectrum or FrequencyViewSpectrogram objects here. An empty slot gives null, so
// callers still have to test.
FrequencyView* BrisantoGraphView::primaryFrequencyView() const
{
    return static_cast<FrequencyView*>(primaryView.data());
}

FrequencyView* BrisantoGraphView::secondaryFrequencyView() const
{
    return static_cast<FrequencyView*>(secondaryView.data());
}

OpenGLChildWindow* BrisantoGraphView::pane(int paneId) const
{
    // The two frequency views live in their own members instead of the panes array, so their ids
    // are answered before the array is consulted.
    if (paneId == PaneIds::PrimaryFrequencyView)
        return primaryView.data();
    if (paneId == PaneIds::SecondaryFrequencyView)
        return secondaryView.data();
    // The range check protects the array index below; an unknown id gives null, as an absent pane
    // does.
    if (paneId < 0 || paneId >= PaneIds::Count)
        return nullptr;
    return panes[static_cast<size_t>(paneId)].data();
}

// ---- Output zoom

void BrisantoGraphView::onOutputZoomChanged()
{
    if (!fileSession)
        return;
    // The current values are read from the options at each call, so the notification needs no
    // arguments.
    const auto& analyzer = fileSession->options().analyzerData;
    if (primaryView)
        primaryFrequencyView()->setIntensityRange(analyzer.colorMapTop, analyzer.colorMapRange);
    if (secondaryView) {
        secondaryFrequencyView()->setIntensityRange(analyzer.colorMapTop, analyzer.colorMapRange);
        secondaryFrequencyView()->invalidate();
    }
}

void BrisantoGraphView::onFrequencyRangeChanged()
{
}

void BrisantoGraphView::onNormalizedSpectrumRangeChanged()
{
    // A changed normalized range goes the same way as an output zoom: the views are handed the
    // color map top and range again.
    onOutputZoomChanged();
}

// ---- Layout

int BrisantoGraphView::computeLayout(const Options::WindowLayout* layout, HitTestGrid* target)
{
    // A return of 0 means no layout was made and the target is untouched. Otherwise the result is
    // the set of visibility bits from DocumentLayout::run, which reconcilePanes must use together
    // with the rectangles written to the same target.
    if (!fileSession || !layout || !target)
        return 0;
    Options::BrisantoGraphOptions& options = fileSession->options();
    // A reference, so the two clamps below change the stored options. When the caller passes this
    // same object as layout, as commitChangesAndUpdateViews does, the shares read further down are
    // clamped as well: 0.05 is laid out as 0.1. A separate copy passed in keeps its own values.
    Options::WindowLayout& application = options.windowLayout;
    // The application's shares never drop below a tenth, whatever copy the pass is given.
    application.timeRulerHeight2 = std::max(application.timeRulerHeight2, 0.1);
    application.waveViewHeight2 = std::max(application.waveViewHeight2, 0.1);

    const AnalyzerDisplayMode* mode = BrisantoGraphViewDetail::displayModeOf(fileSession);
    DocumentLayoutInput in;
    in.area = BrisantoGraphViewDetail::gridRectOf(fileSession->layoutRect());
    in.scale = ScreenScale::pixelScale();
    // Visibility and the two axis orientations come from the application's layout, while the
    // shares, the side widths and the ruler's side come from the layout argument. A caller can
    // thus try out other sizes without changing which panes are meant to show.
    in.visibility = application.windowVisibility;
    in.timeRulerHeight2 = layout->timeRulerHeight2;
    in.waveViewHeight2 = layout->waveViewHeight2;
    in.secondarySpectrumWidth = layout->secondarySpectrumWidth;
    in.videoViewWidth = layout->videoViewWidth;
    in.timeRulerOnTop = layout->timeRulerOnTop;
    in.spectrogramFrequencyVertical = application.spectrogramFrequencyVertical;
    in.spectrumFrequencyVertical = application.spectrumFrequencyVertical;
    in.showsSpectrumBeside = BrisantoGraphViewDetail::showsBeside(mode);
    in.usesSpectrumPainter = BrisantoGraphViewDetail::spectrumOnly(mode);
    in.showsTimeScale = !BrisantoGraphViewDetail::spectrumOnly(mode);
    // A null mode must not be dereferenced; it reports no spectrum pane, although showsTimeScale
    // above comes out true for it.
    in.showsSpectrum = mode && mode->showsSpectrumPane();
    in.pianoAndStaffAllowed = fileSession->layoutFlagB();
    in.timeRulerPlacement = fileSession->layoutValue();
    in.hasVisibleMarkerTypes = options.searchHistory().hasVisibleMarkerTypes();
    // Without a session there would be no marker sizer; -1 stands for an unknown font height.
    in.markerFontHeight = markerSizer ? markerSizer->fontHeight() : -1;

    // The sizers are members that keep the direction last set, so each one is turned explicitly
    // before it is measured. The time scale is read lying down first and then upright; dropping a
    // setHorizontal call would measure with whatever direction the previous pass left.
    timeScaleSizer.setHorizontal(true);
    in.timeScaleHorizontal = timeScaleSizer.thickness(false);
    in.timeScaleStrip = timeScaleSizer.labelThickness(false);
    timeScaleSizer.setHorizontal(false);
    in.timeScaleVertical = timeScaleSizer.thickness(false);
    intensityScaleSizer.setHorizontal(false);
    in.intensityScaleVertical = intensityScaleSizer.thickness(false);
    frequencyScaleSizer0.setHorizontal(false);
    in.frequencyScaleVertical = frequencyScaleSizer0.thickness(false);
    // The same sizer is turned and read again, because this scale may stand beside the view or lie
    // under it depending on the frequency axis.
    frequencyScaleSizer0.setHorizontal(true);
    in.frequencyScaleHorizontal = frequencyScaleSizer0.thickness(false);
    frequencyScaleSizer1.setHorizontal(true);
    in.frequencyScale1Horizontal = frequencyScaleSizer1.thickness(false);
    waveAmplitudeSizer.setHorizontal(false);
    in.waveAmplitudeVertical = waveAmplitudeSizer.thickness(false);
    timelineAmplitudeSizer.setHorizontal(false);
    in.timelineAmplitudeVertical = timelineAmplitudeSizer.thickness(false);
    contactQuotientSizer.setHorizontal(false);
    in.contactQuotientVertical = contactQuotientSizer.thickness(false);
    vibratoScaleSizer.setHorizontal(false);
    in.vibratoScaleVertical = vibratoScaleSizer.thickness(false);
    // A strip's scale shows its title and labelled ticks below it. The vibrato scales' titles take
    // three lines at the top and their labels keep the tick step of the whole axis, so their strips
    // need more room before numbers come out below the title.
    const bool vibratoStrips = (in.visibility & 0x8000000u) != 0;
    // With a font height of 12 this asks for 96 pixels when the vibrato strips show and 60
    // otherwise. The bits tested are the requested ones, read before the layout has run.
    in.minimumStripHeight = (vibratoStrips ? 8 : 5) * vibratoScaleSizer.fontHeight;
    // A temporary sizer is enough here because only the label width of its painter is needed.
    ScaleWindowSizeCalculator legendSizer(5);
    in.legendLabelWidth = legendSizer.painter.labelWidth(false);
    in.ambitusThickness0 = ambitusSizer0 ? ambitusSizer0->thickness() : 0;
    in.ambitusThickness1 = ambitusSizer1 ? ambitusSizer1->thickness() : 0;

    const auto& display = options.analyzerDisplayType();
    in.harmonicsLabel = display.harmonicsLabel;
    in.displaySpectrum = display.displaySpectrum;
    in.displayShortTermAudio = options.eggDisplay.displayShortTermAudio;
    in.displayShortTermDAudio = options.eggDisplay.displayShortTermDAudio;
    in.displayShortTermEgg = options.eggDisplay.displayShortTermEgg;
    in.displayShortTermDEgg = options.eggDisplay.displayShortTermDEgg;
    in.eggHistoryShowWavegram = options.eggDisplay.eggHistoryShowWavegram;
    in.eggHistoryShowDEggWavegram = options.eggDisplay.eggHistoryShowDEggWavegram;
    in.showRate = options.vibratoDisplay.showRate;
    in.showExtent = options.vibratoDisplay.showExtent;
    return static_cast<int>(DocumentLayout::run(in, *target));
}

// Takes a rectangle in device pixels relative to the parent widget and shows the band there; an
// empty rectangle hides it.
void BrisantoGraphView::showResizeBand(const QRectF& rect)
{
    if (!band)
        return;
    if (rect.isEmpty()) {
        band->hide();
        return;
    }
    // Qt places windows in logical pixels, so both corners are divided by the ratio. At ratio 2,
    // corners (200, 100) and (400, 104) become (100, 50) and (200, 52), a band 100 wide and 2
    // high.
    const double ratio = parentWidgetPtr ? parentWidgetPtr->devicePixelRatioF() : 1.0;
    const QRectF logical(rect.topLeft() / ratio, rect.bottomRight() / ratio);
    const QRect r = logical.toRect();
    // The band has no parent widget, so its position must be mapped to the screen. Without a
    // parent view the local position is used as it is.
    const QPoint global = parentWidgetPtr ? parentWidgetPtr->mapToGlobal(r.topLeft()) : r.topLeft();
    band->setGeometry(QRect(global, r.size()));
    band->show();
}

// Grows dirty so that it also covers one pane, or the part of it that offset and limit select. A
// null target leaves dirty as it was.
void BrisantoGraphView::uniteDirtyRect(OpenGLChildWindow* target, QRect& dirty, int offset, int limit,
                                       int converterIndex)
{
    if (!target)
        return;
    // imageRect, when valid, is the pane joined with its companion, so a pane that shares its
    // picture with a neighbor is taken as a whole.
    QRect r = target->imageRect.isValid() ? target->imageRect : target->geometry;
    // Passing -1 for both values selects the whole pane. Otherwise a vertical frequency axis moves
    // the left edge right by offset, and a horizontal one puts the bottom edge at limit; an odd
    // converterIndex reads the spectrum's orientation, an even one the spectrogram's.
    if (!(offset == -1 && limit == -1) && fileSession) {
        const Options::WindowLayout& layout = fileSession->options().windowLayout;
        const bool vertical =
            (converterIndex & 1) ? layout.spectrumFrequencyVertical : layout.spectrogramFrequencyVertical;
        if (vertical)
            r.setLeft(r.left() + offset);
        else
            r.setBottom(limit);
    }
    // The edges are compared one by one instead of calling QRect::united because captureArea
    // starts with an inverted rectangle. united would normalize that into a huge area, while min
    // and max let the first pane replace it.
    dirty.setLeft(std::min(dirty.left(), r.left()));
    dirty.setTop(std::min(dirty.top(), r.top()));
    dirty.setRight(std::max(dirty.right(), r.right()));
    dirty.setBottom(std::max(dirty.bottom(), r.bottom()));
}

bool BrisantoGraphView::isModified() const
{
    // A view without a session has nothing to save and counts as unmodified.
    return fileSession && !fileSession->isClean();
}

// ---- Pane set

namespace BrisantoGraphViewDetail {

// Creates, places or deletes one pane of the roster.
class PanePlacer
{
public:
    // The placer keeps references and plain pointers and owns none of them; reconcilePanes builds
    // one on the stack for a single pass, so it must not be stored.
    PanePlacer(BrisantoGraphView& view, HitTestGrid& tree, FileSessionViewAdapter* session, MultiOpenGLWindow* host)
        : view(view)
        , tree(tree)
        , session(session)
        , host(host)
    {
    }

    // Brings one slot in line with the layout and returns its pane, or null when there is none.
    // The pane exists only if visible is set and its rectangle has an area, so callers that pass
    // true leave the decision to the layout. An existing pane of class T is kept and only moved;
    // make runs only for an empty slot.
    template <class T, class Make>
    T* ensure(QPointer<OpenGLChildWindow>& slot, bool visible, int paneId, bool applyScale, bool enforceMinimum,
              Make make)
    {
        const HitTestGrid::PaneRecord& record = tree.item(paneId);
        if (visible && record.rect.width() > 0 && record.rect.height() > 0) {
            // Some slots hold different classes over time, such as the keyboards and the second
            // EGG strip. A pane of another class is deleted here, which also makes the static_cast
            // below valid.
            if (slot && !qobject_cast<T*>(slot.data()))
                deletePane(slot);
            if (!slot)
                slot = make();
            place(slot.data(), record, applyScale, enforceMinimum);
            return static_cast<T*>(slot.data());
        }
        // Hiding a pane means deleting it, so pointers that other panes keep to it have to be
        // renewed or cleared in the same pass.
        deletePane(slot);
        return nullptr;
    }

    // Also used directly for the frequency views, which have their own creation rules. Scale
    // settings are written before the geometry, so a scale already has its margins when it is
    // resized.
    void place(OpenGLChildWindow* pane, const HitTestGrid::PaneRecord& record, bool applyScale, bool enforceMinimum)
    {
        if (!pane)
            return;
        if (applyScale) {
            if (auto* scale = qobject_cast<ScaleWindow*>(pane)) {
                scale->startMargin = record.axisOffset;
                scale->extentOverride = record.crossOffset;
                scale->lengthOverride = record.axisLength;
                // Bit 1 says that the record carries a direction and bit 2 which one: flags 3 lays
                // the scale down, 1 stands it up, and with 0 or 2 the scale keeps the direction it
                // has.
                if (record.flags & 1)
                    scale->setHorizontal((record.flags & 2) != 0);
            }
        }
        QRect rect(record.rect.left, record.rect.top, record.rect.width(), record.rect.height());
        if (enforceMinimum) {
            // The minimum is ten pixels in the screen's vertical scale, applied to both
            // dimensions. With m at 10, a pane 4 wide is enlarged to 11, while one exactly 10 wide
            // stays.
            const int m = ScreenScale::instance().scaleYRounded(10);
            // Inclusive edges, as the pane rectangles are kept: the width becomes m + 1.
            if (rect.width() < m)
                rect.setRight(rect.left() + m);
            if (rect.height() < m)
                rect.setBottom(rect.top() + m);
        }
        pane->setGeometry(rect);
        // Companion 0 means none, so item 0 cannot be named as one. The union is taken after the
        // minimum size was enforced, so it covers the pane as it is really placed.
        if (record.companion != 0) {
            const GridRect& other = tree.item(record.companion).rect;
            pane->imageRect = rect.united(qRectOf(other));
        }
    }

    BrisantoGraphView& view;
    HitTestGrid& tree;
    FileSessionViewAdapter* session;
    MultiOpenGLWindow* host;
};

} // namespace BrisantoGraphViewDetail

// What every step of a pane pass reads: the visibility bits, the placer and the view's session.
struct BrisantoGraphView::PanePass
{
    // These are the bits computeLayout returned, not the visibility stored in the options; the
    // layout may have answered differently from what was asked.
    uint32_t bits;
    BrisantoGraphViewDetail::PanePlacer& placer;
    FileSessionViewAdapter* session;
    bool bit(uint32_t b) const { return (bits & b) != 0; }
};

// Walks the roster in a fixed order in which a pane comes before the panes built with a pointer to
// it, such as the waveform before its time scale. It expects tree to be filled by the
// computeLayout call that returned these bits.
void BrisantoGraphView::reconcilePanes(int visibilityBits)
{
    BrisantoGraphViewDetail::PanePlacer placer(*this, tree, adapter.get(), host);
    const PanePass pass{static_cast<uint32_t>(visibilityBits), placer, adapter.get()};
    reconcileTimeRuler(pass);
    // A false result means all panes were just deleted for lack of room. Going on would create
    // some of them again around a missing frequency view.
    if (!reconcileFrequencyViews(pass))
        return;
    WaveView* wave = reconcileStripsAndKeyboards(pass);
    reconcileFramesAndScales(pass, wave);
    reconcileShortTermAndEggHistory(pass);
    reconcileVibrato(pass);
    // 17. The colour legend.
    placer.ensure<ColorLegend>(panes[PaneIds::ColorLegend], pass.bit(Options::WindowLayout::ColorLegendBit), PaneIds::ColorLegend, false, true,
                               [&] { return new ColorLegend(pass.session, host, PaneIds::ColorLegend); });
}

void BrisantoGraphView::reconcileTimeRuler(const PanePass& pass)
{
    using Layout = Options::WindowLayout;
    auto bit = [&pass](uint32_t b) { return pass.bit(b); };
    FileSessionViewAdapter* s = pass.session;
    BrisantoGraphViewDetail::PanePlacer& placer = pass.placer;
    auto& P = panes;

    // 5. The time ruler and what hangs on it.
    auto* ruler = placer.ensure<TimeRulerView>(P[PaneIds::TimeRuler], bit(Layout::TimelineBit), PaneIds::TimeRuler, false, true,
                                               [&] { return new TimeRulerView(s, host, PaneIds::TimeRuler); });
    // The time scale is constructed with a pointer to the ruler, so it is only made while a ruler
    // exists.
    if (ruler) {
        placer.ensure<TimeRulerTimeScale>(P[PaneIds::TimeRulerTimeScale], bit(Layout::TimelineTimeScaleBit) && bit(Layout::TimelineBit),
                                          PaneIds::TimeRulerTimeScale, true, true, [&] {
                                              return new TimeRulerTimeScale(s, host, ruler, PaneIds::TimeRulerTimeScale);
                                          });
        placer.ensure<AmplitudeScale>(P[PaneIds::TimelineAmplitudeScale], bit(Layout::TimelineAmplitudeScaleBit), PaneIds::TimelineAmplitudeScale,
                                      true, true,
                                      [&] { return new AmplitudeScale(s, host, PaneIds::TimelineAmplitudeScale); });
    } else {
        // When the ruler goes, its two scales go in the same pass even if their own bits are still
        // set; otherwise the time scale would keep a pointer to a deleted view.
        BrisantoGraphViewDetail::deletePane(P[PaneIds::TimeRulerTimeScale]);
        BrisantoGraphViewDetail::deletePane(P[PaneIds::TimelineAmplitudeScale]);
    }
}

// Tells the session the new view sizes, then makes sure the one or two frequency views have the
// class the display mode needs. Returns false, with all panes deleted, when the main area is
// empty.
bool BrisantoGraphView::reconcileFrequencyViews(const PanePass& pass)
{
    FileSessionViewAdapter* s = pass.session;
    BrisantoGraphViewDetail::PanePlacer& placer = pass.placer;
    auto& P = panes;
    Options::BrisantoGraphOptions& options = fileSession->options();
    const Options::WindowLayout& layout = options.windowLayout;
    const AnalyzerDisplayMode* mode = BrisantoGraphViewDetail::displayModeOf(fileSession);
    const bool spectrumMode = BrisantoGraphViewDetail::spectrumOnly(mode);
    const bool orientation = spectrumMode ? layout.spectrumFrequencyVertical : layout.spectrogramFrequencyVertical;

    // 6. The frequency views.
    const GridRect r0 = tree.item(0).rect;
    GridRect r1 = tree.item(1).rect;
    // Without a rectangle of its own, the spectrum is measured by the primary area. This serves a
    // spectrum-only view too, and the session does not get a zero size.
    if (r1.width() <= 0 || r1.height() <= 0)
        r1 = r0;
    // "Along" runs with the frequency axis and "across" at right angles to it. A main area of 800
    // by 600 with a vertical frequency axis gives 600 along and 800 across; with a horizontal axis
    // the two swap.
    const int along = orientation ? r0.height() : r0.width();
    const int across = orientation ? r0.width() : r0.height();
    const bool spectrumVertical = layout.spectrumFrequencyVertical;
    const int spectrumAlong = spectrumVertical ? r1.height() : r1.width();
    const int spectrumAcross = spectrumVertical ? r1.width() : r1.height();
    // The EGG-history analysis sizes its columns by the two wavegram strips.
    options.eggDisplay.eggWavegramHeight = std::max(0, tree.item(PaneIds::EggHistory).rect.height());
    options.eggDisplay.dEggWavegramHeight = std::max(0, tree.item(PaneIds::SecondEggHistory).rect.height());
    // Tested before the session is told, so setViewGeometry does not receive an empty main area.
    if (across <= 0 || along <= 0) {
        deleteAllPanes();
        return false;
    }
    fileSession->setViewGeometry(orientation, across, along, spectrumVertical, spectrumAcross, spectrumAlong);
    // The spectrum pane's band controls are laid out with it (the spectrogram's by the session).
    fileSession->overlayGeometry(1, spectrumAcross, spectrumVertical);

    // Kind 1 puts a spectrum in the primary view, 3 adds a spectrum beside a spectrogram, and
    // other values, including the 2 used for a null mode, show the spectrogram alone.
    const int kind = mode ? mode->displayType() : 2;
    // Swaps the primary view for one of the other class. The time scale deleted here is made again
    // by reconcileFramesAndScales with a pointer to the new view.
    auto replacePrimary = [&](bool spectrum) {
        // The time scale keeps a pointer to the view it labels: it goes first.
        BrisantoGraphViewDetail::deletePane(P[PaneIds::FreqViewTimeScale]);
        if (primaryView) {
            OpenGLChildWindow* old = primaryView.data();
            primaryView.clear();
            delete old;
        }
        if (spectrum)
            primaryView = new FrequencyViewSpectrum(s, s, false, host, PaneIds::PrimaryFrequencyView);
        else
            primaryView = new FrequencyViewSpectrogram(s, s, host, PaneIds::PrimaryFrequencyView);
    };
    // Deletes the second view if there is one. The pointer is cleared first, so nothing reached
    // from the destructor sees it through secondaryView.
    auto dropSecondary = [&] {
        if (secondaryView) {
            OpenGLChildWindow* old = secondaryView.data();
            secondaryView.clear();
            delete old;
        }
    };
    if (kind == 1) {
        dropSecondary();
        // A view that already has the right class is kept, so repeated passes in one mode do not
        // rebuild it. Going from spectrogram alone to both panes likewise keeps the spectrogram
        // and only adds the spectrum.
        if (!primaryView || !primaryFrequencyView()->isSpectrumPane())
            replacePrimary(true);
    } else if (kind == 3) {
        if (!primaryView || !primaryFrequencyView()->isSpectrogramPane())
            replacePrimary(false);
        if (!secondaryView || !secondaryFrequencyView()->isSpectrumPane()) {
            dropSecondary();
            secondaryView = new FrequencyViewSpectrum(s, s, true, host, PaneIds::SecondaryFrequencyView);
        }
    } else {
        dropSecondary();
        if (!primaryView || !primaryFrequencyView()->isSpectrogramPane())
            replacePrimary(false);
    }
    if (r0.width() > 0 && r0.height() > 0)
        placer.place(primaryView.data(), tree.item(0), false, true);
    if (BrisantoGraphViewDetail::showsBeside(mode) && secondaryView) {
        // The original record is tested rather than r1, which may have been replaced by the main
        // area; using r1 could lay the second view over the first.
        const GridRect& own = tree.item(1).rect;
        if (own.width() > 0 && own.height() > 0)
            placer.place(secondaryView.data(), tree.item(1), false, true);
    }
    return true;
}

// Returns the waveform pane, or null if it does not show, because its time scale is built in a
// later step and needs the pointer.
WaveView* BrisantoGraphView::reconcileStripsAndKeyboards(const PanePass& pass)
{
    using Layout = Options::WindowLayout;
    auto bit = [&pass](uint32_t b) { return pass.bit(b); };
    FileSessionViewAdapter* s = pass.session;
    BrisantoGraphViewDetail::PanePlacer& placer = pass.placer;
    auto& P = panes;

    // 7. Marker strips and the waveform.
    placer.ensure<FreqViewMarkerView>(P[PaneIds::FreqViewMarkers], bit(Layout::SpectrogramMarkersBit), PaneIds::FreqViewMarkers, false, true,
                                      [&] { return new FreqViewMarkerView(s, host, PaneIds::FreqViewMarkers); });
    placer.ensure<TimeRulerMarkerView>(P[PaneIds::TimeRulerMarkers], bit(Layout::TimelineMarkersBit), PaneIds::TimeRulerMarkers, false,
                                       true, [&] { return new TimeRulerMarkerView(s, host, PaneIds::TimeRulerMarkers); });
    auto* wave = placer.ensure<WaveView>(P[PaneIds::WaveView], bit(Layout::WaveformBit), PaneIds::WaveView, false, true,
                                         [&] { return new WaveView(s, host, PaneIds::WaveView); });

    // 8. Keyboards and staff views: the class follows the engine's frequency scale.
    const bool logarithmic = fileSession->linLogConverter(0).scaleMode() == 1;
    // A logarithmic axis uses KeyboardView and other scales use Keyboard, in the same two slots.
    // After a change of scale mode, the pane of the class no longer wanted is removed here, before
    // ensureKeyboard fills the slot. Converter 0 decides for both keyboards.
    for (int id : {PaneIds::Keyboard0, PaneIds::Keyboard1}) {
        OpenGLChildWindow* existing = P[static_cast<size_t>(id)].data();
        if (existing && (logarithmic ? qobject_cast<Keyboard*>(existing) != nullptr
                                     : qobject_cast<KeyboardView*>(existing) != nullptr))
            BrisantoGraphViewDetail::deletePane(P[static_cast<size_t>(id)]);
    }
    // index is the converter the keyboard follows, 0 for the spectrogram side and 1 for the
    // spectrum side, and id is its slot. The two classes need separate ensure calls because the
    // class is a template argument.
    auto ensureKeyboard = [&](int id, int index, bool visible) {
        if (logarithmic)
            placer.ensure<KeyboardView>(P[static_cast<size_t>(id)], visible, id, false, true,
                                        [&] { return new KeyboardView(s, index, host, id); });
        else
            placer.ensure<Keyboard>(P[static_cast<size_t>(id)], visible, id, false, true,
                                    [&] { return new Keyboard(s, index, host, id); });
    };
    placer.ensure<AmbitusView>(P[PaneIds::Ambitus0], bit(Layout::StaffViewBit), PaneIds::Ambitus0, false, true,
                               [&] { return new AmbitusView(s, 0, host, PaneIds::Ambitus0); });
    ensureKeyboard(PaneIds::Keyboard0, 0, bit(Layout::PianoBit));
    placer.ensure<AmbitusView>(P[PaneIds::Ambitus1], bit(Layout::SpectrumStaffViewBit), PaneIds::Ambitus1, false, true,
                               [&] { return new AmbitusView(s, 1, host, PaneIds::Ambitus1); });
    ensureKeyboard(PaneIds::Keyboard1, 1, bit(Layout::SpectrumPianoBit));
    return wave;
}

// Expects the frequency views and the waveform to be settled already, because the time scales made
// here are constructed with pointers to them.
void BrisantoGraphView::reconcileFramesAndScales(const PanePass& pass, WaveView* wave)
{
    using Layout = Options::WindowLayout;
    auto bit = [&pass](uint32_t b) { return pass.bit(b); };
    FileSessionViewAdapter* s = pass.session;
    BrisantoGraphViewDetail::PanePlacer& placer = pass.placer;
    auto& P = panes;
    const Options::WindowLayout& layout = fileSession->options().windowLayout;
    const AnalyzerDisplayMode* mode = BrisantoGraphViewDetail::displayModeOf(fileSession);

    // 9. Frame panels, given their picture again every pass.
    struct Frame
    {
        int id;
        bool visible;
        bool vertical;
    };
    // The entries marked true have no bit of their own and appear when the layout gives them an
    // area. The frame at the spectrum takes its picture from the spectrogram's orientation, since
    // it separates the two views along that axis.
    const Frame frames[] = {
        {PaneIds::TimelineFrame, bit(Layout::TimelineBit), false},
        {PaneIds::StripsFrame, bit(Layout::WaveformBit) || bit(Layout::EggHistoryBit) || bit(Layout::VibratoViewBit), false},
        {PaneIds::SpectrumFrame, BrisantoGraphViewDetail::showsBeside(mode), layout.spectrogramFrequencyVertical},
        {PaneIds::ShortTermFrame, bit(Layout::ShortTermAudioBit) || bit(Layout::ShortTermEggBit), true},
        {PaneIds::ShortTermGap, bit(Layout::ShortTermAudioBit) && bit(Layout::ShortTermEggBit), false},
        {PaneIds::EggHistoryGap, true, false},
        {PaneIds::SecondEggHistoryGap, true, false},
        {PaneIds::VibratoRateGap, true, false},
        {PaneIds::VibratoExtentGap, true, false},
    };
    for (const Frame& f : frames) {
        // No minimum size is enforced: a frame can be thinner than the smallest pane, and
        // enlarging it would cover its neighbors.
        auto* panel = placer.ensure<FillerPanel>(P[static_cast<size_t>(f.id)], f.visible, f.id, false, false,
                                                 [&] { return new FillerPanel(s, host, f.id); });
        if (panel)
            panel->setImage(f.vertical ? frameV : frameH);
    }

    // 10. The frequency scales beside the spectrogram and beside or under the spectrum.
    auto* frequencyScale0 = placer.ensure<FreqViewFrequencyScale>(
        P[PaneIds::FrequencyScale0], bit(Layout::FrequencyScaleBit), PaneIds::FrequencyScale0, true, true,
        [&] { return new FreqViewFrequencyScale(s, 0, host, PaneIds::FrequencyScale0); });
    if (frequencyScale0)
        frequencyScale0->setExtent(tree.item(PaneIds::FrequencyScale0).rect.height());
    auto* frequencyScale1 = placer.ensure<FreqViewFrequencyScale>(
        P[PaneIds::FrequencyScale1], bit(Layout::FrequencyScaleBit), PaneIds::FrequencyScale1, true, true,
        [&] { return new FreqViewFrequencyScale(s, 1, host, PaneIds::FrequencyScale1); });
    if (frequencyScale1)
        frequencyScale1->setExtent(0);

    // 11. The waveform's time and amplitude scales.
    if (wave) {
        placer.ensure<WaveViewTimeScale>(P[PaneIds::WaveTimeScale], true, PaneIds::WaveTimeScale, true, true,
                                         [&] { return new WaveViewTimeScale(s, host, wave, PaneIds::WaveTimeScale); });
    } else {
        BrisantoGraphViewDetail::deletePane(P[PaneIds::WaveTimeScale]);
    }
    placer.ensure<AmplitudeScale>(P[PaneIds::WaveAmplitudeScale], true, PaneIds::WaveAmplitudeScale, true, true,
                                  [&] { return new AmplitudeScale(s, host, PaneIds::WaveAmplitudeScale); });

    // 12. The spectrogram's time scale and the level scale.
    if (FrequencyView* primary = primaryFrequencyView()) {
        auto* existing = qobject_cast<FreqViewTimeScale*>(P[PaneIds::FreqViewTimeScale].data());
        // A time scale still tied to another view is dropped, because ensure would keep it: it
        // checks the class of the pane, not the view it was built for.
        if (existing && existing->view != primary)
            BrisantoGraphViewDetail::deletePane(P[PaneIds::FreqViewTimeScale]);
        placer.ensure<FreqViewTimeScale>(P[PaneIds::FreqViewTimeScale], bit(Layout::SpectrogramTimeScaleBit), PaneIds::FreqViewTimeScale, true,
                                         true,
                                         [&] { return new FreqViewTimeScale(s, primary, host, PaneIds::FreqViewTimeScale); });
    } else {
        BrisantoGraphViewDetail::deletePane(P[PaneIds::FreqViewTimeScale]);
    }
    placer.ensure<FreqViewIntensityScale>(P[PaneIds::IntensityScale], bit(Layout::SpectrumIntensityScaleBit), PaneIds::IntensityScale, true, true,
                                          [&] { return new FreqViewIntensityScale(s, host, PaneIds::IntensityScale); });
}

// Fills the short-term column and the two EGG history slots. The history panes pass true for
// visibility, so the rectangles alone decide whether they show.
void BrisantoGraphView::reconcileShortTermAndEggHistory(const PanePass& pass)
{
    using Layout = Options::WindowLayout;
    auto bit = [&pass](uint32_t b) { return pass.bit(b); };
    FileSessionViewAdapter* s = pass.session;
    BrisantoGraphViewDetail::PanePlacer& placer = pass.placer;
    auto& P = panes;
    Options::BrisantoGraphOptions& options = fileSession->options();

    // 13. The short-term column.
    placer.ensure<AudioStatusBarView>(P[PaneIds::AudioStatusBar], bit(Layout::ShortTermAudioBit), PaneIds::AudioStatusBar, false, false,
                                      [&] { return new AudioStatusBarView(s, host, PaneIds::AudioStatusBar); });
    placer.ensure<EggStatusBarView>(P[PaneIds::EggStatusBar], bit(Layout::ShortTermEggBit), PaneIds::EggStatusBar, false, false,
                                    [&] { return new EggStatusBarView(s, host, PaneIds::EggStatusBar); });
    placer.ensure<ShortTermAudioView>(P[PaneIds::ShortTermAudio], bit(Layout::ShortTermAudioBit), PaneIds::ShortTermAudio, false, false,
                                      [&] { return new ShortTermAudioView(s, host, PaneIds::ShortTermAudio); });
    auto* shortTermEgg = placer.ensure<ShortTermEggView>(P[PaneIds::ShortTermEgg], bit(Layout::ShortTermEggBit), PaneIds::ShortTermEgg,
                                                         false, false,
                                                         [&] { return new ShortTermEggView(s, host, PaneIds::ShortTermEgg); });
    // 14.
    auto* eggScale = placer.ensure<EggHistoryScale>(P[PaneIds::ShortTermEggScale], bit(Layout::ShortTermEggBit),
                                                    PaneIds::ShortTermEggScale, false, true, [&] {
                                                        return new EggHistoryScale(s, host, PaneIds::ShortTermEggScale);
                                                    });
    // This scale is placed without the record's scale settings, so its direction is set here by
    // hand. Its margins follow the number of periods displayed, or a single period when the
    // short-term EGG pane itself is missing.
    if (eggScale) {
        eggScale->setHorizontal(true);
        eggScale->applyPeriodMargins(shortTermEgg ? options.eggDisplay.numPeriodsToDisplay : 1.0);
    }

    // 15. The EGG history.
    auto* eggHistory = placer.ensure<EggHistoryView>(P[PaneIds::EggHistory], true, PaneIds::EggHistory, false, true,
                                                     [&] { return new EggHistoryView(s, host, PaneIds::EggHistory); });
    // The second slot has two uses. With the first strip present it holds a
    // SecondaryEggHistoryView linked to that strip; with only the second strip shown it holds a
    // full EggHistoryView that takes the leading role. ensure swaps the class when the case
    // changes.
    EggHistoryViewBase* primaryEgg = nullptr;
    SecondaryEggHistoryView* secondaryEgg = nullptr;
    if (eggHistory) {
        secondaryEgg = placer.ensure<SecondaryEggHistoryView>(
            P[PaneIds::SecondEggHistory], true, PaneIds::SecondEggHistory, false, true,
            [&] { return new SecondaryEggHistoryView(s, host, PaneIds::SecondEggHistory); });
        primaryEgg = eggHistory;
    } else {
        primaryEgg = placer.ensure<EggHistoryView>(P[PaneIds::SecondEggHistory], true, PaneIds::SecondEggHistory, false,
                                                   true, [&] {
                                                       return new EggHistoryView(s, host, PaneIds::SecondEggHistory);
                                                   });
    }
    if (primaryEgg) {
        auto* existing = qobject_cast<WaveViewTimeScale*>(P[PaneIds::EggHistoryTimeScale].data());
        // The leading strip may have changed from one slot to the other, or been rebuilt, so a
        // time scale bound to a different strip is removed and made again below.
        if (existing && !existing->isControlling(primaryEgg))
            BrisantoGraphViewDetail::deletePane(P[PaneIds::EggHistoryTimeScale]);
        placer.ensure<WaveViewTimeScale>(P[PaneIds::EggHistoryTimeScale], true, PaneIds::EggHistoryTimeScale, true,
                                         true, [&] {
                                             return new WaveViewTimeScale(s, host, primaryEgg,
                                                                          PaneIds::EggHistoryTimeScale);
                                         });
        // One analysis column per pixel of the wider EGG strip.
        fileSession->setEggViewHeight(std::max(tree.item(PaneIds::SecondEggHistory).rect.width(),
                                               tree.item(PaneIds::EggHistory).rect.width()));
    } else {
        BrisantoGraphViewDetail::deletePane(P[PaneIds::EggHistoryTimeScale]);
    }
    // Set on every pass, also to null, so the first strip does not keep a pointer to a second
    // strip that was deleted.
    if (eggHistory)
        eggHistory->secondaryView = secondaryEgg;
    placer.ensure<EggHistoryScale>(P[PaneIds::EggHistoryScale], true, PaneIds::EggHistoryScale, true, true,
                                   [&] { return new EggHistoryScale(s, host, PaneIds::EggHistoryScale); });
    placer.ensure<EggHistoryScale>(P[PaneIds::SecondEggHistoryScale], true, PaneIds::SecondEggHistoryScale, true, true,
                                   [&] { return new EggHistoryScale(s, host, PaneIds::SecondEggHistoryScale); });
}

// Places the two vibrato strips, their shared time scale and their value scales, and links each
// strip to the ticks of its own scale.
void BrisantoGraphView::reconcileVibrato(const PanePass& pass)
{
    using Layout = Options::WindowLayout;
    auto bit = [&pass](uint32_t b) { return pass.bit(b); };
    FileSessionViewAdapter* s = pass.session;
    BrisantoGraphViewDetail::PanePlacer& placer = pass.placer;
    auto& P = panes;

    // 16. The vibrato.
    auto* rate = placer.ensure<VibratoRateView>(P[PaneIds::VibratoRate], bit(Layout::VibratoViewBit), PaneIds::VibratoRate, false,
                                                true, [&] { return new VibratoRateView(s, host, PaneIds::VibratoRate); });
    auto* extent = placer.ensure<VibratoExtentView>(P[PaneIds::VibratoExtent], bit(Layout::VibratoViewBit), PaneIds::VibratoExtent,
                                                    false, true,
                                                    [&] { return new VibratoExtentView(s, host, PaneIds::VibratoExtent); });
    if (rate || extent) {
        // One time scale serves both strips. It is bound to the rate strip when there is one and
        // to the extent strip otherwise; the casts give both branches the same base type.
        RangedViewBase* owner = rate ? static_cast<RangedViewBase*>(rate) : static_cast<RangedViewBase*>(extent);
        auto* existing = qobject_cast<WaveViewTimeScale*>(P[PaneIds::VibratoTimeScale].data());
        // If the rate strip appears while the scale is still bound to the extent strip, the owner
        // differs and the scale is rebuilt for the rate strip.
        if (existing && !existing->isControlling(owner))
            BrisantoGraphViewDetail::deletePane(P[PaneIds::VibratoTimeScale]);
        // The secondary time scale bit is needed in both cases; without the "all" bit the vibrato
        // view's own bit must be set as well.
        const bool visible = bit(Layout::AllSecondaryTimeScalesBit) ? bit(Layout::SecondaryTimeScalesBit) : bit(Layout::SecondaryTimeScalesBit) && bit(Layout::VibratoViewBit);
        placer.ensure<WaveViewTimeScale>(P[PaneIds::VibratoTimeScale], visible, PaneIds::VibratoTimeScale, true, true,
                                         [&] {
                                             return new WaveViewTimeScale(s, host, owner, PaneIds::VibratoTimeScale);
                                         });
    } else {
        BrisantoGraphViewDetail::deletePane(P[PaneIds::VibratoTimeScale]);
    }

    auto* rateScale = placer.ensure<VibratoRateScale>(P[PaneIds::VibratoRateScale], true, PaneIds::VibratoRateScale,
                                                      true, true, [&] {
                                                          return new VibratoRateScale(s, host, PaneIds::VibratoRateScale);
                                                      });
    auto* extentScale = placer.ensure<VibratoExtentScale>(
        P[PaneIds::VibratoExtentScale], true, PaneIds::VibratoExtentScale, true, true,
        [&] { return new VibratoExtentScale(s, host, PaneIds::VibratoExtentScale); });
    // The extent comes from the layout rectangle, not from the pane, whose height may have been
    // raised to the minimum size.
    if (rateScale)
        rateScale->setExtent(tree.item(PaneIds::VibratoRateScale).rect.height());
    if (extentScale)
        extentScale->setExtent(tree.item(PaneIds::VibratoExtentScale).rect.height());
    // Each vibrato pane draws its grid at the labelled ticks of the scale beside it; a pane whose
    // scale went away must not keep reading the old list.
    if (rate)
        rate->gridRows = rateScale ? &rateScale->tickList : nullptr;
    if (extent)
        extent->gridRows = extentScale ? &extentScale->tickList : nullptr;
}

// ---- MainView

TQViewBase* BrisantoGraphView::viewBase()
{
    // Null when the view has no session, because the command object is only created with one.
    return commands.get();
}

void BrisantoGraphView::invalidateLayoutSize()
{
    // A default QSize is invalid and cannot equal the size of a non-empty area, so the next
    // commitChangesAndUpdateViews does a full pass even without force.
    layoutSize = QSize();
}

// Runs a complete layout pass and returns true only if it went through to the end. False covers a
// missing session, an empty area, an unchanged size without force, and a layout with no room for
// the primary view.
bool BrisantoGraphView::commitChangesAndUpdateViews(bool force)
{
    if (!fileSession)
        return false;
    const QRect area = fileSession->layoutRect();
    if (area.isEmpty())
        return false;
    // Only the size is compared. Changes to options or visibility are not noticed here, so callers
    // have to pass force or call invalidateLayoutSize first.
    if (area.size() == layoutSize && !force)
        return false;
    // The threads use models and panes that the pass resizes and deletes, so they must stand still
    // before the layout is touched.
    fileSession->stopUpdateThreads();
    layoutSize = area.size();

    const int bits = computeLayout(&fileSession->options().windowLayout, &tree);

    // Collects the rectangle around the time-based strips that have an area. Uniting with the
    // initial null rectangle gives the first strip unchanged, and no strips leave it null.
    timelineBand = QRect();
    for (int id : {PaneIds::WaveView, PaneIds::EggHistory, PaneIds::SecondEggHistory, PaneIds::VibratoRate,
                   PaneIds::VibratoExtent}) {
        const GridRect& r = tree.item(id).rect;
        if (r.width() > 0 && r.height() > 0)
            timelineBand = timelineBand.united(BrisantoGraphViewDetail::qRectOf(r));
    }

    DocumentMainWindow* mainWindow = DocumentMainWindow::instance();
    // The host is created on the first pass that reaches this point and then kept until the
    // destructor, so later passes only move it.
    if (!host) {
        MultiOpenGLMdiParentWindow* window = mainWindow ? mainWindow->glWindow() : nullptr;
        host = new MultiOpenGLWindow(window, this, adapter.get());
    }
    QRect hostRect = area;
    // The area is relative to the parent widget while the GL window belongs to the main window, so
    // the corner is mapped to the main widget. The size stays as it is.
    if (mainWindow && parentWidgetPtr && mainWindow->mainWidget())
        hostRect.moveTopLeft(parentWidgetPtr->mapTo(mainWindow->mainWidget(), area.topLeft()));
    host->setGeometry(hostRect);
    host->layoutStale = true;

    const GridRect& primary = tree.item(0).rect;
    // layoutSize has already been recorded, so another call at this same size stops at the check
    // above unless it is forced or the size was invalidated.
    if (primary.width() <= 0 || primary.height() <= 0) {
        deleteAllPanes();
        return false;
    }
    reconcilePanes(bits);
    // Runs after the panes are placed, since the widths and the spectrum test below depend on the
    // new set.
    if (adapter) {
        adapter->refreshWaveModels(tree.item(PaneIds::TimeRuler).rect.width(), tree.item(PaneIds::WaveView).rect.width());
        // The window's hub feeds views from now on; the spectrum thread runs while a spectrum
        // pane shows.
        if (TimeRulerEventManager* hub = adapter->timeRulerEventManager()) {
            hub->updatesEnabled = true;
            hub->spectrumEnabled = (primaryFrequencyView() && primaryFrequencyView()->isSpectrumPane())
                                   || secondaryFrequencyView() != nullptr;
        }
    }
    // Panes made in this pass were added in creation order, so they are sorted, and the layout is
    // marked stale again, before the repaint is requested.
    host->sortPanes();
    host->layoutStale = true;
    repaintAll();

    // The commit operation is handed on to the engine's file sessions. If it leads back to this
    // view without force, the size recorded above ends that call at once.
    if (AppEngine* engine = fileSession->appEngine()) {
        FileSessionOperations::CommitChangesAndUpdateViews commit;
        engine->forEachFileSession(commit, true);
    }
    updateCommandStates();
    return true;
}

// Adds up the staff and piano widths beside the frequency axis in use: the spectrum's bits in
// spectrum-only mode, the spectrogram's otherwise. With onlyWhenVertical set, a horizontal axis
// gives 0. A staff of 151 and a keyboard of 40, both switched on, give 191.
int BrisantoGraphView::noteAreaWidth(bool onlyWhenVertical)
{
    if (!fileSession)
        return 0;
    const Options::WindowLayout& layout = fileSession->options().windowLayout;
    const AnalyzerDisplayMode* mode = BrisantoGraphViewDetail::displayModeOf(fileSession);
    using Layout = Options::WindowLayout;
    const uint32_t bits = layout.windowVisibility;
    const int keyboard = DocumentViewMetrics::current().pianoThickness;
    if (!BrisantoGraphViewDetail::spectrumOnly(mode)) {
        if (onlyWhenVertical && !layout.spectrogramFrequencyVertical)
            return 0;
        return ((bits & Layout::StaffViewBit) && ambitusSizer0 ? ambitusSizer0->thickness() : 0) + ((bits & Layout::PianoBit) ? keyboard : 0);
    }
    if (onlyWhenVertical && !layout.spectrumFrequencyVertical)
        return 0;
    return ((bits & Layout::SpectrumStaffViewBit) && ambitusSizer1 ? ambitusSizer1->thickness() : 0) + ((bits & Layout::SpectrumPianoBit) ? keyboard : 0);
}

// Works out how large a picture of the panes chosen by mask would be, and optionally marks that
// region in the host. area receives a size placed at the origin, not the region's position. The
// return value tells whether the mask asked for the docked panels.
bool BrisantoGraphView::captureArea(const int& mask, QRect& area, bool highlight)
{
    // Starts inverted, with the left edge far right of the right edge, so that the first pane
    // added sets all four edges. If it stays inverted, no pane was found.
    QRect bounds(QPoint(1000000, 1000000), QPoint(-1000000, -1000000));
    // This bit selects no pane by itself; it adds the matching scales to the groups chosen by
    // other bits.
    const bool scales = (mask & 0x4000000) != 0;
    // The two -1 values ask uniteDirtyRect for the whole pane, and absent panes add nothing.
    auto add = [&](int id) {
        if (OpenGLChildWindow* p = pane(id))
            uniteDirtyRect(p, bounds, -1, -1, 0);
    };
    if (mask & 0x1) {
        add(PaneIds::Keyboard0);
        add(PaneIds::Keyboard1);
    }
    if (mask & 0x2) {
        add(PaneIds::Ambitus0);
        add(PaneIds::Ambitus1);
    }
    if (mask & 0x8) {
        add(PaneIds::TimeRuler);
        add(PaneIds::TimeRulerMarkers);
        if (scales) {
            add(PaneIds::TimeRulerTimeScale);
            add(PaneIds::TimelineAmplitudeScale);
        }
    }
    if (mask & 0x20)
        add(PaneIds::IntensityScale);
    if (mask & 0x40)
        add(PaneIds::FrequencyScale0);
    if (mask & 0x80) {
        add(PaneIds::WaveView);
        if (scales) {
            add(PaneIds::WaveTimeScale);
            add(PaneIds::WaveAmplitudeScale);
        }
    }
    // Either bit brings in the whole short-term column, both views and both status bars, as far as
    // those panes exist.
    if (mask & (0x2000 | 0x4000)) {
        add(PaneIds::ShortTermAudio);
        add(PaneIds::ShortTermEgg);
        add(PaneIds::EggStatusBar);
        add(PaneIds::AudioStatusBar);
        if (scales)
            add(PaneIds::ShortTermEggScale);
    }
    if (mask & 0x10000) {
        add(PaneIds::EggHistory);
        add(PaneIds::SecondEggHistory);
        if (scales) {
            add(PaneIds::EggHistoryTimeScale);
            add(PaneIds::EggHistoryScale);
            add(PaneIds::SecondEggHistoryScale);
        }
    }
    // In spectrum-only mode the primary view is no spectrogram, so this group adds nothing even if
    // its bit is set.
    if ((mask & 0x1000000) && primaryView && primaryFrequencyView()->isSpectrogramPane()) {
        add(PaneIds::PrimaryFrequencyView);
        add(PaneIds::FreqViewMarkers);
        if (scales)
            add(PaneIds::FrequencyScale0);
    }
    if (mask & 0x2000000) {
        // The spectrum sits in the primary slot when shown alone and in the secondary slot beside
        // a spectrogram, and its frequency scale changes from scale 0 to scale 1 accordingly.
        const bool primarySpectrum = primaryView && primaryFrequencyView()->isSpectrumPane();
        add(primarySpectrum ? PaneIds::PrimaryFrequencyView : PaneIds::SecondaryFrequencyView);
        if (scales) {
            add(primarySpectrum ? PaneIds::FrequencyScale0 : PaneIds::FrequencyScale1);
            add(PaneIds::IntensityScale);
        }
    }
    if (mask & 0x8000000) {
        add(PaneIds::VibratoRate);
        add(PaneIds::VibratoExtent);
        if (scales) {
            add(PaneIds::VibratoTimeScale);
            add(PaneIds::VibratoRateScale);
            add(PaneIds::VibratoExtentScale);
        }
    }
    if (mask & 0x10000000)
        add(PaneIds::ColorLegend);
    // The whole-window bit replaces what the other bits gathered. The host's size is multiplied by
    // the ratio here: 800 by 600 at ratio 1.5 becomes 1200 by 900.
    if ((mask & 0x100) && host) {
        const double ratio = host->parentWindow ? host->parentWindow->devicePixelRatio : 1.0;
        bounds = QRect(0, 0, static_cast<int>(host->geometry.width() * ratio),
                       static_cast<int>(host->geometry.height() * ratio));
    }
    // Turns the untouched starting rectangle into a null one with width and height 0, so the sum
    // below is not spoiled by huge negative values.
    if (bounds.left() > bounds.right() || bounds.top() > bounds.bottom())
        bounds = QRect();
    QRect panels;
    bool result = false;
    if (mask & 0x20000000) {
        if (DocumentMainWindow* window = DocumentMainWindow::instance())
            panels = window->dockedPanelsRect();
        result = true;
    }
    // The docked panels count as standing beside the panes, so widths add and the greater height
    // wins: panes of 800 by 600 with panels of 200 by 700 give 1000 by 700.
    area = QRect(0, 0, panels.width() + bounds.width(), std::max(panels.height(), bounds.height()));
    // The highlight covers only the panes, since bounds leaves the docked panels out; with no
    // panes chosen an earlier highlight is removed.
    if (highlight && host) {
        if (bounds.isEmpty())
            host->clearHighlightRect();
        else
            host->setHighlightRect(bounds);
    }
    return result;
}

void BrisantoGraphView::activateWindow()
{
    DocumentMainWindow* window = DocumentMainWindow::instance();
    // The document state is refreshed only if the main window found and activated the pane with
    // this session's serial number.
    if (window && fileSession && window->activatePane(fileSession->windowSerialNumber()))
        window->refreshActiveDocument();
}

void BrisantoGraphView::sliderChangeCommitted(bool slidersShown)
{
    (void)slidersShown;
    if (primaryView)
        primaryFrequencyView()->onSliderTransparencyChanged();
    if (secondaryView)
        secondaryFrequencyView()->onSliderTransparencyChanged();
    // The heavier update is left to the main window's deferred timer, while the views above react
    // at once.
    if (DocumentMainWindow* window = DocumentMainWindow::instance())
        window->startDeferredUpdateTimer();
}

void BrisantoGraphView::slidersChanged()
{
    // Only the primary view is told; the secondary view hears of slider changes when they are
    // committed.
    if (primaryView)
        primaryFrequencyView()->onSlidersChanged(true);
}

void BrisantoGraphView::slidersChanged2()
{
    slidersChanged();
}

// Asks about unsaved changes, then destroys the view and closes its session. The view deletes
// itself, so it must have been created with new, and a caller must not touch it after a true
// result. False means that it is still open.
bool BrisantoGraphView::closeWindow()
{
    DocumentMainWindow* window = DocumentMainWindow::instance();
    if (!window || !queryClose())
        return false;
    // The session and engine are copied to locals because no member can be read after the delete
    // below.
    FileSession* closing = fileSession;
    AppEngine* engine = closing ? closing->appEngine() : nullptr;
    // The view goes before its session, because the destructor still calls into the session to
    // stop threads and unregister itself.
    delete this;
    if (engine && closing)
        engine->closeFileSession(closing);
    window->startFollowUpTimer();
    return true;
}

// Has each view take the options and install its painter again, which
// applyDisplayOptionsAndRepaint leaves out in favor of a repaint.
void BrisantoGraphView::applyDisplayOptions()
{
    for (FrequencyView* view : {primaryFrequencyView(), secondaryFrequencyView()}) {
        if (view) {
            view->applyDisplayOptions();
            view->installPainter();
        }
    }
}

void BrisantoGraphView::applyDisplayOptionsAndRepaint()
{
    for (FrequencyView* view : {primaryFrequencyView(), secondaryFrequencyView()}) {
        if (view) {
            view->applyDisplayOptions();
            view->invalidate();
        }
    }
}

void BrisantoGraphView::documentStateChanged()
{
    if (DocumentMainWindow* window = DocumentMainWindow::instance())
        window->refreshDocumentState();
}

// Refreshes the frequency views and passes the new range to the scales, keyboards and staffs. The
// repaint flag only controls the request for the whole window; the keyboards and staffs are
// invalidated either way.
void BrisantoGraphView::frequencyAxisChanged(bool repaint)
{
    if (primaryView)
        primaryFrequencyView()->refresh();
    if (secondaryView)
        secondaryFrequencyView()->refresh();
    // Starting as true when no repaint is wanted makes the window request below fall away without
    // a second test.
    bool repainted = !repaint;
    for (int id : {PaneIds::FrequencyScale0, PaneIds::FrequencyScale1}) {
        if (auto* scale = paneAs<FreqViewFrequencyScale>(id))
            scale->takeRange();
    }
    // Invalidates each pane it is given, whatever repainted says; the null test covers keyboards
    // and staffs that are hidden at the moment.
    auto invalidateOnce = [&](OpenGLChildWindow* p) {
        if (!p)
            return;
        p->invalidate();
        repainted = true;
    };
    if (host && !repainted) {
        repaintAll();
        repainted = true;
    }
    for (int id : {PaneIds::Keyboard0, PaneIds::Keyboard1, PaneIds::Ambitus0, PaneIds::Ambitus1})
        invalidateOnce(pane(id));
}

void BrisantoGraphView::updateCommandStates()
{
    if (DocumentMainWindow* window = DocumentMainWindow::instance())
        window->updateActions();
}

bool BrisantoGraphView::askSaveChanges()
{
    // The answer is the opposite of save's: false when the save reports success, true when it does
    // not, which includes a view without a saver.
    return !save(false, true);
}

void BrisantoGraphView::repaintAll()
{
    // The panes are drawn in one shared window, so a single request to it covers them all. Before
    // the first layout pass there is no host and nothing happens.
    if (host && host->parentWindow)
        host->parentWindow->requestUpdate();
}

void BrisantoGraphView::highlightSliders()
{
    // The handles belong to the primary view, which does not exist until a layout pass has
    // succeeded. Until then the call repeats itself every 100 milliseconds.
    if (primaryView) {
        primaryFrequencyView()->showHandles(true, true);
        return;
    }
    // The guarded pointer becomes null if the view is destroyed during the wait, and the retry
    // then ends.
    QPointer<BrisantoGraphView> self(this);
    QTimer::singleShot(100, this, [self] {
        if (self)
            self->highlightSliders();
    });
}

void BrisantoGraphView::setContextPane(QObject* paneObject)
{
    contextPanePtr = paneObject;
}

bool BrisantoGraphView::save(bool saveAs, bool ask)
{
    // Without a session there is no saver, and the result is false because nothing was written.
    return saver ? saver->save(saveAs, ask) : false;
}

bool BrisantoGraphView::queryClose()
{
    // Without a session there is nothing unsaved.
    return saver ? saver->queryClose() : true;
}

// ---- Pane host

bool BrisantoGraphView::handleEvent(QEvent* event)
{
    // While a dialog or popup is open, moves must not change the cursor or start a drag, so the
    // default cursor is restored and the event is left unhandled.
    if (event->type() == QEvent::MouseMove && (QApplication::activeModalWidget() || QApplication::activePopupWidget())) {
        CursorManager::setCursor(0);
        return false;
    }
    // The active state sees the event first and can keep it; only what it declines goes on to the
    // controller's general filter. The cast gives null for a state of another kind, which is then
    // passed over.
    auto* state = dynamic_cast<BrisantoGraphViewStates::BrisantoGraphViewState*>(guiController.currentState());
    if (state && state->filterEvent(event))
        return true;
    return guiController.eventFilter(this, event);
}

// Tells the deferring state which pane gets the mouse events and where that pane lies. It does not
// switch to that state; the caller or the controller has to do so.
void BrisantoGraphView::setMouseHandlerPane(OpenGLChildWindow* paneWindow)
{
    auto* defer = dynamic_cast<BrisantoGraphViewStates::DeferToChildView*>(guiController.stateAt(BrisantoGraphViewStates::StateId::DeferToChildView));
    if (!defer)
        return;
    defer->target = paneWindow;
    // Reset first, so a null target or a pane id outside the layout does not inherit the offset of
    // the previous pane.
    defer->offset = QPoint();
    if (paneWindow && paneWindow->paneId >= 0 && paneWindow->paneId < PaneIds::Count) {
        const GridRect& r = tree.item(paneWindow->paneId).rect;
        defer->offset = QPoint(r.left, r.top);
    }
}

void BrisantoGraphView::paintOver(QPainter* painter)
{
    (void)painter;
}

// ---- Slots

void BrisantoGraphView::activate()
{
    activateWindow();
}

void BrisantoGraphView::changedToView()
{
    // Makes this recording the engine's active one before the chart is repainted, since the chart
    // reads the active recording.
    if (fileSession && fileSession->appEngine())
        fileSession->appEngine()->activateFileSession(fileSession, false);
    // The vowel chart shows the rulers of the active recording.
    if (const auto& repaint = vowelChartRepaintHook())
        repaint();
}

// One hook is shared by all views and created on first use. It returns a reference so that the
// chart's side can assign to it; while nothing is assigned it is empty and changedToView skips the
// call.
std::function<void()>& BrisantoGraphView::vowelChartRepaintHook()
{
    static std::function<void()> hook;
    return hook;
}

void BrisantoGraphView::undoRedoSteps(int numActions, bool redo, bool log)
{
    // log decides whether the steps are really carried out. With it false, or without a command
    // object, control falls through to the branch below, which changes no document content.
    if (log && commands) {
        if (redo)
            commands->redoSteps(numActions);
        else
            commands->undoSteps(numActions);
        return;
    }
    // Any other command index: nothing to undo or redo, but the same busy phase and update pass.
    WaitCursorGuard busy;
    // Engine activity is stopped before the command states are read, and the wait cursor stays
    // until the function returns.
    if (fileSession && fileSession->appEngine())
        fileSession->appEngine()->stopAll(true);
    updateCommandStates();
    logMessage("finished UndoList Operation");
}

void BrisantoGraphView::DoUndoRedo(int numActions, int id)
{
    // Index 12 undoes and 13 redoes the given number of steps; another index discards the number
    // and only goes through the refresh path of undoRedoSteps.
    if (id == 12)
        undoRedoSteps(numActions, false, true);
    else if (id == 13)
        undoRedoSteps(numActions, true, true);
    else
        undoRedoSteps(0, false, false);
}

void BrisantoGraphView::DoRedo(int numActions)
{
    undoRedoSteps(numActions, true, true);
}

void BrisantoGraphView::DoUndo(int numActions)
{
    undoRedoSteps(numActions, false, true);
}
