// The main window's additions to its command actions: the drop-down menus of the snap,
// spectrogram and spectrum buttons with their entries in order, opening one brings the check
// marks up to date, the two tool tips, and the actions the window carries for their shortcuts.
#include "../core/AppTestSupport.h"

#include "app/window/ActionMenus.h"

#include "options/BrisantoGraphOptions.h"
#include "options/CommandIds.h"
#include "options/WindowLayout.h"

#include <QAction>
#include <QMenu>

namespace ActionMenusTestDetail {

class MenusFixture : public AppTest::WindowFixture
{
protected:
    QAction* action(const wchar_t* identifier) { return window->actionById(commandIndexOf(identifier)); }
    // The menu's entries as identifiers, "-" for a separator.
    static QStringList entries(QMenu* menu)
    {
        QStringList list;
        for (QAction* a : menu->actions())
            list << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
        return list;
    }
};

} // namespace ActionMenusTestDetail

using ActionMenusTest = ActionMenusTestDetail::MenusFixture;

TEST_F(ActionMenusTest, TheThreeButtonsCarryTheirMenusWithTheEntriesInOrder)
{
    struct Case
    {
        const wchar_t* owner;
        QStringList expected;
    };
    const Case cases[] = {
        {L"ID_TOOLBAR_SNAPTOTEMPERED",
         {"ID_SNAPOPTIONS_SNAPTOMUSICNOTES", "ID_SNAPOPTIONS_SNAPTOSPECTRALPEAKS", "-", "ID_SLIDERS_PIANO_SETS_SLIDER"}},
        {L"ID_TOOLBAR_ANALYZER_SPECTROGRAM",
         {"ID_DISPLAY_SPECTROGRAM", "ID_DISPLAY_PITCH_ON_SPECTROGRAM", "ID_DISPLAY_MEAN_PITCH", "-",
          "ID_DISPLAY_SPECTROGRAM_PEAKS", "-", "ID_VIEW_PIANO", "ID_VIEW_AMBITUSVIEW", "-",
          "ID_SCALEVERTICAL_SPECTROGRAM", "ID_SCALEHORIZONTAL_SPECTROGRAM"}},
        {L"ID_TOOLBAR_ANALYZER_SPECTRUM",
         {"ID_DISPLAY_SPECTRUM", "ID_DISPLAY_SMOOTHED_SPECTRUM", "-", "ID_DISPLAY_AVERAGESPECTRUM",
          "ID_DISPLAY_SMOOTHED_AVERAGE_SPECTRA", "-", "ID_DISPLAY_PITCH_ON_SPECTRUM", "ID_DISPLAY_UNFILTERED_SPECTRUM",
          "ID_DISPLAY_RESONANCE_CURVE", "-", "ID_SPECTRUMCONTEXT_NORMALIZESPECTRUM", "-",
          "ID_SPECTRUMCONTEXT_LABELHARMONICS", "ID_SPECTRUMCONTEXT_WRITECURSORINFO", "-", "ID_VIEW_SPECTRUM_PIANO",
          "ID_VIEW_SPECTRUM_AMBITUSVIEW", "-", "ID_SCALEVERTICAL_SPECTRUM", "ID_SCALEHORIZONTAL_SPECTRUM"}},
    };
    for (const Case& c : cases) {
        QAction* owner = action(c.owner);
        ASSERT_NE(owner, nullptr);
        QMenu* menu = owner->menu<QMenu*>();
        ASSERT_NE(menu, nullptr) << QString::fromWCharArray(c.owner).toStdString();
        EXPECT_EQ(menu->parent(), window.get());
        EXPECT_EQ(entries(menu), c.expected) << QString::fromWCharArray(c.owner).toStdString();
        // The entries are the command actions themselves, so shortcuts and handlers are shared.
        EXPECT_EQ(menu->actions().first(), window->actionById(commandIndexOf(c.expected.first().toStdWString().c_str())));
    }
}

TEST_F(ActionMenusTest, OpeningADropDownBringsItsCheckMarksUpToDate)
{
    QMenu* menu = action(L"ID_TOOLBAR_ANALYZER_SPECTROGRAM")->menu<QMenu*>();
    ASSERT_NE(menu, nullptr);
    QAction* vertical = action(L"ID_SCALEVERTICAL_SPECTROGRAM");
    for (bool on : {true, false}) {
        engine->options().windowLayout.spectrogramFrequencyVertical = on;
        emit menu->aboutToShow();
        EXPECT_EQ(vertical->isChecked(), on);
    }
}

TEST_F(ActionMenusTest, SliderButtonsGetTheirToolTipsAndTheWindowCarriesTheShortcutActions)
{
    EXPECT_EQ(action(L"ID_TOOLBAR_DRAW_TRANSPARENT")->toolTip(), QStringLiteral("Transparent sliders"));
    EXPECT_EQ(action(L"ID_TOOLBAR_DRAWTEMPERED")->toolTip(), QStringLiteral("Draw piano note lines"));
    const QList<QAction*> carried = window->actions();
    int found = 0;
    for (const wchar_t* identifier : ActionMenus::windowLevelCommands()) {
        QAction* a = action(identifier);
        if (!a)
            continue;
        ++found;
        EXPECT_TRUE(carried.contains(a)) << QString::fromWCharArray(identifier).toStdString();
    }
    EXPECT_GE(found, 13) << "at least the thirteen profile commands have actions";
    EXPECT_TRUE(carried.contains(action(L"ID_PROFILES_PROFILE00")));
    EXPECT_TRUE(carried.contains(action(L"ID_TOOLBAR_SCALELOG")));
}
