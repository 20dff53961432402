#include "dialogs/settings/CustomizeToolbarsDialog.h"

#include "dialogs/settings/CustomizeOtherOptionsCtrl.h"
#include "engine/control/facade/AppEngine.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/CommandIds.h"
#include "options-gui/ProgramObjects.h"
#include "widgets/CustomListWidget.h"
#include "widgets/NumericEdit.h"
#include "widgets/Prompter.h"
#include "widgets/SaveSchemaDialog.h"
#include "widgets/UiUtilities.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtDebug>

#include <algorithm>

namespace CustomizeToolbarsDialogDetail {

QString tr(const char* text)
{
    return QCoreApplication::translate("CustomizeToolbarsDialog", text);
}

AppEngine* liveEngine()
{
    AppEngine* engine = AppEngine::global();
    return engine && engine->hasImplementation() ? engine : nullptr;
}

// The commands offered, by group; the group's header stands before its first command.
struct CommandGroup
{
    const char* header;
    std::vector<Commands::Id> commands;
};

const std::vector<CommandGroup>& commandGroups()
{
    static const std::vector<CommandGroup> groups = {
        {QT_TRANSLATE_NOOP("CustomizeToolbarsDialog", "Transport"),
         {Commands::ToolsRewindToStart, Commands::ToolsPlay, Commands::ToolsStopanalyzer, Commands::ToolsStartanalyzer,
          Commands::ToolsForwardToEnd, Commands::ToolsLoopselection}},
        {QT_TRANSLATE_NOOP("CustomizeToolbarsDialog", "Display"),
         {Commands::ToolbarAnalyzerSpectrogram, Commands::ToolbarAnalyzerSpectrum, Commands::ToolbarScalelinear,
          Commands::ToolbarScalelog}},
        {QT_TRANSLATE_NOOP("CustomizeToolbarsDialog", "Tools"), {Commands::ToolsOptions}},
        {QT_TRANSLATE_NOOP("CustomizeToolbarsDialog", "File"),
         {Commands::FileNew, Commands::FileOpen, Commands::FileOpenVideolink, Commands::FileSave, Commands::FileSaveall,
          Commands::FileExportdata, Commands::FileSavescreenshot}},
        {QT_TRANSLATE_NOOP("CustomizeToolbarsDialog", "Edit"),
         {Commands::EditUndo, Commands::EditRedo, Commands::EditCut, Commands::EditCopy, Commands::EditPaste,
          Commands::EditClear, Commands::EditLockselection, Commands::EditGeneratesound}},
        {QT_TRANSLATE_NOOP("CustomizeToolbarsDialog", "View"),
         {Commands::ToolsZoomin, Commands::ToolsZoomout, Commands::ToolsZoomtoselection, Commands::ViewZoomoutfully}},
        {QT_TRANSLATE_NOOP("CustomizeToolbarsDialog", "Filters / Rulers"), {Commands::FreqscaleDeleteallrulers}},
        {QT_TRANSLATE_NOOP("CustomizeToolbarsDialog", "Markers"),
         {Commands::MarkerAdd, Commands::MarkerDelete, Commands::MarkerPrevious, Commands::MarkerNext,
          Commands::MarkerThumbUp, Commands::MarkerThumbDown, Commands::MarkerSetLtas, Commands::MarkertypeAuto,
          Commands::MarkertypePoint, Commands::MarkertypeRange}},
        {QT_TRANSLATE_NOOP("CustomizeToolbarsDialog", "Sliders"),
         {Commands::ToolsStarttonegenerator, Commands::ToolsStoptonegenerator, Commands::ToolbarFixslidersonscreen,
          Commands::UseTranscribeTool, Commands::Numsliders, Commands::ToolbarShowNotename,
          Commands::ToolbarShowFrequency, Commands::Usesharpaccidental, Commands::ToolbarDrawTransparent,
          Commands::ToolbarDrawtempered, Commands::ToolbarSnaptotempered}},
        {QT_TRANSLATE_NOOP("CustomizeToolbarsDialog", "Vowel Chart"),
         {Commands::SoundgeneratorRecord, Commands::VowelchartAddnodes, Commands::VowelchartDeletenode,
          Commands::VowelchartcontextShowresonancematrix}},
    };
    return groups;
}

// The controls without a menu action; the separator and the spacer follow them.
const Commands::Id controlCommands[] = {Commands::Inputvolume, Commands::Mastervolume, Commands::Dynrangetop,
                                        Commands::Outputzoom,  Commands::Numsliders,   Commands::ChannelDisplay,
                                        Commands::NoteMin,     Commands::NoteMax,      Commands::ScaleMin,
                                        Commands::ScaleMax,    Commands::ToolsSelectprofile};

QString rowHeaderText(int row)
{
    return tr("Row %1").arg(row);
}

bool isHeader(const QListWidgetItem* item)
{
    return item->data(Qt::UserRole).toInt() == ToolbarListItems::headerMarker;
}

} // namespace CustomizeToolbarsDialogDetail

