#pragma once
// The "Fonts and Colors" page: fonts-and-colours profiles edited on a private copy of the
// program's list, the grid of the current profile's fonts and colours, and the profile panel. An
// edit of a read-only profile goes into a new profile. Applying makes the page's profiles the
// program's and puts the current one in force, so the running views redraw with it.
// GUI thread only.

#include "dialogs/settings/OptionsPage.h"
#include "foundation/SchemaManager.h"
#include "options/FontAndColorScheme.h"
#include "widgets/FontStyleComboBox.h"
#include "widgets/SchemaEditorBase.h"
#include "widgets/propertygrid/CustomizeUIPropertyCtrl.h"

class CustomizeFontsAndColorsCtrl;
class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;

namespace Ui {

struct CustomizeFontsAndColorsCtrlForm
{
    void setupUi(QWidget* page);

    QFrame* frame = nullptr;
    QLabel* m_titleLabel = nullptr;
    CustomizeFontsAndColorsCtrl* m_propertyControl = nullptr;
    QWidget* profilePanel = nullptr;
    QLabel* label = nullptr;
    FontStyleComboBox* schemeListCombo = nullptr;
    QPushButton* renameCopyButton = nullptr;
    QPushButton* deleteButton = nullptr;
    QCheckBox* isReadOnlyCheckBox = nullptr;
};

} // namespace Ui

using FontAndColorProfileManager = SchemaManager<FontAndColorSchema, IsNotCategorized, TranslateNames>;

class CustomizeFontsAndColorsDialog : public OptionsPage,
                                      public CustomizeUIPropertyCtrl::Client,
                                      public SchemaEditorBase<FontAndColorSchema, FontStyleComboBox, FontAndColorProfileManager>,
                                      public Ui::CustomizeFontsAndColorsCtrlForm
{
    Q_OBJECT

public:
    explicit CustomizeFontsAndColorsDialog(QWidget* parent);
    ~CustomizeFontsAndColorsDialog() override;

    // Takes the program's profiles again while the page holds no unapplied edit (a profile
    // manager elsewhere may have changed them).
    void updateFromSettings() override;
    void OnOK() override;
    void OnCancel();

    // CustomizeUIPropertyCtrl::Client
    void OnPropertyChanged(QtProperty* property, const QVariant& value) override;

    // SchemaEditorBase
    void updateDialog() override;
    void showSchema(FontAndColorSchema& record) override;

    void saveExpansionState();

public slots:
    void OnBnClickedSaveScheme();
    void OnBnClickedDeleteScheme();
    void OnBnClickedReadOnly();
    void OnCbnSelchangeScheme();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void restoreExpansionState();
    // Shows the current profile again once the running notice has returned.
    void rebuildLater();

    bool rebuildPending = false;
};
