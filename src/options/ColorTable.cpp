/*
 * Holds the program's colour scheme: a fixed table of entries with names, kinds and factory
 * values, and table objects that carry the changeable colours and line widths under the same
 * index. The defaults table starts from the factory values, and the current table starts as a copy
 * of the defaults. An overlay table marks entries it does not define with UnsetColor, so it can be
 * laid over a full scheme by setCurrent. The static getters read the current table and accept any
 * index. In XML an entry is identified by its name, not by its number.
 */
#include "options/ColorTable.h"

#include "foundation/ScreenScale.h"
#include "foundation/StringUtils.h"
#include "options/XmlFieldTable.h"

#include "foundation/XmlDocument.h"

#include <cwchar>
#include <unordered_map>

namespace ColorTableData {

// Sorts entries by what their stored values mean; flagsOf turns the kind into the flags the rest
// of the code tests.
enum Kind
{
    // A heading that gathers the entries after it. It has no colour of its own and writeToNode
    // leaves it out.
    Group,
    Colour,
    Line,
    // An on/off setting kept in the colour slot, with a nonzero low byte meaning on, so it can
    // share the arrays and the XML form of the colours.
    Switch,
};

struct Entry
{
    // The key under which the entry is stored. Changing it makes readFromNode skip the entry in
    // documents written with the old name, and that entry then keeps its reset value.
    const wchar_t* xmlName;
    // Source text that is just marked for translation here; entryDisplayName looks the translation
    // up when it is asked.
    const char* displayName;
    Kind kind;
    uint32_t factoryColor; // red in the low byte; entry 107 carries an alpha of 0x80
    // Has a meaning for lines; the rows of the other kinds carry 1.0 as a filler.
    float factoryWidth;
};

// The position of a row is its entry number, which callers pass to ColorTable. Inserting a row in
// the middle renumbers those after it, while stored documents still match by name. With red in the
// low byte, 0x00D1B6AD means red AD, green B6 and blue D1.
const Entry Entries[ColorTable::EntryCount] = {
    {L"General", QT_TRANSLATE_NOOP("ColorTable", "General"), Group, 0, 1.0f}, // 0
    {L"Selected", QT_TRANSLATE_NOOP("ColorTable", "Selected"), Colour, 0x00D1B6AD, 1.0f}, // 1
    {L"Playing", QT_TRANSLATE_NOOP("ColorTable", "Playing"), Colour, 0x00060CEE, 1.0f}, // 2
    {L"PlaybackPositionLine", QT_TRANSLATE_NOOP("ColorTable", "Playback Position Line"), Line, 0x0040FF40, 1.0f}, // 3
    {L"TimeCursorLine", QT_TRANSLATE_NOOP("ColorTable", "Time Cursor Line"), Line, 0x00707070, 1.0f}, // 4
    {L"SelectionLine", QT_TRANSLATE_NOOP("ColorTable", "Selection Line"), Line, 0x00FFFAFA, 2.0f}, // 5
    {L"Analyzer View", QT_TRANSLATE_NOOP("ColorTable", "Analyzer View"), Group, 0, 1.0f}, // 6
    {L"Background", QT_TRANSLATE_NOOP("ColorTable", "Background"), Colour, 0x00060606, 1.0f}, // 7
    {L"EmptyBackground", QT_TRANSLATE_NOOP("ColorTable", "Empty Background"), Colour, 0x00000000, 1.0f}, // 8
    {L"SelectedBackground", QT_TRANSLATE_NOOP("ColorTable", "Selected Background"), Colour, 0x00252525, 1.0f}, // 9
    {L"SpectrumLine", QT_TRANSLATE_NOOP("ColorTable", "Spectrum Line"), Line, 0x00FF7979, 1.0f}, // 10
    {L"SpectrumFill", QT_TRANSLATE_NOOP("ColorTable", "Spectrum Fill"), Colour, 0x00BC8C8C, 1.0f}, // 11
    {L"UnfilteredSpectrumLine", QT_TRANSLATE_NOOP("ColorTable", "Unfiltered Spectrum Line"), Line, 0x00C8C8C8, 1.0f}, // 12
    {L"AverageSpectrumLine", QT_TRANSLATE_NOOP("ColorTable", "Average Spectrum Line"), Line, 0x00FFFFFF, 1.65f}, // 13
    {L"PitchLine", QT_TRANSLATE_NOOP("ColorTable", "Pitch Line"), Line, 0x00F0B647, 3.0f}, // 14
    {L"PitchText", QT_TRANSLATE_NOOP("ColorTable", "Pitch Text"), Colour, 0x00FCEFD6, 1.0f}, // 15
    {L"ReferencePitchLine", QT_TRANSLATE_NOOP("ColorTable", "Reference Pitch Line"), Line, 0x006A00D4, 3.0f}, // 16
    {L"TemperedLine", QT_TRANSLATE_NOOP("ColorTable", "Tempered Line"), Line, 0x00323232, 1.0f}, // 17
    {L"IntensityLine", QT_TRANSLATE_NOOP("ColorTable", "Intensity Line"), Line, 0x00424242, 1.0f}, // 18
    {L"MeanPitchLine", QT_TRANSLATE_NOOP("ColorTable", "Mean Pitch Line"), Line, 0x000080FF, 2.0f}, // 19
    {L"PeaksLine", QT_TRANSLATE_NOOP("ColorTable", "Peaks Line"), Line, 0x00FFFFFF, 3.5f}, // 20
    {L"ResonanceCurveLine", QT_TRANSLATE_NOOP("ColorTable", "Resonance Curve Line"), Line, 0x004A12C4, 2.0f}, // 21
    {L"SmoothedCurveLine", QT_TRANSLATE_NOOP("ColorTable", "Smoothed Curve Line"), Line, 0x000055FF, 3.5f}, // 22
    {L"Waveform Display", QT_TRANSLATE_NOOP("ColorTable", "Waveform Display"), Group, 0, 1.0f}, // 23
    {L"OszillogramLine", QT_TRANSLATE_NOOP("ColorTable", "Oszillogram Line"), Line, 0x00FF5341, 1.0f}, // 24
    {L"TimeRulerMinMax", QT_TRANSLATE_NOOP("ColorTable", "Timeline Min Max"), Colour, 0x00DE1800, 1.0f}, // 25
    {L"TimeRulerRMS", QT_TRANSLATE_NOOP("ColorTable", "Timeline RMS"), Colour, 0x00E34B53, 1.0f}, // 26
    {L"WaveViewMinMax", QT_TRANSLATE_NOOP("ColorTable", "Waveform Min Max"), Colour, 0x00FF5341, 1.0f}, // 27
    {L"WaveViewRMS", QT_TRANSLATE_NOOP("ColorTable", "Waveform RMS"), Colour, 0x00EE9498, 1.0f}, // 28
    {L"TimeRulerBackground", QT_TRANSLATE_NOOP("ColorTable", "Timeline Background"), Colour, 0x003F3C3D, 1.0f}, // 29
    {L"WaveformBackground", QT_TRANSLATE_NOOP("ColorTable", "Waveform Background"), Colour, 0x003D3C41, 1.0f}, // 30
    {L"Staff View", QT_TRANSLATE_NOOP("ColorTable", "Staff View"), Group, 0, 1.0f}, // 31
    {L"Range Overtone", QT_TRANSLATE_NOOP("ColorTable", "Range Overtone"), Colour, 0x00F87F72, 1.0f}, // 32
    {L"Range Voice", QT_TRANSLATE_NOOP("ColorTable", "Range Voice"), Colour, 0x0083C0FF, 1.0f}, // 33
    {L"StaffViewBackground", QT_TRANSLATE_NOOP("ColorTable", "Staff View Background"), Colour, 0x00FAFAFA, 1.0f}, // 34
    {L"StaffViewFont", QT_TRANSLATE_NOOP("ColorTable", "Staff View Font"), Colour, 0x000A0A0A, 1.0f}, // 35
    {L"StaffViewFont2", QT_TRANSLATE_NOOP("ColorTable", "Staff View Font2"), Colour, 0x00FFFFFF, 1.0f}, // 36
    {L"Overtone Sliders", QT_TRANSLATE_NOOP("ColorTable", "Overtone Sliders"), Group, 0, 1.0f}, // 37
    {L"LabelBackground", QT_TRANSLATE_NOOP("ColorTable", "Label Background"), Colour, 0x00D1D1D1, 1.0f}, // 38
    {L"FundamentalLabelBackground", QT_TRANSLATE_NOOP("ColorTable", "Fundamental Label Background"), Colour, 0x00FFFFFF, 1.0f}, // 39
    {L"LabelText", QT_TRANSLATE_NOOP("ColorTable", "Label Text"), Colour, 0x00010101, 1.0f}, // 40
    {L"NormalLine", QT_TRANSLATE_NOOP("ColorTable", "Normal Line"), Line, 0x00FFFAFA, 1.0f}, // 41
    {L"OctaveLine", QT_TRANSLATE_NOOP("ColorTable", "Octave Line"), Line, 0x000000FF, 1.0f}, // 42
    {L"MatchingLine", QT_TRANSLATE_NOOP("ColorTable", "Matching Line"), Line, 0x0000FF00, 1.0f}, // 43
    {L"SizerHandleFill", QT_TRANSLATE_NOOP("ColorTable", "Sizer Handle Fill"), Colour, 0x000000FF, 1.0f}, // 44
    {L"ActiveHandleFill", QT_TRANSLATE_NOOP("ColorTable", "Active Handle Fill"), Colour, 0x00941916, 1.0f}, // 45
    {L"SizerHandleFrame", QT_TRANSLATE_NOOP("ColorTable", "Sizer Handle Frame"), Colour, 0x00FFFFFF, 1.0f}, // 46
    {L"NoteBoundary", QT_TRANSLATE_NOOP("ColorTable", "Note Boundary"), Colour, 0x00B0A888, 1.0f}, // 47
    {L"HighlightedNoteBoundary", QT_TRANSLATE_NOOP("ColorTable", "Highlighted Note Boundary"), Colour, 0x00C8C8C8, 1.0f}, // 48
    {L"Rulers and Filters", QT_TRANSLATE_NOOP("ColorTable", "Rulers and Filters"), Group, 0, 1.0f}, // 49
    {L"RulerLine", QT_TRANSLATE_NOOP("ColorTable", "Ruler Line"), Line, 0x001E1EFF, 2.0f}, // 50
    {L"ResonanceLine", QT_TRANSLATE_NOOP("ColorTable", "Resonance Line"), Line, 0x00E6FFE6, 2.0f}, // 51
    {L"FrequencyFilter", QT_TRANSLATE_NOOP("ColorTable", "Frequency Filter"), Colour, 0x00FFDCDC, 1.0f}, // 52
    {L"DisabledFrequencyFilter", QT_TRANSLATE_NOOP("ColorTable", "Disabled Frequency Filter"), Colour, 0x009C9C9C, 1.0f}, // 53
    {L"File Markers", QT_TRANSLATE_NOOP("ColorTable", "File Markers"), Group, 0, 1.0f}, // 54
    {L"FileMarkerText", QT_TRANSLATE_NOOP("ColorTable", "File Marker Text"), Colour, 0x00FFFFFF, 1.0f}, // 55
    {L"Automatic Marker Colors", QT_TRANSLATE_NOOP("ColorTable", "Automatic Marker Colors"), Switch, 0x00000001, 1.0f}, // 56
    {L"AutoMarker", QT_TRANSLATE_NOOP("ColorTable", "Auto Marker"), Colour, 0x00000000, 1.0f}, // 57
    {L"AutoMarkerEdgeLine", QT_TRANSLATE_NOOP("ColorTable", "Auto Marker Edge Line"), Line, 0x002F6567, 1.0f}, // 58
    {L"PointMarker", QT_TRANSLATE_NOOP("ColorTable", "Point Marker"), Colour, 0x00000000, 1.0f}, // 59
    {L"PointMarkerEdgeLine", QT_TRANSLATE_NOOP("ColorTable", "Point Marker Edge Line"), Line, 0x00298B8F, 1.0f}, // 60
    {L"RangeMarker", QT_TRANSLATE_NOOP("ColorTable", "Range Marker"), Colour, 0x00000000, 1.0f}, // 61
    {L"RangeMarkerEdgeLine", QT_TRANSLATE_NOOP("ColorTable", "Range Marker Edge Line"), Line, 0x00304D52, 1.0f}, // 62
    {L"SelectedMarkerEdgeLine", QT_TRANSLATE_NOOP("ColorTable", "Selected Marker Edge Line"), Line, 0x0021AFF9, 1.0f}, // 63
    {L"Marker View", QT_TRANSLATE_NOOP("ColorTable", "Marker View"), Group, 0, 1.0f}, // 64
    {L"MarkerViewText", QT_TRANSLATE_NOOP("ColorTable", "Marker View Text"), Colour, 0x00060606, 1.0f}, // 65
    {L"MarkerViewGroupText", QT_TRANSLATE_NOOP("ColorTable", "Marker View Group Text"), Colour, 0x00744E2A, 1.0f}, // 66
    {L"Scale Views", QT_TRANSLATE_NOOP("ColorTable", "Scale Views"), Group, 0, 1.0f}, // 67
    {L"ScaleBackground", QT_TRANSLATE_NOOP("ColorTable", "Scale Background"), Colour, 0x00464646, 1.0f}, // 68
    {L"SelectedScaleBackground", QT_TRANSLATE_NOOP("ColorTable", "Selected Scale Background"), Colour, 0x0062629E, 1.0f}, // 69
    {L"ScaleFont", QT_TRANSLATE_NOOP("ColorTable", "Scale Font"), Colour, 0x00F0F0F0, 1.0f}, // 70
    {L"ScaleTicks", QT_TRANSLATE_NOOP("ColorTable", "Scale Ticks"), Colour, 0x00E4E4E4, 1.0f}, // 71
    {L"ScaleCenterLine", QT_TRANSLATE_NOOP("ColorTable", "Scale Center Line"), Line, 0x00505050, 1.0f}, // 72
    {L"TimeRangeSlider", QT_TRANSLATE_NOOP("ColorTable", "Time Range Slider"), Colour, 0x00DCC8C8, 1.0f}, // 73
    {L"WindowDivider", QT_TRANSLATE_NOOP("ColorTable", "Window Divider"), Colour, 0x000A0A0A, 1.0f}, // 74
    {L"Vowel Chart", QT_TRANSLATE_NOOP("ColorTable", "Vowel Chart"), Group, 0, 1.0f}, // 75
    {L"VowelChartBackground", QT_TRANSLATE_NOOP("ColorTable", "Vowel Chart Background"), Colour, 0x002A2A2A, 1.0f}, // 76
    {L"VowelChartInvalidBackground", QT_TRANSLATE_NOOP("ColorTable", "Vowel Chart Invalid Background"), Colour, 0x00171717, 1.0f}, // 77
    {L"VowelBackground", QT_TRANSLATE_NOOP("ColorTable", "Vowel Background"), Colour, 0x00282626, 1.0f}, // 78
    {L"CursorLine", QT_TRANSLATE_NOOP("ColorTable", "Cursor Line"), Line, 0x00ECECF0, 1.0f}, // 79
    {L"Auxiliary Windows", QT_TRANSLATE_NOOP("ColorTable", "Auxiliary Windows"), Group, 0, 1.0f}, // 80
    {L"Aux Background", QT_TRANSLATE_NOOP("ColorTable", "Aux Background"), Colour, 0x00FFFFFF, 1.0f}, // 81
    {L"Aux Font", QT_TRANSLATE_NOOP("ColorTable", "Aux Font"), Colour, 0x00000000, 1.0f}, // 82
    {L"Piano", QT_TRANSLATE_NOOP("ColorTable", "Piano"), Group, 0, 1.0f}, // 83
    {L"WhiteKeys", QT_TRANSLATE_NOOP("ColorTable", "White Keys"), Colour, 0x00FFFFFF, 1.0f}, // 84
    {L"BlackKeys", QT_TRANSLATE_NOOP("ColorTable", "Black Keys"), Colour, 0x00000000, 1.0f}, // 85
    {L"KeyText", QT_TRANSLATE_NOOP("ColorTable", "Key Text"), Colour, 0x00010101, 1.0f}, // 86
    {L"Vibrato", QT_TRANSLATE_NOOP("ColorTable", "Vibrato"), Group, 0, 1.0f}, // 87
    {L"VibratoRateLine", QT_TRANSLATE_NOOP("ColorTable", "Vibrato Rate Line"), Line, 0x0033C42E, 3.0f}, // 88
    {L"VibratoExtentLine", QT_TRANSLATE_NOOP("ColorTable", "Vibrato Extent Line"), Line, 0x00332EC4, 3.0f}, // 89
    {L"Shortterm Audio EGG", QT_TRANSLATE_NOOP("ColorTable", "Shortterm Audio EGG"), Group, 0, 1.0f}, // 90
    {L"ShortTermAudioEGG Background", QT_TRANSLATE_NOOP("ColorTable", "Short Term Audio EGG Background"), Colour, 0x00000000, 1.0f}, // 91
    {L"EGG and AudioLine", QT_TRANSLATE_NOOP("ColorTable", "EGG and Audio Line"), Line, 0x00E4E4E4, 1.0f}, // 92
    {L"DerivativeLine", QT_TRANSLATE_NOOP("ColorTable", "Derivative Line"), Line, 0x00009F00, 1.0f}, // 93
    {L"DEGGMinimumLine", QT_TRANSLATE_NOOP("ColorTable", "dEGG Minimum Line"), Line, 0x00808000, 1.0f}, // 94
    {L"DEGGMaximumLine", QT_TRANSLATE_NOOP("ColorTable", "dEGG Maximum Line"), Line, 0x00800080, 1.0f}, // 95
    {L"MeasurementLine", QT_TRANSLATE_NOOP("ColorTable", "Measurement Line"), Line, 0x000074D4, 1.0f}, // 96
    {L"CriterionLevelLine", QT_TRANSLATE_NOOP("ColorTable", "Criterion Level Line"), Line, 0x000074D4, 1.0f}, // 97
    {L"EGG History", QT_TRANSLATE_NOOP("ColorTable", "EGG History"), Group, 0, 1.0f}, // 98
    {L"EGG History Background", QT_TRANSLATE_NOOP("ColorTable", "EGG History Background"), Colour, 0x00000000, 1.0f}, // 99
    {L"CQHistoryLine", QT_TRANSLATE_NOOP("ColorTable", "CQ History Line"), Line, 0x00E4E4E4, 1.0f}, // 100
    {L"DEGGMinimumHistoryLine", QT_TRANSLATE_NOOP("ColorTable", "dEGG Minimum History Line"), Line, 0x00808000, 1.0f}, // 101
    {L"DEGGMaximumHistoryLine", QT_TRANSLATE_NOOP("ColorTable", "dEGG Maximum History Line"), Line, 0x00800080, 1.0f}, // 102
    {L"Toolbar", QT_TRANSLATE_NOOP("ColorTable", "Toolbar"), Group, 0, 1.0f}, // 103
    {L"Note Combo Low", QT_TRANSLATE_NOOP("ColorTable", "Note Combo Low"), Colour, 0x00FFBBB9, 1.0f}, // 104
    {L"Note Combo High", QT_TRANSLATE_NOOP("ColorTable", "Note Combo High"), Colour, 0x00B9BBFF, 1.0f}, // 105
    {L"Other", QT_TRANSLATE_NOOP("ColorTable", "Other"), Group, 0, 1.0f}, // 106
    {L"Image Export Area", QT_TRANSLATE_NOOP("ColorTable", "Image Export Area"), Colour, 0x80FF50FF, 1.0f}, // 107
};

uint32_t flagsOf(Kind kind)
{
    switch (kind) {
    case Group:
        return ColorTable::EntryIsGroup;
    case Line:
        return ColorTable::EntryHasWidth;
    case Switch:
        return ColorTable::EntryIsSwitch;
    // A plain colour needs no flag: it has neither a width nor a special text form.
    default:
        return 0;
    }
}

// Shared range check, so that a bad entry number leads to a neutral result or no action in the
// accessors and never to an access outside the arrays.
bool validEntry(int entry)
{
    return entry >= 0 && entry < ColorTable::EntryCount;
}

} // namespace ColorTableData