CustomizeToolbarsDialog::CustomizeToolbarsDialog(QWidget* mainWindow, ToolbarEditorHost& editorHost)
    : QDialog(mainWindow)
    , CopyOnWriteProfileEditor(programProfileList(&ProgramObjects::toolbarProfiles), false)
    , host(editorHost)
{
    using namespace CustomizeToolbarsDialogDetail;
    setupUi();
    wrapToolTipsAsRichText(this);
    if (QAction* clear = host.actionById(Commands::EditClear))
        m_deleteButton->setIcon(clear->icon());
    m_numberOfRows->setIntRange(1, 8, 2, NumericEditUnit::None);
    buildOfferedElements();
    combo = schemeListCombo;
    SchemaEditorBase::deleteButton = m_deleteProfileButton;
    saveButton = renameCopyButton;
    readOnlyCheckBox = isReadOnlyCheckBox;
    refreshPending = true;
    fillSchemaCombo(true);
    fillAvailableList();
    if (AppEngine* engine = liveEngine()) {
        m_floatableCheckbox->setChecked(engine->options().toolbarsFloatable);
        m_iconSizeCombo->addItems(CustomizeOtherOptionsCtrl::iconSizeNames());
        m_iconSizeCombo->setCurrentIndex(engine->options().toolbarIconSize);
    } else {
        m_iconSizeCombo->addItems(CustomizeOtherOptionsCtrl::iconSizeNames());
    }
    adjustSize();
    applyTimer.setInterval(500);
    applyTimer.setSingleShot(true);
    connect(&applyTimer, &QTimer::timeout, this, &CustomizeToolbarsDialog::applyCurrentList);
    connect(m_addCommand, &QToolButton::clicked, this, &CustomizeToolbarsDialog::onAddClicked);
    connect(m_upButton, &QToolButton::clicked, this, &CustomizeToolbarsDialog::onMoveUpClicked);
    connect(m_downButton, &QToolButton::clicked, this, &CustomizeToolbarsDialog::onMoveDownClicked);
    connect(m_deleteButton, &QToolButton::clicked, this, &CustomizeToolbarsDialog::onDeleteItemClicked);
    connect(schemeListCombo, &QComboBox::currentIndexChanged, this, [this]() { onSchemaComboChanged(false); });
    connect(renameCopyButton, &QPushButton::clicked, this, &CustomizeToolbarsDialog::renameOrCopyProfile);
    connect(m_deleteProfileButton, &QPushButton::clicked, this, &CustomizeToolbarsDialog::deleteProfile);
    connect(isReadOnlyCheckBox, &QCheckBox::toggled, this, &CustomizeToolbarsDialog::takeReadOnlyBox);
    connect(m_numberOfRows, &NumericEditWidget::valueChanged, this, &CustomizeToolbarsDialog::onRowCountChanged);
    connect(m_currentCommands, &CustomListWidget::handledDropEvent, &applyTimer, qOverload<>(&QTimer::start));
    connect(m_floatableCheckbox, &QCheckBox::toggled, this, &CustomizeToolbarsDialog::onToolbarOptionsChanged);
    connect(m_iconSizeCombo, &QComboBox::currentIndexChanged, this, &CustomizeToolbarsDialog::onToolbarOptionsChanged);
}

CustomizeToolbarsDialog::~CustomizeToolbarsDialog() = default;

