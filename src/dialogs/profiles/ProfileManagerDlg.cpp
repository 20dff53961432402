#include "dialogs/profiles/ProfileManagerDlg.h"

#include "dialogs/profiles/ProfileDialogHost.h"
#include "dialogs/profiles/ProfileTypeList.h"
#include "foundation/Log.h"
#include "foundation/NMException.h"
#include "options/ProfileExchange.h"
#include "widgets/Prompter.h"
#include "widgets/SaveSchemaDialog.h"
#include "widgets/ShortcutKeyEdit.h"
#include "widgets/SmallButtons.h"
#include "widgets/UiUtilities.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace ProfileManagerDetail
{
QString text(const char* source)
{
    return QCoreApplication::translate("ProfileManagerDlg", source);
}

QPushButton* button(QWidget* parent, const char* name, const char* label, const char* tip)
{
    auto* made = new QPushButton(text(label), parent);
    made->setObjectName(QString::fromLatin1(name));
    made->setToolTip(text(tip));
    return made;
}

QLabel* label(QWidget* parent, const char* name, const char* caption)
{
    auto* made = new QLabel(text(caption), parent);
    made->setObjectName(QString::fromLatin1(name));
    return made;
}
} // namespace ProfileManagerDetail

void Ui::ProfileManagerDlg::setupUi(QDialog* dialog)
{
    using ProfileManagerDetail::button;
    using ProfileManagerDetail::label;
    using ProfileManagerDetail::text;
    dialog->setObjectName(QStringLiteral("ProfileManagerDlg"));
    dialog->resize(661, 519);
    dialog->setWindowTitle(text("Profile Settings"));

    outerLayout = new QVBoxLayout(dialog);
    outerLayout->setContentsMargins(outerLayout->contentsMargins().left(), 8, outerLayout->contentsMargins().right(), 8);
    outerLayout->setSizeConstraint(QLayout::SetFixedSize);

    gridLayout_3 = new QGridLayout;
    gridLayout_3->setObjectName(QStringLiteral("gridLayout_3"));
    gridLayout_3->setHorizontalSpacing(5);
    this->label = ProfileManagerDetail::label(dialog, "label", "Profiles:");
    gridLayout_3->addWidget(this->label, 0, 0);
    schemeList = new FontStyleComboBox(dialog);
    schemeList->setObjectName(QStringLiteral("schemeList"));
    schemeList->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    schemeList->setToolTip(text("Select profile from a list of existing ones."));
    schemeList->twoColumnLayout = true;
    gridLayout_3->addWidget(schemeList, 0, 1);
    m_activateProfileButton =
        button(dialog, "m_activateProfileButton", "Activate",
               "Apply the settings of the currently selected profile to the application. This is the same as "
               "selecting the profile from the list on the toolbar.");
    gridLayout_3->addWidget(m_activateProfileButton, 0, 2);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(6);
    createSchemeButton = button(dialog, "createSchemeButton", "Create New", "Create new profile.");
    saveSchemeButton = button(dialog, "saveSchemeButton", "Rename / Copy",
                              "Rename the current profile, or save a copy under a new name.");
    deleteSchemeButton = button(dialog, "deleteSchemeButton", "Delete", "Delete the current profile.");
    isReadOnlyCheckbox = new QCheckBox(text("Read-only"), dialog);
    isReadOnlyCheckbox->setObjectName(QStringLiteral("isReadOnlyCheckbox"));
    isReadOnlyCheckbox->setToolTip(text("Make the current profile read-only to prevent it from being modified."));
    buttonRow->addWidget(createSchemeButton);
    buttonRow->addWidget(saveSchemeButton);
    buttonRow->addWidget(deleteSchemeButton);
    buttonRow->addWidget(isReadOnlyCheckbox);
    buttonRow->addStretch();
    gridLayout_3->addLayout(buttonRow, 1, 1);
    outerLayout->addLayout(gridLayout_3);

    frame = new QFrame(dialog);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Sunken);
    frame->setAutoFillBackground(true);
    auto* frameLayout = new QVBoxLayout(frame);
    groupBox = new QGroupBox(text("Profile Settings"), frame);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    frameLayout->addWidget(groupBox);
    contentLayout = new QGridLayout(groupBox);
    contentLayout->setObjectName(QStringLiteral("contentLayout"));
    contentLayout->setSpacing(6);

    label_2 = label(groupBox, "label_2", "Name:");
    m_profileName = new QLineEdit(groupBox);
    m_profileName->setObjectName(QStringLiteral("m_profileName"));
    m_profileName->setToolTip(text("Name of the currently selected  profile"));
    contentLayout->addWidget(label_2, 0, 0);
    contentLayout->addWidget(m_profileName, 0, 1, 1, 2);

    label_3 = label(groupBox, "label_3", "Category:");
    m_categoryCtrl = new QComboBox(groupBox);
    m_categoryCtrl->setObjectName(QStringLiteral("m_categoryCtrl"));
    m_categoryCtrl->setEditable(true);
    m_categoryCtrl->setInsertPolicy(QComboBox::NoInsert);
    m_categoryCtrl->setToolTip(text("Enter a category, or use the default category that is assigned based on the "
                                    "settings in this profile."));
    contentLayout->addWidget(label_3, 1, 0);
    contentLayout->addWidget(m_categoryCtrl, 1, 1, 1, 2);

    label_4 = label(groupBox, "label_4", "Description:");
    m_descriptionCtrl = new QPlainTextEdit(groupBox);
    m_descriptionCtrl->setObjectName(QStringLiteral("m_descriptionCtrl"));
    m_descriptionCtrl->setFixedHeight(50);
    m_descriptionCtrl->setToolTip(text("Enter a description for this profile."));
    contentLayout->addWidget(label_4, 2, 0, Qt::AlignTop);
    contentLayout->addWidget(m_descriptionCtrl, 2, 1, 1, 2);

    label_5 = label(groupBox, "label_5", "Shortcut:");
    auto* shortcutRow = new QHBoxLayout;
    m_hotkey = new ShortcutKeyEdit(groupBox);
    m_hotkey->setObjectName(QStringLiteral("m_hotkey"));
    m_hotkey->setToolTip(text("Enter a hotkey to activate this profile."));
    m_clearKeyButton = button(groupBox, "m_clearKeyButton", "Clear Key", "Remove the associated hotkey.");
    shortcutRow->addWidget(m_hotkey);
    shortcutRow->addWidget(m_clearKeyButton);
    shortcutRow->addStretch();
    contentLayout->addWidget(label_5, 3, 0);
    contentLayout->addLayout(shortcutRow, 3, 1, 1, 2);

    auto* leftColumn = new QVBoxLayout;
    label_6 = label(groupBox, "label_6", "Types of settings to store:");
    m_importFromFileButton = button(groupBox, "m_importFromFileButton", "Import", "Import a profile from a file.");
    m_exportToFileButton = button(groupBox, "m_exportToFileButton", "Export", "Export the current profile to a file.");
    leftColumn->addWidget(label_6);
    leftColumn->addStretch();
    leftColumn->addWidget(m_importFromFileButton);
    leftColumn->addWidget(m_exportToFileButton);
    contentLayout->addLayout(leftColumn, 4, 0);

    m_properties = new QListWidget(groupBox);
    m_properties->setObjectName(QStringLiteral("m_properties"));
    m_properties->setAlternatingRowColors(true);
    m_properties->setToolTip(text("Check the settings to be stored in this profile. Consult the help manual for "
                                  "detailed descriptions of each option."));
    for (int i = 0; i < 8; ++i)
        m_properties->addItem(QStringLiteral("New Item"));
    contentLayout->addWidget(m_properties, 4, 1, 1, 2);

    auto* checkRow = new QHBoxLayout;
    label_9 = label(groupBox, "label_9", "Check:");
    m_checkTypesAll = new ClickableLabel(groupBox);
    m_checkTypesAll->setObjectName(QStringLiteral("m_checkTypesAll"));
    m_checkTypesAll->setText(text("all"));
    m_checkTypesNone = new ClickableLabel(groupBox);
    m_checkTypesNone->setObjectName(QStringLiteral("m_checkTypesNone"));
    m_checkTypesNone->setText(text("none"));
    for (ClickableLabel* link : {m_checkTypesAll, m_checkTypesNone}) {
        QFont bold = link->font();
        bold.setBold(true);
        link->setFont(bold);
    }
    checkRow->addWidget(label_9);
    checkRow->addWidget(m_checkTypesAll);
    checkRow->addWidget(m_checkTypesNone);
    checkRow->addStretch();
    contentLayout->addLayout(checkRow, 5, 1, 1, 2);

    m_writeSettingsToProfileButton =
        button(groupBox, "m_writeSettingsToProfileButton", "Write application settings to profile",
               "Save the selected application settings into the current profile.");
    contentLayout->addWidget(m_writeSettingsToProfileButton, 6, 2, Qt::AlignRight);
    outerLayout->addWidget(frame);

    auto* helpRow = new QHBoxLayout;
    helpRow->addStretch();
    helpButtonWin = new QDialogButtonBox(QDialogButtonBox::Help, dialog);
    helpButtonWin->setObjectName(QStringLiteral("helpButtonWin"));
    helpRow->addWidget(helpButtonWin);
    outerLayout->addLayout(helpRow);
}

