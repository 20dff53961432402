/*
 * Collects the settings for a normalization: the target level and whether each stereo channel gets
 * its own gain. No sample is changed here; on acceptance the choices go into members and the
 * session's options. buildForm has to run before fill, which writes into the controls it creates.
 * fill also decides through m_storeChannelChoice whether onAccepted may remember the channel
 * choice, because that depends on the file's channel format.
 */
#include "dialogs/files/NormalizeDialog.h"

#include "engine/control/session/FileSession.h"
#include "engine/store/storage/FileManager.h"
#include "engine/control/viewmodel/WaveViewData.h"
#include "foundation/FrameNumberFormatter.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "widgets/UiUtilities.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <cmath>

namespace NormalizeDialogDetail {
// Keep these sorted from loud to quiet: fill marks the first entry as loudest and the last as
// quietest by position alone.
constexpr double kTargets[] = {0.0, -0.1, -0.5, -1.0, -2.0, -3.0, -6.0, -12.0, -18.0, -24.0};
} // namespace NormalizeDialogDetail

NormalizeDialog::NormalizeDialog(FileSession* session, QWidget* parent) : QDialog(parent), m_session(session)
{
    if (m_session) {
        m_range = m_session->selectionOrWholeFile();
        m_targetDb = m_session->options().normalizeToDB;
        m_separateChannels = m_session->options().normalizeStereoSeparately;
    }
    buildForm();
    fill();
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    restoreGeometryOrCenter(this);
    // QDialog emits accepted before exec returns, so the caller finds the members up to date.
    // After a cancel nothing is written to the options.
    connect(this, &QDialog::accepted, this, &NormalizeDialog::onAccepted);
}

NormalizeDialog::~NormalizeDialog()
{
    // Gives the keyboard focus back to the parent however the dialog ended; a dialog without a
    // parent leaves the focus alone.
    if (parentWidget())
        parentWidget()->setFocus();
}

void NormalizeDialog::buildForm()
{
    setObjectName(QStringLiteral("NormalizeDialog"));
    resize(409, 389);
    setWindowTitle(tr("Normalize"));
    auto* layout = new QVBoxLayout(this);
    m_timeRangeLabel = new QLabel(tr("Normalizing time range"), this);
    m_timeRangeLabel->setObjectName(QStringLiteral("m_timeRangeLabel"));
    layout->addWidget(m_timeRangeLabel);
    auto* grid = new QGridLayout();
    auto* current = new QLabel(tr("Current maximum:"), this);
    current->setObjectName(QStringLiteral("label_2"));
    grid->addWidget(current, 0, 0);
    m_currentAmplitudeCtrl = new QLabel(this);
    m_currentAmplitudeCtrl->setObjectName(QStringLiteral("m_currentAmplitudeCtrl"));
    grid->addWidget(m_currentAmplitudeCtrl, 0, 1);
    auto* target = new QLabel(tr("Normalize maximum amplitude to:"), this);
    target->setObjectName(QStringLiteral("label_3"));
    grid->addWidget(target, 1, 0);
    m_newAmplitudeCtrl = new QComboBox(this);
    m_newAmplitudeCtrl->setObjectName(QStringLiteral("m_newAmplitudeCtrl"));
    grid->addWidget(m_newAmplitudeCtrl, 1, 1);
    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    grid->addWidget(line, 2, 0, 1, 2);
    m_separateStereoChannelsCheckbox = new QCheckBox(tr("Normalize stereo channels independently"), this);
    m_separateStereoChannelsCheckbox->setObjectName(QStringLiteral("m_separateStereoChannelsCheckbox"));
    grid->addWidget(m_separateStereoChannelsCheckbox, 3, 0, 1, 2);
    layout->addLayout(grid);
    // The expanding spacer takes up extra height, so the buttons stay at the bottom when the
    // dialog grows.
    layout->addItem(new QSpacerItem(20, 4, QSizePolicy::Minimum, QSizePolicy::Expanding));
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttonBox);
}

