/*
 * Edits range profiles in the page's own manager and hands them to the program in OnOK. A change
 * in the grid arrives in OnPropertyChanged, is read back, stored with storeEdit and shown again
 * from the event loop; the range buttons change the grid's working copy directly and go through
 * storeRangesAndSelect. The flag rebuildGrid makes the next showSchema create new rows where it
 * would otherwise try to fill the present ones. The open and closed state of the rows is kept
 * apart from the profiles, in the engine's options, and is saved on cancelling too.
 */
#include "dialogs/settings/CustomizeAmbitusViewDialog.h"

#include "dialogs/settings/CustomizeAmbitusDataCtrl.h"
#include "dialogs/settings/PageWidgets.h"
#include "engine/control/facade/AppEngine.h"
#include "engine/control/facade/EngineListeners.h"
#include "engine/control/facade/UpdateLevels.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/ExpansionState.h"
#include "options-gui/ProgramObjects.h"
#include "widgets/Prompter.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace CustomizeAmbitusViewDialogDetail {

const wchar_t* const expansionNode = L"AmbitusData";

QString tr(const char* text)
{
    return QCoreApplication::translate("CustomizeAmbitusViewDialog", text);
}

// Null when there is no engine or it has no implementation; saving and restoring the row state
// then do nothing. The node belongs to the engine's options, so callers fetch it anew and do not
// keep it.
Options::ExpansionState::Node* expansionState()
{
    AppEngine* engine = AppEngine::global();
    if (!engine || !engine->hasImplementation())
        return nullptr;
    return &engine->options().expansionState().node(expansionNode);
}

// The stack is created without a parent layout; the caller passes it to addLayout, which takes
// ownership.
QVBoxLayout* buttonStack(QWidget* parent, QPushButton* first, QPushButton* second)
{
    auto* stack = new QVBoxLayout;
    stack->setSpacing(6);
    (void)parent;
    stack->addWidget(first);
    stack->addWidget(second);
    return stack;
}

} // namespace CustomizeAmbitusViewDialogDetail

// Creates the widgets and layouts only. Signals are connected by the page's constructor once the
// first profile has been filled in.
void Ui::CustomizeAmbitusViewDialog::setupUi(QWidget* page)
{
    using CustomizeAmbitusViewDialogDetail::tr;
    page->setObjectName(QStringLiteral("CustomizeAmbitusViewDialog"));
    page->resize(667, 463);
    page->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    page->setWindowTitle(tr("Fundamental Ranges"));
    const PageWidgets::PageFrame form = PageWidgets::pageFrame(page, "CustomizeAmbitusViewDialog", "Fundamental Ranges",
                                                               PageWidgets::CustomizeSpacing);
    frame = form.frame;
    m_titleLabel = form.title;
    QVBoxLayout* column = form.body;

    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto* left = new QVBoxLayout;
    left->setSpacing(0);
    m_hideCategoryLabel = new QLabel(tr("Uncheck 'Show in list' to hide this category and all of its contents from the "
                                        "drop-down list on the Staff view."),
                                     frame);
    m_hideCategoryLabel->setObjectName(QStringLiteral("m_hideCategoryLabel"));
    m_hideCategoryLabel->setWordWrap(true);
    m_hideCategoryLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_propertyControl = new CustomizeAmbitusDataCtrl(frame);
    m_propertyControl->setObjectName(QStringLiteral("m_propertyControl"));
    // The hint and the grid share this column and are shown in turn: the hint for a category row,
    // the grid for a profile. The stretch of 1 gives the grid the spare height.
    left->addWidget(m_hideCategoryLabel);
    left->addWidget(m_propertyControl, 1);
    row->addLayout(left, 1);

    profilePanel = new QWidget(frame);
    profilePanel->setObjectName(QStringLiteral("profilePanel"));
    auto* panel = new QVBoxLayout(profilePanel);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(6);
    auto* profileBox = new QVBoxLayout;
    profileBox->setSpacing(0);
    label = new QLabel(tr("Profile:"), profilePanel);
    label->setObjectName(QStringLiteral("label"));
    schemeListCombo = new FontStyleComboBox(profilePanel);
    schemeListCombo->setObjectName(QStringLiteral("schemeListCombo"));
    profileBox->addWidget(label);
    profileBox->addWidget(schemeListCombo);
    panel->addLayout(profileBox);
    renameCopyButton = new QPushButton(tr("Rename / Copy"), profilePanel);
    renameCopyButton->setObjectName(QStringLiteral("renameCopyButton"));
    deleteButton = new QPushButton(tr("Delete"), profilePanel);
    deleteButton->setObjectName(QStringLiteral("deleteButton"));
    isReadOnlyCheckBox = new QCheckBox(tr("Read-only"), profilePanel);
    isReadOnlyCheckBox->setObjectName(QStringLiteral("isReadOnlyCheckBox"));
    isVisibleCheckBox = new QCheckBox(tr("Show in list"), profilePanel);
    isVisibleCheckBox->setObjectName(QStringLiteral("isVisibleCheckBox"));
    panel->addWidget(renameCopyButton);
    panel->addWidget(deleteButton);
    panel->addWidget(isReadOnlyCheckBox);
    panel->addWidget(isVisibleCheckBox);
    panel->addItem(new QSpacerItem(20, 20, QSizePolicy::Fixed, QSizePolicy::Fixed));

    groupBox = new QGroupBox(tr("Range"), profilePanel);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    auto* rangeButtons = new QVBoxLayout(groupBox);
    rangeButtons->setSpacing(0);
    rangeButtons->setContentsMargins(6, 0, 6, 0);
    addButton = new QPushButton(tr("Add"), groupBox);
    addButton->setObjectName(QStringLiteral("addButton"));
    removeButton = new QPushButton(tr("Remove"), groupBox);
    removeButton->setObjectName(QStringLiteral("removeButton"));
    moveUpButton = new QPushButton(tr("Move up"), groupBox);
    moveUpButton->setObjectName(QStringLiteral("moveUpButton"));
    moveDownButton = new QPushButton(tr("Move down"), groupBox);
    moveDownButton->setObjectName(QStringLiteral("moveDownButton"));
    QVBoxLayout* first = CustomizeAmbitusViewDialogDetail::buttonStack(groupBox, addButton, removeButton);
    first->setContentsMargins(0, 0, 0, 10);
    rangeButtons->addLayout(first);
    rangeButtons->addLayout(CustomizeAmbitusViewDialogDetail::buttonStack(groupBox, moveUpButton, moveDownButton));
    panel->addWidget(groupBox);
    // The expanding spacer takes the remaining height and keeps the panel's controls at the top.
    panel->addItem(new QSpacerItem(20, 13, QSizePolicy::Minimum, QSizePolicy::Expanding));
    row->addWidget(profilePanel);
    column->addLayout(row, 1);
}

