// The "Generate Sound" window opened from the main window's Edit and View commands.
#include "../core/AppTestSupport.h"

#include "app/core/MainWindow.h"
#include "options/CommandIds.h"
#include "tonegen/window/ToneGeneratorDialogBase.h"

#include <QAction>
#include <QCoreApplication>

#include <gtest/gtest.h>

namespace ToneGeneratorCommandsTesting {

// Opens and closes the sound generator by calling the main window's handlers and finds it through
// the static openWindow(). The Edit command opens the window or keeps the open one, while the View
// command closes an open window and otherwise opens one. The test ends with a window open, so
// TearDown deletes it before the base class tears down; with none open, deleting null does
// nothing.
class ToneGeneratorCommands : public AppTest::WindowFixture
{
protected:
    void TearDown() override
    {
        delete ToneGeneratorDialogBase::openWindow();
        WindowFixture::TearDown();
    }
    QAction* action(const wchar_t* identifier) { return window->actionById(commandIndexOf(identifier)); }
};

TEST_F(ToneGeneratorCommands, EditOpensOneWindowAndViewClosesIt)
{
    window->updateActions();
    QAction* open = action(L"ID_EDIT_GENERATESOUND");
    ASSERT_NE(open, nullptr);
    ASSERT_TRUE(open->isEnabled());
    window->OnEditGeneratesound();
    ToneGeneratorDialogBase* first = ToneGeneratorDialogBase::openWindow();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    // A session takes the generated sound.
    EXPECT_TRUE(engine->hasActiveFileSession());
    window->OnEditGeneratesound();
    EXPECT_EQ(ToneGeneratorDialogBase::openWindow(), first);

    QAction* view = action(L"ID_VIEW_SOUNDGENERATOR");
    ASSERT_TRUE(view->isEnabled());
    window->OnViewSoundgenerator();
    // Deletion waits for a posted event, sent here directly. After that openWindow() returns null,
    // and the next View call opens a new window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ToneGeneratorDialogBase::openWindow(), nullptr);
    window->OnViewSoundgenerator();
    EXPECT_NE(ToneGeneratorDialogBase::openWindow(), nullptr);
}

} // namespace ToneGeneratorCommandsTesting
