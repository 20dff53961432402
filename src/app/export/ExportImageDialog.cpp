#include "app/export/ExportImageDialog.h"

#include "widgets/ExportDialogRows.h"

#include "app/core/BrisantoGraphApp.h"
#include "app/core/MainWindow.h"
#include "app/export/WindowCapture.h"
#include "engine/control/facade/AppEngine.h"
#include "engine/control/facade/MainView.h"
#include "engine/control/session/FileSession.h"
#include "options/ExportOptions.h"
#include "options-gui/HotkeyTable.h"
#include "render/MultiOpenGLMdiParentWindow.h"
#include "render/MultiOpenGLWindow.h"
#include "widgets/CursorManager.h"
#include "widgets/ExportFileNamesController.h"
#include "widgets/IconTiles.h"
#include "widgets/Prompter.h"
#include "widgets/SetWindowSizeDialog.h"
#include "widgets/SettingsCheckBox.h"
#include "widgets/SmallButtons.h"
#include "widgets/TopLevelDialogStack.h"
#include "widgets/UiUtilities.h"
#include "widgets/WindowTable.h"

#include <QCheckBox>
#include <QComboBox>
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
#include <QRadioButton>
#include <QSpacerItem>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>
#include <utility>

namespace ExportImageDialogDetail {

ExportImageDialog* openDialog = nullptr;

constexpr uint32_t kVowelChartBit = 0x20000000u;

// The area list: eleven view rows, the separator, then the whole analyser area and the vowel
// chart. The bits are stored in settings files.
const ExportImageDialog::AreaRow kRows[] = {
    {13, 0x1000000u}, {14, 0x2000000u}, {17, 0x4000000u}, {3, 0x8u},          {7, 0x80u},
    {0, 0x1u},        {1, 0x2u},        {18, 0x8000000u}, {15, 0x4000u},      {16, 0x10000u},
    {20, 0x10000000u}, {8, 0x100u},     {19, kVowelChartBit},
};
constexpr int kRowsBeforeSeparator = 11;
// One separator, drawn as two thin rows.
constexpr int kSeparators = 1;
constexpr int kSeparatorRows = 2;

MainWindow* theMainWindow()
{
    if (CBrisantoGraphApp* app = CBrisantoGraphApp::instance()) {
        if (MainWindow* window = app->mainWindow())
            return window;
    }
    return dynamic_cast<MainWindow*>(DocumentMainWindow::instance());
}

Options::ImageExportOptions* record()
{
    AppEngine* engine = AppEngine::running();
    return engine ? &engine->imageExportOptions() : nullptr;
}

// The shared record when the engine runs, else a record of the dialog's own, so that a dialog
// outliving the engine never writes through a dangling reference.
Options::ImageExportOptions& recordOrSpare()
{
    static Options::ImageExportOptions spare;
    Options::ImageExportOptions* options = record();
    return options ? *options : spare;
}

FileSession* currentSession()
{
    AppEngine* engine = AppEngine::running();
    return engine ? engine->currentFileSession() : nullptr;
}

} // namespace ExportImageDialogDetail

// ---------------------------------------------------------------------------------------------

void ExportImageDialog::showDialog()
{
    using namespace ExportImageDialogDetail;
    if (openDialog) {
        openDialog->setWindowOpacity(1.0);
        openDialog->show();
        openDialog->showNormal();
        openDialog->activateWindow();
        openDialog->raise();
    } else {
        auto* dialog = new ExportImageDialog(theMainWindow());
        dialog->show();
    }
    if (openDialog)
        QTimer::singleShot(0, openDialog, [dialog = openDialog]() { dialog->updateSizeDisplay(); });
}

ExportImageDialog* ExportImageDialog::instance()
{
    return ExportImageDialogDetail::openDialog;
}