// ---- ColorTable::ColorTableInstance

ColorTable::ColorTableInstance::ColorTableInstance(bool isOverlay, bool fromDefaults)
    : overlayTable(isOverlay)
{
    colors.fill(0);
    // An overlay's reset fills just the colours, so the widths need a defined start value here.
    widths.fill(1.0f);
    // Has to be done here because neither the factory reset nor the overlay reset sets the flags,
    // and writeToNode depends on them.
    setEntryFlags();
    reset(fromDefaults);
}

ColorTable::ColorTableInstance::ColorTableInstance(const ColorTableInstance& other) = default;
// Memberwise assignment, so the overlay mark travels along with the colours, flags and widths: the
// target becomes the same sort of table as the source.
ColorTable::ColorTableInstance& ColorTable::ColorTableInstance::operator=(const ColorTableInstance& other) = default;
ColorTable::ColorTableInstance::~ColorTableInstance() = default;

// Widths are compared as exact floats, and an overlay never equals a full table even when the
// other values agree.
bool ColorTable::ColorTableInstance::operator==(const ColorTableInstance& other) const
{
    return colors == other.colors && flags == other.flags && widths == other.widths && overlayTable == other.overlayTable;
}

void ColorTable::ColorTableInstance::setEntryFlags()
{
    for (int i = 0; i < EntryCount; ++i)
        flags[i] = ColorTableData::flagsOf(ColorTableData::Entries[i].kind);
}

