/*
 * Edits the keyboard shortcut profiles in manager and makes them the program's on OK. The
 * constructor passes the widgets from setupUi to the inherited editor code, which shows and reads
 * a profile through showInGrid, readGrid and takeEdit. Adding and clearing keys is left to the
 * grid, which holds its own working copy of the profile. OnOK stores the list, copies the current
 * table into the shared one and then has the application apply it.
 */
#include "dialogs/settings/CustomizeHotkeysDialog.h"

#include "dialogs/settings/CustomizeHotkeysCtrl.h"
#include "dialogs/settings/PageWidgets.h"
#include "engine/control/facade/AppEngine.h"
#include "engine/control/facade/MainApp.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/ExpansionState.h"
#include "options-gui/ProgramObjects.h"
#include "widgets/Prompter.h"
#include "widgets/SaveSchemaDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace CustomizeHotkeysDialogDetail {

const wchar_t* const expansionNode = L"Hotkeys";

QString tr(const char* text)
{
    return QCoreApplication::translate("CustomizeHotkeysDialog", text);
}

} // namespace CustomizeHotkeysDialogDetail

void Ui::CustomizeHotkeysDialog::setupUi(QWidget* page)
{
    using CustomizeHotkeysDialogDetail::tr;
    page->setObjectName(QStringLiteral("CustomizeHotkeysDialog"));
    page->resize(478, 377);
    page->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    page->setWindowTitle(tr("Keyboard Shortcuts"));
    const PageWidgets::PageFrame form = PageWidgets::pageFrame(page, "CustomizeHotkeysDialog", "Keyboard Shortcuts",
                                                               PageWidgets::CustomizeLooseSpacing);
    frame = form.frame;
    m_titleLabel = form.title;
    QVBoxLayout* column = form.body;
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    m_propertyControl = new CustomizeHotkeysCtrl(frame);
    m_propertyControl->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The grid takes the spare width; the panel, with no stretch of its own, keeps to its
    // preferred size.
    row->addWidget(m_propertyControl, 1);

    profilePanel = new QWidget(frame);
    auto* panel = new QVBoxLayout(profilePanel);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(6);
    label = new QLabel(tr("Profile:"), profilePanel);
    schemeListCombo = new FontStyleComboBox(profilePanel);
    renameCopyButton = new QPushButton(tr("Rename / Copy"), profilePanel);
    deleteButton = new QPushButton(tr("Delete"), profilePanel);
    isReadOnlyCheckBox = new QCheckBox(tr("Read-only"), profilePanel);
    panel->addWidget(label);
    panel->addWidget(schemeListCombo);
    panel->addWidget(renameCopyButton);
    panel->addWidget(deleteButton);
    panel->addWidget(isReadOnlyCheckBox);
    panel->addSpacing(20);
    groupBox = new QGroupBox(tr("Hotkey"), profilePanel);
    auto* keys = new QVBoxLayout(groupBox);
    // The top margin is kept from the style, which leaves room for the group's title; the other
    // three are fixed.
    keys->setContentsMargins(6, keys->contentsMargins().top(), 6, 10);
    keys->setSpacing(6);
    addKeyButton = new QPushButton(tr("Add Key"), groupBox);
    clearKeyButton = new QPushButton(tr("Clear Key"), groupBox);
    keys->addWidget(addKeyButton);
    keys->addWidget(clearKeyButton);
    panel->addWidget(groupBox);
    // The stretch takes up the remaining height, so the controls stay together at the top.
    panel->addStretch(1);
    row->addWidget(profilePanel);
    column->addLayout(row, 1);
}

