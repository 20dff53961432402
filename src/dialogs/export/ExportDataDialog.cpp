#include "dialogs/export/ExportDataDialog.h"

#include "engine/signal/dsp/FrameRange.h"
#include "widgets/ExportDialogRows.h"

#include "engine/store/database/MarkerTimeText.h"
#include "engine/control/facade/AppEngine.h"
#include "engine/control/readouts/AnalysisViewData.h"
#include "engine/control/readouts/AnalysisViewHost.h"
#include "engine/control/session/FileSession.h"
#include "engine/store/storage/FileManager.h"
#include "export/data/ExportDataProcessor.h"
#include "foundation/FrameNumberFormatter.h"
#include "options-gui/HotkeyTable.h"
#include "options/WindowLayout.h"
#include "widgets/CursorManager.h"
#include "widgets/ExportFileNamesController.h"
#include "widgets/IconTiles.h"
#include "widgets/Prompter.h"
#include "widgets/SettingsCheckBox.h"
#include "widgets/SmallButtons.h"
#include "widgets/TopLevelDialogStack.h"
#include "widgets/UiUtilities.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

ExportDataDialog* ExportDataDialog::instance = nullptr;

namespace ExportDataDialogDetail {

std::function<void(const QString&)>& helpPageOpener()
{
    static std::function<void(const QString&)> opener;
    return opener;
}

// The export-data hotkey's row of the hotkey table.
constexpr int exportDataHotkeyRow = 12;

QString exportDataHotkeyText()
{
    return QString::fromStdWString(HotkeyTable::hotkeyText(exportDataHotkeyRow));
}

void setItalic(QWidget* widget, bool italic)
{
    QFont font = widget->font();
    font.setItalic(italic);
    widget->setFont(font);
}

QListWidgetItem* addContentItem(QListWidget* list, const QString& text, int bit, bool checked)
{
    auto* item = new QListWidgetItem(text, list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setData(Qt::UserRole, bit);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    return item;
}

void setupContentList(QListWidget* list, const char* name)
{
    list->setObjectName(QString::fromLatin1(name));
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setAutoScroll(false);
    list->setAlternatingRowColors(true);
}

} // namespace ExportDataDialogDetail

void ExportDataDialog::setHelpPageOpener(std::function<void(const QString&)> opener)
{
    ExportDataDialogDetail::helpPageOpener() = std::move(opener);
}

void ExportDataDialog::showExportDataDialog(QWidget* parent)
{
    if (instance) {
        instance->show();
        instance->showNormal();
        instance->activateWindow();
        instance->raise();
        return;
    }
    auto* dialog = new ExportDataDialog(parent);
    dialog->show();
}

ExportDataDialog::ExportDataDialog(QWidget* parent) : QDialog(parent)
{
    AppEngine* engine = AppEngine::running();
    if (engine) {
        session = engine->currentFileSession();
        // Every field, the naming part included.
        options = engine->exportDataOptions();
    }
    instance = this;
    TopLevelDialogStack::add(this);

    setAttribute(Qt::WA_DeleteOnClose);
    setupUi();
    m_openDestFolder->setSettingsKey(StoredSettings::ExportDataOpenDestFolder);
    m_keepDialogOpen->setSettingsKey(StoredSettings::ExportDataKeepOpen);
    m_joinExportedAudio->hide();

    matchHeightToSizeHint(m_outputFolderControl, m_selectOutputFolderControl);
    matchHeightToSizeHint(m_outputFolderControl, m_selectFilenameControl);
    setWindowIcon(iconTile(iconStrip(3), 1));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    fillNameFormatCombo();
    controller = std::make_unique<ExportFileNamesController>(
        this, m_outputFolderControl, m_selectOutputFolderControl, m_useRecordingFolderControl, m_fileNameCtrl,
        m_selectFilenameControl, m_useFilenameControl, &options, &recentFolders, QStringLiteral("xlsx"),
        QStringList{QStringLiteral("xlsx")}, tr("Spreadsheets (*.%1)").arg(QStringLiteral("xlsx")));
    // The fields name what the export writes from the recording (the labels below add the time
    // part and the counter).
    controller->setRecordingNames([this](FileSession* recording) {
        Options::ExportDataOptions named = options;
        named.useRecordingFolder = true;
        named.useRecordingFilename = true;
        const Options::ExportDataOptions::ExportDataContext context = ExportDataProcessor::contextFor(named, recording);
        return std::make_pair(named.folderFor(context), named.baseNameFor(context) + QStringLiteral(".xlsx"));
    });
    initControls();

    m_exportNowButton->setText(tr("Export Now"));
    QString hotkey = ExportDataDialogDetail::exportDataHotkeyText();
    if (hotkey.isEmpty())
        hotkey = tr("none");
    m_exportWithHotkeyButton->setText(tr("Export with Hotkey (%1)").arg(hotkey));

    m_helpButtonMac->hide();
    connectControls();

    ExportDialogRows::placeOnScreen(this);
    adjustSize();
    resize(width(), minimumHeight());
    if (engine)
        engine->clearHoverPosition();
}

ExportDataDialog::~ExportDataDialog()
{
    if (instance == this)
        instance = nullptr;
    TopLevelDialogStack::remove(this);
    controller.reset();
}

void ExportDataDialog::setupUi()
{
    setObjectName(QStringLiteral("ExportDataDialog"));
    resize(933, 460);
    setSizeGripEnabled(true);
    setWindowTitle(tr("Export Data to Spreadsheet"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    const ExportDialogRows::DialogFrame dialogFrame = ExportDialogRows::dialogFrame(this, "horizontalLayout");

    // Left: what is exported.
    m_exportDataGroupBox = new QGroupBox(tr("Export Data"), this);
    m_exportDataGroupBox->setObjectName(QStringLiteral("m_exportDataGroupBox"));
    m_exportDataGroupBox->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    auto* verticalLayout_3 = new QVBoxLayout(m_exportDataGroupBox);
    verticalLayout_3->setSpacing(9);
    verticalLayout_3->setContentsMargins(6, 6, 9, 0);
    auto* verticalLayout_2 = new QVBoxLayout;
    verticalLayout_2->setSpacing(5);
    verticalLayout_3->addLayout(verticalLayout_2);

    m_exportContentWidget = new QTabWidget(m_exportDataGroupBox);
    m_exportContentWidget->setObjectName(QStringLiteral("m_exportContentWidget"));
    m_exportContentWidget->setUsesScrollButtons(false);
    m_exportContentWidgetPage1 = new QWidget;
    m_exportContentWidgetPage1->setObjectName(QStringLiteral("m_exportContentWidgetPage1"));
    m_exportContentWidgetPage2 = new QWidget;
    m_exportContentWidgetPage2->setObjectName(QStringLiteral("m_exportContentWidgetPage2"));
    m_exportContentWidget->addTab(m_exportContentWidgetPage1, tr("Long-term"));
    m_exportContentWidget->addTab(m_exportContentWidgetPage2, tr("Short-term / Aggregate"));
    verticalLayout_2->addWidget(m_exportContentWidget);

    // Long-term page.
    auto* gridLayout_3 = new QGridLayout(m_exportContentWidgetPage1);
    gridLayout_3->setVerticalSpacing(4);
    m_exportLongTermContentList = new QListWidget(m_exportContentWidgetPage1);
    ExportDataDialogDetail::setupContentList(m_exportLongTermContentList, "m_exportLongTermContentList");
    gridLayout_3->addWidget(m_exportLongTermContentList, 0, 0, 1, 2);
    gridLayout_3->addLayout(ExportDialogRows::checkAllNoneRow(m_exportContentWidgetPage1, m_checkLongTermAll, m_checkLongTermNone,
                                         "m_checkLongTermAll", "m_checkLongTermNone"),
                            1, 0, 1, 2);
    gridLayout_3->addItem(new QSpacerItem(0, 10, QSizePolicy::Minimum, QSizePolicy::Fixed), 2, 0);
    gridLayout_3->addWidget(new QLabel(tr("Exported time range:"), m_exportContentWidgetPage1), 3, 0, 1, 2);
    m_longTermRangeButtonGroup = new QButtonGroup(this);
    auto addRangeRow = [&](int row, QRadioButton*& radio, QLabel*& label, const QString& text, const char* radioName,
                           const char* labelName) {
        radio = new QRadioButton(text, m_exportContentWidgetPage1);
        radio->setObjectName(QString::fromLatin1(radioName));
        label = new QLabel(m_exportContentWidgetPage1);
        label->setObjectName(QString::fromLatin1(labelName));
        gridLayout_3->addWidget(radio, row, 0);
        gridLayout_3->addWidget(label, row, 1);
    };
    addRangeRow(4, m_radioSelectedRange, m_selectedRangeLabel, tr("selected range:"), "m_radioSelectedRange",
                "m_selectedRangeLabel");
    addRangeRow(5, m_radioVisibleRange, m_visibleRangeLabel, tr("visible range:"), "m_radioVisibleRange",
                "m_visibleRangeLabel");
    addRangeRow(6, m_radioEntireRecording, m_entireRangeLabel, tr("entire recording:"), "m_radioEntireRecording",
                "m_entireRangeLabel");
    gridLayout_3->setRowStretch(7, 1);

    // Short-term page.
    auto* verticalLayout_7 = new QVBoxLayout(m_exportContentWidgetPage2);
    verticalLayout_7->setSpacing(4);
    m_exportShortTermContentList = new QListWidget(m_exportContentWidgetPage2);
    ExportDataDialogDetail::setupContentList(m_exportShortTermContentList, "m_exportShortTermContentList");
    verticalLayout_7->addWidget(m_exportShortTermContentList);
    verticalLayout_7->addLayout(ExportDialogRows::checkAllNoneRow(m_exportContentWidgetPage2, m_checkShortTermAll, m_checkShortTermNone,
                                             "m_checkShortTermAll", "m_checkShortTermNone"));
    verticalLayout_7->addSpacing(5);
    m_timePositionLabel = new QLabel(m_exportContentWidgetPage2);
    m_timePositionLabel->setObjectName(QStringLiteral("m_timePositionLabel"));
    verticalLayout_7->addWidget(m_timePositionLabel);
    verticalLayout_7->addSpacing(10);
    m_visibleFreqRangeOnly = new QCheckBox(tr("limit to visible frequency range"), m_exportContentWidgetPage2);
    m_visibleFreqRangeOnly->setObjectName(QStringLiteral("m_visibleFreqRangeOnly"));
    verticalLayout_7->addWidget(m_visibleFreqRangeOnly);
    m_joinExportedAudio = new QCheckBox(tr("join exported audio files"), m_exportContentWidgetPage2);
    m_joinExportedAudio->setObjectName(QStringLiteral("m_joinExportedAudio"));
    verticalLayout_7->addWidget(m_joinExportedAudio);
    verticalLayout_7->addStretch();
    dialogFrame.boxRow->addWidget(m_exportDataGroupBox);

    // Right: where it goes.
    const ExportDialogRows::OutputFileBox output = ExportDialogRows::addOutputFileBox(
        dialogFrame, tr("Output File"), "m_outputFileGroupBox", tr("Filename:"), "m_fileNameCtrl");
    m_outputFileGroupBox = output.box;
    output.column->addStretch();
    QWidget* box = m_outputFileGroupBox;
    QGridLayout* gridLayout_2 = output.grid;
    const ExportDialogRows::OutputFileControls& files = output.controls;
    m_outputFolderControl = files.folder;
    m_selectOutputFolderControl = files.selectFolder;
    m_useRecordingFolderControl = files.useRecordingFolder;
    m_openDestFolder = files.openDestFolder;
    m_fileNameCtrl = files.fileName;
    m_selectFilenameControl = files.selectFileName;
    m_useFilenameControl = files.useRecordingName;
    gridLayout_2->addItem(new QSpacerItem(0, 10, QSizePolicy::Minimum, QSizePolicy::Fixed), 5, 0);

    gridLayout_2->addWidget(new QLabel(tr("Name Format:"), box), 6, 0);
    auto* horizontalLayout_6 = new QHBoxLayout;
    m_nameFormat = new QComboBox(box);
    m_nameFormat->setObjectName(QStringLiteral("m_nameFormat"));
    horizontalLayout_6->addWidget(m_nameFormat);
    horizontalLayout_6->addStretch();
    gridLayout_2->addLayout(horizontalLayout_6, 6, 1);

    auto* horizontalLayout_3 = new QHBoxLayout;
    horizontalLayout_3->setSpacing(0);
    horizontalLayout_3->setContentsMargins(0, 2, 0, 0);
    m_addChart = new QCheckBox(tr("add charts"), box);
    m_addChart->setObjectName(QStringLiteral("m_addChart"));
    m_chartsUseCurrentScaleRanges = new QCheckBox(tr("use current scale ranges"), box);
    m_chartsUseCurrentScaleRanges->setObjectName(QStringLiteral("m_chartsUseCurrentScaleRanges"));
    m_chartSize = new QComboBox(box);
    m_chartSize->setObjectName(QStringLiteral("m_chartSize"));
    horizontalLayout_3->addWidget(m_addChart);
    horizontalLayout_3->addSpacing(12);
    horizontalLayout_3->addWidget(m_chartsUseCurrentScaleRanges);
    horizontalLayout_3->addSpacing(20);
    horizontalLayout_3->addWidget(new QLabel(tr("Chart size:"), box));
    horizontalLayout_3->addSpacing(8);
    horizontalLayout_3->addWidget(m_chartSize);
    horizontalLayout_3->addStretch();
    gridLayout_2->addLayout(horizontalLayout_3, 7, 0, 1, 3);
    gridLayout_2->addItem(new QSpacerItem(0, 10, QSizePolicy::Minimum, QSizePolicy::Fixed), 8, 0);

    auto* line_2 = new QFrame(box);
    line_2->setObjectName(QStringLiteral("line_2"));
    line_2->setFrameShape(QFrame::HLine);
    line_2->setFrameShadow(QFrame::Sunken);
    gridLayout_2->addWidget(line_2, 9, 0, 1, 3);
    gridLayout_2->addWidget(new QLabel(tr("Exported Files:"), box), 10, 0, 1, 2);
    gridLayout_2->addWidget(new QLabel(tr("Spreadsheet:"), box), 11, 0);
    m_sheetFileLabel = new QLabel(box);
    m_sheetFileLabel->setObjectName(QStringLiteral("m_sheetFileLabel"));
    QFont bold = m_sheetFileLabel->font();
    bold.setBold(true);
    m_sheetFileLabel->setFont(bold);
    gridLayout_2->addWidget(m_sheetFileLabel, 11, 1, 1, 2);
    m_saveAudio = new QCheckBox(tr("Audio:"), box);
    m_saveAudio->setObjectName(QStringLiteral("m_saveAudio"));
    gridLayout_2->addWidget(m_saveAudio, 12, 0);
    m_audioFileLabel = new QLabel(box);
    m_audioFileLabel->setObjectName(QStringLiteral("m_audioFileLabel"));
    m_audioFileLabel->setTextInteractionFlags(Qt::NoTextInteraction);
    gridLayout_2->addWidget(m_audioFileLabel, 12, 1, 1, 2);

    const ExportDialogRows::ButtonControls buttons = ExportDialogRows::addButtonRow(dialogFrame.dialogLayout, this);
    m_keepDialogOpen = buttons.keepDialogOpen;
    m_exportNowButton = buttons.exportNow;
    m_exportWithHotkeyButton = buttons.exportWithHotkey;
    m_helpButtonWin = buttons.help;
    m_helpButtonMac = buttons.more;

    QWidget* order[] = {m_exportContentWidget, m_exportLongTermContentList, m_radioSelectedRange,
                        m_radioVisibleRange, m_radioEntireRecording, m_exportShortTermContentList,
                        m_visibleFreqRangeOnly, m_joinExportedAudio, m_outputFolderControl,
                        m_selectOutputFolderControl, m_useRecordingFolderControl, m_openDestFolder,
                        m_fileNameCtrl, m_selectFilenameControl, m_useFilenameControl, m_nameFormat,
                        m_addChart, m_chartsUseCurrentScaleRanges, m_chartSize, m_saveAudio,
                        m_keepDialogOpen, m_exportNowButton, m_exportWithHotkeyButton, m_helpButtonWin,
                        m_helpButtonMac};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void ExportDataDialog::connectControls()
{
    connect(m_helpButtonWin, &QPushButton::clicked, this, []() {
        if (const auto& open = ExportDataDialogDetail::helpPageOpener())
            open(QStringLiteral("main_export_data.html"));
    });
    connect(m_exportNowButton, &QPushButton::clicked, this, [this]() { startExport(true); });
    connect(m_exportWithHotkeyButton, &QPushButton::clicked, this, [this]() { exportWithHotkey(); });
    connect(m_nameFormat, &QComboBox::currentIndexChanged, this, [this](int index) {
        options.setNameFormat(m_nameFormat->itemData(index).toInt());
        updateExportedFileLabels();
    });
    connect(m_exportContentWidget, &QTabWidget::currentChanged, this, [this]() {
        options.useLongTermContent = m_exportContentWidget->currentIndex() == 0;
        updateExportedFileLabels();
    });
    connect(m_longTermRangeButtonGroup, &QButtonGroup::idClicked, this, [this]() {
        options.longTermRange = m_longTermRangeButtonGroup->checkedId();
        updateExportedFileLabels();
    });
    connect(m_exportLongTermContentList, &QListWidget::itemClicked, this, [this]() { readContentLists(); });
    connect(m_exportShortTermContentList, &QListWidget::itemClicked, this, [this]() { readContentLists(); });
    connect(m_checkLongTermAll, &ClickableLabel::clicked, this,
            [this]() { setAllChecked(m_exportLongTermContentList, true); });
    connect(m_checkLongTermNone, &ClickableLabel::clicked, this,
            [this]() { setAllChecked(m_exportLongTermContentList, false); });
    connect(m_checkShortTermAll, &ClickableLabel::clicked, this,
            [this]() { setAllChecked(m_exportShortTermContentList, true); });
    connect(m_checkShortTermNone, &ClickableLabel::clicked, this,
            [this]() { setAllChecked(m_exportShortTermContentList, false); });
    connect(m_addChart, &QCheckBox::clicked, this,
            [this]() { m_chartsUseCurrentScaleRanges->setEnabled(m_addChart->isChecked()); });
    connect(m_chartSize, &QComboBox::currentIndexChanged, this, [this](int index) { options.chartSize = index; });
    connect(m_saveAudio, &QCheckBox::clicked, this, [this](bool checked) {
        options.saveAudio = checked;
        m_joinExportedAudio->setEnabled(checked);
        updateExportedFileLabels();
    });
    connect(m_joinExportedAudio, &QCheckBox::clicked, this, [this](bool checked) {
        options.joinAudio = checked;
        updateExportedFileLabels();
    });
    connect(controller.get(), &ExportFileNamesController::fileNameChanged, this, [this](bool requestUpdate) {
        if (requestUpdate)
            controller->updateFileNameEdit(session);
        updateExportedFileLabels();
    });
    connect(controller.get(), &ExportFileNamesController::outputFolderChanged, this, [this](bool requestUpdate) {
        if (requestUpdate)
            controller->updateFolderCombo(session);
    });
}

void ExportDataDialog::fillNameFormatCombo()
{
    const QSignalBlocker blocker(m_nameFormat);
    m_nameFormat->clear();
    m_nameFormat->addItem(tr("Running number"), 0);
    m_nameFormat->addItem(tr("Seconds"), 2);
    m_nameFormat->addItem(tr("Frames"), 1);
    int current = 0;
    for (int i = 0; i < m_nameFormat->count(); ++i)
        if (m_nameFormat->itemData(i).toInt() == options.nameFormat)
            current = i;
    m_nameFormat->setCurrentIndex(current);
}

void ExportDataDialog::initControls()
{
    m_exportContentWidget->setCurrentIndex(options.useLongTermContent ? 0 : 1);
    m_longTermRangeButtonGroup->addButton(m_radioSelectedRange, 0);
    m_longTermRangeButtonGroup->addButton(m_radioVisibleRange, 1);
    m_longTermRangeButtonGroup->addButton(m_radioEntireRecording, 2);
    options.useLongTermContent = m_exportContentWidget->currentIndex() == 0;

    m_visibleFreqRangeOnly->setChecked(options.visibleFrequenciesOnly);
    m_addChart->setChecked(options.addChart);
    m_chartsUseCurrentScaleRanges->setChecked(options.chartsUseCurrentScaleRanges);
    m_chartsUseCurrentScaleRanges->setEnabled(options.addChart);
    m_saveAudio->setChecked(options.saveAudio);
    m_joinExportedAudio->setChecked(options.joinAudio);
    m_joinExportedAudio->setEnabled(options.saveAudio);

    controller->connectControls();
    // The only place where the stored folders enter the combo box.
    controller->fillFolderCombo();
    controller->updateFolderCombo(session);
    controller->updateFileNameEdit(session);

    updateRangeLabels();
    fillLongTermContentList();
    fillShortTermContentList();

    {
        const QSignalBlocker blocker(m_chartSize);
        m_chartSize->clear();
        m_chartSize->addItems({tr("small"), tr("medium"), tr("large")});
        m_chartSize->setCurrentIndex(options.chartSize);
    }

    ExportDialogRows::fitOutputFileRows(this, m_outputFolderControl, m_fileNameCtrl);

    initialised = true;
    updateExportedFileLabels();
}

void ExportDataDialog::fixListHeight(QListWidget* list, bool withScrollBar)
{
    const int n = list->count();
    const int row = n > 0 ? list->sizeHintForRow(0) : 0;
    if (withScrollBar)
        list->setFixedHeight(list->horizontalScrollBar()->sizeHint().height() + n * row + 2);
    else
        list->setFixedHeight(n * row + 2);
}

void ExportDataDialog::fillLongTermContentList()
{
    using Options::ExportDataOptions;
    QListWidget* list = m_exportLongTermContentList;
    list->clear();
    const std::pair<QString, int> items[] = {{tr("Pitch"), ExportDataOptions::LongTermPitch},
                                             {tr("Mean Pitch"), ExportDataOptions::LongTermMeanPitch},
                                             {tr("Vibrato"), ExportDataOptions::LongTermVibrato}};
    for (const auto& [text, bit] : items)
        ExportDataDialogDetail::addContentItem(list, text, bit, (options.longTermContent & bit) != 0);
    const int row = list->sizeHintForRow(0);
    list->setFixedHeight(list->count() * (row + 1) + 2);
}

void ExportDataDialog::fillShortTermContentList()
{
    using Options::ExportDataOptions;
    QListWidget* list = m_exportShortTermContentList;
    list->clear();
    AppEngine* engine = AppEngine::running();

    QString statistics = tr("Statistics Result");
    if (engine && engine->hasImplementation()) {
        if (const AnalysisViewHost* host = engine->analysisViewHost()) {
            const QString names = host->analysisViewData().activeTypeNames();
            if (!names.isEmpty()) {
                statistics += QStringLiteral(" (") + names + QLatin1Char(')');
                statisticsNamed = true;
            }
        }
    }
    // The EGG bit is offered only while the layout shows an EGG view.
    bool eggShown = false;
    if (engine) {
        const Options::WindowLayout& layout = engine->options().windowLayout;
        eggShown = layout.isVisible(Options::WindowLayout::ShortTermAudioBit) ||
                   layout.isVisible(Options::WindowLayout::ShortTermEggBit) ||
                   layout.isVisible(Options::WindowLayout::EggHistoryBit);
    }
    struct Entry
    {
        QString text;
        int bit;
        QString tip;
    };
    const Entry entries[] = {
        {statistics, ExportDataOptions::ShortTermStatistics,
         tr("Export the current results shown in the Statistics Panel.")},
        {tr("Spectrum"), ExportDataOptions::ShortTermSpectrum,
         tr("Export the spectrum that is displayed in the Short-term view for the current cursor position.")},
        {tr("Long-Term Average Spectrum"), ExportDataOptions::ShortTermLtas,
         tr("Export the Long-Term Average Spectrum that is displayed in the Short-term view for the current "
            "selection.")},
        {tr("Checked Marker Avg. Spectra"), ExportDataOptions::ShortTermMarkerSpectra,
         tr("Export the average spectrum for all markers that are checked on the File/Marker List.")},
        {tr("Smoothed Spectra"), ExportDataOptions::ShortTermSmoothedSpectra,
         tr("Export the smoothed curves currently displayed on the Short-term view.")},
        {tr("Marker List"), ExportDataOptions::ShortTermMarkerList,
         tr("Export a list of all Markers for the current file (not just the checked ones), including their "
            "entire text.")},
    };
    for (const Entry& entry : entries) {
        QListWidgetItem* item = ExportDataDialogDetail::addContentItem(list, entry.text, entry.bit,
                                                                       (options.shortTermContent & entry.bit) != 0);
        item->setToolTip(QStringLiteral("<span>%1</span>").arg(entry.tip));
        item->setData(Qt::UserRole + 1, entry.tip);
    }
    if (eggShown)
        ExportDataDialogDetail::addContentItem(list, tr("EGG"), ExportDataOptions::ShortTermEgg,
                                               (options.shortTermContent & ExportDataOptions::ShortTermEgg) != 0);
    if (statisticsNamed)
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    fixListHeight(list, statisticsNamed);
    updateShortTermAvailability();
}

void ExportDataDialog::updateShortTermAvailability()
{
    AppEngine* engine = AppEngine::running();
    const AnalysisViewData* analysis = nullptr;
    if (engine && engine->hasImplementation())
        if (const AnalysisViewHost* host = engine->analysisViewHost())
            analysis = &host->analysisViewData();
    QListWidget* list = m_exportShortTermContentList;
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem* item = list->item(i);
        const QString tip = item->data(Qt::UserRole + 1).toString();
        if (tip.isEmpty())
            continue; // the items that always have data
        const QString missing =
            session ? ExportDataProcessor::missingShortTermData(item->data(Qt::UserRole).toInt(), session, analysis)
                    : QString();
        // Greyed, with the choice kept: it is exported again once there is something to export.
        item->setFlags(missing.isEmpty() ? item->flags() | Qt::ItemIsEnabled : item->flags() & ~Qt::ItemIsEnabled);
        item->setToolTip(missing.isEmpty()
                             ? QStringLiteral("<span>%1</span>").arg(tip)
                             : QStringLiteral("<span>%1<br/><i>%2</i></span>").arg(tip, missing.toHtmlEscaped()));
    }
}

void ExportDataDialog::readContentLists()
{
    options.clearContent();
    auto read = [](const QListWidget* list, int32_t& bits) {
        for (int i = 0; i < list->count(); ++i) {
            const QListWidgetItem* item = list->item(i);
            const int bit = item->data(Qt::UserRole).toInt();
            if (item->checkState() == Qt::Checked)
                bits |= bit;
            else
                bits &= ~bit;
        }
    };
    read(m_exportLongTermContentList, options.longTermContent);
    read(m_exportShortTermContentList, options.shortTermContent);
}

void ExportDataDialog::setAllChecked(QListWidget* list, bool checked)
{
    {
        const QSignalBlocker blocker(list);
        // "all" leaves greyed items alone: they have nothing to export now.
        for (int i = 0; i < list->count(); ++i)
            if (!checked || (list->item(i)->flags() & Qt::ItemIsEnabled))
                list->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
    readContentLists();
}

void ExportDataDialog::updateRangeLabels()
{
    if (!session)
        return;
    int range = options.longTermRange;
    const FrameNumberFormatter& formatter = session->timeFormat();
    const double secondsPerFrame = session->frameDuration();

    const FrameRange selection = session->selection();
    if (selection.start < selection.end) {
        m_selectedRangeLabel->setText(formatTimeRange(selection, secondsPerFrame, formatter, true, 2));
        m_radioSelectedRange->setEnabled(true);
        ExportDataDialogDetail::setItalic(m_selectedRangeLabel, false);
    } else {
        m_selectedRangeLabel->setText(tr("empty"));
        m_radioSelectedRange->setEnabled(false);
        ExportDataDialogDetail::setItalic(m_selectedRangeLabel, true);
        // The record keeps its 0; the export then takes the visible range.
        if (range == 0)
            range = 1;
    }
    m_visibleRangeLabel->setText(
        formatTimeRange(AppEngine::visibleRange(*session), secondsPerFrame, formatter, true, 2));
    FileManager* manager = session->fileManager();
    const int32_t end = manager ? FrameRange::saturatedFrame(manager->frameCount()) : 0;
    m_entireRangeLabel->setText(formatTimeRange(FrameRange(0, end), secondsPerFrame, formatter, true, 2));
    const int cursor = session->cursor();
    m_timePositionLabel->setText(
        tr("Exported time pos: %1").arg(formatTimeRange(FrameRange(cursor, cursor), secondsPerFrame, formatter, true, 3)));

    if (QAbstractButton* button = m_longTermRangeButtonGroup->button(range)) {
        button->setChecked(true);
    } else {
        // No button for other values: all unchecked.
        m_longTermRangeButtonGroup->setExclusive(false);
        for (QAbstractButton* b : m_longTermRangeButtonGroup->buttons())
            b->setChecked(false);
        m_longTermRangeButtonGroup->setExclusive(true);
    }
}

Options::ExportDataOptions::ExportDataContext ExportDataDialog::makeExportContext() const
{
    // The processor's own naming context, so that the labels show the names the export uses.
    return ExportDataProcessor::contextFor(options, session);
}

void ExportDataDialog::updateExportedFileLabels()
{
    if (!initialised || !session)
        return;
    QString sheetPath;
    QString audioPath;
    const Options::ExportDataOptions::ExportDataContext context = makeExportContext();
    options.outputFileNames(context, sheetPath, audioPath);
    m_sheetFileLabel->setText(QFileInfo(sheetPath).fileName());
    if (audioPath.isEmpty()) {
        m_audioFileLabel->setText(tr("don't export audio"));
        ExportDataDialogDetail::setItalic(m_audioFileLabel, true);
    } else if (context.rangeStart >= context.rangeEnd) {
        // The export refuses the sound of an empty range; the label says so beforehand.
        m_audioFileLabel->setText(options.useLongTermContent ? tr("no audio: the time range is empty")
                                                             : tr("no audio at one time position"));
        ExportDataDialogDetail::setItalic(m_audioFileLabel, true);
    } else {
        ExportDataDialogDetail::setItalic(m_audioFileLabel, false);
        m_audioFileLabel->setText(QFileInfo(audioPath).fileName());
    }
}

void ExportDataDialog::refreshFromSession()
{
    if (!session)
        return;
    controller->updateFolderCombo(session);
    controller->updateFileNameEdit(session);
    updateRangeLabels();
}

void ExportDataDialog::storeOptions()
{
    options.useLongTermContent = m_exportContentWidget->currentIndex() == 0;
    options.visibleFrequenciesOnly = m_visibleFreqRangeOnly->isChecked();
    options.addChart = m_addChart->isChecked();
    options.chartsUseCurrentScaleRanges = m_chartsUseCurrentScaleRanges->isChecked();
    AppEngine* engine = AppEngine::running();
    if (!engine)
        return;
    engine->exportDataOptions() = options;
    controller->rememberFolder();
    engine->options().showExportedFilesInExplorer = m_openDestFolder->isChecked();
}

void ExportDataDialog::exportWithHotkey()
{
    // The check tests the key that runs the export.
    if (HotkeyTable::firstKeySequence(ExportDataDialogDetail::exportDataHotkeyRow).isEmpty()) {
        prompter().warning(this, tr("No Hotkey set"),
                           tr("No Export Data Hotkey has been set.\nPlease specify a hotkey under Options / "
                              "Keyboard Shortcuts / Export Data Hotkey."));
        return;
    }
    startExport(false);
}

void ExportDataDialog::startExport(bool now)
{
    if (!controller->checkOutputLocation(tr("Please specify a folder for exporting data."),
                                         tr("Please specify a filename.")))
        return;
    if (!options.hasContent()) {
        prompter().warning(this, tr("Error"), tr("Please select some content to be exported."));
        return;
    }
    storeOptions();
    if (!m_keepDialogOpen->isChecked())
        accept();
    if (now) {
        WaitCursorGuard busy;
        if (AppEngine* engine = AppEngine::running())
            engine->exportData();
        return;
    }
    prompter().information(this, tr("Export Data"),
                           tr("Your settings have been saved.\nYou can now press (%1) whenever you want to save a "
                              "new data point.")
                               .arg(ExportDataDialogDetail::exportDataHotkeyText()));
}

// ---- Engine and option events

void ExportDataDialog::onSelectionDragged()
{
    if (options.useLongTermContent)
        return;
    updateRangeLabels();
    updateExportedFileLabels();
}

void ExportDataDialog::onAnalyzersInitialized()
{
    fillShortTermContentList();
}

void ExportDataDialog::onFileSessionClosing(FileSession* closing)
{
    if (closing == session)
        session = nullptr;
}

void ExportDataDialog::onActiveFileSessionChanged(FileSession* active)
{
    if (active == session)
        return;
    session = active;
    if (initialised && active) {
        refreshFromSession();
        updateExportedFileLabels();
    }
}

void ExportDataDialog::onCursorOrSelectionChanged(FileSession* changed)
{
    if (changed != session)
        return;
    updateRangeLabels();
    updateExportedFileLabels();
    updateShortTermAvailability();
}

void ExportDataDialog::onFileSessionLoaded(FileSession* loaded)
{
    if (loaded != session)
        return;
    if (session) {
        controller->updateFolderCombo(session);
        controller->updateFileNameEdit(session);
        updateRangeLabels();
    }
    updateExportedFileLabels();
}

void ExportDataDialog::onFileSessionSaved(FileSession* saved)
{
    // Folder, name and labels follow a recording saved under a new name or place.
    session = nullptr;
    onActiveFileSessionChanged(saved);
}

void ExportDataDialog::onOptionsChanged()
{
    fillLongTermContentList();
    fillShortTermContentList();
}

// ---- Window events

bool ExportDataDialog::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate)
        TopLevelDialogStack::bringToTop(this);
    return QDialog::event(e);
}

void ExportDataDialog::closeEvent(QCloseEvent* e)
{
    storeOptions();
    QDialog::closeEvent(e);
}

void ExportDataDialog::done(int result)
{
    saveDialogGeometry(this);
    QDialog::done(result);
}
