#pragma once
// "Customize Toolbars": the toolbar layouts as profiles edited on a private copy of the program's
// list. The left list offers every element that may stand on a toolbar, the right one holds the
// shown layout as row headers followed by their elements; list edits reach the main window 500 ms
// after the last one, profile choices and the toolbar options at once. GUI thread only.

#include "dialogs/settings/ProfileEditing.h"
#include "options/ToolbarTable.h"
#include "widgets/FontStyleComboBox.h"

#include <QDialog>
#include <QTimer>

#include <set>
#include <vector>

class CustomListWidget;
class NumericEditWidget;
class QAction;
class QCheckBox;
class QComboBox;
class QIcon;
class QLabel;
class QPushButton;
class QToolButton;

// What the toolbar editor needs of the main window.
class ToolbarEditorHost
{
public:
    virtual ~ToolbarEditorHost() = default;
    // The action of a command index; null for none. GUI thread; owned by the window.
    virtual QAction* actionById(int command) = 0;
    // Name and icon of a toolbar control without a menu action; false for other ids. GUI thread.
    virtual bool toolbarControlInfo(int id, QString& name, QIcon& icon) = 0;
    // Builds the toolbars again from the current layout and options. GUI thread.
    virtual void rebuildToolbars() = 0;
};

using ToolbarProfileManager = SchemaManager<ToolbarSchema, IsNotCategorized, TranslateNames>;

class CustomizeToolbarsDialog : public QDialog,
                                public CopyOnWriteProfileEditor<ToolbarSchema, FontStyleComboBox, ToolbarProfileManager>
{
    Q_OBJECT

public:
    CustomizeToolbarsDialog(QWidget* mainWindow, ToolbarEditorHost& host);
    ~CustomizeToolbarsDialog() override;

    // Applies an edit still waiting for the timer before the dialog goes.
    void done(int result) override;

    void buildOfferedElements();
    void fillAvailableList();
    // Builds a layout from the current list and stores it (in a new profile when the current one
    // is read-only), then publishes.
    void applyCurrentList();
    void onAddClicked();
    void onDeleteItemClicked();
    void onMoveUpClicked();
    void onMoveDownClicked();
    void onRowCountChanged();
    void onToolbarOptionsChanged();

    // SchemaEditorBase
    void updateDialog() override {}
    void showSchema(ToolbarSchema& record) override;

    std::vector<int> toolbarControlIds;
    std::vector<int> toolbarCommandIds;
    std::set<int> offeredElementIds;
    QTimer applyTimer;

    QLabel* label = nullptr;
    QLabel* label_2 = nullptr;
    CustomListWidget* m_availableCommands = nullptr;
    QToolButton* m_addCommand = nullptr;
    CustomListWidget* m_currentCommands = nullptr;
    QWidget* profilePanel = nullptr;
    FontStyleComboBox* schemeListCombo = nullptr;
    QPushButton* renameCopyButton = nullptr;
    QPushButton* m_deleteProfileButton = nullptr;
    QCheckBox* isReadOnlyCheckBox = nullptr;
    NumericEditWidget* m_numberOfRows = nullptr;
    QToolButton* m_upButton = nullptr;
    QToolButton* m_downButton = nullptr;
    QToolButton* m_deleteButton = nullptr;
    QCheckBox* m_floatableCheckbox = nullptr;
    QComboBox* m_iconSizeCombo = nullptr;

private:
    void setupUi();
    void addRowElements(const ToolbarTable::Row& row);
    void renumberRowHeaders();
    void publish();
    void renameOrCopyProfile();
    void deleteProfile();
    void takeReadOnlyBox();
    // Name and icon of an element: a toolbar control's, else its action's text without "&" and
    // "."; false when it has neither.
    bool elementInfo(int id, QString& name, QIcon& icon);

    ToolbarEditorHost& host;
    bool applying = false;
};