// Sets up in a fixed order: widgets first, then the pointers through which the editor base reaches
// them, then the first fill, and the signal connections last, so that filling the list does not
// run the slots as if the user had acted.
CustomizeAmbitusViewDialog::CustomizeAmbitusViewDialog(QWidget* parent)
    : OptionsPage(parent)
    , CopyOnWriteProfileEditor(programProfileList(&ProgramObjects::ambitusProfiles), false)
{
    // Hidden categories and profiles are listed here, so that they can be shown again.
    listHidden = true;
    refreshPending = true;
    setupUi(this);
    setSidePanel(profilePanel);
    combo = schemeListCombo;
    // Both bases have a member named deleteButton, so each use has to name the base it means.
    SchemaEditorBase::deleteButton = Ui::CustomizeAmbitusViewDialog::deleteButton;
    saveButton = renameCopyButton;
    readOnlyCheckBox = isReadOnlyCheckBox;
    setTitleLabel(m_titleLabel);
    m_propertyControl->setClient(this);

    headersSelectable = true;
    fillSchemaCombo(true);
    restoreExpansionState();
    removeButton->setEnabled(false);
    moveUpButton->setEnabled(false);
    moveDownButton->setEnabled(false);
    m_hideCategoryLabel->hide();
    // Drops any modified mark left by the filling above, so an untouched page applies nothing.
    clearModified();
    connect(Ui::CustomizeAmbitusViewDialog::deleteButton, &QPushButton::clicked, this,
            &CustomizeAmbitusViewDialog::OnBnClickedDeleteScheme);
    connect(renameCopyButton, &QPushButton::clicked, this, &CustomizeAmbitusViewDialog::OnBnClickedSaveScheme);
    connect(isReadOnlyCheckBox, &QCheckBox::toggled, this, &CustomizeAmbitusViewDialog::OnBnClickedReadOnly);
    connect(schemeListCombo, &QComboBox::currentIndexChanged, this, &CustomizeAmbitusViewDialog::OnCbnSelchangeScheme);
    connect(addButton, &QPushButton::clicked, this, &CustomizeAmbitusViewDialog::OnBnClickedAdd);
    connect(removeButton, &QPushButton::clicked, this, &CustomizeAmbitusViewDialog::OnBnClickedRemove);
    connect(moveUpButton, &QPushButton::clicked, this, &CustomizeAmbitusViewDialog::OnBnClickedMoveup);
    connect(moveDownButton, &QPushButton::clicked, this, &CustomizeAmbitusViewDialog::OnBnClickedMovedown);
    connect(isVisibleCheckBox, &QCheckBox::toggled, this, &CustomizeAmbitusViewDialog::OnBnClickedVisible);
    // Set last: until then showSchema skips saving, so a grid that has not yet had its row state
    // restored cannot overwrite the stored one.
    m_propertyControl->expansionStateValid = true;
}

