// The window-size dialog: presets follow the typed size, swapping, the custom size, and what is
// remembered in the image export options on OK and Cancel.
#include "widgets/SetWindowSizeDialog.h"

#include "engine/store/database/MarkerDB.h"
#include "engine/control/facade/AppEngine.h"
#include "options/ExportOptions.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace SetWindowSizeDialogTestDetail {

// Gives each test its own marker database in a temporary folder, so no remembered size carries
// over. The dialogs are handed no options, yet they show what options() holds, so the engine must
// exist before one is built.
class SetWindowSizeDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QStandardPaths::setTestModeEnabled(true);
        // A fatal failure in SetUp also skips the test body, which could not run without the
        // folder and the database.
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(db.openOrCreateFileMarkerDB(dir.filePath(QStringLiteral("hxMetaData.db")).toStdWString()));
        engine = std::make_unique<AppEngine>(false, true);
        engine->createImplementation(false, &db);
    }
    // Runs before the members are destroyed, so the engine goes while the database it was given by
    // address still exists.
    void TearDown() override { engine.reset(); }

    // Replaces a field's text the way typing does.
    static void type(QLineEdit* edit, const QString& text)
    {
        // With the old text selected the first key replaces it; otherwise the new digits would
        // join the old ones.
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }

    Options::ImageExportOptions& options() { return engine->imageExportOptions(); }

    QTemporaryDir dir;
    MarkerDB db;
    std::unique_ptr<AppEngine> engine;
};

TEST_F(SetWindowSizeDialogTest, AFirstRunShowsZeroByZeroAsCustom)
{
    SetWindowSizeDialog dialog(nullptr);
    EXPECT_EQ(dialog.m_width->text(), QStringLiteral("0"));
    EXPECT_EQ(dialog.m_height->text(), QStringLiteral("0"));
    EXPECT_TRUE(dialog.m_customRadio->isChecked());
    // The width starts selected, so typing replaces the 0.
    EXPECT_EQ(dialog.m_width->selectedText(), QStringLiteral("0"));
}

TEST_F(SetWindowSizeDialogTest, TypedSizesCheckTheMatchingPreset)
{
    // Set before the dialog is built, which takes its first size from here.
    options().lastRequestedWidth = 1000;
    options().lastRequestedHeight = 1080;
    SetWindowSizeDialog dialog(nullptr);
    EXPECT_TRUE(dialog.m_customRadio->isChecked());
    // Only the width is typed: with the stored height of 1080 it completes 1920 x 1080.
    type(dialog.m_width, QStringLiteral("1920"));
    EXPECT_TRUE(dialog.m_fullHDRadio->isChecked());
    EXPECT_FALSE(dialog.m_customRadio->isChecked());
    // One more than the HD width, so near misses stay custom.
    type(dialog.m_width, QStringLiteral("1281"));
    EXPECT_TRUE(dialog.m_customRadio->isChecked());
    type(dialog.m_width, QStringLiteral("abc"));
    // The dialog's width() is the typed size, not the widget's width in pixels. Text that is no
    // number reads as 0.
    EXPECT_EQ(dialog.width(), 0);
    EXPECT_TRUE(dialog.m_customRadio->isChecked());
    type(dialog.m_width, QStringLiteral("3840"));
    type(dialog.m_height, QStringLiteral("2160"));
    EXPECT_TRUE(dialog.m_4kRadio->isChecked());
}

TEST_F(SetWindowSizeDialogTest, SwapAndPresetsBecomeTheCustomSize)
{
    SetWindowSizeDialog dialog(nullptr);
    dialog.m_hdRadio->click();
    EXPECT_EQ(dialog.width(), 1280);
    EXPECT_EQ(dialog.height(), 720);
    EXPECT_TRUE(dialog.m_hdRadio->isChecked());
    // 1280 x 720 becomes 720 x 1280, which matches no preset.
    dialog.m_swapDimensionsButton->click();
    EXPECT_EQ(dialog.width(), 720);
    EXPECT_EQ(dialog.height(), 1280);
    EXPECT_TRUE(dialog.m_customRadio->isChecked());

    dialog.m_4kRadio->click();
    dialog.m_customRadio->click();
    EXPECT_EQ(dialog.width(), 3840);
    EXPECT_EQ(dialog.height(), 2160);
    // Once a field is edited, "Custom:" brings the edited size back.
    type(dialog.m_height, QStringLiteral("500"));
    dialog.m_fullHDRadio->click();
    EXPECT_EQ(dialog.width(), 1920);
    dialog.m_customRadio->click();
    // The typed 3840 x 500 is gone: the click on full HD replaced it with 1920 x 1080.
    EXPECT_EQ(dialog.width(), 1920) << "choosing a preset also made it the custom size";
    EXPECT_EQ(dialog.height(), 1080);
}

TEST_F(SetWindowSizeDialogTest, OkStoresTheFieldsAndCancelLeavesTheStoredSize)
{
    options().lastRequestedWidth = 800;
    options().lastRequestedHeight = 600;
    {
        SetWindowSizeDialog dialog(nullptr);
        EXPECT_EQ(dialog.width(), 800);
        EXPECT_EQ(dialog.height(), 600);
        // The fields now show 1280 x 720, so a Cancel that stored them would be noticed below.
        dialog.m_hdRadio->click();
        dialog.buttonBox->button(QDialogButtonBox::Cancel)->click();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    EXPECT_EQ(options().lastRequestedWidth, 800);
    EXPECT_EQ(options().lastRequestedHeight, 600);
    {
        SetWindowSizeDialog dialog(nullptr);
        type(dialog.m_width, QStringLiteral("1234"));
        type(dialog.m_height, QStringLiteral("x"));
        dialog.buttonBox->button(QDialogButtonBox::Ok)->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_EQ(options().lastRequestedWidth, 1234);
    // The "x" is stored as 0; the earlier 600 is not kept.
    EXPECT_EQ(options().lastRequestedHeight, 0);
}

} // namespace SetWindowSizeDialogTestDetail
