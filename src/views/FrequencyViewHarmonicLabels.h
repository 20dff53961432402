#pragma once
// The texts that label the harmonics of the pitch in the spectrum panes: "H1" to "H16" and the two
// tick marks, laid out once in the font of the frequency-view labels and drawn from that layout
// in every frame. One set serves every spectrum pane of the process; it is made on first use,
// laid out again when the fonts change, and dropped with the main drawing window (a later use
// makes it again). GUI thread only.

#include <QFont>
#include <QGlyphRun>
#include <QPointF>
#include <QRawFont>
#include <QSize>
#include <QStaticText>

#include <array>
#include <cstdint>
#include <vector>

class QObject;
class QPainter;
struct HarmonicLabelPlace;

class HarmonicLabels
{
public:
    static constexpr int Count = 16;

    // The process-wide set, made (unprepared) on first use.
    static HarmonicLabels& instance();
    static bool exists();
    // Drops the set; its texts hold font data that must go before the application does.
    static void release();
    // Drops the set when the window goes (the main drawing window); once per window.
    static void releaseWith(QObject* window);

    // Lays the texts out in the font of font-table entry 6; nothing when they are prepared and
    // the caller does not force it (the fonts changed).
    void prepare(bool force);

    // harmonic 1 .. Count.
    const QStaticText& label(int harmonic) const { return labels[static_cast<std::size_t>(harmonic - 1)]; }
    // "−" beside a vertical frequency axis (the levels run across), "∣" above a horizontal one.
    const QStaticText& tick(bool frequencyVertical) const { return frequencyVertical ? sideTick : upTick; }
    // Room for a tick and "H1" with a space of margin on each side and the gap between them.
    QSize box() const;
    // Draws the ticks and labels at their places with the painter's pen: the glyphs of all of them
    // in one run per font, where each text drawn alone would put them. Allocates nothing.
    void draw(QPainter& painter, const HarmonicLabelPlace* places, int count, bool frequencyVertical);
    // The same, each text drawn alone.
    void drawEach(QPainter& painter, const HarmonicLabelPlace* places, int count, bool frequencyVertical) const;

    bool prepared = false;
    QFont font;
    int spaceWidth = 0;   // the font's advance of " "
    int gap = 0;          // between a tick and its label: floor(0.4 × spaceWidth)
    // Counts the layouts; a frame that finds it unchanged has laid nothing out again.
    unsigned generation = 0;

private:
    // A text's glyphs as laid out, from its top-left corner, in one font of `fonts`.
    struct Glyphs
    {
        std::vector<std::uint32_t> indexes;
        std::vector<QPointF> positions;
        int font = -1;
    };
    struct FontRun
    {
        QGlyphRun run;
        std::vector<std::uint32_t> indexes;
        std::vector<QPointF> positions;
    };
    void layOutGlyphs(Glyphs& glyphs, const QString& content);
    // Where each of a place's two texts goes (their top-left corners).
    void cornersOf(const HarmonicLabelPlace& place, bool frequencyVertical, QPointF& tickAt, QPointF& labelAt) const;

    std::array<QStaticText, Count> labels;
    QStaticText upTick;
    QStaticText sideTick;
    std::array<Glyphs, Count> labelGlyphs;
    Glyphs upGlyphs;
    Glyphs sideGlyphs;
    std::vector<FontRun> fonts;
    // False where a text did not lay out as one run of glyphs: each is then drawn alone.
    bool glyphsReady = false;
};