ExportImageDialog::ExportImageDialog(QWidget* parent)
    : QDialog(parent), recentFolders(StoredSettings::ExportImageOutputFolders, 10)
{
    using namespace ExportImageDialogDetail;
    if (FileSession* session = currentSession())
        view = session->mainView();
    openDialog = this;
    TopLevelDialogStack::add(this);

    setAttribute(Qt::WA_DeleteOnClose);
    setupUi();
    m_openDestFolder->setSettingsKey(StoredSettings::ExportImageOpenDestFolder);
    m_keepDialogOpen->setSettingsKey(StoredSettings::ExportImageKeepOpen);
    setWindowIcon(iconTile(iconStrip(3), 0));
    matchHeightToSizeHint(m_outputFolderControl, m_selectOutputFolderControl);
    matchHeightToSizeHint(m_outputFolderControl, m_selectFilenameControl);

    controller = std::make_unique<ExportFileNamesController>(
        this, m_outputFolderControl, m_selectOutputFolderControl, m_useRecordingFolderControl, m_imageNameCtrl,
        m_selectFilenameControl, m_useFilenameControl, &recordOrSpare(), &recentFolders, QStringLiteral("png"),
        QStringList{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("webp")},
        tr("Images (*.png *.jpg *.webp)"));

    // The fields name the file the capture writes from the recording.
    controller->setRecordingNames([](FileSession* recording) {
        Options::ImageExportOptions named = ExportImageDialogDetail::recordOrSpare();
        named.useRecordingFolder = true;
        named.useRecordingFilename = true;
        const ExportFileNames::ExportContext context = WindowCapture::exportContextFor(recording);
        return std::make_pair(named.folderFor(context), named.fileNameFor(context));
    });
    initControls();

    m_exportNowButton->setText(tr("Export Now"));
    const QString hotkey = QString::fromStdWString(HotkeyTable::hotkeyText(11));
    m_exportWithHotkeyButton->setText(tr("Export with Hotkey (%1)").arg(hotkey.isEmpty() ? tr("none") : hotkey));

    m_includeMenu->hide();
    m_helpButtonMac->hide();
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    m_videoFrameRate->addItems({QStringLiteral("24"), QStringLiteral("30"), QStringLiteral("60")});
    for (QWidget* video : std::initializer_list<QWidget*>{label_6, m_typeImage, m_typeVideo, label_5, m_videoFrameRate})
        video->hide();

    connect(m_helpButtonWin, &QPushButton::clicked, this, []() {
        if (CBrisantoGraphApp* app = CBrisantoGraphApp::instance())
            app->openHelpPage(QStringLiteral("main_export_images.html"));
    });
    connect(m_exportNowButton, &QPushButton::clicked, this, [this]() { exportImage(true, false); });
    connect(m_exportAreasControl, &QListWidget::itemClicked, this, [this]() {
        m_exportEntireWindowControl->setChecked(false);
        m_exportSelectedViewsControl->setChecked(true);
        updateSizeDisplay();
    });
    for (QAbstractButton* button :
         std::initializer_list<QAbstractButton*>{m_exportEntireWindowControl, m_exportSelectedViewsControl, m_includeMenu})
        connect(button, &QAbstractButton::clicked, this, &ExportImageDialog::updateSizeDisplay);
    connect(m_exportWithHotkeyButton, &QPushButton::clicked, this, &ExportImageDialog::onClickedExportWithHotkey);
    connect(m_setSizeControl, &QPushButton::clicked, this, &ExportImageDialog::onClickedSetSize);
    connect(m_checkAllLabel, &ClickableLabel::clicked, this, &ExportImageDialog::onClickedCheckAll);
    connect(m_checkNoneLabel, &ClickableLabel::clicked, this, &ExportImageDialog::onClickedCheckNone);
    connect(controller.get(), &ExportFileNamesController::fileNameChanged, this, [this](bool update) {
        if (update)
            controller->updateFileNameEdit(ExportImageDialogDetail::currentSession());
    });
    connect(controller.get(), &ExportFileNamesController::outputFolderChanged, this, [this](bool update) {
        if (update)
            controller->updateFolderCombo(ExportImageDialogDetail::currentSession());
    });
    if (MainWindow* window = mainWindow()) {
        if (MultiOpenGLMdiParentWindow* gl = window->glWindow())
            connect(gl, &MultiOpenGLMdiParentWindow::resized, this, &ExportImageDialog::updateSizeDisplay);
        window->connectVowelChartToExportDialog(this);
    }
}

