#pragma once
// The voice-range pane beside the spectrum: the ranges of the current voice-range profile as
// coloured bars along the spectrum's frequency axis (rows on a horizontal axis, columns on a
// vertical one), a grand staff in the music font over them, and the sounding tones as notes.
// Holding the left button on a bar sounds a tone at the bar's centre. GUI thread only.

#include "engine/control/facade/EngineListeners.h"
#include "engine/control/facade/MainAppWindow.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/VoiceRanges.h"
#include "render/GuiController.h"
#include "render/MultiOpenGLWindow.h"
#include "views/StatusbarSource.h"
#include "engine/audio-io/midi/ToneDispatcher.h"
#include "widgets/FontStyleComboBox.h"
#include "widgets/SchemaEditorBase.h"

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

class FrequencyConverter;
class HXSlider;
class LinLogConverter;
class TopLevelWidgetContainer;
class ViewSession;

using AmbitusProfileEditor = SchemaEditorBase<Options::AmbitusData, FontStyleComboBox, AmbitusDataSchemaManager>;

// While the pointer is over the pane a small floating toolbar offers the voice-range profiles
// and the transparency of the bars under the staff; it hides 2.5 s after the pointer left.
class AmbitusView : public OpenGLBitmapChildWindow,
                    public MidiInputSource,
                    public CustomUIListener,
                    public AmbitusProfileEditor,
                    public StatusbarSource,
                    public Options::OptionsChangeListener,
                    public FileSessionManager::MainWindowListener
{
    Q_OBJECT

public:
    static constexpr int kTrackIntervalMs = 100;
    static constexpr int kHideDelayMs = 2500;

    AmbitusView(ViewSession* session, int converterIndex, MultiOpenGLWindow* host, int paneId);
    ~AmbitusView() override;

    bool paintsOverlay() const override { return true; }
    bool paintBitmap() override;
    void paintOverlay(QPainter* painter) override;
    int rulerConverterIndex() const override { return 0; }
    void contextMenu(QContextMenuEvent* event) override;
    void tonesChanged(ToneSelectionOwner* owner, int channel, int change) override;
    void customUIChanged() override;
    void resized(int width, int height) override;

    // Profile list: a chosen profile becomes the program's voice-range profile.
    void updateDialog() override {}
    void showSchema(Options::AmbitusData& record) override;
    void onSchemaItemAdded(int row, const std::wstring& name, const Options::AmbitusData& record) override;

    // Status bar read-out of the range under the pointer.
    const void* statusInfo() const override { return session; }
    void fillStatus(StatusRecord& record) const override;

    void onOptionsChanged() override { invalidate(); }
    void mainWindowMoved() override { placeToolbar(); }
    // The floating toolbar must not stay over other programs' windows.
    void applicationDeactivated() override;
    void menuAboutToShow() override {}

    // The toolbar: the profile combo, and the transparency slider while note lines are drawn.
    void showToolbar();
    void hideToolbar();
    void placeToolbar();
    // The pointer moved over the pane while no tone plays: toolbar, tracking, cursor, status.
    void pointerMoved(const QPoint& point);
    // Where the global pointer is; tests replace it.
    std::function<QPoint()> globalPointer;

    // The staff metrics for the pane; false when nothing can be drawn.
    bool layout();
    // Cursor kind 10 over the active part of a range (with the frequency to sound in
    // hoverFrequency and the range's name in hoverRangeName), else 0.
    int rangeAt(const QPoint& point);
    // The slider's text for a transparency value 0 .. 255.
    static QString transparencyText(int value);
    // The centres of a range's copies across the axis ("repeatAllOctaves"): the centre halved
    // while above twice the axis minimum, then doubled up to the axis maximum.
    static std::vector<double> octaveCentres(double centre, double axisMin, double axisMax);

    // The profile drawn: by default the program's current voice-range profile.
    const Options::AmbitusData* profile() const;
    const Options::AmbitusData* profileOverride = nullptr;

    ViewSession* session;
    LinLogConverter* converter;
    const FrequencyConverter& frequencies;
    GuiControllerQt controller{false};
    uint32_t staffBackgroundColour = 0, staffFontColour = 0, staffFontColour2 = 0;
    int labelFontHeight = 0;
    int staveDistancePx = 0;
    double hoverFrequency = 0.0;
    std::wstring hoverRangeName;
    // Staff metrics.
    QFont staffFont;
    QFont smallStaffFont;
    double glyphScale = 1.0;
    int glyphAscent = 0, noteHeadWidth = 0, halfNoteHeadWidth = 0, sharpNoteWidth = 0, flatNoteWidth = 0,
        noteColumnX = 0;
    bool layoutValid = false;
    // Tone held with the mouse (state 1).
    double playingFrequency = 0.0;
    QTimer trackTimer;
    QTimer hideTimer;
    QPointer<TopLevelWidgetContainer> comboContainer;
    QPointer<TopLevelWidgetContainer> sliderContainer;
    QPointer<HXSlider> slider;

public slots:
    void onTrackMouseTimer();
    void onHideToolbarTimer();
    void transparencySliderChanged(int value);
    void OnCbnSelchangeScheme() { onSchemaComboChanged(false); }

private:
    // Colours, label height, combo and slider from the current settings.
    void refreshControls();
    bool pointerInside() const;
    void readColours();
    bool vertical() const;
    double pixelOf(double frequency) const;
    QColor blended(const Options::AmbitusRange& range, int alpha) const;
    void drawRangeBar(QPainter& painter, double outerStart, double innerStart, double innerEnd, double outerEnd,
                      const QColor& colour, int bandStart, int bandEnd);
    void drawRangesHorizontal(QPainter& painter, const QColor& text, int alpha, bool staff);
    void drawRangesVertical(QPainter& painter, const QColor& text, int alpha, bool staff);
    void drawHorizontalStaff(QPainter& painter);
    void drawVerticalStaff(QPainter& painter);
    double noteX(int note, int k) const;
    double noteY(int step) const;
    void drawNote(QPainter& painter, int note, const QColor& colour, bool fixedColumn, bool allowAccidental);
    void drawOctaveMarks(QPainter& painter);
};

namespace AmbitusViewStates {

enum class StateId : int
{
    Wait = 0,
    PlayActiveRangeTone = 1,
};

class AVWaitState : public GuiState
{
public:
    explicit AVWaitState(AmbitusView* view) : view_(view) {}
    void enter() override {}
    void exit(int) override {}
    bool mouseMoved(int modifiers, const QPoint& point) override;
    bool leftButtonPressed(int modifiers, const QPoint& point) override;

private:
    AmbitusView* view_;
};

class AVPlayActiveRangeTone : public GuiState
{
public:
    explicit AVPlayActiveRangeTone(AmbitusView* view) : view_(view) {}
    void enter() override;
    void exit(int nextIndex) override;
    bool mouseMoved(int modifiers, const QPoint& point) override;
    bool leftButtonReleased(int modifiers, const QPoint& point) override;

private:
    AmbitusView* view_;
    double frequency_ = 0.0;
    bool sounding_ = false;
};

} // namespace AmbitusViewStates
