#include "widgets/Prompter.h"
#include "widgets/SaveSchemaDialog.h"

#include "foundation/LoadableFromXML.h"
#include "options-gui/BrisantoGraphOptions.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStandardPaths>
#include <QDir>
#include <QTemporaryDir>

namespace {

class FakePrompter : public Prompter
{
public:
    QString getSaveFileName(QWidget*, const QString&, const QString& proposal, const QString& filter) override
    {
        proposals << proposal;
        filters << filter;
        return answer;
    }
    void information(QWidget*, const QString& title, const QString& text) override { infos << title + "|" + text; }
    void warning(QWidget*, const QString& title, const QString& text) override { warnings << title + "|" + text; }

    QString answer;
    QStringList proposals, filters, infos, warnings;
};

// Settings of this process only: the export remembers its folder in the settings store, which
// test processes running side by side would otherwise share.
void usePrivateSettings()
{
    static QTemporaryDir folder;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
}

struct PrompterScope
{
    explicit PrompterScope(Prompter* p) { setPrompter(p); }
    ~PrompterScope() { setPrompter(nullptr); }
};

class TestProfile : public SchemaBase
{
public:
    std::wstring elementName() const override { return L"TestProfile"; }
};

} // namespace

TEST(SaveSchemaDialog, ConfigurationsShowWhatTheCallerAsked)
{
    struct Case {
        bool overwrite, rename, descriptionAndCategory, vowel;
        bool panelShown, overwriteChecked, groupShown, descriptionShown;
        int action;
    } cases[] = {
        // rename / copy of an editable profile with categories
        {false, true, true, false, false, false, true, true, 1},
        // rename / copy of a read-only profile: copy only
        {false, false, false, false, false, false, false, false, 2},
        // save with only the vowel-chart option: both boxes show, overwrite starts checked
        {false, false, true, true, true, true, false, true, 2},
        // save with the overwrite option
        {true, false, true, false, true, true, false, true, 2},
    };
    for (const Case& c : cases) {
        SaveSchemaDialog dialog(L"Name", L"Desc", L"Cat", c.overwrite, c.rename, c.descriptionAndCategory, c.vowel,
                                nullptr, nullptr, nullptr, nullptr);
        const auto& f = dialog.form();
        EXPECT_EQ(!f.overwritePanel->isHidden(), c.panelShown);
        EXPECT_EQ(dialog.overwriteExisting(), c.overwriteChecked);
        EXPECT_EQ(!f.m_setAsDefaultVowelChartProfile->isHidden(), c.vowel);
        EXPECT_EQ(!f.m_groupBox->isHidden(), c.groupShown);
        EXPECT_EQ(!f.m_schemaDescription->isHidden(), c.descriptionShown);
        EXPECT_EQ(dialog.saveAction, c.action);
        EXPECT_TRUE(f.m_titleLabel->isHidden());
        EXPECT_TRUE(f.m_exportToFileButton->isHidden());
        EXPECT_EQ(dialog.schemaName(), QStringLiteral("Name"));
    }
}

TEST(SaveSchemaDialog, CategoryNotInTheListIsAppendedOnce)
{
    const QStringList categories{QStringLiteral("Male"), QStringLiteral("Female")};
    SaveSchemaDialog dialog(L"N", L"", L"Child", false, true, true, false, nullptr, nullptr, &categories, nullptr);
    EXPECT_EQ(dialog.form().m_category->count(), 3);
    EXPECT_EQ(dialog.category(), QStringLiteral("Child"));

    SaveSchemaDialog known(L"N", L"", L"Female", false, true, true, false, nullptr, nullptr, &categories, nullptr);
    EXPECT_EQ(known.form().m_category->count(), 2);
    EXPECT_EQ(known.form().m_category->currentIndex(), 1);

    SaveSchemaDialog empty(L"N", nullptr, nullptr, false, true, true, false, nullptr, nullptr, &categories, nullptr);
    EXPECT_EQ(empty.category(), QString());
    EXPECT_EQ(empty.form().m_category->count(), 3);
}

