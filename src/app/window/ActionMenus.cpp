#include "app/window/ActionMenus.h"

#include "app/core/MainWindowBase.h"

#include "options/CommandIds.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

namespace ActionMenus {

const std::vector<DropDown>& dropDowns()
{
    static const std::vector<DropDown> menus = {
        {L"ID_TOOLBAR_SNAPTOTEMPERED",
         {L"ID_SNAPOPTIONS_SNAPTOMUSICNOTES", L"ID_SNAPOPTIONS_SNAPTOSPECTRALPEAKS", nullptr,
          L"ID_SLIDERS_PIANO_SETS_SLIDER"}},
        {L"ID_TOOLBAR_ANALYZER_SPECTROGRAM",
         {L"ID_DISPLAY_SPECTROGRAM", L"ID_DISPLAY_PITCH_ON_SPECTROGRAM", L"ID_DISPLAY_MEAN_PITCH", nullptr,
          L"ID_DISPLAY_SPECTROGRAM_PEAKS", nullptr, L"ID_VIEW_PIANO", L"ID_VIEW_AMBITUSVIEW", nullptr,
          L"ID_SCALEVERTICAL_SPECTROGRAM", L"ID_SCALEHORIZONTAL_SPECTROGRAM"}},
        {L"ID_TOOLBAR_ANALYZER_SPECTRUM",
         {L"ID_DISPLAY_SPECTRUM", L"ID_DISPLAY_SMOOTHED_SPECTRUM", nullptr, L"ID_DISPLAY_AVERAGESPECTRUM",
          L"ID_DISPLAY_SMOOTHED_AVERAGE_SPECTRA", nullptr, L"ID_DISPLAY_PITCH_ON_SPECTRUM",
          L"ID_DISPLAY_UNFILTERED_SPECTRUM", L"ID_DISPLAY_RESONANCE_CURVE", nullptr,
          L"ID_SPECTRUMCONTEXT_NORMALIZESPECTRUM", nullptr, L"ID_SPECTRUMCONTEXT_LABELHARMONICS",
          L"ID_SPECTRUMCONTEXT_WRITECURSORINFO", nullptr, L"ID_VIEW_SPECTRUM_PIANO", L"ID_VIEW_SPECTRUM_AMBITUSVIEW",
          nullptr, L"ID_SCALEVERTICAL_SPECTRUM", L"ID_SCALEHORIZONTAL_SPECTRUM"}},
    };
    return menus;
}

const std::vector<const wchar_t*>& windowLevelCommands()
{
    static const std::vector<const wchar_t*> commands = {
        L"ID_PROFILES_PROFILE00", L"ID_PROFILES_PROFILE01", L"ID_PROFILES_PROFILE02", L"ID_PROFILES_PROFILE03",
        L"ID_PROFILES_PROFILE04", L"ID_PROFILES_PROFILE05", L"ID_PROFILES_PROFILE06", L"ID_PROFILES_PROFILE07",
        L"ID_PROFILES_PROFILE08", L"ID_PROFILES_PROFILE09", L"ID_PROFILES_PROFILE10", L"ID_PROFILES_PROFILE11",
        L"ID_PROFILES_PROFILE12", L"ID_ZOOMOUT_CURRENT", L"ID_ZOOMIN_CURRENT", L"ID_OPTIONS_ANALYZER",
        L"ID_OPTIONS_ANALYZERVIEW", L"ID_OPTIONS_AUDIO", L"ID_OPTIONS_COLORMAP", L"ID_OPTIONS_DEVICE",
        L"ID_OPTIONS_SCALE", L"ID_OPTIONS_SLIDERS", L"ID_EDIT_REINSERTSILENCE", L"ID_TOOLS_CENTER_ON_RETICULE",
        L"ID_TOGGLE_LANGUAGE", L"ID_FILE_SAVEDATAPOINT", L"ID_MARKER_ADDANDEDIT", L"ID_MARKER_INSERTRANGEMARKER",
        L"ID_MARKERS_ZOOMTOPREVIOUSMARKER", L"ID_MARKERS_ZOOMTONEXTMARKER", L"ID_MARKER_SEARCH",
        L"ID_MARKER_EDITCURRENT", L"ID_MARKER_EDITFILEDESCRIPTION", L"ID_TOOLS_REWIND_PAGE", L"ID_TOOLS_REWIND",
        L"ID_TOOLS_FORWARD", L"ID_TOOLS_FORWARD_PAGE", L"ID_TOOLS_REWIND_START_OF_FILE",
        L"ID_TOOLS_FORWARD_END_OF_FILE", L"ID_VOLUME_INCREASEINPUT", L"ID_VOLUME_DECREASEINPUT",
        L"ID_VOLUME_INCREASEOUTPUT", L"ID_VOLUME_DECREASEOUTPUT", L"ID_NORMALIZESPECTRUM", L"ID_DISPLAY_ANALYZER_OFF",
        L"ID_DISPLAY_SHOWONLYSPECTROGRAM", L"ID_DISPLAY_SHOWONLYSPECTRUM", L"ID_DISPLAY_SHOW_SPECTROGRAM_SPECTRUM",
        L"ID_VIEW_FULLSCREEN", L"ID_TOOLBAR_SCALELINEAR", L"ID_TOOLBAR_SCALELOG", L"ID_WINDOW_NEXT",
        L"ID_WINDOW_PREVIOUS", L"ID_SHOW_CURRENT_NOTE",
    };
    return commands;
}

void apply(MainWindowBase& window)
{
    auto actionOf = [&window](const wchar_t* identifier) { return window.actionById(commandIndexOf(identifier)); };
    for (const DropDown& dropDown : dropDowns()) {
        QAction* owner = actionOf(dropDown.owner);
        if (!owner)
            continue;
        auto* menu = new QMenu(&window);
        for (const wchar_t* entry : dropDown.entries) {
            if (!entry)
                menu->addSeparator();
            else if (QAction* action = actionOf(entry))
                menu->addAction(action);
        }
        // The check marks are brought up to date as the menu opens.
        QObject::connect(menu, &QMenu::aboutToShow, &window, [&window]() { window.updateActions(); });
        owner->setMenu(menu);
    }
    if (QAction* transparent = actionOf(L"ID_TOOLBAR_DRAW_TRANSPARENT"))
        transparent->setToolTip(QCoreApplication::translate("MainWindow", "Transparent sliders"));
    if (QAction* tempered = actionOf(L"ID_TOOLBAR_DRAWTEMPERED"))
        tempered->setToolTip(QCoreApplication::translate("MainWindow", "Draw piano note lines"));
    for (const wchar_t* identifier : windowLevelCommands())
        if (QAction* action = actionOf(identifier))
            window.addAction(action);
}

} // namespace ActionMenus