ProfileManagerDlg::ProfileManagerDlg(ProfileDialogHost& host, QWidget* parent)
    : QDialog(parent),
      SchemaEditorBase(host.settingsProfiles(), false),
      m_host(host)
{
    listHidden = false;
    headersSelectable = false;
    refreshPending = true;
    setupUi(this);
    outerLayout->setSpacing(6);

    combo = schemeList;
    deleteButton = deleteSchemeButton;
    saveButton = saveSchemeButton;
    readOnlyCheckBox = isReadOnlyCheckbox;
    categoryCombo = m_categoryCtrl;

    wrapToolTipsAsRichText(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    categoryEdited = false;

    manager.uncategorizedLabel = tr("Uncategorized").toStdWString();
    fillSchemaCombo(true);
    if (!manager.currentSchema)
        onNoSchemaSelected();

    m_profileName->setReadOnly(true);
    m_properties->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(saveSchemeButton, &QPushButton::clicked, this, &ProfileManagerDlg::OnBnClickedSaveScheme);
    connect(deleteSchemeButton, &QPushButton::clicked, this, &ProfileManagerDlg::OnBnClickedDeleteScheme);
    connect(isReadOnlyCheckbox, &QCheckBox::toggled, this, &ProfileManagerDlg::OnBnClickedReadOnly);
    connect(schemeList, &QComboBox::currentIndexChanged, this, &ProfileManagerDlg::OnCbnSelchangeScheme);
    connect(m_checkTypesAll, &ClickableLabel::clicked, this, &ProfileManagerDlg::OnBnClickedSelectall);
    connect(m_checkTypesNone, &ClickableLabel::clicked, this, &ProfileManagerDlg::OnBnClickedSelectNone);
    connect(this, &QDialog::finished, this, &ProfileManagerDlg::saveData);
    connect(helpButtonWin, &QDialogButtonBox::helpRequested, this, &ProfileManagerDlg::OnShowHelp);
    connect(m_activateProfileButton, &QPushButton::clicked, this, &ProfileManagerDlg::OnBnClickedActivateProfile);
    connect(m_writeSettingsToProfileButton, &QPushButton::clicked, this,
            &ProfileManagerDlg::OnBnClickedWriteSettingsToProfile);
    connect(createSchemeButton, &QPushButton::clicked, this, &ProfileManagerDlg::OnBnClickedCreateNew);
    connect(m_properties, &QListWidget::itemChanged, this, &ProfileManagerDlg::OnNMClickProperties);
    connect(m_importFromFileButton, &QPushButton::clicked, this, &ProfileManagerDlg::OnBnClickedImportfromfile);
    connect(m_exportToFileButton, &QPushButton::clicked, this, &ProfileManagerDlg::OnBnClickedExporttofile);
    connect(m_hotkey, &QKeySequenceEdit::editingFinished, this, &ProfileManagerDlg::OnHotkeyChanged);
    connect(m_clearKeyButton, &QPushButton::clicked, this, &ProfileManagerDlg::OnBnClickedClearhotkey);

    m_descriptionCtrl->installEventFilter(this);
    m_categoryCtrl->installEventFilter(this);
    adjustSize();
}

ProfileManagerDlg::~ProfileManagerDlg()
{
    // The profile list goes before the controls do; their last focus changes must not reach it.
    m_descriptionCtrl->removeEventFilter(this);
    m_categoryCtrl->removeEventFilter(this);
}

SettingsSchema* ProfileManagerDlg::writableProfile() const
{
    SettingsSchema* current = manager.currentSchema;
    return current && !current->readOnly && !current->isDefault ? current : nullptr;
}

void ProfileManagerDlg::fillTypeList()
{
    static const SettingsSchema none;
    const SettingsSchema& shown = manager.currentSchema ? *manager.currentSchema : none;
    ProfileTypeList::fill(m_properties, ProfileExchange::managerTypes(), shown);
    // The whole list shows without scrolling.
    if (m_properties->count() > 0)
        m_properties->setFixedHeight(m_properties->count() * (m_properties->sizeHintForRow(0) + 1) +
                                     2 * m_properties->frameWidth());
}

void ProfileManagerDlg::showSchema(SettingsSchema& record)
{
    m_profileName->setText(QString::fromStdWString(manager.currentName));
    fillTypeList();

    const QString category = QString::fromStdWString(record.categoryText());
    const int index = m_categoryCtrl->findText(category, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        m_categoryCtrl->setCurrentIndex(index);
    m_categoryCtrl->setEditText(category);
    categoryEdited = !record.category.empty();

    m_descriptionCtrl->setPlainText(QString::fromStdWString(record.description));

    // A profile gets a shortcut row only when the user gives it a key.
    const HotkeyTable::HotkeyTableInstance& hotkeys = m_host.hotkeys();
    const int row = hotkeys.profileRow(manager.currentName);
    m_hotkey->setKeySequence(row != HotkeyTable::NoProfileRow ? hotkeys.key(row, 0) : QKeySequence());

    enableProfileControls(!record.readOnly && !record.isDefault);
}

void ProfileManagerDlg::onNoSchemaSelected()
{
    m_profileName->clear();
    m_categoryCtrl->setEditText(QString());
    m_descriptionCtrl->clear();
    m_hotkey->clear();
    fillTypeList();
    enableProfileControls(false);
}

void ProfileManagerDlg::onSchemaItemAdded(int row, const std::wstring& name, const SettingsSchema& record)
{
    (void)name;
    const std::wstring line = record.shortDescription();
    if (combo && !line.empty())
        combo->setItemData(row, QString::fromStdWString(line), SchemaEditorRoles::Description);
}

void ProfileManagerDlg::enableProfileControls(bool writable)
{
    const SettingsSchema* current = manager.currentSchema;
    m_categoryCtrl->setEnabled(writable);
    m_descriptionCtrl->setEnabled(writable);
    m_properties->setEnabled(writable);
    m_checkTypesAll->setEnabled(writable);
    m_checkTypesNone->setEnabled(writable);
    m_writeSettingsToProfileButton->setEnabled(writable);
    m_exportToFileButton->setEnabled(current != nullptr);
    m_activateProfileButton->setEnabled(current != nullptr);
    m_hotkey->setEnabled(current != nullptr);
    m_clearKeyButton->setEnabled(current != nullptr);
    // A factory profile stays read-only: its box is shown checked and cannot be changed.
    isReadOnlyCheckbox->setEnabled(current && !current->isDefault);
}

void ProfileManagerDlg::OnCbnSelchangeScheme()
{
    onSchemaComboChanged(false);
}

void ProfileManagerDlg::OnBnClickedActivateProfile()
{
    const SettingsSchema* current = manager.currentSchema;
    if (!current)
        return;
    const SettingsSchema chosen = *current;
    m_host.applySettingsSchema(chosen);
    prompter().information(this, tr("Success"),
                           tr("The settings from the profile \"%1\" were applied.")
                               .arg(QString::fromStdWString(manager.currentName)));
}

void ProfileManagerDlg::OnBnClickedWriteSettingsToProfile()
{
    SettingsSchema* profile = writableProfile();
    if (!profile)
        return;
    // Exactly the checked types: a stored type the list does not offer goes with this.
    profile->included = ProfileTypeList::checkedTypes(m_properties);
    m_host.writeSettingsToSchema(*profile);
    setFocus();
    m_host.settingsProfiles() = manager;
    m_host.applyHotkeys();
    m_host.notifyOptionsChanged();
    m_host.saveUserSettings();
    fillTypeList();
    prompter().information(this, tr("Success"),
                           tr("The current settings were saved into the profile\n\"%1\".")
                               .arg(QString::fromStdWString(manager.currentName)));
}

void ProfileManagerDlg::OnBnClickedCreateNew()
{
    const std::wstring proposal = manager.makeUniqueName(tr("New profile").toStdWString());
    SaveSchemaDialog dialog(proposal.c_str(), L"", L"", false, false, true, false, this, nullptr, &categoryTexts,
                            nullptr);
    dialog.setDialogTitle(true);
    if (prompter().runDialog(dialog) != QDialog::Accepted)
        return;
    if (!manager.addSchema(dialog.schemaName().trimmed().toStdWString(), SettingsSchema(), false))
        return;
    SettingsSchema& added = *manager.currentSchema;
    added.description = dialog.description().toStdWString();
    added.category = storedCategory(added, dialog.category());
    refreshPending = true;
    fillSchemaCombo(true);
}

void ProfileManagerDlg::OnBnClickedSaveScheme()
{
    const std::wstring oldName = manager.currentName;
    if (renameOrCopySchema() != 1 || manager.currentName == oldName)
        return;
    // The shortcut goes with the profile to its new name.
    HotkeyTable::HotkeyTableInstance& hotkeys = m_host.hotkeys();
    const int row = hotkeys.profileRow(oldName);
    if (row == HotkeyTable::NoProfileRow)
        return;
    // A row still bound to the new name belongs to no profile of the list (the name was free).
    hotkeys.removeProfileName(manager.currentName);
    hotkeys.renameProfileName(oldName, manager.currentName);
    m_hotkey->setKeySequence(hotkeys.key(row, 0));
    hotkeysChanged();
}

void ProfileManagerDlg::OnBnClickedDeleteScheme()
{
    const std::wstring name = manager.currentName;
    if (!manager.deleteCurrentSchema(true))
        return;
    // Its row is emptied with it, so the key does not pass to the next profile given a row.
    if (m_host.hotkeys().profileRow(name) != HotkeyTable::NoProfileRow) {
        m_host.hotkeys().removeProfileName(name);
        hotkeysChanged();
    }
    fillSchemaCombo(true);
}

void ProfileManagerDlg::OnBnClickedReadOnly()
{
    SettingsSchema* current = manager.currentSchema;
    if (current) {
        current->readOnly = isReadOnlyCheckbox->isChecked() || current->isDefault;
        deleteSchemeButton->setEnabled(!current->readOnly);
        fillSchemaCombo(true);
    }
    current = manager.currentSchema;
    enableProfileControls(current && !current->readOnly && !current->isDefault);
}

void ProfileManagerDlg::OnBnClickedSelectall()
{
    ProfileTypeList::setAllChecked(m_properties, true);
    showDefaultCategory();
}

void ProfileManagerDlg::OnBnClickedSelectNone()
{
    ProfileTypeList::setAllChecked(m_properties, false);
    showDefaultCategory();
}

void ProfileManagerDlg::showDefaultCategory()
{
    if (!categoryEdited)
        m_categoryCtrl->setEditText(
            QString::fromStdWString(SettingsSchema::includedSummary(ProfileTypeList::checkedTypes(m_properties))));
}

void ProfileManagerDlg::OnNMClickProperties(QListWidgetItem* item)
{
    ProfileTypeList::keepAllSettingsExclusive(m_properties, item);
    showDefaultCategory();
}

void ProfileManagerDlg::OnEnKillfocusCategory()
{
    SettingsSchema* profile = writableProfile();
    if (!profile)
        return;
    const std::wstring text = m_categoryCtrl->currentText().trimmed().toStdWString();
    const std::wstring derived = SettingsSchema::includedSummary(ProfileTypeList::checkedTypes(m_properties));
    if (!text.empty() && text != derived) {
        profile->category = text;
        categoryEdited = true;
    } else {
        profile->category.clear();
        categoryEdited = false;
    }
}

void ProfileManagerDlg::OnEnKillfocusDescription()
{
    if (SettingsSchema* profile = writableProfile())
        profile->description = m_descriptionCtrl->toPlainText().toStdWString();
}

bool ProfileManagerDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
        if (watched == m_descriptionCtrl)
            OnEnKillfocusDescription();
        else if (watched == m_categoryCtrl)
            OnEnKillfocusCategory();
    }
    return QDialog::eventFilter(watched, event);
}

