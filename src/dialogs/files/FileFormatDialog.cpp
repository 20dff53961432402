#include "dialogs/files/FileFormatDialog.h"

#include "engine/control/commands/SessionEditor.h"
#include "engine/audio-io/devices/DeviceOptionsManager.h"
#include "engine/control/facade/AppEngine.h"
#include "engine/control/facade/MainApp.h"
#include "engine/control/facade/MainAppWindow.h"
#include "engine/control/facade/MainView.h"
#include "engine/signal/pitch/PitchCache.h"
#include "engine/control/session/FileSession.h"
#include "engine/control/session/FileSessionBusyGuard.h"
#include "engine/store/storage/FileManager.h"
#include "engine/control/viewmodel/FreqViewModelInput.h"
#include "engine/control/viewmodel/TimeRangeModel.h"
#include "engine/control/viewmodel/WaveViewData.h"
#include "export/convert/FormatConverter.h"
#include "foundation/Log.h"
#include "foundation/StringTable.h"
#include "widgets/CursorManager.h"
#include "widgets/FontStyleComboBox.h"
#include "widgets/Prompter.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <cmath>
#include <string>

namespace FileFormatDialogDetail {

// Brings a session that received its sound through its record file up to date: analysis,
// waveform summary, pitch track, time range and length, and shows the same stretch of time as
// the source (mapped by time, since the rates may differ).
void refreshConvertedSession(FileSession& target, FileSession& source)
{
    FileManager* files = target.fileManager();
    const int frames = files->frameCount();
    target.initializeAnalyzer();
    bool deferred = false;
    if (WaveViewData* summary = target.waveViewData())
        summary->generate(&deferred, nullptr);
    if (PitchCache* pitch = target.pitchCache())
        pitch->recalculateAll(false);
    target.timeRangeModel().setSampleRate(files->sampleRate());
    target.timeRangeModel().setRange(FrameRange(0, frames));
    target.freqViewModelInput().setFileLength(frames);
    target.updateTimeFormat(frames);
    target.setCursor(0);
    const FrameRange shown = source.timeRangeModel().range;
    const double ratio = source.samplingRate() > 0 ? double(files->sampleRate()) / source.samplingRate() : 1.0;
    FrameRange visible(static_cast<std::int32_t>(std::lround(shown.start * ratio)),
                       std::min(frames, static_cast<std::int32_t>(std::lround(shown.end * ratio))));
    if (visible.isEmpty())
        visible = FrameRange(0, frames);
    target.freqViewModelInput().setVisibleRange(visible);
    target.markChanged();
    // As after an edit: every window of the new file takes its sound, and it is drawn at once.
    target.editingSession().onModifyDataThroughCommand(nullptr, true);
}

// A new document that could not be filled goes again, without asking to save it.
void discardSession(AppEngine& engine, FileSession* session)
{
    session->setDiscardWithoutSaving(true);
    if (MainView* view = session->mainView(); view && view->closeWindow())
        return;
    engine.closeFileSession(session);
}

} // namespace FileFormatDialogDetail

QString channelCountName(int channels)
{
    switch (channels) {
    case 1:
        return QCoreApplication::translate("FileFormatDialog", "Mono");
    case 2:
        return QCoreApplication::translate("FileFormatDialog", "Stereo");
    default:
        return QCoreApplication::translate("FileFormatDialog", "%1 channels").arg(channels);
    }
}

QString bitDepthTypeName(int type)
{
    static const unsigned ids[3] = {12u, 13u, 15u};
    return type >= 0 && type <= 2 ? uiString(ids[type]) : QString();
}

FileFormatDialog::FileFormatDialog(QWidget* parent, FileSession* session) : QDialog(parent), m_session(session)
{
    buildForm();
    describe();
}

FileFormatDialog::~FileFormatDialog() = default;

