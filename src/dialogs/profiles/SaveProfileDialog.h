#pragma once
// "Save Profile": the short way to keep the live settings as a named settings profile. The user
// types a new name or picks a profile, ticks the setting types to store and saves: the live
// values of those types are written into that profile, the edited list becomes the
// application's and the user's settings file is written. "Advanced Profile Settings..." stores
// the profile without settings and asks the caller to open the profile manager on it. Closing
// the dialog any other way changes nothing. GUI thread only.

#include "options/SettingsSchema.h"
#include "widgets/FontStyleComboBox.h"
#include "widgets/SchemaEditorBase.h"

#include <QDialog>

class ProfileDialogHost;
class QDialogButtonBox;
class QFrame;
class QGroupBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace Ui
{

// The dialog's form: the controls by their fixed object names; texts translate in the context
// "SaveProfileDialog".
struct SaveProfileDialog
{
    void setupUi(QDialog* dialog);

    QLabel* label = nullptr;
    FontStyleComboBox* schemeList = nullptr;
    QFrame* frame = nullptr;
    QGroupBox* groupBox = nullptr;
    QLabel* label_6 = nullptr;
    QListWidget* m_properties = nullptr;
    QPushButton* m_advancedButton = nullptr;
    QDialogButtonBox* buttonBox = nullptr;
};

} // namespace Ui

class SaveProfileDialog : public QDialog,
                          public SchemaEditorBase<SettingsSchema, FontStyleComboBox, SettingsSchemaManager>,
                          public Ui::SaveProfileDialog
{
    Q_OBJECT
public:
    // The host is not owned and outlives the dialog.
    SaveProfileDialog(ProfileDialogHost& host, QWidget* parent);
    ~SaveProfileDialog() override;

    // Stores the checked types under the name in the edit field and, with storeSettings, the live
    // settings of those types. A new name (or the numbered variant of a read-only profile's name)
    // makes a new profile with no category, description or tag; an existing writable profile
    // keeps those and gets only the new types and settings. The list then becomes the
    // application's and the user's settings are saved. False when nothing was stored.
    bool writeProfile(bool storeSettings);
    // Whether the list has a profile of exactly that name, and whether it is read-only (or a
    // factory profile).
    bool findProfile(const std::wstring& name, bool& readOnly) const;

    // The profile shown last: its types give the check marks and stored descriptions.
    SettingsSchema workingSchema;
    // Set when the dialog was closed through "Advanced Profile Settings...".
    bool advancedRequested = false;

public slots:
    void OnCbnSelchangeScheme();
    void OnBnClickedAdvanced();
    void trimProfileName();
    void OnBnClickedWriteSettingsToProfile();
    // The edited list becomes the application's.
    void saveData();
    void OnNMClickProperties(QListWidgetItem* item);
    void ensureProfileNameNotEmpty(const QString& text);
    void OnShowHelp();

protected:
    // SchemaEditorBase
    void updateDialog() override {}
    void showSchema(SettingsSchema& record) override;
    void onSchemaItemAdded(int row, const std::wstring& name, const SettingsSchema& record) override;

private:
    void fillTypeList();
    QString proposedName() const;
    void setProfileName(const QString& name);

    ProfileDialogHost& m_host;
};