void ProfileManagerDlg::OnHotkeyChanged()
{
    const std::wstring name = manager.currentName;
    if (!manager.currentSchema)
        return;
    HotkeyTable::HotkeyTableInstance& hotkeys = m_host.hotkeys();
    const QKeySequence key = m_hotkey->keySequence();
    int row = hotkeys.profileRow(name);
    if (key.isEmpty()) {
        if (row == HotkeyTable::NoProfileRow)
            return;
        // Without a key the profile needs no row; freeing it keeps rows for other profiles.
        hotkeys.removeProfileName(name);
        hotkeysChanged();
        return;
    }
    if (row == HotkeyTable::NoProfileRow) {
        hotkeys.assignProfileRow(name);
        row = hotkeys.profileRow(name);
    }
    if (row == HotkeyTable::NoProfileRow) {
        m_hotkey->clear();
        prompter().information(this, windowTitle(),
                               tr("All %1 profile shortcuts are in use. Remove the shortcut of another profile "
                                  "first.")
                                   .arg(HotkeyTable::ProfileRowCount));
        return;
    }
    if (hotkeys.key(row, 0) == key)
        return;
    // One key, one command: the key leaves whatever had it.
    hotkeys.removeKeySequenceEverywhere(key);
    hotkeys.key(row, 0) = key;
    hotkeysChanged();
}

