// The folder and file-name fields of an export dialog: hand edits clear the use-recording boxes,
// finished edits reach the names record, browsing and saving go through the prompter, the recent
// folders are kept newest first, and the location check reports every fault.
#include "widgets/ExportFileNamesController.h"

#include "options/ExportOptions.h"
#include "widgets/Prompter.h"
#include "widgets/RecentList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace ExportFileNamesControllerTestDetail {

class NamesPrompter : public Prompter
{
public:
    QString getSaveFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    void information(QWidget*, const QString&, const QString&) override {}
    void warning(QWidget*, const QString& title, const QString& text) override { warnings << title + "|" + text; }
    QString getExistingDirectory(QWidget*, const QString&, const QString&) override { return folder; }
    QString getSaveFileNameWithoutConfirmation(QWidget*, const QString&, const QString&, const QString& f) override
    {
        filters << f;
        return saveAs;
    }

    QString folder, saveAs;
    QStringList warnings, filters;
};

class ExportFileNamesControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setPrompter(&fake);
        folderCombo->setEditable(true);
        names.exportPath = QStringLiteral("/old");
        names.baseName = QStringLiteral("dataExport.xlsx");
        controller = new ExportFileNamesController(&window, folderCombo, browse, useFolder, nameEdit, saveAs, useName,
                                                   &names, &recent, QStringLiteral("xlsx"), {QStringLiteral("xlsx")},
                                                   QStringLiteral("Spreadsheets (*.xlsx)"));
        controller->connectControls();
    }
    void TearDown() override { setPrompter(nullptr); }

    NamesPrompter fake;
    QWidget window;
    QComboBox* folderCombo = new QComboBox(&window);
    QPushButton* browse = new QPushButton(&window);
    QCheckBox* useFolder = new QCheckBox(&window);
    QLineEdit* nameEdit = new QLineEdit(&window);
    QPushButton* saveAs = new QPushButton(&window);
    QCheckBox* useName = new QCheckBox(&window);
    Options::ExportDataOptions names;
    RecentList recent{StoredSettings::Key<QStringList>("exportTestFolders"), 3};
    ExportFileNamesController* controller = nullptr;
    QTemporaryDir dir;
};

TEST_F(ExportFileNamesControllerTest, HandEditsClearTheBoxesAndFinishedNamesGetTheExtension)
{
    EXPECT_EQ(names.defaultExtension, QStringLiteral("xlsx"));
    EXPECT_TRUE(useName->isChecked());
    QSignalSpy nameChanges(controller, &ExportFileNamesController::fileNameChanged);
    nameEdit->setText(QStringLiteral("t"));
    EXPECT_FALSE(useName->isChecked()) << "one letter unchecks the box at once";
    EXPECT_FALSE(names.useRecordingFilename);
    EXPECT_EQ(names.baseName, QStringLiteral("dataExport.xlsx")) << "the record waits for the edit to finish";
    nameEdit->setText(QStringLiteral("take.csv"));
    emit nameEdit->editingFinished();
    EXPECT_EQ(names.baseName, QStringLiteral("take.xlsx"));
    EXPECT_EQ(nameEdit->text(), QStringLiteral("take.xlsx"));
    ASSERT_EQ(nameChanges.count(), 1);
    EXPECT_FALSE(nameChanges.at(0).at(0).toBool());

    useName->click();
    EXPECT_TRUE(names.useRecordingFilename);
    EXPECT_TRUE(nameChanges.last().at(0).toBool()) << "the box asks the owner to refill the field";

    folderCombo->setCurrentText(QStringLiteral("/new/place"));
    EXPECT_FALSE(useFolder->isChecked());
    emit folderCombo->lineEdit()->editingFinished();
    EXPECT_EQ(names.exportPath, QStringLiteral("/new/place"));
}

TEST_F(ExportFileNamesControllerTest, BrowsingAndSavingGoThroughThePrompter)
{
    QSignalSpy folderChanges(controller, &ExportFileNamesController::outputFolderChanged);
    folderCombo->setCurrentText(QStringLiteral("/same"));
    folderChanges.clear();
    fake.folder = QStringLiteral("/same");
    browse->click();
    EXPECT_EQ(folderChanges.count(), 0) << "the folder already shown changes nothing";
    fake.folder = dir.path();
    browse->click();
    EXPECT_EQ(names.exportPath, dir.path());
    EXPECT_FALSE(names.useRecordingFolder);
    ASSERT_EQ(folderChanges.count(), 1);
    EXPECT_FALSE(folderChanges.at(0).at(0).toBool());

    fake.saveAs = dir.filePath(QStringLiteral("chosen.xlsx"));
    saveAs->click();
    EXPECT_EQ(fake.filters, QStringList{"Spreadsheets (*.xlsx)"});
    EXPECT_EQ(nameEdit->text(), QStringLiteral("chosen.xlsx"));
    EXPECT_EQ(names.baseName, QStringLiteral("chosen.xlsx"));
    EXPECT_FALSE(useName->isChecked());
    EXPECT_FALSE(useFolder->isChecked());
}