void CustomizeToolbarsDialog::setupUi()
{
    using CustomizeToolbarsDialogDetail::tr;
    setObjectName(QStringLiteral("CustomizeToolbarsDialog"));
    resize(1067, 952);
    setSizeGripEnabled(true);
    setWindowTitle(tr("Customize Toolbars"));
    auto* outer = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(0);
    grid->setColumnStretch(0, 1);
    label = new QLabel(tr("Available elements:"), this);
    label_2 = new QLabel(tr("Current toolbar:"), this);
    grid->addWidget(label, 0, 0);
    grid->addWidget(label_2, 0, 2);
    m_availableCommands = new CustomListWidget(this);
    m_availableCommands->setObjectName(QStringLiteral("m_availableCommands"));
    m_availableCommands->setToolTip(tr("Drag items from here to the current toolbar."));
    m_availableCommands->setMinimumSize(350, 567);
    grid->addWidget(m_availableCommands, 1, 0);
    auto* addColumn = new QVBoxLayout;
    addColumn->addStretch(1);
    m_addCommand = new QToolButton(this);
    m_addCommand->setArrowType(Qt::RightArrow);
    m_addCommand->setToolTip(
        tr("Click to add selected item to the current toolbar. You can also drag them over with the mouse."));
    addColumn->addWidget(m_addCommand, 0, Qt::AlignHCenter);
    addColumn->addStretch(1);
    grid->addLayout(addColumn, 1, 1);
    m_currentCommands = new CustomListWidget(this);
    m_currentCommands->setObjectName(QStringLiteral("m_currentCommands"));
    m_currentCommands->setToolTip(tr("Drop items here, or rearrange them with the mouse."));
    m_currentCommands->setMinimumSize(350, 567);
    grid->addWidget(m_currentCommands, 1, 2);

    auto* side = new QVBoxLayout;
    profilePanel = new QWidget(this);
    profilePanel->setObjectName(QStringLiteral("profilePanel"));
    auto* panel = new QVBoxLayout(profilePanel);
    panel->setContentsMargins(12, 0, 0, 0);
    panel->setSpacing(6);
    auto* profileBox = new QVBoxLayout;
    profileBox->setSpacing(0);
    profileBox->addWidget(new QLabel(tr("Profile:"), profilePanel));
    schemeListCombo = new FontStyleComboBox(profilePanel);
    schemeListCombo->setObjectName(QStringLiteral("schemeListCombo"));
    profileBox->addWidget(schemeListCombo);
    panel->addLayout(profileBox);
    renameCopyButton = new QPushButton(tr("Rename / Copy"), profilePanel);
    m_deleteProfileButton = new QPushButton(tr("Delete"), profilePanel);
    m_deleteProfileButton->setObjectName(QStringLiteral("deleteButton"));
    isReadOnlyCheckBox = new QCheckBox(tr("Read-only"), profilePanel);
    panel->addWidget(renameCopyButton);
    panel->addWidget(m_deleteProfileButton);
    panel->addWidget(isReadOnlyCheckBox);
    auto* rows = new QHBoxLayout;
    rows->addWidget(new QLabel(tr("Rows:"), profilePanel));
    m_numberOfRows = new NumericEditWidget(profilePanel);
    rows->addWidget(m_numberOfRows);
    panel->addLayout(rows);
    side->addWidget(profilePanel);
    side->addStretch(1);
    m_upButton = new QToolButton(this);
    m_upButton->setArrowType(Qt::UpArrow);
    m_upButton->setToolTip(tr("Move current item up. You can also rearrange the items with the mouse."));
    m_downButton = new QToolButton(this);
    m_downButton->setArrowType(Qt::DownArrow);
    m_downButton->setToolTip(tr("Move current item down. You can also rearrange the items with the mouse."));
    m_deleteButton = new QToolButton(this);
    m_deleteButton->setObjectName(QStringLiteral("m_deleteButton"));
    m_deleteButton->setToolTip(tr("Delete current item."));
    for (QToolButton* button : {m_upButton, m_downButton, m_deleteButton})
        side->addWidget(button, 0, Qt::AlignLeft);
    side->addStretch(1);
    auto* options = new QGridLayout;
    options->setVerticalSpacing(10);
    options->setContentsMargins(12, 20, options->contentsMargins().right(), 12);
    m_floatableCheckbox = new QCheckBox(tr("Toolbars are floatable"), this);
    m_floatableCheckbox->setToolTip(
        tr("If checked, toolbars can be detached, so that they will float separately from the main window, for "
           "example to move them to another screen.<br/>")
        + QLatin1Char('\n') + tr("This option also allows the toolbars to be moved to other edges of the main window."));
    m_iconSizeCombo = new QComboBox(this);
    m_iconSizeCombo->setSizePolicy(QSizePolicy::Expanding, m_iconSizeCombo->sizePolicy().verticalPolicy());
    options->addWidget(m_floatableCheckbox, 0, 0, 1, 2);
    options->addWidget(new QLabel(tr("Icon Size:"), this), 1, 0);
    options->addWidget(m_iconSizeCombo, 1, 1);
    side->addLayout(options);
    grid->addLayout(side, 0, 3, 2, 1);
    outer->addLayout(grid);

    setTabOrder(m_availableCommands, m_addCommand);
    setTabOrder(m_addCommand, m_currentCommands);
    setTabOrder(m_currentCommands, schemeListCombo);
    setTabOrder(schemeListCombo, renameCopyButton);
    setTabOrder(renameCopyButton, m_deleteProfileButton);
    setTabOrder(m_deleteProfileButton, isReadOnlyCheckBox);
    setTabOrder(isReadOnlyCheckBox, m_numberOfRows);
    setTabOrder(m_numberOfRows, m_upButton);
    setTabOrder(m_upButton, m_downButton);
    setTabOrder(m_downButton, m_deleteButton);
    setTabOrder(m_deleteButton, m_floatableCheckbox);
    setTabOrder(m_floatableCheckbox, m_iconSizeCombo);
}

