/*
 * Edits the fonts-and-colours profiles in manager, a copy of the program's list, and hands that
 * copy back on OK. setupUi creates the widgets and the constructor lends them to the inherited
 * editor code, which moves a profile between list and grid through showInGrid, readGrid and
 * takeEdit. The button and list slots just forward to inherited functions. OnOK replaces the
 * program's list first, then applies the current profile, and then informs the listeners and the
 * engine.
 */
#include "dialogs/settings/CustomizeFontsAndColorsDialog.h"

#include "dialogs/settings/CustomizeFontsAndColorsCtrl.h"
#include "dialogs/settings/PageWidgets.h"
#include "engine/control/facade/AppEngine.h"
#include "engine/control/facade/EngineListeners.h"
#include "engine/control/facade/UpdateLevels.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options-gui/ColorGradient.h"
#include "options/ExpansionState.h"
#include "options-gui/ProgramObjects.h"
#include "widgets/Prompter.h"
#include "widgets/SaveSchemaDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace CustomizeFontsAndColorsDialogDetail {

const wchar_t* const expansionNode = L"FontsAndColors";

// Looks the text up under the form's context; where there is no translation, Qt returns the source
// text.
QString tr(const char* text)
{
    return QCoreApplication::translate("CustomizeFontsAndColorsCtrlForm", text);
}

} // namespace CustomizeFontsAndColorsDialogDetail

void Ui::CustomizeFontsAndColorsCtrlForm::setupUi(QWidget* page)
{
    using CustomizeFontsAndColorsDialogDetail::tr;
    page->setObjectName(QStringLiteral("CustomizeFontsAndColorsCtrlForm"));
    page->resize(373, 268);
    page->setWindowTitle(tr("Fonts and Colors"));
    const PageWidgets::PageFrame form = PageWidgets::pageFrame(page, "CustomizeFontsAndColorsCtrlForm", "Fonts and Colors",
                                                               PageWidgets::CustomizeSpacing);
    frame = form.frame;
    m_titleLabel = form.title;
    QVBoxLayout* column = form.body;
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    m_propertyControl = new CustomizeFontsAndColorsCtrl(frame);
    m_propertyControl->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Stretch 1 against the panel's default of 0 gives the grid the extra width when the page
    // grows.
    row->addWidget(m_propertyControl, 1);
    profilePanel = new QWidget(frame);
    auto* panel = new QVBoxLayout(profilePanel);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(6);
    auto* profileBox = new QVBoxLayout;
    // The label and its list share a box without spacing, so the label sits directly on the list
    // while the panel keeps 6 pixels between its other entries.
    profileBox->setSpacing(0);
    label = new QLabel(tr("Profile:"), profilePanel);
    schemeListCombo = new FontStyleComboBox(profilePanel);
    profileBox->addWidget(label);
    profileBox->addWidget(schemeListCombo);
    panel->addLayout(profileBox);
    renameCopyButton = new QPushButton(tr("Rename / Copy"), profilePanel);
    deleteButton = new QPushButton(tr("Delete"), profilePanel);
    isReadOnlyCheckBox = new QCheckBox(tr("Read-only"), profilePanel);
    panel->addWidget(renameCopyButton);
    panel->addWidget(deleteButton);
    panel->addWidget(isReadOnlyCheckBox);
    panel->addStretch(1);
    row->addWidget(profilePanel);
    column->addLayout(row, 1);
}

CustomizeFontsAndColorsDialog::CustomizeFontsAndColorsDialog(QWidget* parent)
    : FontAndColorPageBase(parent, programProfileList(&ProgramObjects::fontAndColorProfiles),
                           CustomizeFontsAndColorsDialogDetail::expansionNode)
{
    // The form's pointers are null until setupUi has run, so it comes before the assignments
    // below.
    setupUi(this);
    setWindowTitle(QCoreApplication::translate("CustomizeFontsAndColorsDialog", "Fonts and Colors"));
    grid = m_propertyControl;
    setSidePanel(profilePanel);
    combo = schemeListCombo;
    // Two base classes have a member named deleteButton, so both sides are qualified; the editor
    // base receives the button that the form created.
    SchemaEditorBase::deleteButton = Ui::CustomizeFontsAndColorsCtrlForm::deleteButton;
    saveButton = renameCopyButton;
    readOnlyCheckBox = isReadOnlyCheckBox;
    setTitleLabel(m_titleLabel);
    m_propertyControl->setClient(this);
    // The grid's rows are the same for every profile: built once, refreshed for each one shown.
    m_propertyControl->setSchema(manager.currentSchema ? *manager.currentSchema : FontAndColorSchema());
    // The list is filled before its signal is connected, so index changes during filling do not
    // reach OnCbnSelchangeScheme.
    fillSchemaCombo(true);
    connect(Ui::CustomizeFontsAndColorsCtrlForm::deleteButton, &QPushButton::clicked, this,
            &CustomizeFontsAndColorsDialog::OnBnClickedDeleteScheme);
    connect(renameCopyButton, &QPushButton::clicked, this, &CustomizeFontsAndColorsDialog::OnBnClickedSaveScheme);
    connect(isReadOnlyCheckBox, &QCheckBox::toggled, this, &CustomizeFontsAndColorsDialog::OnBnClickedReadOnly);
    connect(schemeListCombo, &QComboBox::currentIndexChanged, this, &CustomizeFontsAndColorsDialog::OnCbnSelchangeScheme);
    restoreExpansionState();
    // Comes after filling and restoring, so that the page starts out unmodified and an immediate
    // OK applies nothing.
    clearModified();
    m_propertyControl->expansionStateValid = true;
}