TEST_F(ExportFileNamesControllerTest, LocationCheckCreatesFoldersAndReportsFaults)
{
    const QString noFolder = QStringLiteral("Please specify a folder for exporting data.");
    const QString noName = QStringLiteral("Please specify a filename.");
    folderCombo->setCurrentText(QString());
    EXPECT_FALSE(controller->checkOutputLocation(noFolder, noName));
    folderCombo->setCurrentText(dir.filePath(QStringLiteral("made/here")));
    nameEdit->setText(QString());
    EXPECT_FALSE(controller->checkOutputLocation(noFolder, noName));
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("made/here"))).isDir());
    nameEdit->setText(QStringLiteral("x.xlsx"));
    EXPECT_TRUE(controller->checkOutputLocation(noFolder, noName));
    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    folderCombo->setCurrentText(dir.filePath(QStringLiteral("file/sub")));
    EXPECT_FALSE(controller->checkOutputLocation(noFolder, noName));
    EXPECT_EQ(fake.warnings,
              (QStringList{"Error|" + noFolder, "Error|" + noName,
                           "Error|The output folder cannot be created or is not writable:\n" +
                               dir.filePath(QStringLiteral("file/sub"))}));
}

TEST_F(ExportFileNamesControllerTest, FillingTheRecentFoldersKeepsTheRecordingsFolder)
{
    recent.settingsKey.remove();
    recent.addToRecentList(QStringLiteral("/somewhere"));
    names.useRecordingFolder = true;
    controller->connectControls();
    ASSERT_TRUE(useFolder->isChecked());
    controller->fillFolderCombo();
    EXPECT_EQ(folderCombo->count(), 1);
    EXPECT_TRUE(useFolder->isChecked());
    EXPECT_TRUE(names.useRecordingFolder);
    recent.settingsKey.remove();
}

TEST(RecentList, NewestFirstWithoutCopiesAndCutToItsLength)
{
    const RecentList list(StoredSettings::Key<QStringList>("recentListTest"), 3);
    list.settingsKey.remove();
    for (const char* folder : {"/a", "/b", "/c", "/a", "/d"})
        list.addToRecentList(QString::fromLatin1(folder));
    EXPECT_EQ(list.entries(), (QStringList{"/d", "/a", "/c"}));

    QWidget window;
    QComboBox combo(&window);
    combo.setEditable(true);
    QLineEdit edit(&window);
    QCheckBox a(&window), b(&window);
    QPushButton c(&window), d(&window);
    ExportFileNames names;
    RecentList recent(StoredSettings::Key<QStringList>("recentListTest"), 3);
    ExportFileNamesController controller(&window, &combo, &c, &a, &edit, &d, &b, &names, &recent, QString(), {}, {});
    controller.fillFolderCombo();
    EXPECT_EQ(combo.count(), 3);
    combo.setCurrentText(QStringLiteral("/c"));
    controller.rememberFolder();
    EXPECT_EQ(recent.entries(), (QStringList{"/c", "/d", "/a"}));
}

// A full path typed as the name moves the output folder there and leaves only the file's name in
// the field; a relative name stays a name inside the folder shown.
TEST_F(ExportFileNamesControllerTest, AFullPathTypedAsTheNameMovesTheFolder)
{
    folderCombo->setCurrentText(dir.path());
    emit folderCombo->lineEdit()->editingFinished();
    QSignalSpy folderChanges(controller, &ExportFileNamesController::outputFolderChanged);
    const QString elsewhere = dir.filePath(QStringLiteral("a/out"));
    nameEdit->setText(elsewhere + QStringLiteral("/win.xlsx"));
    emit nameEdit->editingFinished();
    EXPECT_EQ(nameEdit->text(), QStringLiteral("win.xlsx"));
    EXPECT_EQ(folderCombo->currentText(), elsewhere);
    EXPECT_EQ(names.exportPath, elsewhere);
    EXPECT_EQ(names.filePathFor(ExportFileNames::ExportContext(QString(), QString())),
              elsewhere + QStringLiteral("/win.xlsx"));
    EXPECT_EQ(folderChanges.count(), 1);

    // Typed and confirmed at once, without the field losing the focus first.
    nameEdit->setText(dir.filePath(QStringLiteral("b/take.xlsx")));
    EXPECT_TRUE(controller->checkOutputLocation(QStringLiteral("no folder"), QStringLiteral("no name")));
    EXPECT_EQ(names.exportPath, dir.filePath(QStringLiteral("b")));
    EXPECT_EQ(names.baseName, QStringLiteral("take.xlsx"));
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("b"))).isDir());

    // A folder alone moves the folder and keeps the name.
    nameEdit->setText(dir.filePath(QStringLiteral("c/")));
    emit nameEdit->editingFinished();
    EXPECT_EQ(names.exportPath, dir.filePath(QStringLiteral("c")));
    EXPECT_EQ(nameEdit->text(), QStringLiteral("take.xlsx"));

    nameEdit->setText(QStringLiteral("sub/win.xlsx"));
    emit nameEdit->editingFinished();
    EXPECT_EQ(names.exportPath, dir.filePath(QStringLiteral("c")));
    EXPECT_EQ(names.filePathFor(ExportFileNames::ExportContext(QString(), QString())),
              dir.filePath(QStringLiteral("c/sub/win.xlsx")));
}

} // namespace ExportFileNamesControllerTestDetail