// Restores colours and widths from the built-in rows. The flags depend on the row's kind alone and
// need no reset.
void ColorTable::ColorTableInstance::setFactoryDefaults()
{
    for (int i = 0; i < EntryCount; ++i) {
        colors[i] = ColorTableData::Entries[i].factoryColor;
        widths[i] = ColorTableData::Entries[i].factoryWidth;
    }
}

// Brings the table to its starting state, which depends on its sort: an overlay becomes empty, a
// full table takes either the shared defaults or the built-in factory values.
void ColorTable::ColorTableInstance::reset(bool fromDefaults)
{
    if (overlayTable) {
        // For an overlay the argument plays no part, since being empty means defining no entry at
        // all.
        colors.fill(UnsetColor);
        return;
    }
    if (fromDefaults) {
        const ColorTableInstance& source = ColorTable::defaults();
        // True for every table but the defaults table itself. When that one is reset from the
        // defaults, it keeps its present values, so reading a document into it changes just the
        // entries the document names.
        if (&source != this) {
            colors = source.colors;
            flags = source.flags;
            widths = source.widths;
        }
        return;
    }
    // The path that does not touch defaults(), which the construction of that very table depends
    // on.
    setFactoryDefaults();
}

void ColorTable::ColorTableInstance::setColor(int entry, uint32_t colour)
{
    // An unknown entry number is ignored. The same holds for the width and switch setters.
    if (ColorTableData::validEntry(entry))
        colors[entry] = colour;
}