void CustomizeToolbarsDialog::buildOfferedElements()
{
    using namespace CustomizeToolbarsDialogDetail;
    toolbarControlIds.clear();
    for (Commands::Id control : controlCommands)
        toolbarControlIds.push_back(control);
    toolbarControlIds.push_back(CommandSeparator);
    toolbarControlIds.push_back(CommandSpacer);
    toolbarCommandIds.clear();
    for (const CommandGroup& group : commandGroups())
        for (Commands::Id command : group.commands)
            toolbarCommandIds.push_back(command);
    offeredElementIds.clear();
    offeredElementIds.insert(toolbarControlIds.begin(), toolbarControlIds.end());
    offeredElementIds.insert(toolbarCommandIds.begin(), toolbarCommandIds.end());
}

bool CustomizeToolbarsDialog::elementInfo(int id, QString& name, QIcon& icon)
{
    if (host.toolbarControlInfo(id, name, icon))
        return true;
    if (QAction* action = host.actionById(id)) {
        name = action->text().remove(QLatin1Char('&')).remove(QLatin1Char('.'));
        icon = action->icon();
        return true;
    }
    return false;
}

void CustomizeToolbarsDialog::fillAvailableList()
{
    using namespace CustomizeToolbarsDialogDetail;
    m_availableCommands->clear();
    addHeaderItem(m_availableCommands, tr("Toolbar Controls"), false);
    for (int id : toolbarControlIds) {
        QString name;
        QIcon icon;
        if (host.toolbarControlInfo(id, name, icon))
            addElementItem(m_availableCommands, icon, name, id, -1, false);
    }
    std::set<int> seen;
    for (const CommandGroup& group : commandGroups()) {
        bool first = true;
        for (Commands::Id command : group.commands) {
            const int id = command;
            if (!seen.insert(id).second)
                qDebug() << "toolbar editor: command listed twice" << id;
            if (first)
                addHeaderItem(m_availableCommands, tr(group.header), false);
            first = false;
            // A control without a menu action (the slider count) is offered among the controls only.
            const bool control =
                std::find(toolbarControlIds.begin(), toolbarControlIds.end(), id) != toolbarControlIds.end();
            if (QAction* action = control ? nullptr : host.actionById(id))
                addElementItem(m_availableCommands, action->icon(),
                               action->text().remove(QLatin1Char('&')).remove(QLatin1Char('.')), id, -1, false);
        }
    }
    m_availableCommands->setItemDelegate(new CustomDelegate(m_availableCommands));
    m_currentCommands->setItemDelegate(new CustomDelegate(m_currentCommands));
    m_currentCommands->partnerList = m_availableCommands;
    if (m_currentCommands->count() > 0)
        m_currentCommands->setCurrentRow(0);
    m_availableCommands->setSelectionMode(QAbstractItemView::SingleSelection);
    m_availableCommands->setDragEnabled(true);
    m_availableCommands->setDragDropMode(QAbstractItemView::DragOnly);
    m_availableCommands->setDropIndicatorShown(true);
    m_currentCommands->setSelectionMode(QAbstractItemView::SingleSelection);
    m_currentCommands->setDragEnabled(true);
    m_currentCommands->setDragDropMode(QAbstractItemView::DragDrop);
    m_currentCommands->setDefaultDropAction(Qt::MoveAction);
    m_currentCommands->setDropIndicatorShown(true);
}

