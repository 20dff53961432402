/*
 * Lets the user write the live settings into a new or existing profile. A profile picked in the
 * combo box is copied to workingSchema, which supplies the ticks in the type list. On saving,
 * writeProfile turns the typed name and the ticks into an entry of manager, and saveData then
 * replaces the host's list with manager. The Save and advanced buttons both go through
 * writeProfile, but the advanced one leaves out the settings themselves.
 */
#include "dialogs/profiles/SaveProfileDialog.h"

#include "dialogs/profiles/ProfileDialogHost.h"
#include "dialogs/profiles/ProfileTypeList.h"
#include "options/ProfileExchange.h"
#include "widgets/Prompter.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace SaveProfileDialogDetail
{
// The form struct is no QObject and has no tr() of its own, so its texts are looked up under the
// dialog's context here.
QString text(const char* source)
{
    return QCoreApplication::translate("SaveProfileDialog", source);
}
} // namespace SaveProfileDialogDetail

void Ui::SaveProfileDialog::setupUi(QDialog* dialog)
{
    using SaveProfileDialogDetail::text;
    dialog->setObjectName(QStringLiteral("SaveProfileDialog"));
    dialog->resize(505, 472);
    dialog->setWindowTitle(text("Save Profile"));
    QPalette white = dialog->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        white.setColor(group, QPalette::Base, Qt::white);
        white.setColor(group, QPalette::Window, Qt::white);
    }
    dialog->setPalette(white);

    auto* layout = new QVBoxLayout(dialog);
    // The layout holds the dialog at its size hint, so the minimum height that fillTypeList gives
    // the list also sizes the window, whatever resize() asked for above.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    label = new QLabel(text("Profile Name:"), dialog);
    label->setObjectName(QStringLiteral("label"));
    layout->addWidget(label);
    schemeList = new FontStyleComboBox(dialog);
    schemeList->setObjectName(QStringLiteral("schemeList"));
    schemeList->setEditable(true);
    // A typed name that is confirmed with Enter must not become a row of its own; names enter the
    // list of profiles only through writeProfile.
    schemeList->setInsertPolicy(QComboBox::NoInsert);
    schemeList->twoColumnLayout = true;
    schemeList->setToolTip(text("Enter a new profile name, or select an existing profile to overwrite it."));
    layout->addWidget(schemeList);

    frame = new QFrame(dialog);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Sunken);
    frame->setAutoFillBackground(true);
    QPalette framePalette = frame->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        framePalette.setColor(group, QPalette::Base, Qt::white);
        framePalette.setColor(group, QPalette::Window, QColor(240, 240, 240));
    }
    // Has to follow the loop, which has just set the disabled Base to white; disabled fields in
    // the frame thus appear grey.
    framePalette.setColor(QPalette::Disabled, QPalette::Base, QColor(240, 240, 240));
    frame->setPalette(framePalette);
    auto* frameLayout = new QVBoxLayout(frame);
    groupBox = new QGroupBox(text("Profile Settings"), frame);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    frameLayout->addWidget(groupBox);
    auto* grid = new QGridLayout(groupBox);
    auto* left = new QVBoxLayout;
    label_6 = new QLabel(text("Types of settings to store in this profile:"), groupBox);
    label_6->setObjectName(QStringLiteral("label_6"));
    label_6->setWordWrap(true);
    left->addWidget(label_6);
    left->addStretch();
    grid->addLayout(left, 0, 0);
    m_properties = new QListWidget(groupBox);
    m_properties->setObjectName(QStringLiteral("m_properties"));
    m_properties->setToolTip(text("Check the settings to be stored in this profile. Consult the help manual for "
                                  "detailed descriptions of each option."));
    // Placeholder rows, which the constructor's fillTypeList call clears before the dialog is
    // shown.
    for (int i = 0; i < 8; ++i)
        m_properties->addItem(QStringLiteral("New Item"));
    grid->addWidget(m_properties, 0, 1);
    auto* advancedRow = new QHBoxLayout;
    advancedRow->addStretch();
    m_advancedButton = new QPushButton(text("Advanced Profile Settings..."), groupBox);
    m_advancedButton->setObjectName(QStringLiteral("m_advancedButton"));
    m_advancedButton->setToolTip(text("Edit and save a profile with a more advanced interface"));
    advancedRow->addWidget(m_advancedButton);
    grid->addLayout(advancedRow, 1, 1);
    layout->addWidget(frame);

    buttonBox = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Help, dialog);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(buttonBox);
}

