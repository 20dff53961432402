// The main window's update rules of the editing, scale and vibrato commands, run through the
// window's update pass, and the vibrato curve commands that always leave a curve shown.
#include "../core/AppTestSupport.h"

#include "dialogs/settings/OptionsSheet.h"
#include "engine/control/facade/AppEngine.h"
#include "engine/store/storage/FileManager.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/CommandIds.h"
#include "options/EggVibratoSettings.h"
#include "options/LinLogConverter.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>

namespace ToolbarControlsTestDetail {
// Defined in ToolbarControlsTest.cpp, so both files must be linked into the same test program and
// the signatures must stay the same.
bool writeStereoWav(const QString& path);
}

namespace UpdateRulesTestDetail {

// Looks up commands by identifier and reads their state after an update pass. The identifier must
// belong to a command that has an action, because the helpers use the result directly.
class RulesFixture : public AppTest::WindowFixture
{
protected:
    QAction* action(const wchar_t* identifier) { return window->actionById(commandIndexOf(identifier)); }
    // The update pass runs first, so the answer reflects the document and options as they are now
    // and not the state left by an earlier pass.
    bool enabled(const wchar_t* identifier)
    {
        window->updateActions();
        return action(identifier)->isEnabled();
    }
    // An action that is not checkable counts as unchecked.
    bool checked(const wchar_t* identifier)
    {
        window->updateActions();
        return action(identifier)->isCheckable() && action(identifier)->isChecked();
    }
    // Returns null if the file can't be written or opened, so tests assert on the result first.
    FileSession* open(const QString& name, bool stereo)
    {
        const QString file = path(name);
        const bool written = stereo ? ToolbarControlsTestDetail::writeStereoWav(file) : AppTest::writeWav(file);
        return written && window->openFile(file, 0, 0) ? engine->currentFileSession() : nullptr;
    }
    // A reference to the engine's own settings, so changes made through it are what the update
    // rules read.
    Options::VibratoDisplaySettings& vibrato() { return engine->options().vibratoDisplay; }
};

} // namespace UpdateRulesTestDetail

using UpdateRules = UpdateRulesTestDetail::RulesFixture;

TEST_F(UpdateRules, WithoutADocumentTheEditingCommandsAreDisabled)
{
    for (const wchar_t* identifier : {L"ID_EDIT_CLEAR", L"ID_EDIT_CLEAR_ALL", L"ID_EDIT_SPLIT_STEREO",
                                      L"ID_MARKER_SET_LTAS", L"ID_WINDOW_NEWWINDOWOFCURRENTFILE"}) {
        EXPECT_FALSE(enabled(identifier)) << QString::fromWCharArray(identifier).toStdString();
    }
    // The range editor needs no document, only its settings page.
    action(L"ID_EDITFUNDAMENTALRANGESCHEME")->setEnabled(!OptionsSheet::hasPageFor(10));
    // The action was first set to the opposite of the expected state, so this holds only if the
    // update pass really sets it.
    EXPECT_EQ(enabled(L"ID_EDITFUNDAMENTALRANGESCHEME"), OptionsSheet::hasPageFor(10));
}

TEST_F(UpdateRules, AMonoFileEnablesWholeFileCommandsAndASelectionEnablesClearing)
{
    FileSession* session = open(QStringLiteral("mono.wav"), false);
    ASSERT_NE(session, nullptr);
    EXPECT_TRUE(enabled(L"ID_EDIT_CLEAR_ALL"));
    EXPECT_TRUE(enabled(L"ID_WINDOW_NEWWINDOWOFCURRENTFILE"));
    EXPECT_FALSE(enabled(L"ID_EDIT_SPLIT_STEREO"));
    // A range that starts and ends at 0 is empty and counts as no selection.
    session->setSelection(FrameRange(0, 0));
    EXPECT_FALSE(enabled(L"ID_EDIT_CLEAR"));
    EXPECT_FALSE(enabled(L"ID_MARKER_SET_LTAS"));
    session->setSelection(FrameRange(100, 2000));
    EXPECT_TRUE(enabled(L"ID_EDIT_CLEAR"));
    EXPECT_TRUE(enabled(L"ID_MARKER_SET_LTAS"));
}

TEST_F(UpdateRules, AStereoFileEnablesSplitting)
{
    ASSERT_NE(open(QStringLiteral("stereo.wav"), true), nullptr);
    EXPECT_TRUE(enabled(L"ID_EDIT_SPLIT_STEREO"));
}

TEST_F(UpdateRules, PasteWaitsForTheStartUpEvenWithSoundOnTheClipboard)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    ASSERT_NE(clipboard, nullptr);
    // The clipboard takes ownership of the data, so it is not deleted here.
    auto* data = new QMimeData;
    data->setData(QStringLiteral("audio/wav"), QByteArray("RIFF....WAVE sound and a cookie 12345678"));
    clipboard->setMimeData(data);
    // Lets pending clipboard notifications arrive before the command's state is read.
    QCoreApplication::processEvents();
    // The window has not been shown yet, so paste stays disabled although the clipboard already
    // holds audio.
    EXPECT_FALSE(window->firstShowHandled());
    EXPECT_FALSE(enabled(L"ID_EDIT_PASTE"));

    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QCoreApplication::processEvents();
    ASSERT_TRUE(window->firstShowHandled());
    EXPECT_TRUE(enabled(L"ID_EDIT_PASTE"));

    // Replaces the audio data with text; with the start-up done, the clipboard alone now decides.
    clipboard->setText(QStringLiteral("no sound"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(enabled(L"ID_EDIT_PASTE"));
}

TEST_F(UpdateRules, LinearAndLogarithmicAreNeverBothChecked)
{
    LinLogConverter& converter = engine->linLogConverter();
    // Going back to 0 at the end tests the switch in both directions, so neither check mark may
    // linger from the mode before.
    for (int mode : {0, 1, 0}) {
        converter.setScaleMode(mode, false);
        const bool linear = checked(L"ID_TOOLBAR_SCALELINEAR");
        const bool logarithmic = checked(L"ID_TOOLBAR_SCALELOG");
        EXPECT_NE(linear, logarithmic) << "mode " << mode;
        EXPECT_EQ(linear, mode == 0);
    }
}

// Each command flips its own curve, and if that would leave none shown, the other is switched on.
// From rate only, the rate command therefore gives extent only; a second call adds rate again, so
// both are shown.
TEST_F(UpdateRules, VibratoCommandsAlwaysLeaveACurveShown)
{
    engine->options().windowLayout.setVisibilityBit(Options::WindowLayout::VibratoViewBit, true);
    vibrato().setShowRate(true);
    vibrato().setShowExtent(false);
    window->OnVibratoRate();
    EXPECT_FALSE(vibrato().showRate);
    EXPECT_TRUE(vibrato().showExtent);
    EXPECT_FALSE(checked(L"ID_VIBRATO_RATE"));
    EXPECT_TRUE(checked(L"ID_VIBRATO_EXTENT"));

    window->OnVibratoRate();
    EXPECT_TRUE(vibrato().showRate);
    EXPECT_TRUE(vibrato().showExtent);

    // From both curves shown, rate goes off first and leaves extent alone. Turning extent off
    // would then leave nothing, so rate comes back.
    window->OnVibratoRate();
    window->OnVibratoExtent();
    EXPECT_TRUE(vibrato().showRate) << "turning the last curve off brings the other back";
    EXPECT_FALSE(vibrato().showExtent);
    EXPECT_TRUE(checked(L"ID_VIBRATO_RATE"));
}