void CustomizeToolbarsDialog::addRowElements(const ToolbarTable::Row& row)
{
    bool afterSeparator = false;
    for (const ToolbarElement& element : row) {
        const int id = element.id;
        if (!offeredElementIds.count(id))
            continue;
        if (id == ToolbarListItems::separatorElement) {
            // A run of separators shows as one.
            if (afterSeparator)
                continue;
            afterSeparator = true;
        }
        QString name;
        QIcon icon;
        if (!elementInfo(id, name, icon))
            continue;
        addElementItem(m_currentCommands, icon, name, id, -1, false);
        if (id != ToolbarListItems::separatorElement)
            afterSeparator = false;
    }
}

void CustomizeToolbarsDialog::showSchema(ToolbarSchema& record)
{
    const bool wasBlocked = m_currentCommands->blockSignals(true);
    const int remembered = currentElementId(m_currentCommands);
    m_currentCommands->clear();
    for (size_t i = 0; i < record.toolbar.rows.size(); ++i) {
        addHeaderItem(m_currentCommands, CustomizeToolbarsDialogDetail::rowHeaderText(int(i) + 1), true);
        addRowElements(record.toolbar.rows[i]);
    }
    // The list always starts with the first row's header, an empty layout too.
    if (record.toolbar.rows.empty())
        addHeaderItem(m_currentCommands, CustomizeToolbarsDialogDetail::rowHeaderText(1), true);
    m_numberOfRows->setValueQuietly(double(record.toolbar.rows.size()));
    if (remembered >= 0)
        findElementItem(m_currentCommands, remembered, true);
    if (!applying)
        publish();
    m_currentCommands->blockSignals(wasBlocked);
}

void CustomizeToolbarsDialog::publish()
{
    if (ProgramObjects* objects = ProgramObjects::instance()) {
        objects->toolbarProfiles = manager;
        // The main window builds the layout in force; it becomes the shown profile's.
        if (const ToolbarSchema* current = objects->toolbarProfiles.currentSchema)
            ToolbarTable::instance().rows = current->toolbar.rows;
    }
    host.rebuildToolbars();
}

void CustomizeToolbarsDialog::onAddClicked()
{
    const int id = currentElementId(m_availableCommands);
    if (id < 0)
        return;
    if (findElementItem(m_currentCommands, id, true))
        return;
    QListWidgetItem* selected = m_availableCommands->currentItem();
    const int row = m_currentCommands->currentRow();
    addElementItem(m_currentCommands, selected->icon(), selected->text(), id, row <= 0 ? 1 : row + 1, true);
    int next = m_availableCommands->currentRow();
    do {
        ++next;
    } while (next < m_availableCommands->count()
             && CustomizeToolbarsDialogDetail::isHeader(m_availableCommands->item(next)));
    if (next < m_availableCommands->count())
        m_availableCommands->setCurrentRow(next);
    applyTimer.start();
}

void CustomizeToolbarsDialog::onDeleteItemClicked()
{
    if (currentElementId(m_currentCommands) < 0)
        return;
    delete m_currentCommands->takeItem(m_currentCommands->currentRow());
    applyTimer.start();
}

