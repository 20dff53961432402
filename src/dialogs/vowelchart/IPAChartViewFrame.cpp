/*
 * Builds the dock's widgets and keeps three holders of the vowel sets in step: the dock's own
 * manager copy, the program's manager behind global, and the engine's current vowel data.
 * Choosing, deleting or dragging changes the own copy first, and the result is then written to the
 * other two. The chart draws from the engine's data, so the engine has to be updated before the
 * chart takes over its options. Most handlers end by refilling the combo, whose last row is a
 * command and not a set.
 */
#include "dialogs/vowelchart/IPAChartViewFrame.h"

#include "dialogs/vowelchart/IPAChartView.h"
#include "dialogs/vowelchart/VowelChartHost.h"
#include "engine/control/facade/AppEngine.h"
#include "widgets/Prompter.h"
#include "widgets/VowelChartPanel.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QVBoxLayout>

IPAChartViewFrame::IPAChartViewFrame(QWidget* parent, AppEngine* appEngine, VowelChartHost* host,
                                     IPAChartSchemaManager* globalProfiles)
    : QDockWidget(parent),
      SchemaEditorBase(*globalProfiles, true),
      engine(appEngine),
      global(globalProfiles)
{
    // Created without a parent; adding it to the content widget's layout below gives it one.
    chartView = new IPAChartView(nullptr, engine, host);
    chartView->setWindowTitle(tr("Vowel Chart"));
    setWindowTitle(tr("Vowel Chart"));
    // The chart's own stop button goes through toggleEditMode as well, so the panel's controls
    // follow however the mode is ended.
    if (QPushButton* stop = chartView->stopEditingButton())
        connect(stop, &QPushButton::clicked, this, &IPAChartViewFrame::toggleEditMode);

    content = new QWidget(this);
    contentLayout = new QVBoxLayout(content);
    contentLayout->addWidget(ownedCombo.data());
    ownedCombo->hide();
    controlPanel = new VowelChartPanel(this, host);
    contentLayout->addWidget(controlPanel);
    // From here on combo is the panel's list when there is one, and the hidden owned combo
    // otherwise. The connection and the filling below therefore have to come after this choice.
    if (controlPanel->m_schemeList)
        combo = controlPanel->m_schemeList;

    connect(combo.data(), qOverload<int>(&QComboBox::activated), this, &IPAChartViewFrame::OnCbnSelchangeScheme,
            Qt::UniqueConnection);
    connect(controlPanel->m_deleteSchemeButton, &QPushButton::clicked, this, &IPAChartViewFrame::OnBnClickedDeleteScheme);
    connect(controlPanel->m_saveSchemeButton, &QPushButton::clicked, this, &IPAChartViewFrame::OnBnClickedSaveScheme);
    // Qt emits toggled for changes made from code as well as for clicks, so this handler can run
    // without a user action.
    connect(controlPanel->m_isReadOnlyCheckBox, &QCheckBox::toggled, this, &IPAChartViewFrame::OnBnClickedReadOnly);
    connect(chartView, &IPAChartView::modifiedVowelPositionByMouse, this,
            &IPAChartViewFrame::onModifiedVowelPositionByMouse);
    connect(chartView, &IPAChartView::toolbarStatusChanged, controlPanel, &VowelChartPanel::onToolbarStatusChanged,
            Qt::UniqueConnection);
    saveButton = controlPanel->m_saveSchemeButton;
    deleteButton = controlPanel->m_deleteSchemeButton;
    readOnlyCheckBox = controlPanel->m_isReadOnlyCheckBox;

    contentLayout->setSpacing(0);
    chartView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    contentLayout->addWidget(chartView);
    contentLayout->setContentsMargins(0, 0, 0, 0);

    // The combo's width hint no longer depends on its longest entry, so a long set name does not
    // force the dock wider.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setSizePolicy(QSizePolicy::Expanding, combo->sizePolicy().verticalPolicy());
    if (combo)
        fillSchemaCombo(true);
    chartView->applyOptions();
    setWidget(content);
    setObjectName(QStringLiteral("IPAChartViewFrame"));
}

IPAChartViewFrame::~IPAChartViewFrame()
{
    // The chart goes first: its nodes ask it for their scale as they go.
    delete chartView;
    chartView = nullptr;
}

void IPAChartViewFrame::fillSchemaCombo(bool notify)
{
    // The base fills the rows silently; the notification waits until the edit row is in place too.
    SchemaEditorBase::fillSchemaCombo(false);
    if (!combo)
        return;
    {
        const QSignalBlocker blocker(combo.data());
        combo->addItem(tr("Edit Vowel Chart"));
        const int row = combo->count() - 1;
        // The edit row gets an entry in rowNames as well, so that the list stays parallel to the
        // combo's rows.
        rowNames.push_back(std::wstring());
        combo->setItemData(row, QColor(200, 200, 200), Qt::BackgroundRole);
        combo->setItemData(row, QColor(Qt::black), Qt::ForegroundRole);
    }
    if (notify)
        onSchemaComboChanged(false);
}

