#pragma once
// The controller of one document window: one window on one open recording. It owns the
// document's OpenGL pane host with every pane, the split layout tree that gives each pane its
// rectangle, the size calculators the layout reads, and the mouse states that route the pane
// host's events to the panes or drag the borders between them. The main window creates one per
// document window; the window's FileSession calls back through MainView. Not a widget.
// GUI thread only.

#include "engine/control/facade/EngineListeners.h"
#include "engine/control/facade/MainView.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "render/GuiController.h"
#include "render/MultiOpenGLWindow.h"
#include "views/ScaleWindow.h"
#include "views/document/HitTestGrid.h"

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>

#include <array>
#include <functional>
#include <memory>

class AmbitusViewSizeCalculator;
class DocumentCommandContext;
class DocumentSaveController;
class FileSessionDocument;  // views/document/AmbitusViewSizeCalculator.h
class FileSession;
class FileSessionViewAdapter;
class FreqViewMarkerViewSizeCalculator;
class FrequencyView;
class QRubberBand;
class QWidget;
class TQViewBase;
class WaveView;

namespace Options {
class WindowLayout;
}

// Pane ids of a document window. The layout records, the mouse states and the image export
// address panes by these numbers, so they never change.
namespace PaneIds {
enum : int
{
    PrimaryFrequencyView = 0,
    SecondaryFrequencyView = 1,
    Keyboard0 = 2,
    Ambitus0 = 3,
    TimeRuler = 4,
    FreqViewTimeScale = 5,
    IntensityScale = 6,
    FrequencyScale0 = 7,
    FrequencyScale1 = 8,
    MainRegion = 14,
    ShortTermFrame = 15,
    ShortTermAudio = 18,
    AudioStatusBar = 19,
    ShortTermEgg = 20,
    ShortTermEggScale = 21,
    EggStatusBar = 22,
    TimelineAmplitudeScale = 23,
    TimelineFrame = 24,
    FreqViewMarkers = 26,
    StripsFrame = 33,
    TimeRulerTimeScale = 34,
    SpectrumFrame = 37,
    TimeRulerMarkers = 38,
    Keyboard1 = 41,
    Ambitus1 = 42,
    ShortTermGap = 43,
    TimelineRegion = 45,
    WaveAmplitudeScale = 48,
    WaveView = 49,
    WaveTimeScale = 50,
    EggHistoryGap = 53,
    EggHistoryScale = 54,
    EggHistory = 55,
    EggHistoryTimeScale = 56,
    SecondEggHistoryGap = 57,
    SecondEggHistoryScale = 58,
    SecondEggHistory = 59,
    VibratoRateGap = 62,
    VibratoRateScale = 63,
    VibratoRate = 64,
    VibratoTimeScale = 65,
    VibratoExtentGap = 66,
    VibratoExtentScale = 67,
    VibratoExtent = 68,
    ColorLegend = 70,
    Count = 73,
};
}