void ColorTable::ColorTableInstance::setLineWidth(int entry, float width)
{
    if (ColorTableData::validEntry(entry))
        widths[entry] = width;
}

void ColorTable::ColorTableInstance::setSwitch(int entry, bool on)
{
    // The values 1 and 0 sit in the low byte, where isSwitchOn looks for them.
    if (ColorTableData::validEntry(entry))
        colors[entry] = on ? 1u : 0u;
}

void ColorTable::ColorTableInstance::overlay(const ColorTableInstance& other)
{
    // Entries the other table leaves at UnsetColor are gaps through which this table's own colour
    // remains visible.
    for (int i = 0; i < EntryCount; ++i)
        if (other.colors[i] != UnsetColor)
            colors[i] = other.colors[i];
}

// Reduces a full scheme to the entries that depart from the defaults, leaving the others unset.
// The result depends on the defaults at the time of the call.
void ColorTable::ColorTableInstance::takeDifferencesFromDefaults(const ColorTableInstance& source)
{
    const ColorTableInstance& defaultTable = ColorTable::defaults();
    for (int i = 0; i < EntryCount; ++i) {
        const bool colourDiffers = source.colors[i] != defaultTable.colors[i];
        // A width counts for line entries alone; for other kinds a differing number has no effect
        // and must not mark the entry as changed.
        const bool widthDiffers = (flags[i] & EntryHasWidth) && source.widths[i] != defaultTable.widths[i];
        if (colourDiffers || widthDiffers) {
            // The colour is taken even when just the width differs. Left at UnsetColor, the entry
            // would be skipped by writeToNode and its new width would not be stored.
            colors[i] = source.colors[i];
            widths[i] = source.widths[i];
        } else {
            colors[i] = UnsetColor;
        }
    }
}