void NormalizeDialog::fill()
{
    using namespace NormalizeDialogDetail;
    for (size_t i = 0; i < std::size(kTargets); ++i) {
        QString text = QString::asprintf("%.1f dB", kTargets[i]);
        if (i == 0)
            text += QLatin1Char(' ') + tr("(loudest)");
        else if (i + 1 == std::size(kTargets))
            text += QLatin1Char(' ') + tr("(quietest)");
        // The number travels as item data, so onAccepted reads the exact value and need not parse
        // the translated text.
        m_newAmplitudeCtrl->addItem(text, kTargets[i]);
    }
    m_newAmplitudeCtrl->setCurrentIndex(0);
    if (!m_session)
        return;

    const double frame = m_session->frameDuration();
    const FrameNumberFormatter& format = m_session->timeFormat();
    m_timeRangeLabel->setText(tr("Normalizing time range %1 to %2.")
                                  .arg(QString::fromStdWString(format.format(m_range.start * frame, 3, false)).trimmed(),
                                       QString::fromStdWString(format.format(m_range.end * frame, 3, true)).trimmed()));

    FileManager* files = m_session->fileManager();
    WaveViewData* summary = m_session->waveViewData();
    if (files && summary) {
        if (files->channelCount() > 1) {
            float left = 0.0f;
            float right = 0.0f;
            // Peaks are linear and become decibels as 20 * log10(peak): 1.0 gives 0.0 dB and 0.5
            // about -6.0 dB. A silent range has peak 0, whose logarithm is minus infinity.
            summary->channelPeaks(m_range, left, right);
            const QLocale locale = QLocale::system();
            m_currentAmplitudeCtrl->setText(tr("Left: %1 dB, Right: %2 dB")
                                                .arg(locale.toString(20.0 * std::log10(left), 'f', 1),
                                                     locale.toString(20.0 * std::log10(right), 'f', 1)));
        } else {
            m_currentAmplitudeCtrl->setText(QString::asprintf("%.1f dB", 20.0 * std::log10(summary->peakAmplitude(m_range))));
        }
    }

    // Without a file manager the format counts as mono, which disables the channel choice instead
    // of offering one that may not apply.
    const ChannelFormat channels = files ? files->channelFormat() : ChannelFormat::Mono;
    if (channels == ChannelFormat::Mono) {
        // One channel leaves nothing to separate. The box shows the remembered setting but is
        // disabled, which makes onAccepted skip it, so the setting survives for the next stereo
        // file.
        m_separateStereoChannelsCheckbox->setChecked(m_separateChannels);
        m_separateStereoChannelsCheckbox->setEnabled(false);
        m_storeChannelChoice = false;
    } else if (channels == ChannelFormat::AudioLeftEggRight || channels == ChannelFormat::AudioRightEggLeft) {
        // Audio and EGG in one file: the two channels must not share one gain.
        m_separateStereoChannelsCheckbox->setChecked(true);
        m_separateStereoChannelsCheckbox->setEnabled(true);
        m_separateStereoChannelsCheckbox->setToolTip(QString());
        // The box starts checked because of the file's format, not by the user's preference.
        // Storing it would overwrite the choice remembered for ordinary stereo files, so it
        // applies to this run only.
        m_storeChannelChoice = false;
    } else {
        m_separateStereoChannelsCheckbox->setChecked(m_separateChannels);
        m_separateStereoChannelsCheckbox->setEnabled(true);
        m_storeChannelChoice = true;
    }
}

void NormalizeDialog::onAccepted()
{
    m_targetDb = m_newAmplitudeCtrl->currentData().toDouble();
    if (m_session)
        m_session->options().normalizeToDB = m_targetDb;
    // A disabled box means mono, and m_separateChannels keeps the value loaded in the constructor.
    // An enabled box always updates the member, but reaches the options only for ordinary stereo,
    // where fill set m_storeChannelChoice.
    if (m_separateStereoChannelsCheckbox->isEnabled()) {
        m_separateChannels = m_separateStereoChannelsCheckbox->isChecked();
        if (m_storeChannelChoice && m_session)
            m_session->options().normalizeStereoSeparately = m_separateChannels;
    }
}
