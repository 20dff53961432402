#pragma once
// The fonts the views draw their texts with, one entry per font kind (slider labels, scales,
// keyboard, staff, markers, ...). Drawing code reads the process-wide table; each font-and-colour
// scheme holds its own table, which the application copies into the process-wide one.
// GUI thread only.
//
// The table lives in the options library rather than the foundation because an entry's display
// face depends on the note notation of the process-wide frequency converter.

#include "foundation/LoadableFromXML.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <array>
#include <string>

class QFont;

class FontTable
{
    Q_DECLARE_TR_FUNCTIONS(FontTable)

public:
    static constexpr int KindCount = 11;

    enum Kind : int
    {
        SliderLabels = 0,
        Scales = 1,
        Piano = 2,
        StaffView = 3,
        Markers = 4,
        TextDisplay = 5,
        LabelHarmonics = 6,
        VowelChart = 7,
        HarmonicVowels = 8,
        StatisticsPanel = 9,
        EggDisplay = 10,
    };

    // The face that carries the accidental signs of the note notations other than 0.
    static constexpr const wchar_t* AccidentalFace = L"ZozizuveZozeRoriv3";

    struct FontEntry
    {
        std::wstring face;
        double size = 0.0;  // points
        bool bold = false;

        void set(const wchar_t* newFace, double newSize, bool newBold);
        // "face", "size" and "bold" when present; then sizes of "os"="osx" are scaled by 0.75 and
        // negative sizes (pixels at 96 dpi) become points.
        void readFromNode(AdvXMLParser::Element* element);

        // A default QFont with the entry's face (installed stand-ins after it), the point size
        // size x factor (x the published device pixel ratio when withPixelRatio) and bold.
        void fillFont(QFont& font, double factor, bool withPixelRatio) const;
        void fillFontUnscaled(QFont& font) const;
        QFont toFont() const;
        // The face at point size height, then stepped down through the whole sizes below it
        // until the line height is at most height (not below 1). Bold is not applied.
        void fillFontForHeight(QFont& font, double height) const;
        void setFromFont(const QFont& font);

        bool operator==(const FontEntry& other) const = default;
    };

    class FontTableInstance : public LoadableFromXML
    {
    public:
        FontTableInstance();

        void resetToDefaults();

        // Resets to the defaults, then reads every "Font" child naming a kind exactly.
        void readFromNode(AdvXMLParser::Element* element) override;
        // One "Font" child per entry that differs from its default.
        void writeToNode(AdvXMLParser::Element* element) override;
        std::wstring elementName() const override { return L"FontTable"; }
        bool isUserDefined() const override { return true; }

        // A copy of the entry, with the accidental face replaced by "Arial" while the note
        // notation spells accidentals with letters (notation 0).
        FontEntry displayEntry(int kind) const;
        // Out-of-range kinds are ignored by the setters.
        void setFontSize(int kind, int points);
        void setFont(int kind, const QFont& font);

        bool operator==(const FontTableInstance& other) const { return entries == other.entries; }

        std::array<FontEntry, KindCount> entries;
    };

    // The English name of a kind (the XML "name" and the source text of its display name);
    // nullptr outside 0 .. KindCount - 1.
    static const wchar_t* kindXmlName(int kind);
    // The entry a kind starts with.
    static const FontEntry& defaultEntry(int kind);
};

// The default user-interface font ("Segoe UI", 9 points): the default of the statistics panel.
FontTable::FontEntry& defaultUiFont();
// The process-wide table that drawing code reads.
FontTable::FontTableInstance& fontTableInstance();
// The entry of a kind 0 .. 10 in the process-wide table.
FontTable::FontEntry& fontTableEntry(int kind);
// The translated name of a kind; empty for any other value.
QString fontKindName(int kind);
bool isValidFontKind(int kind);
// QFontMetrics::height of the font.
int fontLineHeight(const QFont& font);
// The families a face is drawn with: the face itself first, then installed stand-ins for faces
// that this system may lack.
QStringList fontFamiliesFor(const std::wstring& face);
