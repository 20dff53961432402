#include "app/menus/MenuTables.h"

#include "options/CommandList.h"

#include <QtGlobal>

#include <string_view>

namespace MenuTables {

// Menu texts and status tips of the command rows that have either, in command order.
const std::vector<ActionText>& actionTexts()
{
#define QD_ACTION_TEXT(P, index, Name, identifier, route, menu, separator, strip, tile, hotkeyRow, hotkeyName, scope,    \
                       text, statusTip)                                                                                  \
    ActionText{#identifier, text, statusTip},
    static const std::vector<ActionText> table = [] {
        std::vector<ActionText> rows;
        for (const ActionText& row : {QD_COMMAND_LIST(QD_ACTION_TEXT, ~)})
            if (row.text || row.statusTip)
                rows.push_back(row);
        return rows;
    }();
#undef QD_ACTION_TEXT
    return table;
}

namespace {

enum MenuBarMenu : int
{
    File,
    Edit,
    View,
    Traces,
    Filters,
    Markers,
    Sliders,
    Tools,
    Window,
    Help,
    NoMenu
};

struct MenuPlace
{
    int menu;
    bool separatorBefore;
    const char* identifier;
};

} // namespace

const std::vector<MenuSpec>& menuBarMenus()
{
    static const std::vector<MenuSpec> menus = [] {
        std::vector<MenuSpec> bar = {
            {QT_TRANSLATE_NOOP("MainWindowBase", "&File"), {}},
            {QT_TRANSLATE_NOOP("MainWindowBase", "&Edit"), {}},
            {QT_TRANSLATE_NOOP("MainWindowBase", "&View"), {}},
            {QT_TRANSLATE_NOOP("MainWindowBase", "Traces"), {}},
            {QT_TRANSLATE_NOOP("MainWindowBase", "F&ilters"), {}},
            {QT_TRANSLATE_NOOP("MainWindowBase", "&Markers"), {}},
            {QT_TRANSLATE_NOOP("MainWindowBase", "&Sliders"), {}},
            {QT_TRANSLATE_NOOP("MainWindowBase", "&Tools"), {}},
            {QT_TRANSLATE_NOOP("MainWindowBase", "&Window"), {}},
            {QT_TRANSLATE_NOOP("MainWindowBase", "&Help"), {}},
        };
#define QD_MENU_PLACE(P, index, Name, identifier, route, menu, separator, ...)                                           \
    MenuPlace{menu, QD_MENU_SEPARATOR_##separator, #identifier},
#define QD_MENU_SEPARATOR_Sep true
#define QD_MENU_SEPARATOR_NoSep false
        for (const MenuPlace& place : {QD_COMMAND_LIST(QD_MENU_PLACE, ~)}) {
            if (place.menu == NoMenu)
                continue;
            std::vector<const char*>& entries = bar[std::size_t(place.menu)].entries;
            if (place.separatorBefore)
                entries.push_back(Separator);
            // The recent-file placeholder stands for the window's list of recent files.
            entries.push_back(std::string_view(place.identifier) == "ID_FILE_MRU_FILE" ? RecentFiles : place.identifier);
        }
#undef QD_MENU_PLACE
#undef QD_MENU_SEPARATOR_Sep
#undef QD_MENU_SEPARATOR_NoSep
        // The Window menu ends with the list of open windows.
        bar[Window].entries.push_back(Separator);
        bar[Window].entries.push_back(WindowList);
        return bar;
    }();
    return menus;
}

const std::vector<MenuSpec>& contextMenus()
{
    static const std::vector<MenuSpec> menus = {
        // 1
        {QT_TRANSLATE_NOOP("MainWindowBase", "Short-term view"),
         {"ID_DISPLAY_SPECTRUM", "ID_DISPLAY_SMOOTHED_SPECTRUM", "-", "ID_DISPLAY_AVERAGESPECTRUM", "ID_DISPLAY_SMOOTHED_AVERAGE_SPECTRA", "-", "ID_DISPLAY_PITCH_ON_SPECTRUM", "ID_DISPLAY_UNFILTERED_SPECTRUM", "ID_DISPLAY_RESONANCE_CURVE", "-", "ID_SPECTRUMCONTEXT_NORMALIZESPECTRUM", "-", "ID_SPECTRUMCONTEXT_LABELHARMONICS", "ID_SPECTRUMCONTEXT_WRITECURSORINFO", "-", "ID_VIEW_SPECTRUM_PIANO", "ID_VIEW_SPECTRUM_AMBITUSVIEW", "-", "ID_SCALEVERTICAL_SPECTRUM", "ID_SCALEHORIZONTAL_SPECTRUM", "-", "ID_VIEW_HIDE_SHORTTERM_VIEW"}},
        // 2
        {QT_TRANSLATE_NOOP("MainWindowBase", "Long-term view"),
         {"ID_DISPLAY_SPECTROGRAM", "ID_DISPLAY_PITCH_ON_SPECTROGRAM", "ID_DISPLAY_MEAN_PITCH", "-", "ID_DISPLAY_SPECTROGRAM_PEAKS", "ID_DISPLAY_SPECTROGRAM_GENERATOR_RESONANCES", "-", "ID_EDIT_CUT", "ID_EDIT_COPY", "ID_EDIT_PASTE", "ID_EDIT_CLEAR", "-", "ID_MARKER_ADD", "ID_INSERTNOTESLIDER", "-", "ID_VIEW_PIANO", "ID_VIEW_AMBITUSVIEW", "-", "ID_SCALEVERTICAL_SPECTROGRAM", "ID_SCALEHORIZONTAL_SPECTROGRAM", "-", "ID_VIEW_HIDE_LONGTERM_VIEW"}},
        // 3
        {QT_TRANSLATE_NOOP("MainWindowBase", "Staff view"),
         {"ID_USESHARPACCIDENTAL", "ID_REPEATALLOCTAVES", "ID_DISPLAYSTAFFLINESANDCLEF", "ID_SHOW_CURRENT_NOTE", "-", "ID_EDITFUNDAMENTALRANGESCHEME", "-", "ID_VIEW_HIDE_STAFF_VIEW", "ID_VIEW_HIDE_SPECTRUM_STAFF_VIEW"}},
        // 4
        {QT_TRANSLATE_NOOP("MainWindowBase", "Piano"),
         {"ID_TOOLBAR_SCALELINEAR", "ID_TOOLBAR_SCALELOG", "-", "ID_SHOW_CURRENT_NOTE", "-", "ID_VIEW_HIDE_PIANO", "ID_VIEW_HIDE_SPECTRUM_PIANO"}},
        // 5
        {nullptr,
         {"ID_VERTICALSCALETEXT"}},
        // 6
        {QT_TRANSLATE_NOOP("MainWindowBase", "Spectrum Intensity Scale"),
         {"ID_SPECTRUMCONTEXT_NORMALIZESPECTRUM", "ID_VERTICALSCALETEXT", "-", "ID_VIEW_HIDE_SPECTRUM_INTENSITY_SCALE"}},
        // 7
        {QT_TRANSLATE_NOOP("MainWindowBase", "Spectrogram Time Scale"),
         {"ID_VERTICALSCALETEXT", "-", "ID_VIEW_HIDE_SPECTROGRAM_TIME_SCALE"}},
        // 8
        {QT_TRANSLATE_NOOP("MainWindowBase", "Timeline Time Scale"),
         {"ID_VIEW_HIDE_TIMELINE_TIME_SCALE"}},
        // 9
        {QT_TRANSLATE_NOOP("MainWindowBase", "Secondary Time Scale"),
         {"ID_VIEW_HIDE_SECONDARY_TIME_SCALE"}},
        // 10
        {nullptr,
         {"ID_NOTESLIDERCONTEXT_SETFREQUENCY", "ID_SLIDERS_USELOWESTUNDERTONEASFUNDAMENTAL", "ID_NOTESLIDERCONTEXT_SELECTTIMERANGEOFTHISSLIDER", "ID_NOTESLIDERCONTEXT_DELETETHISNOTESLIDER", "ID_NOTESLIDERCONTEXT_LOCKLABELFORMAT"}},
        // 11
        {nullptr,
         {"ID_NOTESLIDERCONTEXT_SETFREQUENCY", "ID_SLIDERS_USELOWESTUNDERTONEASFUNDAMENTAL", "ID_NOTESLIDERCONTEXT_DELETETHISNOTESLIDER"}},
        // 12
        {QT_TRANSLATE_NOOP("MainWindowBase", "Frequency Scale"),
         {"ID_FREQSCALE_NEWRULER", "ID_FREQSCALE_DELETERULER", "ID_FREQSCALE_DELETEALLRULERS", "ID_RULERS_SYNC_ALL_WINDOWS", "-", "ID_VERTICALSCALETEXT", "-", "ID_TOOLBAR_SCALELINEAR", "ID_TOOLBAR_SCALELOG", "-", "ID_VIEW_HIDE_FREQUENCY_SCALE"}},
        // 13
        {QT_TRANSLATE_NOOP("MainWindowBase", "Vowel Chart"),
         {"ID_RULERS_SYNC_ALL_WINDOWS", "ID_VOWELCHARTCONTEXT_DISPLAY_RESONANCE_CURVE", "ID_VOWELCHARTCONTEXT_RESETVOICE", "ID_FREQSCALE_DELETEALLRULERS", "ID_VOWELCHARTCONTEXT_DELETE_ALL_PATHNODES", "-", "ID_VOWELCHARTCONTEXT_SHOWRESONANCEMATRIX", "ID_VOWELCHARTCONTEXT_SHOWHARMONICVOWELS", "ID_VOWELCHARTCONTEXT_LOGARITHMIC", "-", "ID_VOWELCHARTCONTEXT_EDITVOWELPOSITIONS", "ID_VOWELCHARTCONTEXT_EDITFREQUENCYRANGES", "-", "ID_VIEW_HIDE_VOWEL_CHART"}},
        // 14
        {QT_TRANSLATE_NOOP("MainWindowBase", "File / Marker List"),
         {"ID_MARKERS_SELECT_ALL", "ID_MARKERS_REMOVE_ALL_OVERLAYS", "-", "ID_MARKERCONTEXT_EXPLORE_FOLDER", "-", "ID_MARKERTYPE_AUTO", "ID_MARKERTYPE_POINT", "ID_MARKERTYPE_RANGE", "ID_MARKERS_SHOWALLMARKERS", "-", "ID_MARKERS_MERGE", "-", "ID_MARKERCONTEXT_DELETE", "ID_MARKERS_REMOVE_MISSING_FILES", "-", "ID_VIEW_HIDE_MARKERLIST"}},
        // 15
        {QT_TRANSLATE_NOOP("MainWindowBase", "Amplitude Scale"),
         {"ID_AMPLITUDESCALE_NEWRULER", "ID_AMPLITUDESCALE_DELETERULER", "ID_VERTICALSCALETEXT", "-", "ID_WAVEFORM_SYMMETRIC_LINEAR", "ID_WAVEFORM_SYMMETRIC_DECIBEL", "ID_WAVEFORM_SKYLINE_LINEAR", "ID_WAVEFORM_SKYLINE_DECIBEL", "-", "ID_VIEW_HIDE_AMPLITUDE_SCALE"}},
        // 16
        {QT_TRANSLATE_NOOP("MainWindowBase", "Waveform"),
         {"ID_WAVEFORM_SYMMETRIC_LINEAR", "ID_WAVEFORM_SYMMETRIC_DECIBEL", "ID_WAVEFORM_SKYLINE_LINEAR", "ID_WAVEFORM_SKYLINE_DECIBEL", "-", "ID_VIEW_HIDE_WAVEFORM"}},
        // 17
        {QT_TRANSLATE_NOOP("MainWindowBase", "Timeline"),
         {"ID_WAVEFORM_SYMMETRIC_LINEAR", "ID_WAVEFORM_SYMMETRIC_DECIBEL", "ID_WAVEFORM_SKYLINE_LINEAR", "ID_WAVEFORM_SKYLINE_DECIBEL", "-", "ID_VIEW_TIMELINE_AMPLITUDESCALE", "ID_VIEW_TIMELINETIMESCALE", "-", "ID_VIEW_HIDE_TIMELINE"}},
        // 18
        {QT_TRANSLATE_NOOP("MainWindowBase", "Short-term Audio/EGG"),
         {"ID_EGG_DISPLAY_AUDIO", "ID_EGG_DISPLAY_D_AUDIO", "-", "ID_EGG_DISPLAY_EGG", "ID_EGG_DISPLAY_D_EGG", "-", "ID_EGG_CQ_USE_DEGG_PEAKS", "-", "ID_VIEW_HIDE_SHORTTERM_EGG"}},
        // 19
        {QT_TRANSLATE_NOOP("MainWindowBase", "EGG History"),
         {"ID_EGG_HISTORY_EGG_WAVEGRAM", "ID_EGG_HISTORY_DEGG_WAVEGRAM", "-", "ID_EGG_HISTORY_CQ", "ID_EGG_HISTORY_DEGG_MAX", "ID_EGG_HISTORY_DEGG_MIN", "-", "ID_VIEW_HIDE_EGG_HISTORY"}},
        // 20
        {QT_TRANSLATE_NOOP("MainWindowBase", "Vibrato view"),
         {"ID_VIBRATO_RATE", "ID_VIBRATO_EXTENT", "ID_VIBRATO_CYCLES", "-", "ID_VIEW_HIDE_VIBRATO_VIEW"}},
        // 21
        {QT_TRANSLATE_NOOP("MainWindowBase", "Color Legend"),
         {"ID_VIEW_HIDE_COLOR_LEGEND"}},
        // 22
        {QT_TRANSLATE_NOOP("MainWindowBase", "Spectrogram Markers"),
         {"ID_VIEW_HIDE_MARKERS_SPECTROGRAM"}},
        // 23
        {QT_TRANSLATE_NOOP("MainWindowBase", "Timeline Markers"),
         {"ID_VIEW_HIDE_MARKERS_TIMELINE"}},
    };
    return menus;
}

} // namespace MenuTables
