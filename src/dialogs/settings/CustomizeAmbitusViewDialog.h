#pragma once
// The "Fundamental Ranges" page: voice-range profiles edited on a private copy of the program's
// list, the grid of the selected profile with one group per range, buttons that add, remove and
// reorder ranges, and the profile panel with its category rows. An edit of a read-only profile
// goes into a new profile. Applying makes the page's profiles the program's and tells the views.
// GUI thread only.

#include "dialogs/settings/OptionsPage.h"
#include "dialogs/settings/ProfileEditing.h"
#include "options/VoiceRanges.h"
#include "widgets/FontStyleComboBox.h"
#include "widgets/propertygrid/CustomizeUIPropertyCtrl.h"

class CustomizeAmbitusDataCtrl;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;

namespace Ui {

struct CustomizeAmbitusViewDialog
{
    void setupUi(QWidget* page);

    QFrame* frame = nullptr;
    QLabel* m_titleLabel = nullptr;
    QLabel* m_hideCategoryLabel = nullptr;
    CustomizeAmbitusDataCtrl* m_propertyControl = nullptr;
    QWidget* profilePanel = nullptr;
    QLabel* label = nullptr;
    FontStyleComboBox* schemeListCombo = nullptr;
    QPushButton* renameCopyButton = nullptr;
    QPushButton* deleteButton = nullptr;
    QCheckBox* isReadOnlyCheckBox = nullptr;
    QCheckBox* isVisibleCheckBox = nullptr;
    QGroupBox* groupBox = nullptr;
    QPushButton* addButton = nullptr;
    QPushButton* removeButton = nullptr;
    QPushButton* moveUpButton = nullptr;
    QPushButton* moveDownButton = nullptr;
};

} // namespace Ui

using AmbitusProfileManager = SchemaManager<Options::AmbitusData, IsCategorized, TranslateNames>;

class CustomizeAmbitusViewDialog : public OptionsPage,
                                   public CustomizeUIPropertyCtrl::Client,
                                   public CopyOnWriteProfileEditor<Options::AmbitusData, FontStyleComboBox, AmbitusProfileManager>,
                                   public Ui::CustomizeAmbitusViewDialog
{
    Q_OBJECT

public:
    explicit CustomizeAmbitusViewDialog(QWidget* parent);
    ~CustomizeAmbitusViewDialog() override;

    // Takes the program's profiles again when another part of the program chose another current
    // profile; the page's unapplied edits are dropped then.
    void updateFromSettings() override;
    void OnOK() override;

    // CustomizeUIPropertyCtrl::Client
    void OnPropertyChanged(QtProperty* property, const QVariant& value) override;
    void OnRebuildPropertyControl() override { updateRangeButtons(); }
    void OnSelectionChanged(QtProperty*) override { updateRangeButtons(); }

    // SchemaEditorBase
    void updateDialog() override;
    void showSchema(Options::AmbitusData& record) override;

    void saveExpansionState();

public slots:
    void OnCancel();
    void OnBnClickedSaveScheme();
    void OnBnClickedDeleteScheme();
    void OnBnClickedReadOnly();
    void OnCbnSelchangeScheme();
    void OnBnClickedAdd();
    void OnBnClickedRemove();
    void OnBnClickedMovedown();
    void OnBnClickedMoveup();
    void OnBnClickedVisible();

private:
    void restoreExpansionState();
    void updateRangeButtons();
    // The range whose group row is the grid's current item; -1 for any other row.
    int currentRangeIndex() const;
    // Stores an edited profile: in place when the current profile is writable (true), else as a
    // new current profile under a unique name, shown at once (false).
    bool storeEditedSchema(const Options::AmbitusData& edited);
    // After a change of the range list: stored, the grid rebuilt, and range `select` made current
    // (none when negative).
    void storeRangesAndSelect(int select);
    void selectRange(int index);

    bool rebuildGrid = true;
    bool showPending = false;
};