CustomizeAmbitusViewDialog::~CustomizeAmbitusViewDialog()
{
    // The grid is a child widget and is destroyed by the QWidget base, after this class's own part
    // is gone. Without the reset it would still point at a client that no longer exists.
    m_propertyControl->setClient(nullptr);
}

void CustomizeAmbitusViewDialog::restoreExpansionState()
{
    if (Options::ExpansionState::Node* node = CustomizeAmbitusViewDialogDetail::expansionState())
        m_propertyControl->restoreExpansionState(*node);
}

void CustomizeAmbitusViewDialog::saveExpansionState()
{
    if (Options::ExpansionState::Node* node = CustomizeAmbitusViewDialogDetail::expansionState())
        m_propertyControl->saveExpansionState(*node);
}

// Shows a profile in three steps: save which rows are open, fill or replace the rows, then restore
// the open state. Saving has to come first, since a rebuild discards the old rows.
void CustomizeAmbitusViewDialog::showSchema(Options::AmbitusData& record)
{
    if (m_propertyControl->expansionStateValid)
        saveExpansionState();
    const QString name = QString::fromStdWString(manager.currentName);
    // A profile of another structure cannot be shown in the rows there are: it gets new ones.
    if (rebuildGrid || !m_propertyControl->updateFromData(record))
        m_propertyControl->setAmbitusData(record, name);
    restoreExpansionState();
    {
        // Without the blocker, setChecked would run OnBnClickedVisible, which would edit the
        // hidden names and mark the page as modified merely for showing a profile.
        const QSignalBlocker blocker(isVisibleCheckBox);
        isVisibleCheckBox->setChecked(!manager.hiddenNames.count(manager.currentName));
    }
    rebuildGrid = false;
    updateRangeButtons();
}

void CustomizeAmbitusViewDialog::updateDialog()
{
    SetModified();
}

// Handles both kinds of row in the list. A category header has no profile, so the grid gives way
// to the hint and the method returns before onSchemaComboChanged; for a profile row that call does
// the switching.
void CustomizeAmbitusViewDialog::OnCbnSelchangeScheme()
{
    const int row = schemeListCombo->currentIndex();
    if (row >= 0 && schemeListCombo->itemData(row, SchemaEditorRoles::CategoryHeader).toBool()) {
        for (QWidget* w : std::initializer_list<QWidget*>{addButton, removeButton, moveUpButton, moveDownButton,
                                                          isReadOnlyCheckBox, renameCopyButton})
            w->setEnabled(false);
        m_propertyControl->hide();
        m_hideCategoryLabel->show();
        // rowNames runs parallel to the list's rows and holds the category name for a header; a
        // row beyond its end gives an empty name.
        const std::wstring category = row < int(rowNames.size()) ? rowNames[size_t(row)] : std::wstring();
        const QSignalBlocker blocker(isVisibleCheckBox);
        isVisibleCheckBox->setChecked(!manager.hiddenNames.count(category));
        return;
    }
    m_propertyControl->show();
    m_hideCategoryLabel->hide();
    addButton->setEnabled(true);
    renameCopyButton->setEnabled(true);
    // The top group's title is the profile name and is set only in setAmbitusData, so another
    // profile needs new rows even when its structure is equal.
    rebuildGrid = true;
    onSchemaComboChanged(false);
}

// Works for profile and category rows alike, because rowNames supplies the name for both. The two
// name sets are changed together, so that a name toggled here is in exactly one of them.
void CustomizeAmbitusViewDialog::OnBnClickedVisible()
{
    const int row = schemeListCombo->currentIndex();
    if (row < 0 || row >= int(rowNames.size()))
        return;
    const std::wstring& name = rowNames[size_t(row)];
    if (isVisibleCheckBox->isChecked()) {
        manager.hiddenNames.erase(name);
        manager.unhiddenNames.insert(name);
    } else {
        manager.hiddenNames.insert(name);
        manager.unhiddenNames.erase(name);
    }
    SetModified();
}

