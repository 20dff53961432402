#include "dialogs/files/CombineMonoToStereoDialog.h"

#include "engine/control/facade/AppEngine.h"
#include "engine/control/session/FileSession.h"
#include "engine/store/storage/FileManager.h"
#include "widgets/FontStyleComboBox.h"
#include "widgets/Prompter.h"

#include <QDebug>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpacerItem>

QString sessionListName(const FileSession& session)
{
    // The file name with its suffix (a saved recording goes by the name it was saved under, a
    // new one by its own), and the window number for a further window of the same file.
    QString name = QFileInfo(QString::fromStdWString(session.fileName())).fileName();
    if (name.isEmpty())
        name = QString::fromStdWString(session.displayName());
    if (session.windowIndex() > 0)
        name += QStringLiteral(":%1").arg(session.windowIndex());
    return name;
}

void FileListUpdater::apply(FileSession& session)
{
    names.push_back(sessionListName(session));
    serialNumbers.push_back(session.windowSerialNumber());
    // The rate of the sound itself; the analysis may not have looked at a new file yet.
    FileManager* files = session.fileManager();
    const int rate = files ? files->sampleRate() : 0;
    samplingRates.push_back(rate > 0 ? rate : static_cast<std::int32_t>(session.samplingRate()));
}

void FileListUpdater::clear()
{
    names.clear();
    serialNumbers.clear();
    samplingRates.clear();
}

void FileListUpdater::fillCombo(QComboBox* combo) const
{
    combo->clear();
    for (size_t i = 0; i < names.size(); ++i) {
        qDebug().noquote().nospace() << "adding item " << names[i] << " index " << serialNumbers[i];
        combo->addItem(QIcon(), names[i], static_cast<int>(i));
        combo->setItemData(combo->count() - 1, QStringLiteral("%1 Hz").arg(samplingRates[i]), FontStyleRoles::SecondaryText);
    }
    combo->model()->sort(0, Qt::AscendingOrder);
}

CombineMonoToStereoDialog::CombineMonoToStereoDialog(QWidget* parent, AppEngine* engine)
    : QDialog(parent), m_engine(engine ? engine : AppEngine::global())
{
    setObjectName(QStringLiteral("CombineMonoToStereoDialog"));
    resize(400, 300);
    setWindowTitle(tr("Combine mono to stereo"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    auto* label = new QLabel(tr("Select two mono files to be combined into a stereo file:"), this);
    label->setObjectName(QStringLiteral("label"));
    grid->addWidget(label, 0, 0, 1, 2);
    auto* leftLabel = new QLabel(tr("Left channel:"), this);
    leftLabel->setObjectName(QStringLiteral("label_2"));
    grid->addWidget(leftLabel, 1, 0);
    m_leftFile = new FontStyleComboBox(this);
    m_leftFile->setObjectName(QStringLiteral("m_leftFile"));
    grid->addWidget(m_leftFile, 1, 1);
    auto* rightLabel = new QLabel(tr("Right channel:"), this);
    rightLabel->setObjectName(QStringLiteral("label_3"));
    grid->addWidget(rightLabel, 2, 0);
    m_rightFile = new FontStyleComboBox(this);
    m_rightFile->setObjectName(QStringLiteral("m_rightFile"));
    grid->addWidget(m_rightFile, 2, 1);
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 3, 0);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    grid->addWidget(buttonBox, 4, 0, 1, 2);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &CombineMonoToStereoDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    updateFileLists();
    adjustSize();
}

CombineMonoToStereoDialog::~CombineMonoToStereoDialog() = default;

void CombineMonoToStereoDialog::updateFileLists()
{
    m_updater.clear();
    if (m_engine)
        m_engine->forEachFileSession(m_updater, true);
    {
        const QSignalBlocker blockLeft(m_leftFile);
        const QSignalBlocker blockRight(m_rightFile);
        m_updater.fillCombo(m_leftFile);
        m_updater.fillCombo(m_rightFile);
    }
    updateOkButton();
}

int CombineMonoToStereoDialog::chosenIndex(const QComboBox* combo) const
{
    const QVariant data = combo->currentData(Qt::UserRole);
    if (!data.isValid())
        return -1;
    const int i = data.toInt();
    return i >= 0 && static_cast<size_t>(i) < m_updater.names.size() ? i : -1;
}

// With nothing to choose (no open session) OK would combine nothing: it stays disabled.
void CombineMonoToStereoDialog::updateOkButton()
{
    if (QPushButton* ok = buttonBox->button(QDialogButtonBox::Ok))
        ok->setEnabled(chosenIndex(m_leftFile) >= 0 && chosenIndex(m_rightFile) >= 0);
}

void CombineMonoToStereoDialog::accept()
{
    const int i = chosenIndex(m_leftFile);
    const int j = chosenIndex(m_rightFile);
    if (i < 0 || j < 0)
        return;
    if (m_updater.samplingRates[static_cast<size_t>(i)] == m_updater.samplingRates[static_cast<size_t>(j)]) {
        leftSession = m_updater.serialNumbers[static_cast<size_t>(i)];
        rightSession = m_updater.serialNumbers[static_cast<size_t>(j)];
        QDialog::accept();
        return;
    }
    prompter().warning(this, QStringLiteral("Quorindel"), tr("Please select files with the same sampling rate."));
}