void CustomizeToolbarsDialog::onMoveUpClicked()
{
    moveCurrentItem(m_currentCommands, -1);
    renumberRowHeaders();
    applyTimer.start();
}

void CustomizeToolbarsDialog::onMoveDownClicked()
{
    moveCurrentItem(m_currentCommands, 1);
    renumberRowHeaders();
    applyTimer.start();
}

void CustomizeToolbarsDialog::renumberRowHeaders()
{
    int number = 0;
    for (int r = 0; r < m_currentCommands->count(); ++r) {
        QListWidgetItem* item = m_currentCommands->item(r);
        if (CustomizeToolbarsDialogDetail::isHeader(item))
            item->setText(CustomizeToolbarsDialogDetail::rowHeaderText(++number));
    }
}

void CustomizeToolbarsDialog::onRowCountChanged()
{
    const int n = int(m_numberOfRows->value());
    std::vector<int> headers;
    for (int r = 0; r < m_currentCommands->count(); ++r)
        if (CustomizeToolbarsDialogDetail::isHeader(m_currentCommands->item(r)))
            headers.push_back(r);
    int h = int(headers.size());
    for (; h < n; ++h)
        addHeaderItem(m_currentCommands, CustomizeToolbarsDialogDetail::rowHeaderText(h + 1), true);
    // The elements of a removed row join the row before it.
    while (h > n && h > 1)
        delete m_currentCommands->takeItem(headers[size_t(--h)]);
    applyTimer.start();
}

void CustomizeToolbarsDialog::applyCurrentList()
{
    struct Applying
    {
        bool& flag;
        explicit Applying(bool& f) : flag(f) { flag = true; }
        ~Applying() { flag = false; }
    } guard(applying);

    ToolbarSchema edited;
    edited.readOnly = false;
    edited.isDefault = false;
    edited.toolbar.rows.assign(1, {});
    size_t filling = 0;
    int headersMet = 0;
    for (int r = 0; r < m_currentCommands->count(); ++r) {
        const QListWidgetItem* item = m_currentCommands->item(r);
        const int id = item->data(Qt::UserRole).toInt();
        if (id == ToolbarListItems::headerMarker) {
            filling = size_t(headersMet++);
            edited.toolbar.rows.resize(filling + 1);
            qDebug() << "toolbar editor:" << r << "row header";
            continue;
        }
        qDebug() << "toolbar editor:" << r << "element" << id;
        edited.toolbar.rows[filling].push_back(ToolbarElement(id));
    }

    // Here only a read-only layout is kept as it is, and the rows are all an edit changes.
    const StoredEdit stored = storeEdit(
        edited, [](const ToolbarSchema& profile) { return profile.readOnly; },
        [](ToolbarSchema& current, const ToolbarSchema& edit) { current.toolbar = edit.toolbar; });
    if (stored == StoredEdit::NoProfile)
        return;
    if (stored != StoredEdit::InPlace)
        showCurrentProfileAnew();
    publish();
}

void CustomizeToolbarsDialog::done(int result)
{
    if (applyTimer.isActive()) {
        applyTimer.stop();
        applyCurrentList();
    }
    QDialog::done(result);
}

void CustomizeToolbarsDialog::onToolbarOptionsChanged()
{
    if (AppEngine* engine = CustomizeToolbarsDialogDetail::liveEngine()) {
        engine->options().toolbarsFloatable = m_floatableCheckbox->isChecked();
        engine->options().toolbarIconSize = m_iconSizeCombo->currentIndex();
        engine->options().notifyOptionsChanged(nullptr);
    }
    host.rebuildToolbars();
}

void CustomizeToolbarsDialog::renameOrCopyProfile()
{
    renameOrCopyName();
}

void CustomizeToolbarsDialog::deleteProfile()
{
    deleteCurrentConfirmed();
}

void CustomizeToolbarsDialog::takeReadOnlyBox()
{
    ToolbarSchema* current = manager.currentSchema;
    if (!current)
        return;
    current->readOnly = isReadOnlyCheckBox->isChecked() || current->isDefault;
    m_deleteProfileButton->setEnabled(!current->readOnly);
    refreshPending = true;
    fillSchemaCombo(true);
}