void ProfileManagerDlg::OnBnClickedClearhotkey()
{
    m_hotkey->clear();
    OnHotkeyChanged();
}

void ProfileManagerDlg::hotkeysChanged()
{
    syncHotkeyProfile();
    m_host.applyHotkeys();
}

void ProfileManagerDlg::syncHotkeyProfile()
{
    HotkeySchemaManager& profiles = m_host.hotkeyProfiles();
    HotkeySchema* current = profiles.currentSchema;
    if (!current)
        return;
    if (current->readOnly || current->isDefault) {
        HotkeySchema copy = *current;
        copy.table = m_host.hotkeys();
        profiles.addSchema(profiles.currentName, copy, false);
        return;
    }
    current->table = m_host.hotkeys();
    current->readOnly = false;
    current->isDefault = false;
}

void ProfileManagerDlg::OnBnClickedExporttofile()
{
    if (!manager.currentSchema)
        return;
    // The last profile folder or the user's documents, not the folder the program was started in.
    const QString proposal = QDir(SaveSchemaDialog::profileFolder())
                                 .filePath(QString::fromStdWString(manager.currentName) + QStringLiteral(".qmwp"));
    const QString path =
        prompter().getSaveFileName(this, tr("Export File"), proposal, SaveSchemaDialog::profileFileFilter());
    if (path.isEmpty())
        return;
    try {
        ProfileExchange::exportCurrent(manager, path.toStdWString());
    } catch (const NMException& error) {
        prompter().warning(this, tr("Error"), QString::fromStdWString(error.getMessage()));
        return;
    } catch (const std::exception& error) {
        prompter().warning(this, tr("Error"), QString::fromLocal8Bit(error.what()));
        return;
    }
    SaveSchemaDialog::rememberProfileFolder(path);
    if (m_host.showExportedFilesInExplorer())
        m_host.showInExplorer(path);
    const QString message = tr("The profile \"%1\" was written to the file\n\"%2\".")
                                .arg(QString::fromStdWString(manager.currentName), path);
    logMessage(message);
    prompter().information(this, tr("Success"), message);
}

