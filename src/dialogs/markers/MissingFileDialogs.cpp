#include "dialogs/markers/MissingFileDialogs.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

// ---------------------------------------------------------------------------------------------
// LocateFileDialog

LocateFileDialog::LocateFileDialog(const QString& storedPath, const QString& fileName, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("LocateFileDialog"));
    resize(367, 266);
    setWindowTitle(tr("Locate File"));
    auto* verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    m_topMessage = new QLabel(this);
    m_topMessage->setObjectName(QStringLiteral("m_topMessage"));
    verticalLayout->addWidget(m_topMessage);
    verticalLayout->addItem(new QSpacerItem(20, 9, QSizePolicy::Minimum, QSizePolicy::Fixed));
    auto* label3 = new QLabel(tr("Original location:"), this);
    label3->setObjectName(QStringLiteral("label_3"));
    verticalLayout->addWidget(label3);
    m_originalLocation = new QLineEdit(this);
    m_originalLocation->setObjectName(QStringLiteral("m_originalLocation"));
    m_originalLocation->setReadOnly(true);
    verticalLayout->addWidget(m_originalLocation);

    auto* gridLayout = new QGridLayout;
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    auto* label4 = new QLabel(tr("Do you want to:"), this);
    label4->setObjectName(QStringLiteral("label_4"));
    m_deleteRadio = new QRadioButton(tr("delete the markers for this file from the marker list"), this);
    m_deleteRadio->setObjectName(QStringLiteral("m_deleteRadio"));
    m_newRadio = new QRadioButton(tr("specify the new location of the file:"), this);
    m_newRadio->setObjectName(QStringLiteral("m_newRadio"));
    gridLayout->addWidget(label4, 0, 0);
    gridLayout->addWidget(m_deleteRadio, 0, 1);
    gridLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 0);
    gridLayout->addWidget(m_newRadio, 1, 1);
    verticalLayout->addLayout(gridLayout);

    auto* label2 = new QLabel(tr("New location:"), this);
    label2->setObjectName(QStringLiteral("label_2"));
    verticalLayout->addWidget(label2);
    auto* horizontalLayout = new QHBoxLayout;
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(0);
    m_newLocationCtrl = new QLineEdit(this);
    m_newLocationCtrl->setObjectName(QStringLiteral("m_newLocationCtrl"));
    m_browseButton = new QToolButton(this);
    m_browseButton->setObjectName(QStringLiteral("m_browseButton"));
    m_browseButton->setText(QStringLiteral("..."));
    horizontalLayout->addWidget(m_newLocationCtrl);
    horizontalLayout->addWidget(m_browseButton);
    verticalLayout->addLayout(horizontalLayout);
    m_fileExistsWarningCtrl =
        new QLabel(tr("An entry for this file already exists. Please select another file."), this);
    m_fileExistsWarningCtrl->setObjectName(QStringLiteral("m_fileExistsWarningCtrl"));
    m_fileExistsWarningCtrl->setStyleSheet(QStringLiteral("QLabel { color: red; }"));
    verticalLayout->addWidget(m_fileExistsWarningCtrl);
    verticalLayout->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Expanding));
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    verticalLayout->addWidget(buttonBox);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    m_originalLocation->setText(storedPath);
    m_topMessage->setText(tr("The file '%1' cannot be found.").arg(fileName));
    // The note appears only when the database refuses a path (the caller says so).
    m_fileExistsWarningCtrl->setVisible(false);
    connect(m_browseButton, &QToolButton::clicked, this, &LocateFileDialog::browse);
    connect(m_deleteRadio, &QRadioButton::toggled, this, &LocateFileDialog::updateOkButton);
    connect(m_newRadio, &QRadioButton::toggled, this, &LocateFileDialog::updateOkButton);
    connect(m_newLocationCtrl, &QLineEdit::textChanged, this, [this] {
        if (!m_newLocationCtrl->text().isEmpty() && !m_newRadio->isChecked())
            m_newRadio->setChecked(true);
        showFileExistsWarning(false);
        updateOkButton();
    });
    updateOkButton();
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    adjustSize();
}

void LocateFileDialog::showFileExistsWarning(bool show)
{
    m_fileExistsWarningCtrl->setVisible(show);
}

void LocateFileDialog::browse()
{
    const QString folder = QFileInfo(m_originalLocation->text()).absolutePath();
    const QString chosen = MarkerListPrompter::current().openFileName(this, tr("Locate File"), folder);
    if (!chosen.isEmpty())
        m_newLocationCtrl->setText(QDir::toNativeSeparators(chosen));
}