// ---- process-wide tables

ColorTable::ColorTableInstance& ColorTable::defaults()
{
    // Built from the factory values with fromDefaults off. Passing true would make the constructor
    // call defaults() again while this static is still being initialized.
    static ColorTableInstance table(false, false);
    return table;
}

ColorTable::ColorTableInstance& ColorTable::instance()
{
    // Starts as a copy of defaults(), which is thereby constructed first. The copy is made once,
    // so later changes to the defaults do not show up here by themselves.
    static ColorTableInstance table(false, true);
    return table;
}

// Makes a scheme the current one, with a second table laid over it. The current object is assigned
// in place, so references obtained from instance() stay valid and show the new colours.
void ColorTable::setCurrent(const ColorTableInstance& scheme, const ColorTableInstance& linked)
{
    ColorTableInstance& current = instance();
    current = scheme;
    // Has to follow the assignment, which would otherwise overwrite the linked colours; where both
    // tables define an entry, the linked one wins.
    current.overlay(linked);
}

// Returns a colour for drawing, with the alpha byte forced to FF: entry 107's factory value
// 0x80FF50FF comes out as 0xFFFF50FF. An unknown entry gives opaque black.
uint32_t ColorTable::color(int entry)
{
    if (!ColorTableData::validEntry(entry))
        return 0xFF000000u;
    return instance().colors[entry] | 0xFF000000u;
}

