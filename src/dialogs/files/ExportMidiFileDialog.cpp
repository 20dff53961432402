#include "dialogs/files/ExportMidiFileDialog.h"

#include "engine/control/facade/AppEngine.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "widgets/Prompter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QSpacerItem>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

ExportMidiFileDialog::ExportMidiFileDialog() : QDialog(nullptr)
{
    AppEngine* engine = AppEngine::running();
    if (engine)
        midiExportMode = static_cast<int>(engine->options().midiExport);
    setupUi();
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    connect(fileNameBrowse, &QToolButton::clicked, this, &ExportMidiFileDialog::onClickedBrowse);
    // The file is asked for first, as soon as the dialog runs.
    QTimer::singleShot(0, this, &ExportMidiFileDialog::onClickedBrowse);
    QPalette palette = fileNameEdit->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    fileNameEdit->setPalette(palette);
    m_optionsList->setCurrentIndex(midiExportMode);
    m_roundToPianoNotesButton->setChecked(engine && engine->options().midiExportRoundToPianoNotes);
    connect(this, &QDialog::accepted, this, &ExportMidiFileDialog::storeOptions);
    adjustSize();
}

void ExportMidiFileDialog::setupUi()
{
    setObjectName(QStringLiteral("ExportMidiFileDialog"));
    resize(479, 129);
    setWindowTitle(tr("Export Midi File"));
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    auto* grid = new QGridLayout();
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setHorizontalSpacing(5);
    grid->setVerticalSpacing(10);
    auto* label = new QLabel(tr("File name:"), this);
    label->setObjectName(QStringLiteral("label"));
    grid->addWidget(label, 0, 0);
    fileNameEdit = new QLineEdit(this);
    fileNameEdit->setObjectName(QStringLiteral("fileNameEdit"));
    fileNameEdit->setReadOnly(true);
    grid->addWidget(fileNameEdit, 0, 1);
    fileNameBrowse = new QToolButton(this);
    fileNameBrowse->setObjectName(QStringLiteral("fileNameBrowse"));
    fileNameBrowse->setText(QStringLiteral("..."));
    grid->addWidget(fileNameBrowse, 0, 2);
    auto* label2 = new QLabel(tr("MIDI Export:"), this);
    label2->setObjectName(QStringLiteral("label_2"));
    grid->addWidget(label2, 1, 0);
    m_optionsList = new QComboBox(this);
    m_optionsList->setObjectName(QStringLiteral("m_optionsList"));
    m_optionsList->addItem(tr("Only fundamental pitch"));
    m_optionsList->addItem(tr("Fundamental and overtones"));
    grid->addWidget(m_optionsList, 1, 1);
    grid->addItem(new QSpacerItem(68, 20, QSizePolicy::Preferred, QSizePolicy::Preferred), 2, 0);
    m_roundToPianoNotesButton = new QCheckBox(tr("Adjust pitch to nearest piano note"), this);
    m_roundToPianoNotesButton->setObjectName(QStringLiteral("m_roundToPianoNotesButton"));
    grid->addWidget(m_roundToPianoNotesButton, 2, 1);
    layout->addLayout(grid);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(buttonBox);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QString ExportMidiFileDialog::fileName() const
{
    return QDir::fromNativeSeparators(fileNameEdit->text());
}

void ExportMidiFileDialog::onClickedBrowse()
{
    const QString path = prompter().getSaveFileName(this, tr("Save"), fileNameEdit->text(),
                                                    tr("MIDI Files (*.mid);;All Files (*.*)"));
    if (path.isEmpty()) {
        reject();
        return;
    }
    fileNameEdit->setText(QDir::toNativeSeparators(path));
}

void ExportMidiFileDialog::storeOptions()
{
    AppEngine* engine = AppEngine::running();
    if (!engine)
        return;
    Options::BrisantoGraphOptions& options = engine->options();
    const int mode = m_optionsList->currentIndex();
    if (mode == 0 || mode == 1)
        options.setMidiExport(static_cast<unsigned>(mode));
    options.midiExportRoundToPianoNotes = m_roundToPianoNotesButton->isChecked();
}