class BrisantoGraphView : public QObject,
                          public Options::OutputZoomListener,
                          public MainView,
                          public CustomUIListener,
                          public MultiOpenGLWindow::MultiOpenGLParentView
{
    Q_OBJECT

public:
    // `parent` is the widget in which the document is shown. The controller creates its own
    // window session: a further window on `model`'s file, or a new empty recording when `model`
    // is null. The session stays the engine's; the controller never deletes it.
    BrisantoGraphView(QWidget* parent, FileSession* model);
    ~BrisantoGraphView() override;

    // ---- Options::OutputZoomListener
    void onOutputZoomChanged() override;
    void onFrequencyRangeChanged() override;
    void onNormalizedSpectrumRangeChanged() override;

    // ---- MainView
    TQViewBase* viewBase() override;
    void invalidateLayoutSize() override;
    bool commitChangesAndUpdateViews(bool force) override;
    int noteAreaWidth(bool onlyWhenVertical) override;
    bool captureArea(const int& mask, QRect& area, bool highlight) override;
    void activateWindow() override;
    void sliderChangeCommitted(bool slidersShown) override;
    void slidersChanged() override;
    void slidersChanged2() override;
    bool closeWindow() override;
    void applyDisplayOptions() override;
    void applyDisplayOptionsAndRepaint() override;
    void documentStateChanged() override;
    bool queryFlag15() override { return flag15; }
    void frequencyAxisChanged(bool repaint) override;
    void updateCommandStates() override;
    bool query18() override { return false; }
    MultiOpenGLWindow* paneHost() override { return host; }
    int query20() override { return 0; }
    void onRecordingStarted() override {}
    void onRecordingStopped() override {}
    bool askSaveChanges() override;
    void repaintAll() override;
    void highlightSliders() override;
    void setContextPane(QObject* pane) override;
    bool queryClose() override;

    // A click anywhere in the document window makes the document under the pointer current.
    bool eventFilter(QObject* watched, QEvent* event) override;

    // ---- CustomUIListener
    void customUIChanged() override {}

    // ---- MultiOpenGLWindow::MultiOpenGLParentView
    // The pane host's mouse events: the current mouse state first, then its controller.
    bool handleEvent(QEvent* event) override;
    // The pane that receives the mouse until the left button is released.
    void setMouseHandlerPane(OpenGLChildWindow* pane) override;
    void paintOver(QPainter* painter) override;
    // The timeline band across which the host draws the session's time selection.
    QRect selectionArea() const override { return timelineBand; }

    // ---- Saving
    // Saves the document (saveAs: always ask for a name; ask: question first when modified);
    // true when saved or when the user chose not to save, false when cancelled or failed.
    bool save(bool saveAs, bool ask);
    // The document's command interface; null without a session.
    TQViewBase* commandInterface() const { return commands.get(); }
    bool isModified() const;

    // ---- Layout
    // Lays the panes out into `tree` with the fractions of `layout` and returns the corrected
    // visibility bits.
    int computeLayout(const Options::WindowLayout* layout, HitTestGrid* tree);
    // Previews a border drag; `rect` in device pixels of the document area, empty hides it.
    void showResizeBand(const QRectF& rect);
    // The rectangle of `pane` (none: nothing) trimmed along the time axis and united into `dirty`.
    void uniteDirtyRect(OpenGLChildWindow* pane, QRect& dirty, int offset, int limit, int converterIndex);

    // ---- Accessors
    FileSession* session() const { return fileSession; }
    // The session as the panes reach it.
    FileSessionViewAdapter* viewSession() const { return adapter.get(); }
    QWidget* parentWidget() const { return parentWidgetPtr; }
    FrequencyView* primaryFrequencyView() const;
    FrequencyView* secondaryFrequencyView() const;
    // The pane with this id, or null while it does not exist.
    OpenGLChildWindow* pane(int paneId) const;
    template <class T>
    T* paneAs(int paneId) const
    {
        return qobject_cast<T*>(pane(paneId));
    }
    HitTestGrid& layoutTree() { return tree; }
    const HitTestGrid& layoutTree() const { return tree; }
    QSize lastLayoutSize() const { return layoutSize; }
    QRect timelineBand;
    QElapsedTimer repeatTimer;
    QObject* contextPane() const { return contextPanePtr; }
    GuiControllerQt& mouseController() { return guiController; }
    QRubberBand* resizeBand() const { return band.get(); }
    const QImage& frameImageH() const { return frameH; }
    const QImage& frameImageV() const { return frameV; }
    QString title;

    // Scale sizers the layout reads.
    ScaleWindowSizeCalculator timeScaleSizer{0};
    ScaleWindowSizeCalculator intensityScaleSizer{4};
    ScaleWindowSizeCalculator frequencyScaleSizer0{3};
    ScaleWindowSizeCalculator frequencyScaleSizer1{3};
    ScaleWindowSizeCalculator vibratoScaleSizer{13};
    AmplitudeScaleWindowSizeCalculator timelineAmplitudeSizer;
    AmplitudeScaleWindowSizeCalculator waveAmplitudeSizer;
    CQHistoryScaleSizeCalculator contactQuotientSizer;

public:
    // Set by the vowel chart while it lives: repaints it once another document became active.
    static std::function<void()>& vowelChartRepaintHook();

public slots:
    void activate();
    void changedToView();
    void DoUndoRedo(int numActions, int id);
    void DoRedo(int numActions);
    void DoUndo(int numActions);

private:
    void undoRedoSteps(int numActions, bool redo, bool log);
    void reconcilePanes(int visibility);
    // The steps of a pane pass, in order; the frequency views answer false when the document has
    // no room left, after deleting every pane.
    struct PanePass;
    void reconcileTimeRuler(const PanePass& pass);
    bool reconcileFrequencyViews(const PanePass& pass);
    WaveView* reconcileStripsAndKeyboards(const PanePass& pass);
    void reconcileFramesAndScales(const PanePass& pass, WaveView* wave);
    void reconcileShortTermAndEggHistory(const PanePass& pass);
    void reconcileVibrato(const PanePass& pass);
    void deleteAllPanes();

    HitTestGrid tree{PaneIds::Count};
    QWidget* parentWidgetPtr;
    FileSession* fileSession = nullptr;
    std::unique_ptr<FileSessionViewAdapter> adapter;
    MultiOpenGLWindow* host = nullptr;
    // The two frequency views (FrequencyView objects).
    QPointer<OpenGLChildWindow> primaryView;
    QPointer<OpenGLChildWindow> secondaryView;
    std::array<QPointer<OpenGLChildWindow>, PaneIds::Count> panes;
    std::unique_ptr<AmbitusViewSizeCalculator> ambitusSizer0;
    std::unique_ptr<AmbitusViewSizeCalculator> ambitusSizer1;
    std::unique_ptr<FreqViewMarkerViewSizeCalculator> markerSizer;
    GuiControllerQt guiController{false};
    std::unique_ptr<QRubberBand> band;
    QPointer<QObject> contextPanePtr;
    QSize layoutSize;
    QImage frameH;
    QImage frameV;
    bool flag15 = false;
    // The document commands, the save procedure and what they reach of this controller.
    std::unique_ptr<DocumentCommandContext> commandContext;
    std::unique_ptr<TQViewBase> commands;
    std::unique_ptr<FileSessionDocument> saveDocument;
    std::unique_ptr<DocumentSaveController> saver;
};