TEST(SaveSchemaDialog, SaveWithoutActionWarnsAndStaysOpen)
{
    FakePrompter fake;
    PrompterScope scope(&fake);
    SaveSchemaDialog dialog(L"N", L"", L"", false, true, false, false, nullptr, nullptr, nullptr, nullptr);
    dialog.form().m_copyAction->click();
    EXPECT_EQ(dialog.saveAction, 2);
    dialog.form().m_renameAction->click();
    EXPECT_EQ(dialog.saveAction, 1);

    // Neither radio button checked: the dialog refuses to close.
    dialog.form().m_renameAction->setAutoExclusive(false);
    dialog.form().m_renameAction->setChecked(false);
    dialog.tryToSave();
    EXPECT_EQ(dialog.result(), 0);
    ASSERT_EQ(fake.warnings.size(), 1);
    EXPECT_TRUE(fake.warnings[0].contains(QStringLiteral("Please select a Save Action")));
}

TEST(SaveSchemaDialog, ExportWritesTheTypedNameAndRemembersTheFolder)
{
    usePrivateSettings();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QSettings().remove(QStringLiteral("SaveSchemaDialog-lastDir"));
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    ASSERT_TRUE(QDir().mkpath(documents));
    Options::BrisantoGraphOptions::current().showExportedFilesInExplorer = false;
    FakePrompter fake;
    PrompterScope scope(&fake);
    TestProfile profile;

    SaveSchemaDialog dialog(L"Original", L"old", L"", false, false, true, false, nullptr, &profile, nullptr, nullptr);
    ASSERT_FALSE(dialog.form().m_exportToFileButton->isHidden());
    dialog.form().m_schemaName->setText(QStringLiteral("Typed Name"));
    dialog.form().m_schemaDescription->setText(QStringLiteral("new description"));

    fake.answer = dir.filePath(QStringLiteral("exported.qmwp"));
    dialog.form().m_exportToFileButton->click();
    ASSERT_EQ(fake.proposals.size(), 1);
    // The first export starts in the user's documents, never in the folder the program runs in.
    EXPECT_EQ(fake.proposals[0], documents + QStringLiteral("/Typed Name"));
    EXPECT_EQ(fake.filters[0], QStringLiteral("Quorindel Settings (*.qmwp);;All Files (*.*)"));
    EXPECT_EQ(fake.infos.size(), 1);
    EXPECT_EQ(profile.description, L"new description");

    QFile file(fake.answer);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("<TestProfile"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("name=\"Typed Name\""))) << text.toStdString();

    // The next export proposes the remembered folder; a cancelled dialog changes nothing.
    fake.answer.clear();
    dialog.form().m_exportToFileButton->click();
    EXPECT_EQ(fake.proposals[1], dir.path() + QStringLiteral("/Typed Name"));
    EXPECT_EQ(fake.infos.size(), 1);
    dialog.reject();
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("exported.qmwp"))));
}

TEST(SaveSchemaDialog, ExportFailureIsReportedAndTheDialogStays)
{
    usePrivateSettings();
    QTemporaryDir dir;
    Options::BrisantoGraphOptions::current().showExportedFilesInExplorer = false;
    FakePrompter fake;
    PrompterScope scope(&fake);
    TestProfile profile;
    SaveSchemaDialog dialog(L"P", L"", L"", false, false, true, false, nullptr, &profile, nullptr, nullptr);
    // A path below a regular file cannot be written.
    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    fake.answer = dir.filePath(QStringLiteral("file/profile.qmwp"));
    dialog.form().m_exportToFileButton->click();
    EXPECT_EQ(fake.warnings.size(), 1);
    EXPECT_TRUE(fake.infos.isEmpty());
    QSettings().remove(QStringLiteral("SaveSchemaDialog-lastDir"));
}
