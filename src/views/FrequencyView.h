#pragma once
// The interactive frequency panes: a spectrogram pane (time along one axis, frequency along the
// other) and a spectrum pane (alone, or beside a spectrogram). They wire the renderer into the
// window's view updates, choose and replace the OpenGL painter, zoom with the wheel, ask the main
// window for context menus, keep the painter's hit points and run the handle and play-focus
// timers. GUI thread only, except spectrogramRangeComputed (spectrogram thread), which only emits
// a signal that Qt delivers queued on the GUI thread.

#include "engine/audio-io/midi/ToneDispatcher.h"
#include "views/FrequencyViewRenderer.h"
#include "views/RangedViewBase.h"
#include "views/TimeRulerEventManager.h"
#include "views/states/FreqViewHit.h"

#include <QBasicTimer>
#include <QSize>
#include <QFont>
#include <QPen>
#include <QStaticText>

#include <cstdint>
#include <vector>

class QWheelEvent;
struct SpectrumResult;
struct FilterControlLayout;
struct FilterPane;

// As a tone source it knows the tones of its sliders: they sound on tone channel 1.
class FrequencyView : public RangedViewBase, public FrequencyViewRenderer, public MidiInputSource
{
    Q_OBJECT

public:
    static constexpr int HandleTimeoutMs = 1000;
    static constexpr int PlayFocusTimeoutMs = 2000;
    static constexpr int DragTickMs = 25;

    // kind 0 spectrogram, 1 spectrum.
    FrequencyView(render::FileSession* documentSession, FreqViewSession* viewSession, int kind, bool sidePane,
                  MultiOpenGLWindow* host, int paneId);
    ~FrequencyView() override;