// The grid is a child widget and is deleted by the QWidget destructor, after this class's own part
// is gone. Detaching the client here keeps the grid from calling into a half-destroyed page.
CustomizeFontsAndColorsDialog::~CustomizeFontsAndColorsDialog()
{
    m_propertyControl->setClient(nullptr);
}

const FontAndColorProfileManager& CustomizeFontsAndColorsDialog::programProfiles() const
{
    return programProfileList(&ProgramObjects::fontAndColorProfiles);
}

void CustomizeFontsAndColorsDialog::showInGrid(FontAndColorSchema& record)
{
    m_propertyControl->updateFromSchema(record);
}

// The caller should pass a complete profile, since getSchema leaves entries without a row as they
// came in.
void CustomizeFontsAndColorsDialog::readGrid(FontAndColorSchema& edited)
{
    m_propertyControl->getSchema(edited);
}

// Only the colours and fonts are taken over; whatever else the profile holds stays as current has
// it.
void CustomizeFontsAndColorsDialog::takeEdit(FontAndColorSchema& current, const FontAndColorSchema& edited)
{
    current.colors = edited.colors;
    current.fonts = edited.fonts;
}

void CustomizeFontsAndColorsDialog::fontAndColorProfileModified(bool addedProfile)
{
    // The grid shows the stored colour, and a new copy appears in the list as the current row.
    if (addedProfile)
        fillSchemaCombo(false);
    // Runs after the refill, so that a newly added profile is already in the list when the rows
    // are refreshed.
    onSchemaComboChanged(true);
    SetModified();
}

void CustomizeFontsAndColorsDialog::OnCbnSelchangeScheme()
{
    onSchemaComboChanged(false);
}

void CustomizeFontsAndColorsDialog::OnBnClickedSaveScheme()
{
    renameOrCopyName();
}

void CustomizeFontsAndColorsDialog::OnBnClickedDeleteScheme()
{
    deleteCurrentConfirmed();
}

void CustomizeFontsAndColorsDialog::OnBnClickedReadOnly()
{
    takeReadOnlyBox();
}

void CustomizeFontsAndColorsDialog::OnOK()
{
    // Stops a pending timed apply, since the work is done here at once.
    applyTimer.stop();
    if (isModified()) {
        if (ProgramObjects* objects = ProgramObjects::instance()) {
            // The whole list is replaced, so added, renamed and deleted profiles take effect
            // together with edited ones.
            objects->fontAndColorProfiles = manager;
            // The pointer is read from the program's list after the assignment, not from manager,
            // so the applied profile is the program's own.
            if (const FontAndColorSchema* current = objects->fontAndColorProfiles.currentSchema) {
                AppEngine* engine = AppEngine::global();
                // The linked colours come from the running engine's options; without an engine
                // implementation a table from ColorTableInstance takes their place.
                if (engine && engine->hasImplementation())
                    applyFontAndColorSchema(*current, engine->options().colorGradient().linkedColors);
                else
                    applyFontAndColorSchema(*current, ColorTable::ColorTableInstance(true, false));
            }
        }
        // Listeners are told after the profile has been applied, so they can read the new colours.
        if (EngineListenerLists* lists = EngineListenerLists::current())
            lists->notifyCustomUIChanged();
        if (AppEngine* engine = AppEngine::global(); engine && engine->hasImplementation())
            engine->requestUpdate(EngineUpdateLevel::Layout, false);
    }
    // Expansion is saved even when no profile was edited, because opening or closing groups does
    // not depend on the modified state.
    saveExpansionState();
    clearModified();
}

