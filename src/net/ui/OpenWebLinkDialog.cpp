#include "net/ui/OpenWebLinkDialog.h"

#include "net/ui/ComponentDownloads.h"

#include "engine/control/facade/AppEngine.h"
#include "foundation/CrossThreadCall.h"
#include "foundation/StoredSettings.h"
#include "net/AppContainerProcess.h"
#include "net/YtDlp.h"
#include "net/ui/DownloaderConsentDialog.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "machine/SystemInfoLog.h"
#include "widgets/Indicators.h"
#include "widgets/Prompter.h"
#include "widgets/UiUtilities.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDebug>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMutexLocker>
#include <QPushButton>
#include <QSpacerItem>
#include <QThreadPool>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

class YtDlpWebLinkTool : public WebLinkTool
{
public:
    bool ensureUsable(QWidget* parent) override
    {
        // A missing tool: the component flow names its package until it is installed or the user
        // gives up.
        if (!ComponentDownloads::ensureWebVideoDownloader(parent))
            return false;
        // The tool runs only inside its sandbox; without one, web links are unavailable.
        QString why;
        if (!AppContainerProcess::sandboxWorks(&why)) {
            prompter().critical(parent, QStringLiteral("Quorindel"),
                                OpenVideolinkDialog::tr("Web links are unavailable: the sandbox for yt-dlp cannot be "
                                                        "created on this system.\n%1")
                                    .arg(why));
            return false;
        }
        return true;
    }
    bool isIntact() override { return YtDlp::status() == YtDlp::Ready; }
    bool fetchInfo(const QString& url, VideoLinkInfo& info) override
    {
        return YtDlp::fetchInfo(url, info.title, info.fileName, info.description, info.duration, info.formats,
                                info.preferredFormatId, &info.failure);
    }
};

bool autoPasteWeblinks()
{
    AppEngine* engine = AppEngine::global();
    return engine && engine->hasImplementation() && engine->options().autoPasteWeblinks;
}

QString plainLinkText(const QString& link) { return link.simplified(); }

} // namespace

WebLinkTool& defaultWebLinkTool()
{
    static YtDlpWebLinkTool tool;
    return tool;
}

OpenVideolinkDialog::OpenVideolinkDialog(QWidget* parent, WebLinkTool* tool)
    : QDialog(parent), m_tool(tool ? tool : &defaultWebLinkTool()), m_check(std::make_shared<CheckShared>())
{
    m_linkHint =
        tr("In your browser, copy a valid link to a webpage that contains audio or video content, and paste it here.");
    buildForm();

    m_fileFormats->setEnabled(false);
    m_showAllFormats->setEnabled(false);
    m_busyIndicator->setIndicatorStyle(0);
    m_durationLabel->hide();
    m_busyIndicator->hide();
    updateOpenButton();

    matchHeightToSizeHint(m_outputFolderControl, m_browseFolderButton);
    matchHeightToSizeHint(m_fileName, m_saveAsFileButton);

    {
        const QSignalBlocker blocker(m_outputFolderControl);
        m_outputFolderControl->addItems(m_recentFolders.entries());
        if (m_outputFolderControl->count() == 0)
            m_outputFolderControl->addItem(SystemInfo::moviesFolder());
    }
    adjustSize();
    restoreDialogGeometry(this);

    m_confirmed = storedConfirmation(false, false);
    m_disclaimerCheckbox->setChecked(m_confirmed);
    m_disclaimerCheckbox->setEnabled(m_confirmed);

    if (m_confirmed && m_tool->isIntact() && autoPasteWeblinks()) {
        const QClipboard* clipboard = QGuiApplication::clipboard();
        const QString text = clipboard ? clipboard->text() : QString();
        if (!text.isEmpty() && text.contains(QLatin1String("://"))) {
            m_videoLink->setText(text);
            // Once the dialog runs, so that the check shows in it.
            QTimer::singleShot(0, this, [this, text] { verifyURL(text); });
        }
    }

    connect(m_pasteButton, &QPushButton::clicked, this, &OpenVideolinkDialog::onClickedPasteLink);
    connect(m_videoLink, &QLineEdit::editingFinished, this, &OpenVideolinkDialog::onFinishedEditingVideoLink);
    connect(m_browseFolderButton, &QPushButton::clicked, this, &OpenVideolinkDialog::onClickedBrowseFolder);
    connect(m_saveAsFileButton, &QPushButton::clicked, this, &OpenVideolinkDialog::onClickedSaveAsFile);
    connect(m_disclaimerLabel, &QLabel::linkActivated, this, &OpenVideolinkDialog::showDisclaimer);
    connect(m_disclaimerCheckbox, &QCheckBox::clicked, this, &OpenVideolinkDialog::onClickedDisclaimerCheckbox);
    connect(m_showAllFormats, &QPushButton::clicked, this, &OpenVideolinkDialog::onClickedShowAllFormats);
    connect(m_fileFormats, &QTreeWidget::itemSelectionChanged, this, &OpenVideolinkDialog::onFormatSelectionChanged);
}