CustomizeHotkeysDialog::CustomizeHotkeysDialog(QWidget* parent)
    : HotkeyPageBase(parent, programProfileList(&ProgramObjects::hotkeyProfiles),
                     CustomizeHotkeysDialogDetail::expansionNode)
{
    // Creates the widgets that the pointers below refer to, so it has to come first.
    setupUi(this);
    grid = m_propertyControl;
    setSidePanel(profilePanel);
    combo = schemeListCombo;
    // The name exists in the editor base and in the form, so both are spelled out; without this
    // the assignment would be ambiguous.
    SchemaEditorBase::deleteButton = Ui::CustomizeHotkeysDialog::deleteButton;
    saveButton = renameCopyButton;
    readOnlyCheckBox = isReadOnlyCheckBox;
    setTitleLabel(m_titleLabel);
    m_propertyControl->setClient(this);
    // Filling and restoring happen before any signal is connected, so neither runs this page's
    // slots.
    fillSchemaCombo(true);
    restoreExpansionState();
    connect(renameCopyButton, &QPushButton::clicked, this, &CustomizeHotkeysDialog::OnBnClickedSaveScheme);
    connect(Ui::CustomizeHotkeysDialog::deleteButton, &QPushButton::clicked, this,
            &CustomizeHotkeysDialog::OnBnClickedDeleteScheme);
    connect(isReadOnlyCheckBox, &QCheckBox::toggled, this, &CustomizeHotkeysDialog::OnBnClickedReadOnly);
    connect(schemeListCombo, &QComboBox::currentIndexChanged, this, &CustomizeHotkeysDialog::OnCbnSelchangeScheme);
    connect(addKeyButton, &QPushButton::clicked, this, &CustomizeHotkeysDialog::OnBnClickedAddKey);
    connect(clearKeyButton, &QPushButton::clicked, this, &CustomizeHotkeysDialog::OnBnClickedClearhotkey);
    // Clears any mark left by the setup, so that OK without an edit does not replace the program's
    // profiles.
    clearModified();
    m_propertyControl->expansionStateValid = true;
}

// The grid outlives this destructor body, because child widgets are deleted later by QWidget.
// Without a client it can no longer report to a page that is being destroyed.
CustomizeHotkeysDialog::~CustomizeHotkeysDialog()
{
    m_propertyControl->setClient(nullptr);
}

const HotkeyProfileManager& CustomizeHotkeysDialog::programProfiles() const
{
    return programProfileList(&ProgramObjects::hotkeyProfiles);
}

// Rebuilds all lines, because how many there are depends on which slots of the profile hold keys.
void CustomizeHotkeysDialog::showInGrid(HotkeySchema& record)
{
    m_propertyControl->setHotkeySchema(record);
}

// Reading also writes the lines into the grid's working copy, so the call is not free of side
// effects on the grid.
void CustomizeHotkeysDialog::readGrid(HotkeySchema& edited)
{
    m_propertyControl->storeHotkeySchema(edited);
}

// storeHotkeySchema also fills the read-only and default flags of edited, but they are not taken
// over here: the grid's copies date from when the profile was shown, and current keeps its own.
void CustomizeHotkeysDialog::takeEdit(HotkeySchema& current, const HotkeySchema& edited)
{
    current.table = edited.table;
}

void CustomizeHotkeysDialog::OnCbnSelchangeScheme()
{
    onSchemaComboChanged(false);
}

void CustomizeHotkeysDialog::OnBnClickedSaveScheme()
{
    renameOrCopyName();
}

void CustomizeHotkeysDialog::OnBnClickedDeleteScheme()
{
    deleteCurrentConfirmed();
}

void CustomizeHotkeysDialog::OnBnClickedReadOnly()
{
    takeReadOnlyBox();
}

// The new line is empty and added silently, so this alone does not report an edit; giving the line
// a key does.
void CustomizeHotkeysDialog::OnBnClickedAddKey()
{
    m_propertyControl->addKey();
}

// Unlike adding, this goes through the grid's change handling and counts as an edit.
void CustomizeHotkeysDialog::OnBnClickedClearhotkey()
{
    m_propertyControl->clearKey();
}

void CustomizeHotkeysDialog::OnOK()
{
    // The timer is stopped first, so that no delayed apply follows the one made here.
    applyTimer.stop();
    if (isModified()) {
        if (ProgramObjects* objects = ProgramObjects::instance()) {
            // Copies the complete list, including profiles that were added, renamed or deleted on
            // the page.
            objects->hotkeyProfiles = manager;
            // With no current profile the shared table keeps the shortcuts it had.
            if (HotkeySchema* current = manager.currentSchema)
                HotkeyTable::instance() = current->table;
        }
        // applyHotkeys receives no table, so the shared one is filled beforehand. Without an
        // engine or application the profiles are still stored.
        if (AppEngine* engine = AppEngine::global())
            if (MainApp* app = engine->mainApp())
                app->applyHotkeys();
    }
    // Done whether or not a key was changed, so the open groups are remembered in both cases.
    saveExpansionState();
    clearModified();
}