    // ---- OpenGLChildWindow
    bool backgroundColor(uint32_t& colour) const override;
    bool paintsOverlay() const override { return true; }
    bool overlayShown() const override { return rulerLabelsShown(); }
    void setGeometry(const QRect& rect) override;
    void preparePaintGL() override;
    QRect drawnPart() const override;
    // The painter's next update waits: asks for what it changes (the whole pane unless the pane
    // knows better).
    virtual void invalidateWaitingContent() { invalidateOwnArea(); }
    void paintGL() override;
    void resized(int width, int height) override;
    void contextMenu(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;
    // The ruler labels along a horizontal frequency axis.
    void paintOverlay(QPainter* painter) override;
    // Whether paintOverlay draws the numbered rulers' labels (only across a horizontal frequency axis).
    bool rulerLabelsShown() const;
    // Fonts or colours changed: the renderer's own, then the ruler labels' font, pen and offset.
    void customUIChanged() override;

    // ---- RangedViewBase
    void beginSelection(const QPoint& point, int mode) override;
    bool isTimeAxisHorizontal() const override { return drawingContext.frequencyVertical; }
    void startDragTimer() override { dragTimer.start(DragTickMs, this); }
    void stopDragTimer() override { dragTimer.stop(); }
    // The drags show the pointer through the renderer's cross-hair.
    void setHover(const QPoint& point, bool updateTime, bool updateValue, bool refresh = false) override;
    void hideHover() override { clearCursor(true); }
    void clearHover(int) override { clearCursor(true); }
    int timeExtent() const override { return drawingContext.frequencyVertical ? width : height; }
    // Drags and presses along a horizontal time axis snap to nearby marker edges and points.
    void snapPoint(QPoint& point) const override;

    // ---- Interaction
    // Arms the transcribe tool (temporal sliders, its own cursor) or, when armed or active,
    // returns to the idle state with the arrow.
    void toggleTranscribeTool();
    bool isTranscribeToolActive() const;
    // The frequency scale of the pane with its current extent, kept in the slider mapper.
    void syncSliderMapper();
    // Where the filter bands and their controls lie in this pane.
    void filterPane(FilterPane& pane, FilterControlLayout& layout) const;
    // The resonance level mapping across the frequency axis and its inverse.
    double levelToPixel(double level) const;
    double pixelToLevel(double pixel) const;
    // The session's tone-selection owner; null without one.
    ToneSelectionOwner* toneOwner() const { return static_cast<ToneSelectionOwner*>(toneContext()); }

    // ---- MidiInputSource
    // For this session's owner, channel 1: the slider tones that sound (selected lines while the
    // selection plays, the focused line while play-focus is on), sorted by id.
    bool tonesMoved(int channel, ToneList& tones, ToneSelectionOwner* owner) override;
    // The slider tones of this session changed: repaint.
    void tonesChanged(ToneSelectionOwner* owner, int channel, int change) override;

    // ---- FrequencyViewRenderer hooks
    void installPainter() override;
    void scheduleRepaint() override;
    // The strip textures of the pitch line and of the colour-map fill are looked up by window
    // pixel: the pane's place in the window shifts the look-up back onto the pane (first value
    // for a vertical frequency axis, second for a horizontal one).
    std::pair<int, int> lineOffset() override;
    void drawReadoutLine(QPoint point, const QString& text) override;

    // The wheel over this pane; answers whether it was used.
    virtual bool wheel(QWheelEvent* event);
    // Sliders and filters show their handles for a while after the pointer touched them.
    void showHandles(bool show, bool restartTimer);
    void hideHandles(bool repaint);
    // A key press in the idle state: the slider tones play their focus frequency for a while.
    void startPlayFocus();
    void timerFired(int id);
    // 2 when the flag matches the frequency orientation, else 1; sliders 5 or 4.
    int limitCursorKind(bool flag) const { return flag == drawingContext.frequencyVertical ? 2 : 1; }
    int sliderCursorKind() const { return drawingContext.frequencyVertical ? 5 : 4; }
    // Spectrum look: the side pane, or a display mode that shows only a spectrum.
    bool spectrumLook() const;
    virtual bool isSpectrumPane() const { return false; }
    virtual bool isSpectrogramPane() const { return false; }

    FreqViewSession* viewSession;
    int kind;
    bool sidePane;
    bool handlesVisible = false;
    QBasicTimer handleTimer;
    QBasicTimer playFocusTimer;
    QBasicTimer dragTimer;
    QFont rulerFont;
    QPen rulerPen;
    int rulerLabelOffset = 3;
    // The context-menu kind last asked for (1 spectrum, 2 spectrogram, 10 and 11 slider lines).
    int lastContextMenuKind = 0;
    // A side pane labels the rulers only while this is set.
    bool sidePaneRulerLabels = true;
    // "f" with the subscript "Rn", one per ruler number n, made on first use.
    std::vector<QStaticText> rulerLabels;
    // The slider line under the pointer at the last context-menu request (empty: none).
    SliderLineRef hitInfo;
    OvertoneSlider* hitSlider() const { return hitInfo.slider; }
    // The slider line on which the last context menu was opened, or an empty reference once the
    // slider set no longer holds that slider at its place (the reference would point elsewhere).
    SliderLineRef contextSliderLine() const;
    // The slider of contextSliderLine, or null.
    OvertoneSlider* contextSlider() const { return contextSliderLine().slider; }
    // Its index in the session's slider set, -1 for none.
    int contextSliderIndex() const;
    // The number of sliders when hitInfo was taken: a deletion moves the later sliders down
    // without moving their storage, which a pointer comparison alone would not notice.
    int contextSliderCount = -1;
    // What the pointer is over, as the last hit test of the idle state found it.
    FreqViewHit hoverItem;
    // The interaction states of this pane; they own nothing of it.
    GuiControllerQt controller{false};
    // Both bases have a session; the panes' states mean the document's.
    using RangedViewBase::session;

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    // The window's frame whose first pass through this pane took the painter's new content.
    long long contentFrame = -1;
};

class FrequencyViewSpectrogram : public FrequencyView,
                                 public FreqViewRangeThreadListener,
                                 public FreqViewRangeListener,
                                 public PlaybackCursorListener,
                                 public FileMarkerListener
{
    Q_OBJECT

public:
    struct HitPoint
    {
        int id;
        int x;
        int y;
    };

    FrequencyViewSpectrogram(render::FileSession* documentSession, FreqViewSession* viewSession,
                             MultiOpenGLWindow* host, int paneId);
    ~FrequencyViewSpectrogram() override;

    int rulerConverterIndex() const override { return 0; }
    bool isSpectrogramPane() const override { return true; }

    // Spectrogram thread: only emits updatedSpectrogramBitmap.
    void spectrogramRangeComputed(const FrameRange& samples) override;
    void freqViewRangeChanged(const FrameRange&, double, double) override {}
    // The strips where the selection's shading or edges were or now are.
    void freqViewSelectionChanged(const FrameRange& previous, const FrameRange& current) override;
    void freqViewPositionChanged(double seconds, int sample) override;
    void ltasReady() override {}
    void playbackCursorChanged() override;
    // Only the columns the waiting spectrogram update adds or replaces, where it says so.
    void invalidateWaitingContent() override;
    // The view's columns moved since the last frame: asks for what that changed.
    void prepareFrame() override;
    bool preparesFrames() const override { return true; }
    void preparePaintGL() override;

    // Marker changes repaint the pane; from another thread the repaint is posted to the GUI thread.
    void onMarkersChanged() override;
    void onMarkerChanged(FileMarker*) override { requestRepaint(); }
    void onMarkerSelected(int64_t, bool) override { requestRepaint(); }
    void requestRepaint() { scheduleRepaint(); }

    void clearHitPoints() override { hitPoints.clear(); }
    // Points are added in x order by the painter.
    void addHitPoint(int id, QPoint point) override { hitPoints.push_back({id, point.x(), point.y()}); }
    int hitPointAt(QPoint point, int radius) override;

    std::vector<HitPoint> hitPoints;
    // The columns the shown picture (or the frame being asked for) holds.
    FrameRange accountedColumns;
    int accountedHop = 0;
    bool columnsAccounted = false;
    int hoverPixel = -1;
    bool hoverValid = false;
    render::AppEngine* markerSource = nullptr;  // the engine the pane listens to

signals:
    void updatedSpectrogramBitmap(FrameRange samples);

private:
    QRect playLineStrip(int column) const;
    void followShownColumns();

public:

public slots:
    void onSpectrogramBitmapUpdated(FrameRange samples);
};

// Where the harmonic labels of a spectrum go: one entry per harmonic shown.
struct HarmonicLabelPlace
{
    int harmonic;
    QPoint tick;   // centre of the tick mark
    QPoint label;  // top-left of the label
};

// What a spectrum pane shows of one spectrum, reduced to the pane's pixels: each shown curve's
// pixel across the intensity axis at every display point, the pitch mark's pixel, the values the
// read-out writes and the harmonic labels' places, with what the reduction was made with. Two
// spectra that reduce alike draw alike. The lists keep their room between spectra.
struct SpectrumPixels
{
    static constexpr int MaxLabels = 16;