void FileFormatDialog::buildForm()
{
    setObjectName(QStringLiteral("FileFormatDialog"));
    resize(603, 302);
    setWindowTitle(tr("Loaded File Format"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(18);
    auto* grid = new QGridLayout();
    grid->setVerticalSpacing(2);
    auto* grid2 = new QGridLayout();
    grid2->setObjectName(QStringLiteral("gridLayout_2"));
    grid2->setVerticalSpacing(2);
    auto label = [this](const char* name, const QString& text, bool bold) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        if (bold) {
            QFont f = l->font();
            f.setBold(true);
            l->setFont(f);
        }
        return l;
    };
    auto combo = [this](const char* name) {
        auto* c = new FontStyleComboBox(this);
        c->setObjectName(QString::fromLatin1(name));
        c->setEditable(false);
        return c;
    };
    grid->addWidget(label("label", tr("File:"), true), 0, 0);
    m_fileName = label("m_fileName", QStringLiteral("filename"), false);
    grid->addWidget(m_fileName, 1, 0, 1, 6);
    m_currentLabel = label("m_currentLabel", tr("Current:"), true);
    grid->addWidget(m_currentLabel, 3, 1);
    m_changeToLabel = label("m_changeToLabel", tr("Change to:"), false);
    grid->addWidget(m_changeToLabel, 3, 3);
    grid->addWidget(label("label_2", tr("Sampling Rate:"), true), 4, 0);
    m_samplingRate = label("m_samplingRate", QStringLiteral("rate"), false);
    grid->addWidget(m_samplingRate, 4, 1);
    m_newSamplingRate = combo("m_newSamplingRate");
    m_newSamplingRate->setMinimumWidth(120);
    grid->addWidget(m_newSamplingRate, 4, 3);
    grid->addWidget(label("label_3", tr("Bit Depth:"), true), 6, 0);
    m_bits = label("m_bits", QStringLiteral("bits"), false);
    grid->addWidget(m_bits, 6, 1);
    m_newBitDepth = combo("m_newBitDepth");
    grid->addWidget(m_newBitDepth, 6, 3);
    grid->addWidget(label("label_4", tr("Channel Format:"), true), 8, 0);
    m_channels = label("m_channels", QStringLiteral("format"), false);
    grid->addWidget(m_channels, 8, 1);
    m_newChannelFormat = combo("m_newChannelFormat");
    grid->addWidget(m_newChannelFormat, 8, 3);
    for (int row : {2, 5, 7})
        grid->addItem(new QSpacerItem(20, 8, QSizePolicy::Minimum, QSizePolicy::Fixed), row, 0);
    grid->addItem(new QSpacerItem(20, 20, QSizePolicy::Fixed, QSizePolicy::Minimum), 4, 2);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 8, 4);
    grid2->addWidget(label("label_5", tr("Length:"), false), 0, 0);
    m_length = label("m_length", QStringLiteral("length"), false);
    grid2->addWidget(m_length, 0, 1);
    grid2->addWidget(label("label_6", tr("Size:"), false), 1, 0);
    m_size = label("m_size", QStringLiteral("size"), false);
    grid2->addWidget(m_size, 1, 1);
    grid2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 2);
    layout->addLayout(grid);
    layout->addLayout(grid2);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok, Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    connect(buttonBox, &QDialogButtonBox::accepted, this, &FileFormatDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttonBox);
    layout->addItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
}

void FileFormatDialog::describe()
{
    StringTable* strings = StringTable::instance();
    FileManager* files = m_session ? m_session->fileManager() : nullptr;
    if (!files || !strings)
        return;
    std::wstring folder, name, bits, channels, duration, size;
    if (!files->fileInfoTexts(m_session->timeFormat(), *strings, m_session->displayName(), folder, name, bits, channels,
                              duration, size))
        return;
    m_described = true;
    QString folderText = QString::fromStdWString(folder);
    // The description ends the folder with a backslash; here the folder reads with the system's
    // own separator.
    if (folderText.endsWith(QLatin1Char('\\')))
        folderText.chop(1);
    if (!folderText.isEmpty() && !folderText.endsWith(QDir::separator()))
        folderText += QDir::separator();
    m_fileName->setText(QStringLiteral("%1<b>%2</b>")
                            .arg(folderText.toHtmlEscaped(), QString::fromStdWString(name).toHtmlEscaped()));
    m_samplingRate->setText(tr("%1 Hz").arg(m_session->samplingRate()));
    m_bits->setText(QString::fromStdWString(bits));
    m_channels->setText(QString::fromStdWString(channels));
    m_length->setText(QString::fromStdWString(duration));
    m_size->setText(QString::fromStdWString(size));
    logMessage(QStringLiteral("Showing file format for file '%1' with %2 Hz, %3, %4")
                   .arg(m_session->title())
                   .arg(m_session->samplingRate())
                   .arg(QString::fromStdWString(bits), QString::fromStdWString(channels)));
    fillChoices();
    connect(m_newSamplingRate, &QComboBox::currentTextChanged, this, &FileFormatDialog::onChoiceChanged);
    connect(m_newBitDepth, &QComboBox::currentIndexChanged, this, &FileFormatDialog::onChoiceChanged);
    connect(m_newChannelFormat, &QComboBox::currentIndexChanged, this, &FileFormatDialog::onChoiceChanged);
    adjustSize();
    resize(minimumSize());
}