OpenVideolinkDialog::~OpenVideolinkDialog() { cancelPendingCheck(); }

void OpenVideolinkDialog::buildForm()
{
    setObjectName(QStringLiteral("OpenVideolinkDialog"));
    setWindowTitle(tr("Open Web Link"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setSizeGripEnabled(true);
    resize(1066, 582);

    auto* outer = new QVBoxLayout(this);
    outer->setSpacing(0);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(2);
    outer->addLayout(grid);
    outer->addSpacing(12);

    const QString tip = m_linkHint + QStringLiteral("<span/>");
    auto* label = new QLabel(tr("Video Link (URL):"), this);
    label->setObjectName(QStringLiteral("label"));
    m_videoLink = new QLineEdit(this);
    m_videoLink->setObjectName(QStringLiteral("m_videoLink"));
    m_videoLink->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_videoLink->setToolTip(tip);
    m_pasteButton = new QPushButton(tr("Paste Link"), this);
    m_pasteButton->setObjectName(QStringLiteral("m_pasteButton"));
    m_pasteButton->setToolTip(tip);
    auto* folderLabel = new QLabel(tr("Save into local folder:"), this);
    folderLabel->setObjectName(QStringLiteral("m_folderLabel"));
    m_outputFolderControl = new QComboBox(this);
    m_outputFolderControl->setObjectName(QStringLiteral("m_outputFolderControl"));
    m_outputFolderControl->setEditable(true);
    m_browseFolderButton = new QPushButton(QStringLiteral("..."), this);
    m_browseFolderButton->setObjectName(QStringLiteral("m_browseFolderButton"));
    m_browseFolderButton->setMaximumWidth(30);
    auto* fileNameLabel = new QLabel(tr("File Name:"), this);
    fileNameLabel->setObjectName(QStringLiteral("m_fileNameLabel"));
    m_fileName = new QLineEdit(this);
    m_fileName->setObjectName(QStringLiteral("m_fileName"));
    m_saveAsFileButton = new QPushButton(QStringLiteral("..."), this);
    m_saveAsFileButton->setObjectName(QStringLiteral("m_saveAsFileButton"));
    m_saveAsFileButton->setMaximumWidth(30);

    auto* statusRow = new QHBoxLayout;
    statusRow->setObjectName(QStringLiteral("horizontalLayout_2"));
    m_durationLabel = new QLabel(tr("Duration"), this);
    m_durationLabel->setObjectName(QStringLiteral("m_durationLabel"));
    m_busyIndicator = new BusyIndicator(this);
    m_busyIndicator->setObjectName(QStringLiteral("m_busyIndicator"));
    statusRow->addWidget(m_durationLabel);
    statusRow->addSpacing(10);
    statusRow->addWidget(m_busyIndicator);
    statusRow->addStretch();

    m_fileFormats = new QTreeWidget(this);
    m_fileFormats->setObjectName(QStringLiteral("m_fileFormats"));
    m_fileFormats->setMinimumHeight(200);
    m_fileFormats->setHeaderLabels({tr("Format"), tr("Extension"), tr("Resolution"), tr("FPS"), tr("Video Codec"),
                                    tr("Audio Codec"), tr("Size")});
    m_fileFormats->setRootIsDecorated(false);
    m_fileFormats->setSelectionMode(QAbstractItemView::SingleSelection);
    m_showAllFormats = new QPushButton(tr("All formats"), this);
    m_showAllFormats->setObjectName(QStringLiteral("m_showAllFormats"));

    auto* disclaimerRow = new QHBoxLayout;
    disclaimerRow->setObjectName(QStringLiteral("horizontalLayout"));
    disclaimerRow->setSpacing(7);
    m_disclaimerCheckbox = new QCheckBox(this);
    m_disclaimerCheckbox->setObjectName(QStringLiteral("m_disclaimerCheckbox"));
    m_disclaimerLabel =
        new QLabel(tr("I have read the <a href=\"#disclaimer\">disclaimer</a> about opening video links."), this);
    m_disclaimerLabel->setObjectName(QStringLiteral("m_disclaimerLabel"));
    disclaimerRow->addWidget(m_disclaimerCheckbox);
    disclaimerRow->addWidget(m_disclaimerLabel);
    disclaimerRow->addStretch();

    auto gap = [&](int row, int width, int height) {
        grid->addItem(new QSpacerItem(width, height, QSizePolicy::Minimum, QSizePolicy::Fixed), row, 0);
    };
    grid->addWidget(label, 0, 0);
    grid->addWidget(m_videoLink, 1, 0);
    grid->addWidget(m_pasteButton, 1, 1);
    gap(2, 20, 10);
    grid->addWidget(folderLabel, 3, 0);
    grid->addWidget(m_outputFolderControl, 4, 0);
    grid->addWidget(m_browseFolderButton, 4, 1);
    gap(5, 800, 10);
    grid->addWidget(fileNameLabel, 6, 0);
    grid->addWidget(m_fileName, 7, 0);
    grid->addWidget(m_saveAsFileButton, 7, 1);
    gap(8, 20, 10);
    grid->addLayout(statusRow, 9, 0);
    gap(10, 20, 6);
    grid->addWidget(m_fileFormats, 11, 0);
    grid->addWidget(m_showAllFormats, 11, 1, Qt::AlignTop);
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 12, 1);
    gap(13, 20, 10);
    grid->addLayout(disclaimerRow, 14, 0);

    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Open | QDialogButtonBox::Cancel, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    outer->addWidget(m_buttonBox);
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &OpenVideolinkDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    setTabOrder(m_videoLink, m_pasteButton);
    setTabOrder(m_pasteButton, m_outputFolderControl);
    setTabOrder(m_outputFolderControl, m_browseFolderButton);
    setTabOrder(m_browseFolderButton, m_fileName);
    setTabOrder(m_fileName, m_saveAsFileButton);
}

QPushButton* OpenVideolinkDialog::openButton() const { return m_buttonBox->button(QDialogButtonBox::Open); }

QString OpenVideolinkDialog::selectedFormat(int64_t& size) const
{
    const QList<QTreeWidgetItem*> selected = m_fileFormats->selectedItems();
    if (selected.isEmpty())
        return QString();
    const QString id = selected.first()->data(0, Qt::UserRole).toString();
    const auto it = m_formatSizes.find(id);
    if (it != m_formatSizes.end())
        size = it->second;
    return id;
}

void OpenVideolinkDialog::verifyURL(const QString& link)
{
    const QString simplified = plainLinkText(link);
    if (!simplified.contains(QLatin1String("://"))) {
        m_videoLink->clear();
        showURLError();
        return;
    }
    if (simplified == m_url && m_infoLoaded)
        return;
    m_url = simplified;
    m_infoLoaded = false;
    m_fileName->clear();
    m_durationLabel->clear();
    m_fileFormats->clear();
    m_formatSizes.clear();

    if (!m_confirmed) {
        showDisclaimer();
        if (!m_confirmed)
            return;
    }
    if (!verifyAndDownloadYTDownloader())
        return;

    m_durationLabel->setText(tr("Checking URL..."));
    m_durationLabel->setStyleSheet(QString());
    m_durationLabel->show();
    m_busyIndicator->show();
    m_fileFormats->setEnabled(false);
    m_showAllFormats->setEnabled(false);

    cancelPendingCheck();
    m_checkWatcher = new QFutureWatcher<void>(this);
    connect(m_checkWatcher, &QFutureWatcher<void>::finished, this, &OpenVideolinkDialog::onVideoLinkChecked);
    // The generation is taken here, not when the task happens to start: a task that the pool
    // starts late must still see that a newer link replaced it.
    const int generation = m_check->generation.load();
    std::shared_ptr<CheckShared> shared = m_check;
    WebLinkTool* tool = m_tool;
    m_checkWatcher->setFuture(CrossThreadCall::run(QThreadPool::globalInstance(), [shared, tool, simplified, generation] {
        VideoLinkInfo info;
        info.ok = tool->fetchInfo(simplified, info);
        info.url = simplified;
        QMutexLocker lock(&shared->mutex);
        if (shared->generation.load() == generation)
            shared->result = std::move(info);
    }));
}

bool OpenVideolinkDialog::verifyAndDownloadYTDownloader()
{
    // The system's package provides the tool and the program never updates it, so "usable" is
    // all there is to know.
    QWidget* parent = QApplication::activeWindow() ? QApplication::activeWindow() : this;
    return m_tool->ensureUsable(parent);
}

void OpenVideolinkDialog::cancelPendingCheck()
{
    if (m_checkWatcher) {
        m_checkWatcher->disconnect();
        if (m_checkWatcher->isRunning())
            m_checkWatcher->cancel();
        m_checkWatcher->deleteLater();
        m_checkWatcher = nullptr;
    }
    if (!m_check)
        return;
    QMutexLocker lock(&m_check->mutex);
    m_check->generation.fetch_add(1);
}

void OpenVideolinkDialog::onVideoLinkChecked()
{
    if (!m_checkWatcher || m_checkWatcher->isCanceled()) {
        cancelPendingCheck();
        return;
    }
    cancelPendingCheck();
    m_busyIndicator->hide();
    VideoLinkInfo result;
    {
        QMutexLocker lock(&m_check->mutex);
        result = m_check->result;
        m_check->result = VideoLinkInfo();
    }
    if (result.ok && result.url == m_url) {
        m_title = result.title;
        m_description = result.description;
        m_duration = result.duration;
        m_formats = result.formats;
        m_preferredFormatId = result.preferredFormatId;
        // Whatever the tool names is only a suggestion for a plain name in the chosen folder.
        m_fileName->setText(YtDlp::plainFileName(result.fileName.isEmpty() ? result.title : result.fileName));
        m_infoLoaded = true;
        fillFormatList(!m_preferredFormatId.isEmpty());
        m_durationLabel->setText(tr("Duration:") + durationText(m_duration));
        m_durationLabel->setStyleSheet(QString());
        m_fileFormats->setEnabled(true);
        m_showAllFormats->setEnabled(true);
    } else {
        showURLError(result.url == m_url ? result.failure : QString());
    }
    updateOpenButton();
}

QString OpenVideolinkDialog::durationText(double seconds)
{
    const int64_t whole = int64_t(seconds);
    return QStringLiteral(" %1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

void OpenVideolinkDialog::showURLError(const QString& reason)
{
    const QString text = tr("Could not open URL");
    m_durationLabel->setText(reason.isEmpty() ? text : text + QLatin1Char('\n') + reason);
    m_durationLabel->setStyleSheet(QStringLiteral("color: red"));
    m_durationLabel->show();
    m_fileFormats->setEnabled(false);
    m_showAllFormats->setEnabled(false);
    m_videoLink->setFocus();
}

void OpenVideolinkDialog::fillFormatList(bool preferredOnly)
{
    m_fileFormats->clear();
    m_formatSizes.clear();
    for (const QJsonValue& value : std::as_const(m_formats)) {
        const QJsonObject format = value.toObject();
        const QString id = format.value(QStringLiteral("format_id")).toString();
        if (preferredOnly && id != m_preferredFormatId)
            continue;
        if (format.value(QStringLiteral("acodec")).toString() == QLatin1String("none"))
            continue;
        auto* item = new QTreeWidgetItem(m_fileFormats);
        fillFormatItem(item, format);
        if (id == m_preferredFormatId)
            item->setSelected(true);
    }
    for (int column = 0; column < m_fileFormats->columnCount(); ++column)
        m_fileFormats->resizeColumnToContents(column);
    if (m_fileFormats->selectedItems().isEmpty() && m_fileFormats->topLevelItemCount() > 0)
        m_fileFormats->topLevelItem(0)->setSelected(true);
    const QList<QTreeWidgetItem*> selected = m_fileFormats->selectedItems();
    if (!selected.isEmpty())
        m_fileFormats->scrollToItem(selected.first());
}

QString OpenVideolinkDialog::formatFileSize(int64_t bytes)
{
    if (bytes < 0)
        return tr("Unknown");
    static const char* const units[] = {"B", "KB", "MB", "GB"};
    double value = double(bytes);
    int unit = 0;
    while (value >= 1024.0 && unit < 3) {
        value *= 1.0 / 1024.0;
        ++unit;
    }
    return QStringLiteral("%1 %2").arg(value, 0, 'f', 1).arg(QLatin1String(units[unit]));
}

void OpenVideolinkDialog::fillFormatItem(QTreeWidgetItem* item, const QJsonObject& format)
{
    const QString id = format.value(QStringLiteral("format_id")).toString();
    item->setData(0, Qt::UserRole, id);
    item->setText(0, format.value(QStringLiteral("format")).toString());
    // Only a plain extension ever reaches the file name; the tool's own is kept to tell why.
    const QString extension = format.value(QStringLiteral("ext")).toString();
    item->setText(1, YtDlp::plainExtension(extension));
    item->setData(1, Qt::UserRole, extension);
    if (format.contains(QStringLiteral("width")) && format.contains(QStringLiteral("height"))) {
        item->setText(2, QStringLiteral("%1x%2")
                             .arg(format.value(QStringLiteral("width")).toInt())
                             .arg(format.value(QStringLiteral("height")).toInt()));
        item->setText(3, QString::number(format.value(QStringLiteral("fps")).toDouble(), 'f', 1));
        item->setText(4, format.value(QStringLiteral("vcodec")).toString());
    }
    if (format.contains(QStringLiteral("acodec")))
        item->setText(5, format.value(QStringLiteral("acodec")).toString());
    if (format.contains(QStringLiteral("filesize"))) {
        const QJsonValue raw = format.value(QStringLiteral("filesize"));
        const int64_t size = raw.isDouble() ? int64_t(raw.toDouble()) : 0;
        item->setText(6, formatFileSize(size));
        m_formatSizes[id] = size;
    }
}

void OpenVideolinkDialog::onFormatSelectionChanged()
{
    const QList<QTreeWidgetItem*> selected = m_fileFormats->selectedItems();
    if (selected.isEmpty())
        return;
    const QString extension = selected.first()->text(1);
    if (!extension.isEmpty()) {
        m_fileName->setText(QFileInfo(m_fileName->text()).completeBaseName() + QLatin1Char('.') + extension);
        updateTargetPath();
    }
    updateOpenButton();
}

void OpenVideolinkDialog::updateTargetPath()
{
    const QString path = QDir::fromNativeSeparators(m_outputFolderControl->currentText()) + QLatin1Char('/')
                         + m_fileName->text();
    const QFileInfo info(path);
    const QList<QTreeWidgetItem*> selected = m_fileFormats->selectedItems();
    const QString extension = selected.isEmpty() ? QString() : selected.first()->text(1);
    if (!extension.isEmpty()) {
        const QString name = info.completeBaseName() + QLatin1Char('.') + extension;
        m_fileName->setText(name);
        m_targetPath = QDir::cleanPath(info.absolutePath() + QLatin1Char('/') + name);
    } else {
        m_targetPath = QDir::cleanPath(info.absoluteFilePath());
    }
}

void OpenVideolinkDialog::onClickedBrowseFolder()
{
    const QString current = m_outputFolderControl->currentText();
    const QString folder = prompter().getExistingDirectory(this, tr("Select Folder"), current);
    if (!folder.isEmpty() && folder != current)
        m_outputFolderControl->setCurrentText(QDir::toNativeSeparators(folder));
}

void OpenVideolinkDialog::onClickedSaveAsFile()
{
    updateTargetPath();
    const QString file =
        prompter().getSaveFileName(this, tr("Save As"), m_targetPath, tr("All Files (*.*)"));
    if (file.isEmpty())
        return;
    const QFileInfo info(file);
    m_fileName->setText(info.fileName());
    m_outputFolderControl->setCurrentText(QDir::toNativeSeparators(info.absolutePath()));
    updateTargetPath();
}

void OpenVideolinkDialog::onClickedPasteLink()
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QString text = clipboard ? clipboard->text() : QString();
    if (text.isEmpty() || !text.contains(QLatin1String("://"))) {
        prompter().critical(this, QStringLiteral("Quorindel"),
                            tr("The clipboard does not seem to contain a valid URL.") + QStringLiteral("<br/>")
                                + m_linkHint);
        return;
    }
    m_videoLink->setFocus();
    m_videoLink->clear();
    m_videoLink->paste();
    m_durationLabel->show();
    // Leaving the link field finishes its editing and so starts the check.
    m_fileName->setFocus();
}

void OpenVideolinkDialog::onFinishedEditingVideoLink()
{
    qDebug() << "OpenVideolinkDialog::onFinishedEditingVideoLink" << m_videoLink->text();
    verifyURL(m_videoLink->text());
}

bool OpenVideolinkDialog::storedConfirmation(bool store, bool value)
{
    const bool before = StoredSettings::WebVideoToolConfirmed.read();
    if (store)
        StoredSettings::WebVideoToolConfirmed.write(value);
    return before;
}

void OpenVideolinkDialog::showDisclaimer()
{
    InstallYTDownloadDialog consent(nullptr);
    centerWidgetOn(this, &consent);
    m_confirmed = prompter().runDialog(consent) == QDialog::Accepted;
    storedConfirmation(true, m_confirmed);
    m_disclaimerCheckbox->setChecked(m_confirmed);
    m_disclaimerCheckbox->setEnabled(storedConfirmation(false, false));
    updateOpenButton();
}

void OpenVideolinkDialog::onClickedDisclaimerCheckbox(bool checked)
{
    if (!checked)
        storedConfirmation(true, false);
    if (storedConfirmation(false, false) && m_disclaimerCheckbox->isChecked())
        m_confirmed = true;
    updateOpenButton();
}

void OpenVideolinkDialog::onClickedShowAllFormats() { fillFormatList(false); }

void OpenVideolinkDialog::updateOpenButton()
{
    if (QPushButton* open = openButton())
        open->setEnabled(m_infoLoaded && m_confirmed && m_disclaimerCheckbox->isChecked());
}

QString OpenVideolinkDialog::targetFolder() const
{
    return QDir::fromNativeSeparators(m_outputFolderControl->currentText());
}

QString OpenVideolinkDialog::refusal() const
{
    const QList<QTreeWidgetItem*> selected = m_fileFormats->selectedItems();
    const QString extension = selected.isEmpty() ? QString() : selected.first()->data(1, Qt::UserRole).toString();
    if (!extension.isEmpty() && YtDlp::plainExtension(extension).isEmpty()) {
        QString shown = extension.left(40);
        shown.removeIf([](QChar c) { return c.category() == QChar::Other_Control || c.category() == QChar::Other_Format; });
        return tr("The download was refused: the web-video tool gave this format the file type \"%1\", which is "
                  "not 1 to 10 letters and digits. Please choose another format.")
            .arg(shown);
    }
    if (!YtDlp::liesInside(m_targetPath, targetFolder()))
        return tr("The download was refused: the file \"%1\" would not lie inside the chosen folder \"%2\".")
            .arg(QDir::toNativeSeparators(m_targetPath), QDir::toNativeSeparators(targetFolder()));
    return QString();
}

void OpenVideolinkDialog::accept()
{
    storedConfirmation(true, true);
    updateTargetPath();
    const QString why = refusal();
    if (!why.isEmpty()) {
        prompter().critical(this, QStringLiteral("Quorindel"), why);
        return;
    }
    QDialog::accept();
}

void OpenVideolinkDialog::done(int result)
{
    saveDialogGeometry(this);
    m_recentFolders.addToRecentList(QDir::toNativeSeparators(m_outputFolderControl->currentText()));
    QDialog::done(result);
}
