#pragma once
// The "Keyboard Shortcuts" page: hotkey profiles edited on a private copy of the program's list,
// the shortcut grid of the current profile, and "Add Key" / "Clear Key". An edit of a read-only
// profile goes into a new profile. Applying makes the page's profiles the program's, copies the
// current profile into the table in force and has the main window give its actions their keys.
// GUI thread only.

#include "dialogs/settings/ProfileGridPage.h"
#include "foundation/SchemaManager.h"
#include "options-gui/HotkeyTable.h"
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
using HotkeyPageBase = ProfileGridPage<HotkeySchema, HotkeyProfileManager>;

class CustomizeHotkeysDialog : public HotkeyPageBase,
                               public Ui::CustomizeHotkeysDialog
{
    Q_OBJECT

public:
    explicit CustomizeHotkeysDialog(QWidget* parent);
    ~CustomizeHotkeysDialog() override;

    void OnOK() override;

public slots:
    void OnBnClickedSaveScheme();
    void OnBnClickedDeleteScheme();
    void OnBnClickedReadOnly();
    void OnCbnSelchangeScheme();
    void OnBnClickedClearhotkey();
    void OnBnClickedAddKey();

protected:
    const HotkeyProfileManager& programProfiles() const override;
    void showInGrid(HotkeySchema& record) override;
    void readGrid(HotkeySchema& edited) override;
    void takeEdit(HotkeySchema& current, const HotkeySchema& edited) override;
};
