#include "widgets/SaveSchemaDialog.h"

#include "foundation/IO.h"
#include "foundation/LoadableFromXML.h"
#include "foundation/Log.h"
#include "foundation/NMException.h"
#include "foundation/StoredSettings.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "widgets/Prompter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace SaveSchemaDetail {

QString formText(const char* text)
{
    return QCoreApplication::translate("SaveSchemaDialogForm", text);
}

QString fromWide(const wchar_t* text)
{
    return text ? QString::fromWCharArray(text) : QString();
}

} // namespace SaveSchemaDetail

void SaveSchemaDialogForm::setupUi(QDialog* dialog)
{
    using SaveSchemaDetail::formText;
    dialog->setObjectName(QStringLiteral("SaveSchemaDialogForm"));
    dialog->resize(436, 336);
    dialog->setWindowTitle(formText("Save Profile"));
    auto* layout = new QVBoxLayout(dialog);

    m_titleLabel = new QLabel(formText("TextLabel"), dialog);
    m_titleLabel->setObjectName(QStringLiteral("m_titleLabel"));
    layout->addWidget(m_titleLabel);

    auto* form = new QFormLayout;
    label_2 = new QLabel(formText("Name:"), dialog);
    label_2->setObjectName(QStringLiteral("label_2"));
    m_schemaName = new QLineEdit(formText("Sample edit box"), dialog);
    m_schemaName->setObjectName(QStringLiteral("m_schemaName"));
    m_schemaName->setMinimumWidth(325);
    m_schemaName->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    form->addRow(label_2, m_schemaName);
    m_descriptionLabel = new QLabel(formText("Description:"), dialog);
    m_descriptionLabel->setObjectName(QStringLiteral("m_descriptionLabel"));
    m_schemaDescription = new QLineEdit(dialog);
    m_schemaDescription->setObjectName(QStringLiteral("m_schemaDescription"));
    form->addRow(m_descriptionLabel, m_schemaDescription);
    m_categoryLabel = new QLabel(formText("Category:"), dialog);
    m_categoryLabel->setObjectName(QStringLiteral("m_categoryLabel"));
    m_category = new QComboBox(dialog);
    m_category->setObjectName(QStringLiteral("m_category"));
    m_category->setEditable(true);
    form->addRow(m_categoryLabel, m_category);
    layout->addLayout(form);

    overwritePanel = new QWidget(dialog);
    overwritePanel->setObjectName(QStringLiteral("overwritePanel"));
    auto* panelLayout = new QVBoxLayout(overwritePanel);
    panelLayout->setSpacing(0);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    m_overwriteExistingControl = new QCheckBox(formText("overwrite existing"), overwritePanel);
    m_overwriteExistingControl->setObjectName(QStringLiteral("m_overwriteExistingControl"));
    panelLayout->addWidget(m_overwriteExistingControl);
    m_setAsDefaultVowelChartProfile = new QCheckBox(formText("set as new Vowel Chart Profile"), overwritePanel);
    m_setAsDefaultVowelChartProfile->setObjectName(QStringLiteral("m_setAsDefaultVowelChartProfile"));
    panelLayout->addWidget(m_setAsDefaultVowelChartProfile);
    panelLayout->addItem(new QSpacerItem(20, 15, QSizePolicy::Minimum, QSizePolicy::Expanding));
    layout->addWidget(overwritePanel);

    m_groupBox = new QGroupBox(formText("Save Action"), dialog);
    m_groupBox->setObjectName(QStringLiteral("m_groupBox"));
    auto* groupLayout = new QVBoxLayout(m_groupBox);
    m_renameAction = new QRadioButton(formText("Rename"), m_groupBox);
    m_renameAction->setObjectName(QStringLiteral("m_renameAction"));
    groupLayout->addWidget(m_renameAction);
    m_copyAction = new QRadioButton(formText("Copy"), m_groupBox);
    m_copyAction->setObjectName(QStringLiteral("m_copyAction"));
    groupLayout->addWidget(m_copyAction);
    layout->addWidget(m_groupBox);

    auto* exportRow = new QHBoxLayout;
    exportRow->addItem(new QSpacerItem(40, 5, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_exportToFileButton = new QPushButton(formText("Export to file"), dialog);
    m_exportToFileButton->setObjectName(QStringLiteral("m_exportToFileButton"));
    exportRow->addWidget(m_exportToFileButton);
    layout->addLayout(exportRow);
    layout->addItem(new QSpacerItem(20, 18, QSizePolicy::Minimum, QSizePolicy::Expanding));

    buttonBox = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, Qt::Horizontal, dialog);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(buttonBox);

    QWidget::setTabOrder(m_schemaName, m_schemaDescription);
    QWidget::setTabOrder(m_schemaDescription, m_category);
    QWidget::setTabOrder(m_category, m_overwriteExistingControl);
    QWidget::setTabOrder(m_overwriteExistingControl, m_renameAction);
    QWidget::setTabOrder(m_renameAction, m_copyAction);
}

SaveSchemaDialog::SaveSchemaDialog(const wchar_t* name, const wchar_t* description, const wchar_t* category,
                                   bool showOverwriteOption, bool allowRename, bool showDescriptionAndCategory,
                                   bool showVowelChartOption, QWidget* parent, SchemaBase* profileToExport,
                                   const QStringList* categories, const QString* title)
    : QDialog(parent)
    , form_(std::make_unique<SaveSchemaDialogForm>())
    , showOverwriteOption_(showOverwriteOption)
    , showVowelChartOption_(showVowelChartOption)
    , allowRename_(allowRename)
    , profileToExport_(profileToExport)
{
    form_->setupUi(this);
    saveAction = 0;

    if (title && !title->isEmpty())
        form_->m_titleLabel->setText(*title);
    else
        form_->m_titleLabel->hide();

    reinitialize();

    form_->m_schemaName->setText(SaveSchemaDetail::fromWide(name));
    form_->m_schemaName->selectAll();

    if (showDescriptionAndCategory) {
        form_->m_schemaDescription->setText(SaveSchemaDetail::fromWide(description));
        if (categories)
            for (const QString& c : *categories)
                form_->m_category->addItem(c);
        const QString wanted = SaveSchemaDetail::fromWide(category);
        int index = form_->m_category->findText(wanted, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index < 0) {
            form_->m_category->addItem(wanted);
            index = form_->m_category->count() - 1;
        }
        form_->m_category->setCurrentIndex(index);
    } else {
        form_->m_descriptionLabel->hide();
        form_->m_schemaDescription->hide();
        form_->m_categoryLabel->hide();
        form_->m_category->hide();
    }

    if (!profileToExport_)
        form_->m_exportToFileButton->hide();

    resize(minimumSizeHint());

    connect(form_->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(form_->buttonBox, &QDialogButtonBox::accepted, this, &SaveSchemaDialog::tryToSave);
    connect(form_->m_copyAction, &QRadioButton::clicked, this, &SaveSchemaDialog::OnBnClickedSaveCopy);
    connect(form_->m_renameAction, &QRadioButton::clicked, this, &SaveSchemaDialog::OnBnClickedRename);
    connect(form_->m_exportToFileButton, &QPushButton::clicked, this, &SaveSchemaDialog::OnBnClickedExportToFile);
}

SaveSchemaDialog::~SaveSchemaDialog() = default;

void SaveSchemaDialog::reinitialize()
{
    form_->m_renameAction->setChecked(true);
    saveAction = 1;
    form_->m_schemaName->setFocus();

    if (!showVowelChartOption_)
        form_->m_setAsDefaultVowelChartProfile->hide();
    if (!showOverwriteOption_ && !showVowelChartOption_) {
        form_->overwritePanel->hide();
        form_->m_overwriteExistingControl->hide();
        form_->m_overwriteExistingControl->setEnabled(false);
        form_->m_overwriteExistingControl->setChecked(false);
    } else {
        form_->m_overwriteExistingControl->setChecked(true);
    }

    if (!allowRename_) {
        form_->m_copyAction->setChecked(true);
        form_->m_groupBox->hide();
        saveAction = 2;
        adjustSize();
    }
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

QString SaveSchemaDialog::schemaName() const { return form_->m_schemaName->text(); }
QString SaveSchemaDialog::description() const { return form_->m_schemaDescription->text(); }
QString SaveSchemaDialog::category() const { return form_->m_category->currentText(); }
bool SaveSchemaDialog::overwriteExisting() const { return form_->m_overwriteExistingControl->isChecked(); }
bool SaveSchemaDialog::setAsDefaultVowelChartProfile() const
{
    return form_->m_setAsDefaultVowelChartProfile->isChecked();
}

void SaveSchemaDialog::setDialogTitle(bool createNew)
{
    setWindowTitle(createNew ? tr("Create New Profile") : tr("Rename / Copy Profile"));
}

QString SaveSchemaDialog::profileFileFilter()
{
    return tr("%1 Settings (*.qmwp);;All Files (*.*)").arg(QStringLiteral("Quorindel"));
}

void SaveSchemaDialog::tryToSave()
{
    if (form_->m_copyAction->isChecked() || form_->m_renameAction->isChecked()) {
        accept();
        return;
    }
    prompter().warning(this, tr("Error"), tr("Please select a Save Action before trying to save the new profile."));
}

void SaveSchemaDialog::OnBnClickedSaveCopy() { saveAction = 2; }
void SaveSchemaDialog::OnBnClickedRename() { saveAction = 1; }

QString SaveSchemaDialog::profileFolder()
{
    const QString last = StoredSettings::SaveSchemaDialogLastFolder.read();
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

void SaveSchemaDialog::rememberProfileFolder(const QString& file)
{
    StoredSettings::SaveSchemaDialogLastFolder.write(QFileInfo(file).absolutePath());
}

void SaveSchemaDialog::OnBnClickedExportToFile()
{
    if (!profileToExport_)
        return;
    const QString name = schemaName();
    const QString proposal = IO::withTrailingSeparator(profileFolder()) + name;
    const QString path = prompter().getSaveFileName(this, tr("Export File"), proposal, profileFileFilter());
    if (path.isEmpty())
        return;

    profileToExport_->description = description().toStdWString();
    profileToExport_->category = category().toStdWString();

    try {
        const std::wstring typedName = name.toStdWString();
        profileToExport_->saveToFile(path.toStdWString(), nullptr, typedName.c_str());
    } catch (const NMException& error) {
        prompter().warning(this, tr("Error"), QString::fromStdWString(error.getMessage()));
        return;
    }

    rememberProfileFolder(path);
    if (Options::BrisantoGraphOptions::current().showExportedFilesInExplorer)
        IO::showInExplorer(path);
    const QString message = tr("The profile was written to the file\n\"%1\".").arg(path);
    logMessage(message);
    prompter().information(this, tr("Success"), message);
}