void IPAChartViewFrame::onSchemaItemAdded(int row, const std::wstring&, const IPAChartData& record)
{
    setItemDescription(row, record);
}

void IPAChartViewFrame::publishCurrentSet()
{
    *global = manager;
    if (manager.currentSchema)
        engine->ipaChartData() = *manager.currentSchema;
}

// Ignores the record it is given and publishes manager.currentSchema, which must therefore already
// be the set to show.
void IPAChartViewFrame::showSchema(IPAChartData&)
{
    publishCurrentSet();
    customUIChanged();
}

void IPAChartViewFrame::customUIChanged()
{
    if (combo)
        fillSchemaCombo(true);
    if (chartView)
        chartView->applyOptions();
}

void IPAChartViewFrame::relayoutContent()
{
    // invalidate drops the cached sizes and activate lays out at once instead of at the next event
    // loop pass; updateGeometry then tells the parent that the size hint may have changed.
    contentLayout->invalidate();
    contentLayout->activate();
    content->updateGeometry();
}

void IPAChartViewFrame::toggleEditMode()
{
    if (chartView->isEditingVowelPositions())
        chartView->leaveEditVowelPositionsMode();
    else
        chartView->enterEditVowelPositionsMode();
    controlPanel->showProfileControls(chartView->isEditingVowelPositions());
    relayoutContent();
}

void IPAChartViewFrame::OnCbnSelchangeScheme()
{
    const int i = combo->currentIndex();
    const int n = combo->count();
    // Rows below the last are sets: with three sets n is 4, rows 0 to 2 choose a set and row 3 is
    // the edit command.
    if (i < n - 1) {
        if (chartView->isEditingVowelPositions()) {
            // The set is changed outside the editing mode, which is entered again afterwards.
            // These calls go straight to the chart, so the panel's controls keep their editing
            // state.
            chartView->leaveEditVowelPositionsMode();
            onSchemaComboChanged(false);
            chartView->enterEditVowelPositionsMode();
        } else {
            onSchemaComboChanged(false);
        }
        return;
    }
    // Choosing the edit row while already editing ends the mode.
    toggleEditMode();
    customUIChanged();
}

void IPAChartViewFrame::OnBnClickedDeleteScheme()
{
    const IPAChartData* current = manager.currentSchema;
    if (!current || current->readOnly || current->isDefault)
        return;
    const QString text = tr("Delete '%1'?").arg(QString::fromStdWString(manager.currentName));
    if (!prompter().question(QApplication::activeWindow(), tr("Confirm Deletion"), text))
        return;
    if (!manager.deleteCurrentSchema(false))
        return;
    fillSchemaCombo(true);
    // The deletion reaches the program's sets and the chart at once, so that it survives the exit.
    publishCurrentSet();
    if (chartView)
        chartView->applyOptions();
}

void IPAChartViewFrame::OnBnClickedSaveScheme()
{
    renameOrCopySchema();
}

void IPAChartViewFrame::OnBnClickedReadOnly()
{
    IPAChartData* current = manager.currentSchema;
    if (!current)
        return;
    // A default set stays read-only even with the box cleared: false || true gives true.
    const bool readOnly = readOnlyCheckBox->isChecked() || current->isDefault;
    current->readOnly = readOnly;
    deleteButton->setEnabled(!readOnly);
    fillSchemaCombo(true);
    publishCurrentSet();
}

void IPAChartViewFrame::onModifiedVowelPositionByMouse()
{
    IPAChartData record;
    if (const IPAChartData* current = manager.currentSchema) {
        record.description = current->description;
        record.category = current->category;
    }
    // The vowel list is rebuilt from all nodes, not only the dragged one. The cast needs every
    // entry of vowelNodeItems to be a VowelNode.
    for (const Node* node : chartView->vowelNodeItems()) {
        const auto* vowel = static_cast<const VowelNode*>(node);
        record.vowels.push_back({vowel->symbol(), vowel->valueX(), vowel->valueY()});
    }
    IPAChartData* current = manager.currentSchema;
    if (!current || current->readOnly) {
        const std::wstring name = manager.makeUniqueName(manager.currentName.empty() ? manager.defaultName
                                                                                      : manager.currentName);
        manager.addSchema(name, record, false);
        fillSchemaCombo(true);
    } else {
        current->description = record.description;
        current->category = record.category;
        current->vowels = record.vowels;
        current->readOnly = false;
        current->isDefault = false;
    }
    // In both branches the engine receives the record just built from the nodes, so it matches
    // what the chart shows.
    engine->ipaChartData() = record;
    *global = manager;
}

void IPAChartViewFrame::showEvent(QShowEvent* event)
{
    // The signal follows the base class's handling. Qt also sends this event when the enclosing
    // window is shown, not only when the dock itself is switched on.
    QDockWidget::showEvent(event);
    emit onChangeVisibility(true);
}

void IPAChartViewFrame::hideEvent(QHideEvent* event)
{
    QDockWidget::hideEvent(event);
    emit onChangeVisibility(false);
}