ExportImageDialog::~ExportImageDialog()
{
    using namespace ExportImageDialogDetail;
    if (openDialog == this)
        openDialog = nullptr;
    TopLevelDialogStack::remove(this);
    AppEngine* engine = AppEngine::global();
    if (engine && !engine->isShuttingDown()) {
        if (MainWindow* window = mainWindow()) {
            window->clearVowelChartCaptureMark();
            if (view && view->paneHost()) {
                if (MultiOpenGLMdiParentWindow* gl = window->glWindow())
                    gl->hideHighlightRect();
            }
        }
    }
    controller.reset();
}

MainWindow* ExportImageDialog::mainWindow() const
{
    return ExportImageDialogDetail::theMainWindow();
}

void ExportImageDialog::setupUi()
{
    setObjectName(QStringLiteral("ExportImageDialog"));
    resize(833, 687);
    setSizeGripEnabled(true);
    setWindowTitle(tr("Export Screenshot"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const ExportDialogRows::DialogFrame dialogFrame = ExportDialogRows::dialogFrame(this, "horizontalLayout_Main");
    dialogLayout = dialogFrame.dialogLayout;

    // Export area
    groupBox_ExportArea = new QGroupBox(tr("Export Area"), this);
    groupBox_ExportArea->setObjectName(QStringLiteral("groupBox_ExportArea"));
    groupBox_ExportArea->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    auto* area = new QVBoxLayout(groupBox_ExportArea);
    area->setObjectName(QStringLiteral("verticalLayout_3"));
    area->setSpacing(9);
    area->setContentsMargins(6, 6, 9, 9);
    auto* entireRow = new QHBoxLayout();
    entireRow->setSpacing(10);
    m_exportEntireWindowControl = new QRadioButton(tr("entire window"), groupBox_ExportArea);
    m_exportEntireWindowControl->setObjectName(QStringLiteral("m_exportEntireWindowControl"));
    entireRow->addWidget(m_exportEntireWindowControl);
    m_includeMenu = new QCheckBox(tr("with menu"), groupBox_ExportArea);
    m_includeMenu->setObjectName(QStringLiteral("m_includeMenu"));
    entireRow->addWidget(m_includeMenu);
    entireRow->addStretch();
    area->addLayout(entireRow);
    m_exportSelectedViewsControl = new QRadioButton(tr("selected views:"), groupBox_ExportArea);
    m_exportSelectedViewsControl->setObjectName(QStringLiteral("m_exportSelectedViewsControl"));
    area->addWidget(m_exportSelectedViewsControl);
    auto* listRow = new QHBoxLayout();
    listRow->addSpacing(13);
    m_exportAreasControl = new QListWidget(groupBox_ExportArea);
    m_exportAreasControl->setObjectName(QStringLiteral("m_exportAreasControl"));
    m_exportAreasControl->setAlternatingRowColors(true);
    m_exportAreasControl->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    listRow->addWidget(m_exportAreasControl);
    area->addLayout(listRow);
    auto* checkRow = ExportDialogRows::checkAllNoneRow(groupBox_ExportArea, m_checkAllLabel, m_checkNoneLabel,
                                                       "m_checkAllLabel", "m_checkNoneLabel");
    checkRow->insertSpacing(0, 13);
    area->addLayout(checkRow);
    area->addSpacing(18);
    auto* sizeGrid = new QGridLayout();
    sizeGrid->setObjectName(QStringLiteral("gridLayout_ImageSize"));
    auto* sizeLabel = new QLabel(tr("Image Size:"), groupBox_ExportArea);
    sizeLabel->setObjectName(QStringLiteral("label"));
    sizeGrid->addWidget(sizeLabel, 0, 0);
    m_originalSizeControl = new QLineEdit(groupBox_ExportArea);
    m_originalSizeControl->setObjectName(QStringLiteral("m_originalSizeControl"));
    m_originalSizeControl->setReadOnly(true);
    sizeGrid->addWidget(m_originalSizeControl, 0, 1);
    m_setSizeControl = new QPushButton(tr("Set size..."), groupBox_ExportArea);
    m_setSizeControl->setObjectName(QStringLiteral("m_setSizeControl"));
    sizeGrid->addWidget(m_setSizeControl, 1, 1);
    area->addLayout(sizeGrid);
    dialogFrame.boxRow->addWidget(groupBox_ExportArea);

    // Output file
    const ExportDialogRows::OutputFileBox outputBox = ExportDialogRows::addOutputFileBox(
        dialogFrame, tr("Output Image File"), "groupBox_OutputFiles", tr("File Name:"), "m_imageNameCtrl");
    groupBox_OutputFiles = outputBox.box;
    QVBoxLayout* output = outputBox.column;
    const ExportDialogRows::OutputFileControls& files = outputBox.controls;
    m_outputFolderControl = files.folder;
    m_selectOutputFolderControl = files.selectFolder;
    m_useRecordingFolderControl = files.useRecordingFolder;
    m_openDestFolder = files.openDestFolder;
    m_imageNameCtrl = files.fileName;
    m_selectFilenameControl = files.selectFileName;
    m_useFilenameControl = files.useRecordingName;
    output->addSpacing(20);
    auto* typeRow = new QHBoxLayout();
    typeRow->setObjectName(QStringLiteral("horizontalLayout_7"));
    typeRow->setSpacing(12);
    label_6 = new QLabel(tr("Type:"), groupBox_OutputFiles);
    label_6->setObjectName(QStringLiteral("label_6"));
    typeRow->addWidget(label_6);
    m_typeImage = new QRadioButton(tr("Image"), groupBox_OutputFiles);
    m_typeImage->setObjectName(QStringLiteral("m_typeImage"));
    typeRow->addWidget(m_typeImage);
    m_typeVideo = new QRadioButton(tr("Video"), groupBox_OutputFiles);
    m_typeVideo->setObjectName(QStringLiteral("m_typeVideo"));
    typeRow->addWidget(m_typeVideo);
    typeRow->addStretch();
    output->addLayout(typeRow);
    auto* rateGrid = new QGridLayout();
    rateGrid->setObjectName(QStringLiteral("gridLayout"));
    rateGrid->setHorizontalSpacing(12);
    rateGrid->setContentsMargins(0, 12, 0, 0);
    label_5 = new QLabel(tr("Framerate:"), groupBox_OutputFiles);
    label_5->setObjectName(QStringLiteral("label_5"));
    rateGrid->addWidget(label_5, 0, 0);
    m_videoFrameRate = new QComboBox(groupBox_OutputFiles);
    m_videoFrameRate->setObjectName(QStringLiteral("m_videoFrameRate"));
    m_videoFrameRate->setEditable(true);
    m_videoFrameRate->setMinimumWidth(80);
    rateGrid->addWidget(m_videoFrameRate, 0, 1);
    output->addLayout(rateGrid);
    output->addStretch();

    const ExportDialogRows::ButtonControls buttons = ExportDialogRows::addButtonRow(dialogLayout, this);
    m_keepDialogOpen = buttons.keepDialogOpen;
    m_exportNowButton = buttons.exportNow;
    m_exportWithHotkeyButton = buttons.exportWithHotkey;
    m_helpButtonWin = buttons.help;
    m_helpButtonMac = buttons.more;

    const QList<QWidget*> order = {m_exportEntireWindowControl, m_includeMenu, m_exportSelectedViewsControl,
                                   m_exportAreasControl, m_originalSizeControl, m_setSizeControl,
                                   m_outputFolderControl, m_selectOutputFolderControl, m_useRecordingFolderControl,
                                   m_openDestFolder, m_imageNameCtrl, m_selectFilenameControl,
                                   m_useFilenameControl, m_typeImage, m_typeVideo, m_videoFrameRate,
                                   m_keepDialogOpen, m_exportNowButton, m_exportWithHotkeyButton,
                                   m_helpButtonWin, m_helpButtonMac};
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void ExportImageDialog::initControls()
{
    using namespace ExportImageDialogDetail;
    m_exportAreasControl->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const Options::ImageExportOptions& options = recordOrSpare();
    if (options.sourceMode == 1)
        m_exportSelectedViewsControl->setChecked(true);
    else
        m_exportEntireWindowControl->setChecked(true);
    m_includeMenu->setChecked(options.includeMenu);
    fillAreaList(options.sourceWindows);

    FileSession* session = currentSession();
    controller->connectControls();
    controller->fillFolderCombo();
    controller->updateFolderCombo(session);
    controller->updateFileNameEdit(session);

    updateSizeDisplay();

    ExportDialogRows::placeOnScreen(this);
    adjustSize();
    setFixedHeight(dialogLayout->sizeHint().height());

    ExportDialogRows::fitOutputFileRows(this, m_outputFolderControl, m_imageNameCtrl);
}

void ExportImageDialog::fillAreaList(uint32_t mask)
{
    using namespace ExportImageDialogDetail;
    m_exportAreasControl->clear();
    int index = 0;
    for (const AreaRow& row : kRows) {
        if (index == kRowsBeforeSeparator) {
            for (int i = 0; i < kSeparatorRows; ++i) {
                auto* item = new QListWidgetItem(m_exportAreasControl);
                item->setFlags(Qt::NoItemFlags);
                item->setSizeHint(QSize(0, 2));
                auto* line = new QFrame(m_exportAreasControl);
                line->setFrameShape(QFrame::HLine);
                line->setFrameShadow(QFrame::Sunken);
                m_exportAreasControl->setItemWidget(item, line);
            }
        }
        auto* item = new QListWidgetItem(WindowTable::windowName(row.windowKind), m_exportAreasControl);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setData(Qt::UserRole, QVariant::fromValue<uint>(row.bit));
        item->setCheckState((row.bit & mask) ? Qt::Checked : Qt::Unchecked);
        ++index;
    }
    const int n = int(std::size(kRows));
    const int rowHeight = m_exportAreasControl->sizeHintForRow(0);
    m_exportAreasControl->setFixedHeight(n * (rowHeight + 1) + 2 * kSeparators);
}

void ExportImageDialog::storeAreaSelection()
{
    Options::ImageExportOptions& options = ExportImageDialogDetail::recordOrSpare();
    options.sourceMode = m_exportEntireWindowControl->isChecked() ? 0 : 1;
    uint32_t mask = 0;
    for (int i = 0; i < m_exportAreasControl->count(); ++i) {
        const QListWidgetItem* item = m_exportAreasControl->item(i);
        const uint32_t bit = item->data(Qt::UserRole).toUInt();
        if (item->checkState() == Qt::Checked)
            mask |= bit;
        else
            mask &= ~bit;
    }
    options.sourceWindows = mask;
    options.includeMenu = m_includeMenu->isChecked();
}

void ExportImageDialog::storeOptions(bool video)
{
    AppEngine* engine = AppEngine::running();
    if (!engine || engine->isShuttingDown() || !engine->hasActiveFileSession())
        return;
    storeAreaSelection();
    engine->imageExportOptions().exportVideo = video;
    controller->rememberFolder();
    engine->options().showExportedFilesInExplorer = m_openDestFolder->isChecked();
}

void ExportImageDialog::updateSizeDisplay()
{
    storeAreaSelection();
    const Options::ImageExportOptions& options = ExportImageDialogDetail::recordOrSpare();
    MainWindow* window = mainWindow();
    if (options.sourceMode == 1) {
        if (!view)
            return;
        // The size of the picture the capture writes, the vowel chart beside the panes included.
        const QSize size = WindowCapture::framebufferCaptureSize(window, options);
        captureRect = QRect(QPoint(0, 0), size);
        const bool withVowelChart = (options.sourceWindows & ExportImageDialogDetail::kVowelChartBit) != 0;
        m_originalSizeControl->setText(size.isEmpty() ? tr("empty") : tr("%1x%2").arg(size.width()).arg(size.height()));
        if (window) {
            if (withVowelChart)
                window->setVowelChartCaptureMark((options.sourceWindows & ExportImageDialogDetail::kVowelChartBit) ? 1 : 0);
            else
                window->clearVowelChartCaptureMark();
        }
        return;
    }
    if (window) {
        const QRect frame = MainWindow::windowFrameBounds(window);
        m_originalSizeControl->setText(tr("%1x%2").arg(frame.width()).arg(frame.height()));
    }
    if (view && view->paneHost())
        view->paneHost()->clearHighlightRect();
    if (window)
        window->clearVowelChartCaptureMark();
}

void ExportImageDialog::onClickedSetSize()
{
    SetWindowSizeDialog dialog(this);
    if (prompter().runDialog(dialog) != QDialog::Accepted)
        return;
    const int w = dialog.width();
    const int h = dialog.height();
    MainWindow* window = mainWindow();
    if (!window)
        return;
    const Options::ImageExportOptions& options = ExportImageDialogDetail::recordOrSpare();
    if (options.sourceMode == 0) {
        MainWindow::setWindowFrameRect(window, QRect(0, 0, w, h));
    } else if (view) {
        QRect r;
        view->captureArea(static_cast<int>(options.sourceWindows), r, false);
        if (!r.isEmpty())
            window->resize(w + window->width() - r.width(), h + window->height() - r.height());
    }
}

void ExportImageDialog::onClickedExportWithHotkey()
{
    if (HotkeyTable::firstKeySequence(11).isEmpty()) {
        prompter().warning(this, tr("No Hotkey set"),
                           tr("No Screenshot Hotkey has been set. You cannot setup a hotkey screenshot until set "
                              "one in Options -> Keyboard Shortcuts."));
        return;
    }
    exportImage(false, false);
}

void ExportImageDialog::exportImage(bool now, bool video)
{
    using namespace ExportImageDialogDetail;
    // The capture processes events; this dialog may be closed and deleted meanwhile.
    const QPointer<ExportImageDialog> self(this);
    if (!controller->checkOutputLocation(tr("Please specify a folder for exporting images."),
                                         tr("Please specify a file name.")))
        return;
    storeAreaSelection();
    Options::ImageExportOptions& options = recordOrSpare();
    if (options.sourceMode == 1 && options.sourceWindows == 0) {
        prompter().warning(this, tr("Error"), tr("Please select a window area to be exported."));
        return;
    }
    storeOptions(video);
    const QPointer<MainWindow> window = mainWindow();
    if (!window)
        return;
    const bool keepOpen = m_keepDialogOpen->isChecked();
    bool accepted = false;
    if (now) {
        if (view && view->paneHost()) {
            if (MultiOpenGLMdiParentWindow* gl = window->glWindow())
                gl->hideHighlightRect();
        }
        window->clearVowelChartCaptureMark();
        const bool entireWindow = options.sourceMode == 0;
        if (entireWindow) {
            for (QDialog* dialog : TopLevelDialogStack::dialogs())
                dialog->setWindowOpacity(0.0);
            if (!keepOpen) {
                accept();
                accepted = true;
            }
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (window)
            window->captureImage(false);
        if (entireWindow) {
            for (QDialog* dialog : TopLevelDialogStack::dialogs()) {
                if (dialog != self.data())
                    dialog->setWindowOpacity(1.0);
            }
        }
        if (!self)
            return;
    } else {
        ExportHotkeyDialog hotkey(parentWidget(), QString::fromStdWString(HotkeyTable::hotkeyText(11)),
                                  options.captureCursor);
        prompter().runDialog(hotkey);
        recordOrSpare().captureCursor = hotkey.captureCursor();
        if (!self)
            return;
    }
    if (keepOpen)
        showDialog();
    else if (!accepted)
        accept();
}

void ExportImageDialog::checkAllRows(bool checked)
{
    const QSignalBlocker blocker(m_exportAreasControl);
    for (int i = 0; i < m_exportAreasControl->count(); ++i) {
        QListWidgetItem* item = m_exportAreasControl->item(i);
        if (item->flags() & Qt::ItemIsUserCheckable)
            item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
    m_exportEntireWindowControl->setChecked(false);
    m_exportSelectedViewsControl->setChecked(true);
    updateSizeDisplay();
}

void ExportImageDialog::onClickedCheckAll()
{
    checkAllRows(true);
}

void ExportImageDialog::onClickedCheckNone()
{
    checkAllRows(false);
}

void ExportImageDialog::onFileSessionClosing(FileSession* session)
{
    (void)session;
    view = nullptr;
}

void ExportImageDialog::onActiveFileSessionChanged(FileSession* session)
{
    if (!session || session->mainView() == view)
        return;
    view = session->mainView();
    updateSizeDisplay();
    controller->updateFolderCombo(session);
    controller->updateFileNameEdit(session);
}

void ExportImageDialog::onFileSessionLoaded(FileSession* session)
{
    view = session ? session->mainView() : nullptr;
    updateSizeDisplay();
}

void ExportImageDialog::onFileSessionSaved(FileSession* session)
{
    view = nullptr;
    onActiveFileSessionChanged(session);
}

void ExportImageDialog::onOptionsChanged()
{
    updateSizeDisplay();
}

bool ExportImageDialog::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate) {
        TopLevelDialogStack::bringToTop(this);
        raise();
    }
    return QDialog::event(event);
}

void ExportImageDialog::enterEvent(QEnterEvent* event)
{
    CursorManager::setCursor(0);
    QDialog::enterEvent(event);
}

void ExportImageDialog::closeEvent(QCloseEvent* event)
{
    storeOptions(false);
    QDialog::closeEvent(event);
}

void ExportImageDialog::done(int result)
{
    saveDialogGeometry(this);
    QDialog::done(result);
}

// ---------------------------------------------------------------------------------------------

ExportHotkeyDialog::ExportHotkeyDialog(QWidget* parent, const QString& hotkey, bool captureCursor) : QDialog(parent)
{
    setObjectName(QStringLiteral("ExportHotkeyDialog"));
    resize(386, 128);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setWindowTitle(tr("Export with Hotkey"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(12);
    layout->setContentsMargins(12, 12, 12, 12);
    label = new QLabel(this);
    label->setObjectName(QStringLiteral("label"));
    label->setWordWrap(false);
    label->setText(
        tr("Your settings have been saved.\nYou can now press (%1) whenever you want to capture a new image.").arg(hotkey));
    layout->addWidget(label);
    auto* row = new QHBoxLayout();
    row->addStretch();
    m_captureCursorControl = new QCheckBox(tr("include mouse cursor in capture"), this);
    m_captureCursorControl->setObjectName(QStringLiteral("m_captureCursorControl"));
    row->addWidget(m_captureCursorControl);
    row->addStretch();
    layout->addLayout(row);
    auto* buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok, Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->setCenterButtons(true);
    layout->addWidget(buttonBox);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    m_captureCursorControl->setChecked(captureCursor);
    adjustSize();
}

bool ExportHotkeyDialog::captureCursor() const
{
    return m_captureCursorControl->isChecked();
}