SaveProfileDialog::SaveProfileDialog(ProfileDialogHost& host, QWidget* parent)
    : QDialog(parent),
      SchemaEditorBase(host.settingsProfiles(), false),
      m_host(host)
{
    listHidden = false;
    headersSelectable = false;
    refreshPending = true;
    advancedRequested = false;
    setupUi(this);
    // Must be set before fillSchemaCombo: onSchemaItemAdded drops a row's description while combo
    // is null.
    combo = schemeList;
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    manager.uncategorizedLabel = tr("Uncategorized").toStdWString();
    fillSchemaCombo(true);

    connect(schemeList, &QComboBox::activated, this, &SaveProfileDialog::OnCbnSelchangeScheme);
    connect(m_advancedButton, &QPushButton::clicked, this, &SaveProfileDialog::OnBnClickedAdvanced);
    // The Save button has the accept role, so it arrives here. accepted is not wired straight to
    // accept(), which keeps the dialog open when writeProfile refuses.
    connect(buttonBox, &QDialogButtonBox::accepted, this, &SaveProfileDialog::OnBnClickedWriteSettingsToProfile);
    connect(m_properties, &QListWidget::itemChanged, this, &SaveProfileDialog::OnNMClickProperties);
    connect(schemeList->lineEdit(), &QLineEdit::textChanged, this, &SaveProfileDialog::ensureProfileNameNotEmpty);
    trimProfileName();

    setProfileName(proposedName());
    // A new profile stores every offered type unless the user unticks some.
    workingSchema.included = ~int64_t(0);
    fillTypeList();

    if (QPushButton* save = buttonBox->button(QDialogButtonBox::Save)) {
        save->setText(tr("Write application settings to profile.."));
        save->setToolTip(QString());
    }
    connect(buttonBox, &QDialogButtonBox::helpRequested, this, &SaveProfileDialog::OnShowHelp);
    adjustSize();
}

SaveProfileDialog::~SaveProfileDialog() = default;

// Asks manager for a name based on the translated "User Profile" that no profile in the list has
// yet.
QString SaveProfileDialog::proposedName() const
{
    return QString::fromStdWString(manager.makeUniqueName(tr("User Profile").toStdWString()));
}

// Changes the name without raising the line edit's textChanged, so ensureProfileNameNotEmpty,
// which itself calls this, is not entered again.
void SaveProfileDialog::setProfileName(const QString& name)
{
    const QSignalBlocker blocker(schemeList->lineEdit());
    schemeList->setEditText(name);
}

void SaveProfileDialog::fillTypeList()
{
    // Ticks come from workingSchema, so callers update it first. The rows are rebuilt, and ticks
    // the user has changed since are lost unless they were stored there.
    ProfileTypeList::fill(m_properties, ProfileExchange::saveDialogTypes(), workingSchema);
    // Every type shows without scrolling.
    if (m_properties->count() > 0)
        m_properties->setMinimumHeight(m_properties->count() * (m_properties->sizeHintForRow(0) + 1) +
                                       2 * m_properties->frameWidth());
}

// Works on a copy, so ticking types leaves the profile in manager as it was until writeProfile
// runs.
void SaveProfileDialog::showSchema(SettingsSchema& record)
{
    workingSchema = record;
    fillTypeList();
}

void SaveProfileDialog::onSchemaItemAdded(int row, const std::wstring& name, const SettingsSchema& record)
{
    (void)name;
    const std::wstring line = record.shortDescription();
    if (combo && !line.empty())
        combo->setItemData(row, QString::fromStdWString(line), SchemaEditorRoles::Description);
}

// Looks for the exact name, so callers trim it first. readOnly is written only when the profile
// exists; factory profiles count as read-only too.
bool SaveProfileDialog::findProfile(const std::wstring& name, bool& readOnly) const
{
    auto it = manager.profiles.find(name);
    if (it == manager.profiles.end())
        return false;
    readOnly = it->second.readOnly || it->second.isDefault;
    return true;
}

void SaveProfileDialog::trimProfileName()
{
    // Tests both ends first, so a name without outer blanks is not set again. "  Work" becomes
    // "Work".
    const QString text = schemeList->currentText();
    if (!text.isEmpty() && (text.front().isSpace() || text.back().isSpace()))
        setProfileName(text.trimmed());
}