// Converts the stored width to device pixels: 1.65 on a screen with ratio 2 becomes 3.3. An
// unknown entry counts as 1.0 before scaling.
float ColorTable::lineWidth(int entry)
{
    return float(lineWidthUnscaled(entry) * ScreenScale::devicePixelRatio());
}

float ColorTable::lineWidthUnscaled(int entry)
{
    return ColorTableData::validEntry(entry) ? instance().widths[entry] : 1.0f;
}

// Tells whether the width of an entry means anything, since lineWidth also returns a number for
// colours, switches and groups.
bool ColorTable::hasLineWidth(int entry)
{
    return ColorTableData::validEntry(entry) && (instance().flags[entry] & EntryHasWidth);
}

bool ColorTable::isSwitchOn(int entry)
{
    // Looks at the low byte alone, which fits both sources of the value: setSwitch stores 1, and
    // the stored text 010000 is parsed to 1 as well. The entry's kind is not checked.
    return ColorTableData::validEntry(entry) && (instance().colors[entry] & 0xFF) != 0;
}

QString ColorTable::entryDisplayName(int entry)
{
    if (!ColorTableData::validEntry(entry))
        return QString();
    // Translated on each call, so the name follows the translator installed at that moment.
    return tr(ColorTableData::Entries[entry].displayName);
}