bool FileFormatDialog::currentFormat(Format& format) const
{
    FileManager* files = m_session ? m_session->fileManager() : nullptr;
    if (!files)
        return false;
    int rate = 0;
    int channels = 0;
    BitDepthType type = BitDepthType::Int16;
    if (!files->fileFormatTypes(rate, channels, type))
        return false;
    format = Format{rate, channels, static_cast<int>(type)};
    return true;
}

void FileFormatDialog::fillChoices()
{
    Format current;
    if (!currentFormat(current))
        return;
    const QSignalBlocker blockRate(m_newSamplingRate);
    const QSignalBlocker blockBits(m_newBitDepth);
    const QSignalBlocker blockChannels(m_newChannelFormat);
    for (FontStyleComboBox* combo : {m_newSamplingRate, m_newBitDepth, m_newChannelFormat}) {
        combo->clear();
        FontStyleComboBox::addItemWithStyle(combo, tr("no change"), false, true, QVariant());
    }
    for (int rate : DeviceOptionsManager::standardSamplingRates()) {
        m_newSamplingRate->addItem(tr("%1 Hz").arg(rate), rate);
        if (rate == current.rate)
            FontStyleComboBox::setItemStyle(m_newSamplingRate, m_newSamplingRate->count() - 1, true, false);
    }
    for (int type = 0; type < 3; ++type) {
        m_newBitDepth->addItem(bitDepthTypeName(type), type);
        if (type == current.bitDepthType)
            FontStyleComboBox::setItemStyle(m_newBitDepth, m_newBitDepth->count() - 1, true, false);
    }
    m_newChannelFormat->addItem(channelCountName(1), 1);
    m_newChannelFormat->addItem(channelCountName(2), 2);
    if (current.channels == 1 || current.channels == 2)
        FontStyleComboBox::setItemStyle(m_newChannelFormat, current.channels, true, false);
    for (FontStyleComboBox* combo : {m_newSamplingRate, m_newBitDepth, m_newChannelFormat})
        combo->setCurrentIndex(0);
}

FileFormatDialog::Format FileFormatDialog::chosenFormat() const
{
    Format format;
    currentFormat(format);
    const QVariant rate = m_newSamplingRate->currentData();
    const QVariant bits = m_newBitDepth->currentData();
    const QVariant channels = m_newChannelFormat->currentData();
    if (rate.isValid())
        format.rate = rate.toInt();
    if (bits.isValid())
        format.bitDepthType = bits.toInt();
    if (channels.isValid())
        format.channels = channels.toInt();
    return format;
}

void FileFormatDialog::onChoiceChanged()
{
    QPushButton* ok = buttonBox->button(QDialogButtonBox::Ok);
    if (!ok)
        return;
    if (m_okText.isEmpty())
        m_okText = ok->text();
    Format current;
    currentFormat(current);
    if (chosenFormat() == current) {
        ok->setText(m_okText);
        if (QPushButton* cancel = buttonBox->button(QDialogButtonBox::Cancel)) {
            buttonBox->removeButton(cancel);
            delete cancel;
        }
        return;
    }
    ok->setText(tr("Change file format"));
    if (!buttonBox->button(QDialogButtonBox::Cancel))
        buttonBox->addButton(QDialogButtonBox::Cancel);
}