void LocateFileDialog::updateOkButton()
{
    const QString path = m_newLocationCtrl->text();
    const bool ok = m_deleteRadio->isChecked() || (m_newRadio->isChecked() && !path.isEmpty() && QFileInfo(path).isFile());
    buttonBox->button(QDialogButtonBox::Ok)->setEnabled(ok);
}

// ---------------------------------------------------------------------------------------------
// RemoveMarkerFileDialog

RemoveMarkerFileDialog::RemoveMarkerFileDialog(QWidget* parent, const QString& path) : QDialog(parent)
{
    setObjectName(QStringLiteral("RemoveMarkerDialog"));
    resize(603, 147);
    setWindowTitle(tr("Remove File / Marker List Entry"));
    auto* verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(18);
    auto* gridLayout = new QGridLayout;
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setVerticalSpacing(10);
    m_msgLabel = new QLabel(tr("What would you like to do with this file?"), this);
    m_msgLabel->setObjectName(QStringLiteral("m_msgLabel"));
    m_fileName = new QLabel(this);
    m_fileName->setObjectName(QStringLiteral("m_fileName"));
    gridLayout->addWidget(m_msgLabel, 0, 0);
    gridLayout->addWidget(m_fileName, 1, 0);
    verticalLayout->addLayout(gridLayout);
    buttonBox = new QDialogButtonBox(Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    verticalLayout->addWidget(buttonBox);
    verticalLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

    const QFileInfo info(path);
    // Plain texts are escaped: a folder or file name may contain markup characters.
    m_fileName->setTextFormat(Qt::RichText);
    m_fileName->setText(QStringLiteral("%1<b>%2</b>")
                            .arg(QDir::toNativeSeparators(info.absolutePath()).toHtmlEscaped() + QDir::separator(),
                                 info.fileName().toHtmlEscaped()));

    entryOnlyButton = buttonBox->addButton(tr("Remove list entry only"), QDialogButtonBox::ActionRole);
    deleteFileButton = buttonBox->addButton(tr("Delete file on disk"), QDialogButtonBox::DestructiveRole);
    cancelButton = buttonBox->addButton(QDialogButtonBox::Cancel);
    entryOnlyButton->setAutoDefault(false);
    deleteFileButton->setAutoDefault(false);
    cancelButton->setDefault(true);
    connect(buttonBox, &QDialogButtonBox::clicked, this, [this](QAbstractButton* button) {
        if (button == entryOnlyButton) {
            choice = RemoveListEntryOnly;
            accept();
        } else if (button == deleteFileButton) {
            choice = DeleteFileOnDisk;
            accept();
        } else {
            choice = Cancelled;
            reject();
        }
    });
}

// ---------------------------------------------------------------------------------------------
// MarkerListPrompter

namespace MissingFileDialogsDetail {
MarkerListPrompter* g_prompter = nullptr;
} // namespace MissingFileDialogsDetail

bool MarkerListPrompter::question(QWidget* parent, const QString& title, const QString& text)
{
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
           == QMessageBox::Yes;
}

int MarkerListPrompter::removeFileChoice(QWidget* parent, const QString& path)
{
    RemoveMarkerFileDialog dialog(parent, path);
    return dialog.exec() == QDialog::Accepted ? dialog.choice : RemoveMarkerFileDialog::Cancelled;
}

QString MarkerListPrompter::openFileName(QWidget* parent, const QString& caption, const QString& folder)
{
    return QFileDialog::getOpenFileName(parent, caption, folder);
}

MarkerListPrompter::LocateAnswer MarkerListPrompter::locateFile(QWidget* parent, const QString& storedPath)
{
    LocateFileDialog dialog(storedPath, QFileInfo(storedPath).fileName(), parent);
    LocateAnswer answer;
    if (dialog.exec() != QDialog::Accepted)
        return answer;
    answer.accepted = true;
    answer.deleteMarkers = dialog.m_deleteRadio->isChecked();
    if (!answer.deleteMarkers)
        answer.newPath = dialog.m_newLocationCtrl->text();
    return answer;
}

MarkerListPrompter& MarkerListPrompter::current()
{
    static MarkerListPrompter fallback;
    return MissingFileDialogsDetail::g_prompter ? *MissingFileDialogsDetail::g_prompter : fallback;
}

void MarkerListPrompter::set(MarkerListPrompter* prompter)
{
    MissingFileDialogsDetail::g_prompter = prompter;
}