const wchar_t* ColorTable::entryXmlName(int entry)
{
    // Gives an empty string rather than null for an unknown entry, so the result can be used as
    // text without a check.
    return ColorTableData::validEntry(entry) ? ColorTableData::Entries[entry].xmlName : L"";
}

// Finds the entry number for a stored name, or -1 when there is none. The comparison is exact,
// including case and the spaces some names contain.
int ColorTable::entryOfXmlName(const std::wstring& name)
{
    // Built on the first call and then shared; the language guarantees that the initialization of
    // a local static runs once even with several threads. If two rows had the same name, emplace
    // would keep the first.
    static const std::unordered_map<std::wstring, int> lookup = [] {
        std::unordered_map<std::wstring, int> map;
        for (int i = 0; i < EntryCount; ++i)
            map.emplace(ColorTableData::Entries[i].xmlName, i);
        return map;
    }();
    const auto it = lookup.find(name);
    return it == lookup.end() ? -1 : it->second;
}

// ---- XML form

namespace ColorTableData {

// Six hexadecimal digits RRGGBB packed red low; a pair that cannot be read counts as 0.
uint32_t parseRgbText(const std::wstring& text)
{
    uint32_t packed = 0;
    for (int pair = 0; pair < 3; ++pair) {
        const std::size_t at = std::size_t(pair) * 2;
        // Text that is too short ends the loop and leaves the remaining channels at 0: "ADB6"
        // gives 0x0000B6AD.
        if (at + 2 > text.size())
            break;
        const int high = hexDigitValue(text[at]);
        const int low = hexDigitValue(text[at + 1]);
        // Just this channel stays 0 and the next pair is still read, so "ZZB6D1" gives 0x00D1B600.
        if (high < 0 || low < 0)
            continue;
        // The first pair lands in the lowest byte: AD is 10 * 16 + 13 = 173 in bits 0 to 7, B6
        // goes to bits 8 to 15 and D1 to bits 16 to 23. The top byte remains 0.
        packed |= uint32_t(high * 16 + low) << (8 * pair);
    }
    return packed;
}

// Inverse of parseRgbText for the three colour bytes: 0x00D1B6AD becomes ADB6D1. The top byte is
// not part of the text.
std::wstring rgbText(uint32_t packed)
{
    // Room for six digits and the terminator. The masks below keep each number within two digits,
    // so the text cannot grow longer.
    wchar_t text[8];
    std::swprintf(text, 8, L"%02X%02X%02X", packed & 0xFF, (packed >> 8) & 0xFF, (packed >> 16) & 0xFF);
    return text;
}

} // namespace ColorTableData