    bool valid = false;
    // What the reduction depends on besides the spectrum.
    int width = 0;
    int height = 0;
    bool vertical = true;
    double centre = 0.0;
    double scale = 0.0;
    // Which curves it draws (bit 0 the spectrum, 1 the unfiltered one, 2 the smoothed one) and,
    // from bit 8, the display type.
    unsigned parts = 0;
    // Whether it draws a curve at all (a reduction of no spectrum draws none).
    bool drawsCurves() const { return valid && (parts & 0xffu) != 0; }
    int pointCount = 0;
    float firstPosition = 0.0f;
    float lastPosition = 0.0f;
    // The curves one after another.
    std::vector<std::int32_t> curves;
    std::int32_t pitchPixel = -1;
    // The read-out: the note and cents of the pitch, the pitch and level as written.
    int note = 0;
    long cents = 0;
    char pitchText[48] = {};
    char levelText[48] = {};
    int labelCount = 0;
    HarmonicLabelPlace labels[MaxLabels] = {};

    bool sameAs(const SpectrumPixels& other) const;
};

class FrequencyViewSpectrum;

// The timer that paces a spectrum pane's pictures, on an object of its own: the pane's timer
// events go to its interaction states first.
class SpectrumRedrawPacer final : public QObject
{
public:
    explicit SpectrumRedrawPacer(FrequencyViewSpectrum* pane) : pane(pane) {}
    QBasicTimer timer;

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    FrequencyViewSpectrum* pane;
};

class FrequencyViewSpectrum : public FrequencyView, public SpectrumUpdateUIListener
{
    Q_OBJECT

public:
    static constexpr int MaxHarmonics = 16;
    static constexpr double LowestLabelledLevel = -100.0;