// Runs on each edit: as soon as the field is cleared or holds only blanks, the proposed name takes
// its place.
void SaveProfileDialog::ensureProfileNameNotEmpty(const QString& text)
{
    if (text.trimmed().isEmpty())
        setProfileName(proposedName());
}

void SaveProfileDialog::OnCbnSelchangeScheme()
{
    // The activated row (the one below, for a category header) is shown; its text carries the
    // two blanks of a profile row.
    onSchemaComboChanged(false);
    trimProfileName();
    const std::wstring name = schemeList->currentText().toStdWString();
    bool readOnly = false;
    // Offers a free name at once when the chosen profile can't be overwritten. writeProfile
    // repeats the check, because such a name can also be typed.
    if (findProfile(name, readOnly) && readOnly) {
        const std::wstring free = manager.makeUniqueName(name);
        if (free != name)
            setProfileName(QString::fromStdWString(free));
    }
}

void SaveProfileDialog::OnNMClickProperties(QListWidgetItem* item)
{
    ProfileTypeList::keepAllSettingsExclusive(m_properties, item);
}

// Stores the ticked types under the name in the field, and the live settings too if storeSettings
// is set. An unknown name creates a profile, a read-only one creates a profile under a free name,
// and a writable one is overwritten. Answers false, without calling saveData, when the name is
// empty or no profile is current.
bool SaveProfileDialog::writeProfile(bool storeSettings)
{
    trimProfileName();
    const int64_t checked = ProfileTypeList::checkedTypes(m_properties);
    workingSchema.included = checked;
    const std::wstring name = schemeList->currentText().toStdWString();
    if (name.empty())
        return false;
    bool readOnly = false;
    if (!findProfile(name, readOnly)) {
        SettingsSchema fresh;
        fresh.included = checked;
        manager.addSchema(name, fresh, false);
    } else if (readOnly) {
        const std::wstring free = manager.makeUniqueName(name);
        prompter().information(this, tr("Profile Name Conflict"),
                               tr("A read-only profile already exists with the name '%1'. Your profile will be "
                                  "automatically renamed to '%2'.")
                                   .arg(QString::fromStdWString(name), QString::fromStdWString(free)));
        SettingsSchema fresh;
        fresh.included = checked;
        manager.addSchema(free, fresh, false);
    } else {
        // The profile keeps its identity (category, description, tag); only what it stores is
        // replaced.
        manager.selectSchema(name);
        manager.currentSchema->included = checked;
    }
    // The settings go to manager's current profile, so each branch above has to leave the profile
    // it handled as the current one.
    if (storeSettings) {
        if (!manager.currentSchema)
            return false;
        m_host.writeSettingsToSchema(*manager.currentSchema);
    }
    // The order matters: the host's list must already be the new one when the host is told to
    // save.
    saveData();
    m_host.saveUserSettings();
    return true;
}

void SaveProfileDialog::saveData()
{
    // Takes the focus from the field in use, so its focus-out handling runs before the list is
    // copied.
    setFocus();
    m_host.settingsProfiles() = manager;
    // Comes after the assignment, so whoever reacts to the notice finds the new list.
    m_host.notifyOptionsChanged();
}

void SaveProfileDialog::OnBnClickedWriteSettingsToProfile()
{
    if (!writeProfile(true))
        return;
    // Takes back what was just stored, so the rows rebuilt below describe the new contents.
    if (manager.currentSchema)
        workingSchema = *manager.currentSchema;
    fillTypeList();
    // Reports manager.currentName, not the typed text, since a read-only conflict may have led to
    // another name.
    prompter().information(this, tr("Success"),
                           tr("The current application settings were saved into the profile\n\"%1\".")
                               .arg(QString::fromStdWString(manager.currentName)));
    accept();
}

// Saves the profile with its ticked types but without the live settings, then closes. The flag is
// set before accept() so that code run by the closing already sees it.
void SaveProfileDialog::OnBnClickedAdvanced()
{
    if (!writeProfile(false))
        return;
    advancedRequested = true;
    accept();
}

void SaveProfileDialog::OnShowHelp()
{
    m_host.openHelpPage(QStringLiteral("main_profile-manager.html"));
}
