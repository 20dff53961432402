#pragma once
// The "Fonts and Colors" page: fonts-and-colours profiles edited on a private copy of the
// program's list, the grid of the current profile's fonts and colours, and the profile panel. An
// edit of a read-only profile goes into a new profile. Applying makes the page's profiles the
// program's and puts the current one in force, so the running views redraw with it.
// GUI thread only.

#include "dialogs/settings/ProfileGridPage.h"
#include "foundation/SchemaManager.h"
#include "options-gui/FontAndColorScheme.h"
#include "widgets/ColorPanelButtons.h"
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
using FontAndColorPageBase = ProfileGridPage<FontAndColorSchema, FontAndColorProfileManager>;

class CustomizeFontsAndColorsDialog : public FontAndColorPageBase,
                                      public FontAndColorProfileEditor,
                                      public Ui::CustomizeFontsAndColorsCtrlForm
{
    Q_OBJECT

public:
    explicit CustomizeFontsAndColorsDialog(QWidget* parent);
    ~CustomizeFontsAndColorsDialog() override;

    void OnOK() override;

    // FontAndColorProfileEditor: swatches of other pages store into this page's profiles.
    FontAndColorSchemaManager& fontAndColorProfiles() override { return manager; }
    void fontAndColorProfileModified(bool addedProfile) override;

public slots:
    void OnBnClickedSaveScheme();
    void OnBnClickedDeleteScheme();
    void OnBnClickedReadOnly();
    void OnCbnSelchangeScheme();

protected:
    const FontAndColorProfileManager& programProfiles() const override;
    void showInGrid(FontAndColorSchema& record) override;
    void readGrid(FontAndColorSchema& edited) override;
    void takeEdit(FontAndColorSchema& current, const FontAndColorSchema& edited) override;
};