    FrequencyViewSpectrum(render::FileSession* documentSession, FreqViewSession* viewSession, bool sidePane,
                          MultiOpenGLWindow* host, int paneId);
    ~FrequencyViewSpectrum() override;

    int rulerConverterIndex() const override { return 1; }
    bool isSpectrumPane() const override { return true; }
    // A new spectrum that draws like the one shown (a steady input, or one that differs only
    // below the pane's pixels) asks for no picture. Pictures are asked for at most at the
    // analyser's update rate: spectra arriving sooner wait for the next step of redrawPacer,
    // which shows only the newest of them.
    void spectrumUpdated() override;
    // Draws the pane and keeps what it drew reduced to its pixels.
    void paintGL() override;
    // The least time between two pictures of new spectra: one period of the analyser's
    // "updatesPerSecond".
    static int redrawIntervalMs();
    // Reduces the spectrum r as this pane draws it; with `map` the curves are mapped to the
    // display points first, else they are read as the painter mapped them. Allocates nothing
    // once the lists have room. False when the pane has no spectrum painter.
    bool reduceToPixels(SpectrumResult& r, bool map, SpectrumPixels& out);
    // The ruler labels, then the harmonic labels from the process-wide prepared texts.
    void paintOverlay(QPainter* painter) override;
    bool overlayShown() const override { return true; }
    // The fonts changed: the harmonic labels are laid out again as well.
    void customUIChanged() override;
    // The room the harmonic labels need beside a spectrum, in the font of the labels.
    static QSize harmonicLabelBox();
    // The harmonics of f0 that lie below the last bin and reach -100 dB, with their places. With
    // a vertical frequency axis the tick's place is its left end at the harmonic's row and the
    // label's its left end `gap` after a tick of width tickSize; with a horizontal one both places
    // are bottom centres, the label `gap` above a tick of height tickSize.
    void harmonicLabelPlaces(const float* levels, int bins, double f0, double binsPerHz, int spaceWidth, int gap,
                             std::vector<HarmonicLabelPlace>& out, QSize tickSize = QSize(0, 0)) const;

    // The model's front-buffer count of the spectrum last drawn (or found to draw like it).
    std::uint64_t spectrumVersionDrawn = ~std::uint64_t(0);
    // The window's frame count when this pane last asked for a picture of a new spectrum: until a
    // frame is drawn, newer spectra ride on that picture.
    long long pictureAskedAtFrame = -1;
    // Frames that drew this pane (a frame drawing it in several rectangles counts once).
    long long framesWithPane = 0;
    SpectrumRedrawPacer redrawPacer{this};
    // A spectrum arrived while the pacer's timer was running.
    bool spectrumWaiting = false;
    std::vector<HarmonicLabelPlace> harmonicPlaces;  // room for every harmonic from the start
    // The last spectrum drawn and the newest one, reduced to the pane's pixels.
    SpectrumPixels drawnPixels;
    SpectrumPixels newPixels;

    // A period of the pacer's timer has passed.
    void redrawPeriodPassed();

private:
    // Asks for a picture unless the newest spectrum draws like the one shown; true when a picture
    // is on its way.
    bool askForSpectrumPicture();
    // The drawing window's frame count; -1 without one.
    long long hostFrame() const;
    // While a frame is drawn: whether it draws all of the pane's visible part.
    bool drawsAllOfPane() const;
    long long countedFrame = -2;
    // Places the harmonic labels of r in harmonicPlaces (empty when none are shown).
    void placeHarmonicLabels(const SpectrumResult* r);
};
