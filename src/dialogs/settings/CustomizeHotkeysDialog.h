#pragma once
// The "Keyboard Shortcuts" page: hotkey profiles edited on a private copy of the program's list,
// the shortcut grid of the current profile, and "Add Key" / "Clear Key". An edit of a read-only
// profile goes into a new profile. Applying makes the page's profiles the program's, copies the
// current profile into the table in force and has the main window give its actions their keys.
// GUI thread only.

#include "dialogs/settings/OptionsPage.h"
#include "foundation/SchemaManager.h"
#include "options/HotkeyTable.h"
#include "widgets/FontStyleComboBox.h"
#include "widgets/SchemaEditorBase.h"
#include "widgets/propertygrid/CustomizeUIPropertyCtrl.h"

class CustomizeHotkeysCtrl;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;

namespace Ui {

struct CustomizeHotkeysDialog
{
    void setupUi(QWidget* page);

    QFrame* frame = nullptr;
    QLabel* m_titleLabel = nullptr;
    CustomizeHotkeysCtrl* m_propertyControl = nullptr;
    QWidget* profilePanel = nullptr;
    QLabel* label = nullptr;
    FontStyleComboBox* schemeListCombo = nullptr;
    QPushButton* renameCopyButton = nullptr;
    QPushButton* deleteButton = nullptr;
    QCheckBox* isReadOnlyCheckBox = nullptr;
    QGroupBox* groupBox = nullptr;
    QPushButton* addKeyButton = nullptr;
    QPushButton* clearKeyButton = nullptr;
};

} // namespace Ui

using HotkeyProfileManager = SchemaManager<HotkeySchema, IsNotCategorized, TranslateNames>;

class CustomizeHotkeysDialog : public OptionsPage,
                               public CustomizeUIPropertyCtrl::Client,
                               public SchemaEditorBase<HotkeySchema, FontStyleComboBox, HotkeyProfileManager>,
                               public Ui::CustomizeHotkeysDialog
{
    Q_OBJECT

public:
    explicit CustomizeHotkeysDialog(QWidget* parent);
    ~CustomizeHotkeysDialog() override;

    // Takes the program's profiles again while the page holds no unapplied edit (a profile
    // manager elsewhere may have changed them).
    void updateFromSettings() override;
    void OnOK() override;
    void OnCancel();

    // CustomizeUIPropertyCtrl::Client
    void OnPropertyChanged(QtProperty* property, const QVariant& value) override;

    // SchemaEditorBase
    void updateDialog() override;
    void showSchema(HotkeySchema& record) override;

    void saveExpansionState();

public slots:
    void OnBnClickedSaveScheme();
    void OnBnClickedDeleteScheme();
    void OnBnClickedReadOnly();
    void OnCbnSelchangeScheme();
    void OnBnClickedClearhotkey();
    void OnBnClickedAddKey();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void restoreExpansionState();
    // Shows the current profile again once the running notice has returned.
    void rebuildLater();

    bool rebuildPending = false;
};
