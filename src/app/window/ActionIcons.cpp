#include "app/window/ActionIcons.h"

#include "app/core/MainWindowBase.h"

#include "options/CommandIds.h"
#include "widgets/IconTiles.h"

#include <QAction>

namespace ActionIcons {

namespace {
// Strip ids of the icon tiles.
constexpr int Edit = 2;
constexpr int Export = 3;
constexpr int Mainframe = 4;
constexpr int MarkersWide = 5;
constexpr int MarkerTypeFilter = 6;
constexpr int MenuImages = 7;
constexpr int Scale = 9;
constexpr int Sliders = 10;
constexpr int TransportVideo = 12;
constexpr int VowelChartTransport = 13;
} // namespace

const std::vector<Entry>& table()
{
    static const std::vector<Entry> entries = {
        {Edit, 0, L"ID_FILE_NEW"},
        {Edit, 1, L"ID_FILE_OPEN"},
        {Edit, 2, L"ID_FILE_SAVE"},
        {Edit, 3, L"ID_EDIT_CUT"},
        {Edit, 4, L"ID_EDIT_COPY"},
        {Edit, 5, L"ID_EDIT_PASTE"},
        {Edit, 6, L"ID_EDIT_CLEAR"},
        {Edit, 7, L"ID_EDIT_UNDO"},
        {Edit, 8, L"ID_EDIT_REDO"},
        {Export, 0, L"ID_FILE_SAVESCREENSHOT"},
        {Export, 1, L"ID_FILE_EXPORTDATA"},
        {Mainframe, 0, L"ID_TOOLBAR_ANALYZER_SPECTROGRAM"},
        {Mainframe, 1, L"ID_TOOLBAR_ANALYZER_SPECTRUM"},
        {Mainframe, 2, L"ID_TOOLS_OPTIONS"},
        {Mainframe, 3, L"ID_TOOLS_ZOOMIN"},
        {Mainframe, 4, L"ID_TOOLS_ZOOMOUT"},
        {Mainframe, 5, L"ID_TOOLS_ZOOMTOSELECTION"},
        {Mainframe, 6, L"ID_VIEW_ZOOMOUTFULLY"},
        {Mainframe, 7, L"ID_WINDOW_TILEHORIZONTALLY"},
        {Mainframe, 8, L"ID_WINDOW_TILEVERTICALLY"},
        {Mainframe, 9, L"ID_WINDOW_TILING_OFF"},
        {Mainframe, 10, L"ID_WINDOW_NEWWINDOWOFCURRENTFILE"},
        {Mainframe, 11, L"ID_EDIT_LOCKSELECTION"},
        {Mainframe, 19, L"ID_MARKER_SET_LTAS"},
        {Mainframe, 20, L"ID_FILE_OPEN_VIDEOLINK"},
        {MarkersWide, 0, L"ID_MARKER_ADD"},
        {MarkersWide, 1, L"ID_MARKER_THUMB_UP"},
        {MarkersWide, 2, L"ID_MARKER_THUMB_DOWN"},
        {MarkersWide, 3, L"ID_MARKER_DELETE"},
        {MarkersWide, 4, L"ID_MARKER_PREVIOUS"},
        {MarkersWide, 5, L"ID_MARKER_NEXT"},
        {MarkerTypeFilter, 0, L"ID_MARKERTYPE_RANGE"},
        {MarkerTypeFilter, 1, L"ID_MARKERTYPE_POINT"},
        {MarkerTypeFilter, 2, L"ID_MARKERTYPE_AUTO"},
        {MenuImages, 1, L"ID_HELP_FINDER"},
        {MenuImages, 4, L"ID_FILE_SAVEALL"},
        {MenuImages, 6, L"ID_DISPLAYSTAFFLINESANDCLEF"},
        {MenuImages, 8, L"ID_USE_TRANSCRIBE_TOOL"},
        {MenuImages, 9, L"ID_TOOLS_LOOPSELECTION"},
        {Scale, 0, L"ID_TOOLBAR_SCALELINEAR"},
        {Scale, 1, L"ID_TOOLBAR_SCALELOG"},
        {Scale, 2, L"ID_SCALEVERTICAL_SPECTRUM"},
        {Scale, 2, L"ID_SCALEVERTICAL_SPECTROGRAM"},
        {Scale, 3, L"ID_SCALEHORIZONTAL_SPECTRUM"},
        {Scale, 3, L"ID_SCALEHORIZONTAL_SPECTROGRAM"},
        {Sliders, 0, L"ID_TOOLS_STARTTONEGENERATOR"},
        {Sliders, 1, L"ID_TOOLS_STOPTONEGENERATOR"},
        {Sliders, 2, L"ID_TOOLBAR_FIXSLIDERSONSCREEN"},
        {Sliders, 4, L"ID_TOOLBAR_SHOW_NOTENAME"},
        {Sliders, 5, L"ID_TOOLBAR_SHOW_FREQUENCY"},
        {Sliders, 6, L"ID_USESHARPACCIDENTAL"},
        {Sliders, 7, L"ID_TOOLBAR_DRAW_TRANSPARENT"},
        {Sliders, 8, L"ID_TOOLBAR_DRAWTEMPERED"},
        {Sliders, 9, L"ID_TOOLBAR_SNAPTOTEMPERED"},
        {TransportVideo, 0, L"ID_TOOLS_REWIND_TO_START"},
        {TransportVideo, 1, L"ID_TOOLS_PLAY"},
        {TransportVideo, 2, L"ID_TOOLS_STOPANALYZER"},
        {TransportVideo, 3, L"ID_TOOLS_STARTANALYZER"},
        {TransportVideo, 4, L"ID_TOOLS_FORWARD_TO_END"},
        {TransportVideo, 5, L"ID_TOOLS_USE_VIDEO"},
        {VowelChartTransport, 0, L"ID_SOUNDGENERATOR_STARTPLAYBACK"},
        {VowelChartTransport, 1, L"ID_SOUNDGENERATOR_STOP"},
        {VowelChartTransport, 2, L"ID_SOUNDGENERATOR_RECORD"},
        {VowelChartTransport, 3, L"ID_VOWELCHART_ADDNODES"},
        {VowelChartTransport, 4, L"ID_VOWELCHART_DELETENODE"},
        {VowelChartTransport, 7, L"ID_FREQSCALE_DELETEALLRULERS"},
        {VowelChartTransport, 8, L"ID_VOWELCHARTCONTEXT_SHOWRESONANCEMATRIX"},
        {VowelChartTransport, 9, L"ID_VIEW_SOUNDGENERATOR"},
        {VowelChartTransport, 9, L"ID_EDIT_GENERATESOUND"},
    };
    return entries;
}

void apply(MainWindowBase& window)
{
    // Decoding the strips here cost a large part of start-up; each is decoded when one of its
    // tiles is first drawn.
    for (const Entry& entry : table()) {
        if (QAction* action = window.actionById(commandIndexOf(entry.identifier)))
            action->setIcon(lazyIconTile(entry.strip, entry.tile));
    }
}

} // namespace ActionIcons