void ProfileManagerDlg::OnBnClickedImportfromfile()
{
    const QString path = prompter().getOpenFileName(this, tr("Import File"), SaveSchemaDialog::profileFolder(),
                                                    SaveSchemaDialog::profileFileFilter());
    if (path.isEmpty())
        return;
    if (importProfile(path, manager, true)) {
        SaveSchemaDialog::rememberProfileFolder(path);
        fillSchemaCombo(true);
    }
}

bool ProfileManagerDlg::importProfile(const QString& path, SettingsSchemaManager& list, bool showMessage)
{
    ProfileExchange::ImportResult result;
    QString reason;
    try {
        result = ProfileExchange::importInto(path.toStdWString(), list, tr("New profile").toStdWString());
    } catch (const NMException& error) {
        reason = QString::fromStdWString(error.getMessage());
    } catch (const std::exception& error) {
        reason = QString::fromLocal8Bit(error.what());
    }
    if (!reason.isNull()) {
        logPrintf(LogError, "Error loading file: %s: %s", path.toLocal8Bit().constData(),
                  reason.toLocal8Bit().constData());
        prompter().warning(nullptr, tr("Error"), tr("The file %1 could not be loaded:\n%2").arg(path, reason));
        return false;
    }
    if (!result.read)
        return false;
    if (showMessage)
        prompter().information(nullptr, tr("Success"),
                               tr("Successfully imported the profile\n\"%1\".").arg(QString::fromStdWString(result.name)));
    return true;
}

void ProfileManagerDlg::done(int result)
{
    // An edit still in its field is kept, as leaving the field would keep it.
    if (m_descriptionCtrl->hasFocus())
        OnEnKillfocusDescription();
    if (m_categoryCtrl->hasFocus())
        OnEnKillfocusCategory();
    QDialog::done(result);
}

void ProfileManagerDlg::saveData()
{
    setFocus();
    m_host.settingsProfiles() = manager;
    m_host.applyHotkeys();
    m_host.notifyOptionsChanged();
}

void ProfileManagerDlg::OnShowHelp()
{
    m_host.openHelpPage(QStringLiteral("main_profile-manager.html"));
}