QString FileFormatDialog::changeList(const Format& from, const Format& to) const
{
    QStringList entries;
    if (from.rate != to.rate)
        entries << tr("Sampling Rate") + QStringLiteral(": %1 Hz &rarr; %2 Hz").arg(from.rate).arg(to.rate);
    if (from.channels != to.channels)
        entries << tr("Channels") +
                       QStringLiteral(": %1 &rarr; %2").arg(channelCountName(from.channels), channelCountName(to.channels));
    if (from.bitDepthType != to.bitDepthType)
        entries << tr("Bit Depth") + QStringLiteral(": %1 &rarr; %2")
                                         .arg(bitDepthTypeName(from.bitDepthType), bitDepthTypeName(to.bitDepthType));
    return entries.join(QStringLiteral("<br/>"));
}

void FileFormatDialog::accept()
{
    Format current;
    // Without a description there is nothing to convert from: OK only closes.
    if (!m_described || !currentFormat(current)) {
        QDialog::accept();
        return;
    }
    const Format target = chosenFormat();
    if (target == current) {
        QDialog::accept();
        return;
    }
    const QString changes = changeList(current, target);
    if (prompter().askQuestionOkCancel(this, tr("Convert File Format"),
                               tr("Convert audio file to new format with following changes:") + QStringLiteral("<br/>") +
                                   changes) != Prompter::Answer::Ok)
        return;
    convert(current, target, changes);
}

void FileFormatDialog::convert(const Format& current, const Format& target, const QString& changes)
{
    using namespace FileFormatDialogDetail;
    (void)current;
    AppEngine* engine = m_session->appEngine();
    MainApp* app = engine ? engine->mainApp() : nullptr;
    if (!app)
        return;
    const QString failureTitle = QStringLiteral("Quorindel");
    FileSession* source = m_session;
    // Held busy for the whole step: the new document's creation and the progress display let
    // the event loop run.
    const FileSessionBusyGuard sourceBusy(source);
    app->newFileWindow();
    FileSession* converted = engine->currentFileSession();
    // Only a new, empty document may receive the sound: never the source's own recording.
    if (!converted || converted == source || converted->fileManager()->frameCount() != 0) {
        prompter().warning(this, failureTitle, tr("No new document could be opened for the converted file."));
        return;
    }
    std::string reason;
    bool ok = false;
    {
        const FileSessionBusyGuard targetBusy(converted);
        FileManager* files = converted->fileManager();
        if (files->setFormatIfEmpty(target.rate, static_cast<BitDepthType>(target.bitDepthType), target.channels) &&
            converted->prepareRecordingTempFile()) {
            Format prepared;
            int rate = 0;
            int channels = 0;
            BitDepthType type = BitDepthType::Int16;
            // The record file must really be in the new format before anything goes into it.
            if (files->fileFormatTypes(rate, channels, type))
                prepared = Format{rate, channels, static_cast<int>(type)};
            if (prepared == target) {
                QString logged = changes;
                logged.replace(QStringLiteral("&rarr;"), QStringLiteral("->")).replace(QStringLiteral("<br/>"), QStringLiteral(", "));
                logMessage(QStringLiteral("Converting file '%1': %2").arg(source->filePathText(), logged));
                WaveViewLoadListener* progress = nullptr;
                if (auto* window = FileSessionManager::MainAppWindow::instance())
                    progress = window->beginProgress(QString(), false);
                if (progress)
                    progress->start(tr("Convert file format"), false);
                QDialog::accept();
                const WaitCursorGuard wait;
                ok = FormatConverter::tryConvert(*source->fileManager(), *files, target.rate, target.channels,
                                                 target.bitDepthType, progress, &reason);
                if (ok && files->frameCount() <= 0 && source->fileManager()->frameCount() > 0) {
                    ok = false;
                    reason = "No sound was written";
                }
            } else {
                reason = "The new recording file could not be made in the chosen format";
            }
        } else {
            reason = "The new recording file could not be prepared";
        }
    }
    if (ok) {
        refreshConvertedSession(*converted, *source);
        return;
    }
    // A cancelled or failed conversion leaves no half-filled document behind.
    const bool cancelled = reason == "Operation cancelled by user";
    discardSession(*engine, converted);
    if (engine->currentFileSession() != source)
        engine->activateFileSession(source, false);
    if (!cancelled)
        prompter().warning(parentWidget() ? parentWidget() : this, failureTitle,
                           tr("The file format could not be converted: %1").arg(QString::fromStdString(reason)));
}
