#include "app/window/ActionMenus.h"

#include "app/core/MainWindowBase.h"

#include "options/CommandIds.h"
#include "options/CommandList.h"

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
#define QD_KEY_SCOPE(P, index, Name, identifier, route, menu, separator, strip, tile, hotkeyRow, hotkeyName, scope, ...) \
    QD_KEY_SCOPE_##scope(identifier)
#define QD_KEY_SCOPE_WindowKey(identifier) L## #identifier,
#define QD_KEY_SCOPE_MenuKey(identifier)
    static const std::vector<const wchar_t*> commands = {QD_COMMAND_LIST(QD_KEY_SCOPE, ~)};
#undef QD_KEY_SCOPE
#undef QD_KEY_SCOPE_WindowKey
#undef QD_KEY_SCOPE_MenuKey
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