namespace ColorTableXml {

using XmlFieldTable::Field;
using XmlFieldTable::Read;

// One "Color" child: the entry's XML name, its colour as RRGGBB (a switch as 010000 or 000000)
// and a line's width.
struct Item
{
    std::wstring name;
    std::wstring value;
    float width = 1.0f;
    // Filled from the entry's flags by writeToNode and never stored itself; it exists for
    // widthWritten to look at.
    bool isLine = false;
};

// Condition attached to the width row, so that colours and switches are written without a
// meaningless width attribute.
bool widthWritten(const Item& item)
{
    return item.isLine;
}

// A line's width is read straight into its entry by readFromNode's own reader, so that an absent
// one leaves the entry's width.
const Field<Item> ItemFields[] = {
    {L"name", &Item::name, Read::Replace},
    {L"value", &Item::value, Read::Replace},
    {L"width", &Item::width, Read::WriteOnly, 0, 0, 0, 0, widthWritten},
};

} // namespace ColorTableXml

// Replaces the table's content with that of a document. Entries the document does not name end up
// at their reset value: the default for a full table, unset for an overlay.
void ColorTable::ColorTableInstance::readFromNode(AdvXMLParser::Element* node)
{
    // Comes before the null check on purpose: a missing node still leaves a defined table and not
    // the previous content.
    reset(true);
    if (!node || node->isNull())
        return;
    XmlFieldTable::readItems<ColorTableXml::Item>(
        node, L"Color", ColorTableXml::ItemFields, [this](AdvXMLParser::Element* element, const ColorTableXml::Item& item) {
            const int entry = entryOfXmlName(item.name);
            // An unknown name is skipped without disturbing the rest, so a document with
            // additional entries can still be read.
            if (entry < 0)
                return;
            // Switches take this path too: 010000 puts 1 into the low byte and 000000 puts 0
            // there.
            colors[entry] = ColorTableData::parseRgbText(item.value);
            // Other kinds keep their width from the reset even if the element carries such an
            // attribute.
            if (flags[entry] & EntryHasWidth)
                XmlFieldRules::readFloat(element, L"width", widths[entry]);
        });
}

// Writes one Color child for each entry that has a value, in table order. For an overlay this
// yields just the entries it defines, so reading the result into an overlay leaves the same gaps.
void ColorTable::ColorTableInstance::writeToNode(AdvXMLParser::Element* node)
{
    if (!node)
        return;
    for (int i = 0; i < EntryCount; ++i) {
        // Groups have no value to store. An unset colour must not be written either, because it
        // would come back as a real colour and hide the one beneath.
        if ((flags[i] & EntryIsGroup) || colors[i] == UnsetColor)
            continue;
        ColorTableXml::Item item;
        item.name = ColorTableData::Entries[i].xmlName;
        if (flags[i] & EntryIsSwitch)
            item.value = (colors[i] & 0xFF) ? L"010000" : L"000000";
        else
            item.value = ColorTableData::rgbText(colors[i]);
        item.width = widths[i];
        item.isLine = (flags[i] & EntryHasWidth) != 0;
        // The row for the width asks widthWritten about this item, so isLine has to be filled in
        // before the call.
        XmlFieldTable::writeFields(node->addElement(L"Color"), item, ColorTableXml::ItemFields);
    }
}
