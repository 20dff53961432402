#pragma once
// The voice-range pane beside the spectrum: the ranges of the current voice-range profile as
// coloured bars along the spectrum's frequency axis (rows on a horizontal axis, columns on a
// vertical one), a grand staff in the music font over them, and the sounding tones as notes.
// Holding the left button on a bar sounds a tone at the bar's centre. GUI thread only.

#include "Engine/audio/EngineListeners.h"
#include "render/GuiController.h"
#include "render/MultiOpenGLWindow.h"
#include "views/ToneDispatcher.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

#include <string>
#include <vector>

class FrequencyConverter;
class LinLogConverter;
class ViewSession;

namespace Options {
class AmbitusData;
struct AmbitusRange;
} // namespace Options

class AmbitusView : public OpenGLBitmapChildWindow, public MidiInputSource, public CustomUIListener
{
    Q_OBJECT

public:
    AmbitusView(ViewSession* session, int converterIndex, MultiOpenGLWindow* host, int paneId);
    ~AmbitusView() override;

    bool paintsOverlay() const override { return true; }
    bool paintBitmap() override;
    void paintOverlay(QPainter* painter) override;
    int rulerConverterIndex() const override { return 0; }
    void contextMenu(QContextMenuEvent* event) override;
    void tonesChanged() override;
    void customUIChanged() override;

    // The staff metrics for the pane; false when nothing can be drawn.
    bool layout();
    // Cursor kind 10 over the active part of a range (with the frequency to sound in
    // hoverFrequency and the range's name in hoverRangeName), else 0.
    int rangeAt(const QPoint& point);
    // The slider's text for a transparency value 0 .. 255.
    static QString transparencyText(int value);
    void transparencySliderChanged(int value);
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

private:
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
    std::vector<SelectedTone> tones_;
};

namespace AmbitusViewStates {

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