void CustomizeAmbitusViewDialog::OnBnClickedReadOnly()
{
    Options::AmbitusData* current = manager.currentSchema;
    if (!current)
        return;
    // A default profile stays read-only: with the box unchecked and isDefault true the result is
    // still true, and the delete button stays disabled.
    current->readOnly = isReadOnlyCheckBox->isChecked() || current->isDefault;
    Ui::CustomizeAmbitusViewDialog::deleteButton->setEnabled(!current->readOnly);
    fillSchemaCombo(true);
    SetModified();
}

void CustomizeAmbitusViewDialog::OnBnClickedDeleteScheme()
{
    deleteCurrentConfirmed();
}

void CustomizeAmbitusViewDialog::OnBnClickedSaveScheme()
{
    if (renameOrCopySchema() != 0)
        SetModified();
}

// The three outcomes of storeEdit are reduced to one question, whether the caller still has to
// refresh the grid. A new profile has already been shown here, and without a current profile there
// is nothing to show, so both give false.
bool CustomizeAmbitusViewDialog::storeEditedSchema(const Options::AmbitusData& edited)
{
    const StoredEdit stored = storeEdit(edited);
    if (stored == StoredEdit::NewProfile)
        showCurrentProfileAnew();
    return stored == StoredEdit::InPlace;
}

void CustomizeAmbitusViewDialog::storeRangesAndSelect(int select)
{
    rebuildGrid = true;
    // A copy, since storing may replace the grid's working profile.
    const Options::AmbitusData edited = m_propertyControl->workingData();
    // Passes the grid its own working copy, for which setAmbitusData skips the assignment and only
    // rebuilds the rows and bindings to match the changed range list.
    if (storeEditedSchema(edited))
        m_propertyControl->setAmbitusData(m_propertyControl->workingData(), QString::fromStdWString(manager.currentName));
    if (select >= 0)
        selectRange(select);
    updateRangeButtons();
    SetModified();
}

// Makes the group row of a range current; an index outside the list is ignored.
void CustomizeAmbitusViewDialog::selectRange(int index)
{
    const QList<QtProperty*>& groups = m_propertyControl->rangeGroupProperties();
    if (index < 0 || index >= groups.size())
        return;
    const QList<QtBrowserItem*> top = m_propertyControl->topLevelItems();
    // Going through the top item first makes the second call a change of current item even if the
    // range's item was current before.
    if (!top.isEmpty())
        m_propertyControl->setCurrentItem(top.first());
    const QList<QtBrowserItem*> items = m_propertyControl->items(groups[index]);
    if (!items.isEmpty())
        m_propertyControl->setCurrentItem(items.first());
}

// Appends the range at the end, stores, and then looks up its row in the rebuilt grid. With three
// ranges before, the new one has index 3 and its name row is the last in the list.
void CustomizeAmbitusViewDialog::OnBnClickedAdd()
{
    m_propertyControl->workingData().ranges.emplace_back(L"", 0.0, 0.1, 0.9, 1.0, 0, -1);
    // Passing -1 skips selecting the group row, as the name row is made current below.
    storeRangesAndSelect(-1);
    // The new range's name is current, ready to be typed.
    const QList<QtVariantProperty*>& names = m_propertyControl->rangeNameProperties();
    if (!names.isEmpty()) {
        const QList<QtBrowserItem*> items = m_propertyControl->items(names.last());
        if (!items.isEmpty())
            m_propertyControl->setCurrentItem(items.first());
    }
    updateRangeButtons();
}

// Only a group row counts: indexOf gives -1 for a name, colour or bound row inside a range. Right
// after Add, where the name row is current, Remove and both Move buttons are therefore disabled.
int CustomizeAmbitusViewDialog::currentRangeIndex() const
{
    QtBrowserItem* item = m_propertyControl->currentItem();
    if (!item)
        return -1;
    return int(m_propertyControl->rangeGroupProperties().indexOf(item->property()));
}

void CustomizeAmbitusViewDialog::OnBnClickedRemove()
{
    std::vector<Options::AmbitusRange>& ranges = m_propertyControl->workingData().ranges;
    const int i = currentRangeIndex();
    const int n = int(ranges.size());
    // The last range stays: a profile without ranges draws nothing and offers no row to add to.
    if (i < 0 || i >= n || n < 2)
        return;
    ranges.erase(ranges.begin() + i);
    // n is the count before erasing, so n - 2 is the last index afterwards. Of four ranges,
    // removing index 1 selects the one that moved into 1, and removing index 3 selects 2.
    storeRangesAndSelect(std::min(i, n - 2));
}

