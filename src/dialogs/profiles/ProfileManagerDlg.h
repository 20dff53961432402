#pragma once
// "Profile Settings": the modal dialog in which the user manages the settings profiles: picks
// and activates one, creates, renames, copies and deletes them, makes them read-only, edits their
// category and description, gives one a keyboard shortcut, chooses the setting types it stores,
// writes the live settings into it, and exports and imports profile files. It edits a copy of the
// application's list, which becomes the application's list whenever the dialog closes (in any
// way, Escape included) and when settings are written into a profile. Shortcut changes go to the
// shortcuts in force at once. GUI thread only.

#include "options/SettingsSchema.h"
#include "widgets/FontStyleComboBox.h"
#include "widgets/SchemaEditorBase.h"

#include <QDialog>

class ClickableLabel;
class ProfileDialogHost;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QFrame;
class QGridLayout;
class QGroupBox;
class QKeySequenceEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace Ui
{

// The dialog's form: the controls by their fixed object names; texts translate in the context
// "ProfileManagerDlg".
struct ProfileManagerDlg
{
    void setupUi(QDialog* dialog);

    QVBoxLayout* outerLayout = nullptr;
    QGridLayout* gridLayout_3 = nullptr;
    QLabel* label = nullptr;
    FontStyleComboBox* schemeList = nullptr;
    QPushButton* m_activateProfileButton = nullptr;
    QPushButton* createSchemeButton = nullptr;
    QPushButton* saveSchemeButton = nullptr;
    QPushButton* deleteSchemeButton = nullptr;
    QCheckBox* isReadOnlyCheckbox = nullptr;
    QFrame* frame = nullptr;
    QGroupBox* groupBox = nullptr;
    QGridLayout* contentLayout = nullptr;
    QLabel* label_2 = nullptr;
    QLineEdit* m_profileName = nullptr;
    QLabel* label_3 = nullptr;
    QComboBox* m_categoryCtrl = nullptr;
    QLabel* label_4 = nullptr;
    QPlainTextEdit* m_descriptionCtrl = nullptr;
    QLabel* label_5 = nullptr;
    QKeySequenceEdit* m_hotkey = nullptr;
    QPushButton* m_clearKeyButton = nullptr;
    QLabel* label_6 = nullptr;
    QPushButton* m_importFromFileButton = nullptr;
    QPushButton* m_exportToFileButton = nullptr;
    QListWidget* m_properties = nullptr;
    QLabel* label_9 = nullptr;
    ClickableLabel* m_checkTypesAll = nullptr;
    ClickableLabel* m_checkTypesNone = nullptr;
    QPushButton* m_writeSettingsToProfileButton = nullptr;
    QDialogButtonBox* helpButtonWin = nullptr;
};

} // namespace Ui

class ProfileManagerDlg : public QDialog,
                          public SchemaEditorBase<SettingsSchema, FontStyleComboBox, SettingsSchemaManager>,
                          public Ui::ProfileManagerDlg
{
    Q_OBJECT
public:
    // The host is not owned and outlives the dialog.
    ProfileManagerDlg(ProfileDialogHost& host, QWidget* parent);
    ~ProfileManagerDlg() override;

    // Reads a profile file into list (see ProfileExchange::importInto) and, with showMessage,
    // reports the profile now current. A file that cannot be read is logged and reported and
    // changes nothing; an empty file does nothing. Answers whether a profile was read.
    static bool importProfile(const QString& path, SettingsSchemaManager& list, bool showMessage);

    // The own category the dialog keeps for the profile shown: set once the user left the
    // category field with a text of their own; checking types then no longer rewrites it.
    bool categoryEdited = false;

public slots:
    void OnBnClickedSaveScheme();
    void OnBnClickedDeleteScheme();
    void OnBnClickedReadOnly();
    void OnCbnSelchangeScheme();
    void OnBnClickedSelectall();
    void OnBnClickedSelectNone();
    void OnShowHelp();
    void OnBnClickedActivateProfile();
    void OnBnClickedWriteSettingsToProfile();
    // The dialog is closing: the list becomes the application's, the shortcuts are applied.
    void saveData();
    void OnBnClickedCreateNew();
    void OnEnKillfocusCategory();
    void OnEnKillfocusDescription();
    void OnNMClickProperties(QListWidgetItem* item);
    void OnBnClickedImportfromfile();
    void OnBnClickedExporttofile();
    void OnHotkeyChanged();
    void OnBnClickedClearhotkey();

public:
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

    // SchemaEditorBase
    void updateDialog() override {}
    void showSchema(SettingsSchema& record) override;
    void onNoSchemaSelected() override;
    void onSchemaItemAdded(int row, const std::wstring& name, const SettingsSchema& record) override;

private:
    // The profile shown, when it may be edited (neither read-only nor a factory profile).
    SettingsSchema* writableProfile() const;
    void enableProfileControls(bool writable);
    void fillTypeList();
    void showDefaultCategory();
    // Keeps the current keyboard-shortcut profile in step with the shortcuts in force.
    void syncHotkeyProfile();
    void hotkeysChanged();

    ProfileDialogHost& m_host;
};