void CustomizeAmbitusViewDialog::OnBnClickedMoveup()
{
    std::vector<Options::AmbitusRange>& ranges = m_propertyControl->workingData().ranges;
    const int i = currentRangeIndex();
    // Index 0 has nothing above it, and -1 means that no group row is current; i < 1 rejects both.
    if (int(ranges.size()) < 2 || i < 1 || i >= int(ranges.size()))
        return;
    std::swap(ranges[size_t(i)], ranges[size_t(i - 1)]);
    // The selection follows the moved range, so repeated clicks carry the same one further.
    storeRangesAndSelect(i - 1);
}

void CustomizeAmbitusViewDialog::OnBnClickedMovedown()
{
    std::vector<Options::AmbitusRange>& ranges = m_propertyControl->workingData().ranges;
    const int i = currentRangeIndex();
    const int n = int(ranges.size());
    // The last index is rejected, since i + 1 would lie past the end: with n = 3, only 0 and 1 can
    // move down.
    if (n < 2 || i < 0 || i >= n - 1)
        return;
    std::swap(ranges[size_t(i)], ranges[size_t(i + 1)]);
    storeRangesAndSelect(i + 1);
}

// Also called by the grid after a rebuild and on each selection change, so it reads everything
// from the grid's present rows. With three ranges, index 0 allows Remove and Move down, index 1
// all three, and index 2 Remove and Move up.
void CustomizeAmbitusViewDialog::updateRangeButtons()
{
    if (!m_propertyControl->currentItem()) {
        removeButton->setEnabled(false);
        moveUpButton->setEnabled(false);
        moveDownButton->setEnabled(false);
        return;
    }
    const int n = int(m_propertyControl->rangeGroupProperties().size());
    const int i = currentRangeIndex();
    removeButton->setEnabled(i >= 0 && n > 1);
    moveUpButton->setEnabled(i > 0);
    moveDownButton->setEnabled(i >= 0 && n > 1 && i < n - 1);
    addButton->setEnabled(true);
}

// Reads all rows back, not just the changed one, and stores the result. The profile is shown again
// later, because derived values, titles or the set of rows may have changed with the edit.
void CustomizeAmbitusViewDialog::OnPropertyChanged(QtProperty* property, const QVariant&)
{
    // These rows decide which other rows exist, so filling the present ones is not enough.
    if (m_propertyControl->hasPropertyTag(property)
        && m_propertyControl->propertyTag(property).first == CustomizeAmbitusDataCtrl::StructureKind)
        rebuildGrid = true;
    Options::AmbitusData edited = m_propertyControl->workingData();
    m_propertyControl->getAmbitusData(edited);
    const StoredEdit stored = storeEdit(edited);
    if (stored == StoredEdit::NoProfile)
        return;
    const bool copies = stored != StoredEdit::InPlace;
    SetModified();
    // One refresh serves all edits made before the event loop runs. The first edit's value of
    // copies is used: if it made a new profile and a second was stored in place, a single
    // showCurrentProfileAnew shows both.
    if (showPending)
        return;
    showPending = true;
    // Shown from the event loop: the row whose notice is running may be among those replaced.
    QTimer::singleShot(0, this, [this, copies]() {
        showPending = false;
        if (copies) {
            showCurrentProfileAnew();
        } else if (manager.currentSchema) {
            showSchema(*manager.currentSchema);
        }
    });
}

void CustomizeAmbitusViewDialog::updateFromSettings()
{
    const AmbitusProfileManager& global = programProfileList(&ProgramObjects::ambitusProfiles);
    // Only the names of the current profiles are compared. With equal names the page keeps its own
    // manager, unapplied edits included.
    if (global.currentName == manager.currentName)
        return;
    rebuildGrid = true;
    manager = global;
    refreshPending = true;
    fillSchemaCombo(true);
}

// Stores first and notifies afterwards, so that listeners and the layout update find the new
// profiles in place. An unmodified page skips all of this and only saves the row state.
void CustomizeAmbitusViewDialog::OnOK()
{
    applyTimer.stop();
    if (isModified()) {
        if (ProgramObjects* objects = ProgramObjects::instance()) {
            // Copies the whole list, so the page can go on editing its own manager without
            // touching the program's.
            objects->ambitusProfiles = manager;
            if (manager.currentSchema)
                objects->voiceRanges = *manager.currentSchema;
        }
        if (EngineListenerLists* lists = EngineListenerLists::current())
            lists->notifyCustomUIChanged();
        if (AppEngine* engine = AppEngine::global(); engine && engine->hasImplementation())
            engine->requestUpdate(EngineUpdateLevel::Layout, false);
    }
    saveExpansionState();
    clearModified();
}

void CustomizeAmbitusViewDialog::OnCancel()
{
    // The profile edits sit in the page's manager and are simply not copied out.
    saveExpansionState();
}
