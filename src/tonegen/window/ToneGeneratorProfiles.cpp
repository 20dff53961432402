/*
 * Lets the user browse, rename, copy, delete, protect, move, import and export generator profiles
 * in a tree grouped by category. SchemaTreeLoader turns the global profile list into rows,
 * DragDropSchemaModel turns a drop into a call back to the dialog, and the dialog changes the list
 * and then has the tree rebuilt where needed. Profile names, stored in the cells under
 * SchemaNameRole, link rows to profiles, since model indexes do not survive a rebuild. Handlers
 * work on the list's current profile: they call selectSchema first and then compare currentName,
 * because the requested name may not have become current.
 */
#include "tonegen/window/ToneGeneratorProfiles.h"

#include "engine/control/facade/AppEngine.h"
#include "foundation/NMException.h"
#include "foundation/StoredSettings.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/ToneGeneratorProfileFiles.h"
#include "tonegen/window/ToneGeneratorHost.h"
#include "tonegen/window/ToneGeneratorSettings.h"
#include "widgets/Prompter.h"
#include "widgets/SaveSchemaDialog.h"
#include "widgets/SchemaEditorBase.h"
#include "widgets/UiUtilities.h"

#include <QCheckBox>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <set>

namespace {
// The format in which Qt's item models describe dragged rows by default. canDropMimeData turns
// away data without it, such as plain text.
const QString kItemListMime = QStringLiteral("application/x-qabstractitemmodeldatalist");

// Orders texts by their UTF-16 code units.
bool utf16Less(const std::wstring& a, const std::wstring& b)
{
    // Where wchar_t has 32 bits, comparing the wide strings directly would give another order:
    // U+1F600 starts with the unit D83D here and so sorts before U+FF01, though its code point is
    // higher. Upper case sorts before lower case, so "Zoo" comes before "apple".
    return QString::fromStdWString(a) < QString::fromStdWString(b);
}

// Falls back to the profile's own name when the list has no display name for it or has an empty
// one, so a row does not lose its label.
std::wstring displayNameOf(const ToneGeneratorSchemaManager& list, const std::wstring& name)
{
    auto it = list.displayNames.find(name);
    return it != list.displayNames.end() && !it->second.empty() ? it->second : name;
}

using Editor = SchemaEditorBase<Options::ToneGeneratorOptions, FontStyleComboBox, ToneGeneratorSchemaManager>;
} // namespace

// ---- SchemaTreeLoader

SchemaTreeLoader::SchemaTreeLoader(QTreeView* treeView, ToneGeneratorSchemaManager* list)
    : view(treeView)
    , m_list(list)
{
}

std::wstring SchemaTreeLoader::categoryText(const Options::ToneGeneratorOptions& profile)
{
    // Uses the editor's own rule, so the tree groups a profile under the same category text that
    // the editor derives for it.
    return Editor::categoryOf(profile);
}

// Has to run again after each clear() of the model, which removes the header texts along with the
// rows. Without a model it does nothing.
void SchemaTreeLoader::setHeaderLabels()
{
    if (m_model)
        m_model->setHorizontalHeaderLabels({QCoreApplication::translate("ToneGeneratorProfiles", "Name"),
                                            QCoreApplication::translate("ToneGeneratorProfiles", "Description")});
}

// Rebuilds all rows from the list and leaves nothing selected, so a caller that wants to keep a
// selection must note the names first and set them again afterwards.
void SchemaTreeLoader::reload()
{
    if (!m_model)
        return;
    // Filling the model must stay silent: otherwise itemChanged would reach the dialog for cells
    // that no user edited and be taken for a rename or a new description. The previous blocking
    // state is kept and restored at the end, so nested blocking still works.
    const bool wasBlocked = m_model->blockSignals(true);
    m_model->clear();
    setHeaderLabels();
    categoryNames.clear();

    std::map<std::wstring, std::vector<std::wstring>> groups;
    std::vector<std::wstring> names;
    for (const auto& entry : m_list->profiles)
        names.push_back(entry.first);
    // The names are sorted before they are grouped, so each group receives its members already in
    // order.
    std::stable_sort(names.begin(), names.end(), utf16Less);
    for (const std::wstring& name : names)
        groups[categoryText(m_list->profiles.at(name))].push_back(name);

    std::set<std::wstring> done;
    // Follows the list's preferred order and skips repeats, categories without profiles and the
    // one reserved for the end. With the order A, B, A, the end category B and profiles in A, B
    // and C, this loop adds A, the next step adds C, and B comes last.
    for (const std::wstring& category : m_list->categoryOrder) {
        if (category == m_list->categoryAtEnd || done.count(category) || !groups.count(category))
            continue;
        done.insert(category);
        addCategoryItems(category, groups[category]);
    }
    // Categories that the preferred order does not mention, such as ones typed in by the user,
    // follow in text order.
    std::vector<std::wstring> rest;
    for (const auto& group : groups)
        if (!done.count(group.first) && group.first != m_list->categoryAtEnd)
            rest.push_back(group.first);
    std::stable_sort(rest.begin(), rest.end(), utf16Less);
    for (const std::wstring& category : rest)
        addCategoryItems(category, groups[category]);
    if (!m_list->categoryAtEnd.empty() && groups.count(m_list->categoryAtEnd))
        addCategoryItems(m_list->categoryAtEnd, groups[m_list->categoryAtEnd]);
    m_model->blockSignals(wasBlocked);
    if (view) {
        // The model's reset was silent; the view learns of the new rows here.
        view->reset();
        // The reset forgets which branches were open and what was selected, so the categories are
        // opened again here. The selection is left to the caller.
        view->expandAll();
    }
}

// Adds one category row and its profiles: factory profiles first, in the factory order, then the
// others by display name. With the factory order Sine, Noise and the members Alpha, Noise, Sine,
// the rows become Sine, Noise, Alpha.
void SchemaTreeLoader::addCategoryItems(const std::wstring& category, const std::vector<std::wstring>& names)
{
    const QString text = QString::fromStdWString(category);
    auto* item = new QStandardItem(text);
    // This mark separates category rows from profile rows everywhere else in the code. It is set
    // on the first cell alone, which is why dropTarget steps back to column 0 before testing it.
    item->setData(true, IsCategoryRole);
    item->setData(text, SchemaNameRole);
    item->setFlags(item->flags() & ~(Qt::ItemIsSelectable | Qt::ItemIsEditable));
    // Starts from the view's font so that family and size match the other rows and just the slant
    // differs.
    QFont italic = view ? view->font() : QFont();
    italic.setItalic(true);
    item->setFont(italic);
    m_model->appendRow({item, new QStandardItem(QString())});
    // Collected in display order. The Rename / Copy dialog is given this list of categories.
    categoryNames.push_back(text);

    // The factory list spans all categories, so it is filtered by the members of this one. The
    // second set keeps a name that is listed twice from getting two rows, and tells which members
    // remain for the sorted part.
    std::set<std::wstring> members(names.begin(), names.end());
    std::set<std::wstring> added;
    for (const std::wstring& name : m_list->factoryProfileNames)
        if (members.count(name) && !added.count(name)) {
            added.insert(name);
            addSchemaItem(item, name);
        }
    std::vector<std::wstring> others;
    for (const std::wstring& name : names)
        if (!added.count(name))
            others.push_back(name);
    // Two profiles can share a display name. The stable sort then leaves them in the order of
    // their real names, as the input arrives sorted that way.
    std::stable_sort(others.begin(), others.end(), [this](const std::wstring& a, const std::wstring& b) {
        return utf16Less(displayNameOf(*m_list, a), displayNameOf(*m_list, b));
    });
    for (const std::wstring& name : others)
        addSchemaItem(item, name);
}

void SchemaTreeLoader::addSchemaItem(QStandardItem* categoryItem, const std::wstring& name)
{
    // at() throws for an unknown name, so callers must pass names that are in the list at this
    // moment.
    const Options::ToneGeneratorOptions& profile = m_list->profiles.at(name);
    const QString key = QString::fromStdWString(name);
    auto* nameItem = new QStandardItem(QString::fromStdWString(displayNameOf(*m_list, name)));
    auto* descriptionItem = new QStandardItem(QString::fromStdWString(profile.description));
    // Both cells carry the real name, because the visible text may be a display name and an edit
    // can arrive from either column.
    nameItem->setData(key, SchemaNameRole);
    descriptionItem->setData(key, SchemaNameRole);
    // Clearing the editable flag does two jobs: it stops editing in place, and mimeData reads its
    // absence as the sign of a profile that must not be moved.
    if (profile.readOnly) {
        QFont bold = view ? view->font() : QFont();
        bold.setBold(true);
        nameItem->setFont(bold);
        nameItem->setFlags(nameItem->flags() & ~Qt::ItemIsEditable);
        descriptionItem->setFlags(descriptionItem->flags() & ~Qt::ItemIsEditable);
    }
    categoryItem->appendRow({nameItem, descriptionItem});
}

// Gives the real names, not the visible texts, of the selected profiles. The result is empty as
// long as the view has no model, since the selection model comes with it.
std::vector<std::wstring> SchemaTreeLoader::selectedSchemaNames() const
{
    std::vector<std::wstring> names;
    if (!view || !view->selectionModel() || !m_model)
        return names;
    for (const QModelIndex& index : view->selectionModel()->selectedRows(0)) {
        if (index.data(IsCategoryRole).toBool())
            continue;
        const QString name = index.data(SchemaNameRole).toString();
        if (!name.isEmpty())
            names.push_back(name.toStdWString());
    }
    return names;
}

// Replaces the whole selection. An empty list therefore clears it, and names that the tree does
// not contain are passed over without an error.
void SchemaTreeLoader::setSelectedSchemaNames(const std::vector<std::wstring>& names)
{
    if (!view || !view->selectionModel() || !m_model)
        return;
    QItemSelectionModel* selection = view->selectionModel();
    selection->clear();
    if (names.empty())
        return;
    std::set<QString> wanted;
    for (const std::wstring& name : names)
        wanted.insert(QString::fromStdWString(name));
    QModelIndexList found;
    // Walks the tree with an explicit stack instead of recursion. The invalid index stands for the
    // root, so the category rows are visited first and their profiles after them.
    std::vector<QModelIndex> pending{QModelIndex()};
    while (!pending.empty()) {
        const QModelIndex parent = pending.back();
        pending.pop_back();
        for (int row = 0; row < m_model->rowCount(parent); ++row) {
            const QModelIndex index = m_model->index(row, 0, parent);
            const bool category = index.data(IsCategoryRole).toBool();
            if (!category && wanted.count(index.data(SchemaNameRole).toString()))
                found.push_back(index);
            if (category || m_model->hasChildren(index))
                pending.push_back(index);
        }
    }
    // Gathering the rows into one selection makes the selection model report them in a single
    // change instead of one for each row.
    QItemSelection rows;
    for (const QModelIndex& index : found)
        rows.select(index, index);
    // The Rows flag extends the selection from column 0 to the whole row. selectedSchemaNames
    // depends on this, as selectedRows leaves out rows that are just partly selected.
    selection->select(rows, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    for (const QModelIndex& index : found) {
        view->scrollTo(index, QAbstractItemView::EnsureVisible);
        for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
            view->expand(up);
    }
}

// ---- DragDropSchemaModel

SchemaTreeLoader::DragDropSchemaModel::DragDropSchemaModel(SchemaTreeLoader* loader, QTreeView* view,
                                                           SchemaTreeLoaderCallback* callback)
    : QStandardItemModel(view)
    , m_loader(loader)
    , m_view(view)
    , m_callback(callback)
{
}

// Decides what a row permits during selection and dragging; the flags of the items themselves are
// just the starting point.
Qt::ItemFlags SchemaTreeLoader::DragDropSchemaModel::flags(const QModelIndex& index) const
{
    // A drop into the gap between two categories arrives with the root as its parent, so the root
    // has to accept drops. dropTarget then works out which category is meant.
    if (!index.isValid())
        return QStandardItemModel::flags(index) | Qt::ItemIsDropEnabled;
    // A category takes drops but can be neither selected nor dragged. It also lacks the enabled
    // flag, which would grey it out if CategoryItemDelegate did not correct the drawing.
    if (index.data(IsCategoryRole).toBool())
        return Qt::ItemIsDropEnabled;
    // Profile rows keep the drop flag that standard items have by default, so dropping onto a
    // profile works and counts as a drop into its category.
    Qt::ItemFlags base = QStandardItemModel::flags(index);
    if (base & Qt::ItemIsEditable)
        base |= Qt::ItemIsDragEnabled;
    return base;
}

QMimeData* SchemaTreeLoader::DragDropSchemaModel::mimeData(const QModelIndexList& indexes) const
{
    // A read-only profile is not moved, so a selection holding one is not dragged at all.
    for (const QModelIndex& index : indexes)
        if (index.column() == 0 && !(QStandardItemModel::flags(index) & Qt::ItemIsEditable))
            return nullptr;
    return QStandardItemModel::mimeData(indexes);
}

// Finds the category that a drop position belongs to, or an invalid index if there is none.
// canDropMimeData and dropMimeData both use it, so the feedback during the drag agrees with the
// result of the drop.
QModelIndex SchemaTreeLoader::DragDropSchemaModel::dropTarget(const QModelIndex& parent, int row) const
{
    if (parent.isValid()) {
        // The pointer may be over the description column, so the first cell of the row is tested.
        // A category is its own target; a profile leads to the category above it.
        const QModelIndex first = parent.sibling(parent.row(), 0);
        return first.data(IsCategoryRole).toBool() ? first : first.parent();
    }
    // Without a parent, the row is the position of a gap between top-level rows: a drop just
    // before row 1 gives row 1, and the search goes upwards from there. The empty area below the
    // tree reports row -1 and so has no target.
    if (row >= 0 && row < rowCount()) {
        for (int r = row; r >= 0; --r) {
            const QModelIndex candidate = index(r, 0);
            if (candidate.data(IsCategoryRole).toBool())
                return candidate;
        }
    }
    return QModelIndex();
}

bool SchemaTreeLoader::DragDropSchemaModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int row,
                                                            int column, const QModelIndex& parent) const
{
    (void)action, (void)column;
    if (!data || !data->hasFormat(kItemListMime))
        return false;
    const QModelIndex target = dropTarget(parent, row);
    if (!target.isValid() || !target.data(IsCategoryRole).toBool())
        return false;
    // Refuses the target if even one selected profile is already in it. With profiles selected
    // from A and B, a drop on A or B is refused while one on C is accepted.
    for (const QModelIndex& index : lastSelectedIndexes)
        if (index.column() == 0 && index.parent() == target)
            return false;
    return true;
}

bool SchemaTreeLoader::DragDropSchemaModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row,
                                                         int column, const QModelIndex& parent)
{
    (void)data, (void)action, (void)column;
    const QModelIndex target = dropTarget(parent, row);
    if (!target.isValid() || !target.data(IsCategoryRole).toBool())
        return false;
    // The names come from the last selection change, not from the dragged data. The base class is
    // not called, so no rows are inserted here; the callback changes the profiles, and the rows
    // follow when the tree is rebuilt.
    m_callback->moveSchemasToCategory(selectedNames, target.data(Qt::DisplayRole).toString());
    return true;
}

// Keeps a snapshot of the selection for the drop functions. It must be refreshed after each
// selection change, or a drop would judge and move the previous selection.
void SchemaTreeLoader::DragDropSchemaModel::onViewSelectionChanged()
{
    if (m_view && m_view->selectionModel())
        lastSelectedIndexes = m_view->selectionModel()->selectedIndexes();
    selectedNames = m_loader->selectedSchemaNames();
}

void SchemaTreeLoader::CategoryItemDelegate::initStyleOption(QStyleOptionViewItem* option,
                                                             const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // Changes just the painted state: the row looks enabled, while its flags still prevent
    // selection.
    if (index.data(IsCategoryRole).toBool())
        option->state |= QStyle::State_Enabled;
}

// ---- ToneGeneratorProfiles

ToneGeneratorProfiles::ToneGeneratorProfiles(QWidget* parent, const std::wstring& initialName)
    : QDialog(parent)
    , initialSchemaName(initialName)
    , m_loader(nullptr, &globalToneGeneratorProfiles())
{
    // Creates the tree view, which did not exist when the loader was constructed. That is why the
    // loader starts with a null view and receives the real one below.
    buildForm();
    m_profilesTreeView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_loader.view = m_profilesTreeView;
    // The view becomes the model's parent and deletes it, while the model keeps a pointer to the
    // dialog for the callback.
    m_model = new SchemaTreeLoader::DragDropSchemaModel(&m_loader, m_profilesTreeView, this);
    m_loader.setModel(m_model);
    m_loader.setHeaderLabels();
    // Has to precede the first reloadTree, because the view gets a selection model for this model
    // here and the initial selection needs it.
    m_profilesTreeView->setModel(m_model);
    m_profilesTreeView->setDragEnabled(true);
    m_profilesTreeView->setAcceptDrops(true);
    m_profilesTreeView->setDragDropMode(QAbstractItemView::InternalMove);
    m_profilesTreeView->setDefaultDropAction(Qt::MoveAction);
    m_profilesTreeView->setItemDelegate(new SchemaTreeLoader::CategoryItemDelegate(m_profilesTreeView));
    reloadTree(true);
    // The initial selection counts as the user's, so it can be dragged at once.
    m_model->onViewSelectionChanged();
    // The signals are not connected yet, so the message and the buttons are brought up to date by
    // hand for the initial selection.
    onSelectionChanged();
    // Connected after setModel, which replaces the selection model and would leave an earlier
    // connection on the old one. The model's snapshot is refreshed before the dialog reacts.
    connect(m_profilesTreeView->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        m_model->onViewSelectionChanged();
        onSelectionChanged();
    });
    connect(m_model, &QStandardItemModel::itemChanged, this, &ToneGeneratorProfiles::onItemChanged);
    connect(m_renameCopyButton, &QPushButton::clicked, this, &ToneGeneratorProfiles::onRenameCopyClicked);
    connect(m_deleteSchemeButton, &QPushButton::clicked, this, &ToneGeneratorProfiles::onDeleteClicked);
    // clicked, unlike toggled, is not sent when code sets the check mark, so a profile is changed
    // by a user action alone.
    connect(m_isReadOnlyCheckbox, &QCheckBox::clicked, this, &ToneGeneratorProfiles::onReadOnlyClicked);
    connect(m_importFromFileButton, &QPushButton::clicked, this, &ToneGeneratorProfiles::onImportClicked);
    connect(m_exportToFileButton, &QPushButton::clicked, this, &ToneGeneratorProfiles::onExportClicked);
    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_Delete), this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, &ToneGeneratorProfiles::onDeleteClicked);
    // Comes after buildForm, whose resize gives just the default size, so that a stored geometry
    // can replace it.
    restoreDialogGeometry(this);
}

ToneGeneratorProfiles::~ToneGeneratorProfiles() = default;

void ToneGeneratorProfiles::buildForm()
{
    setObjectName(QStringLiteral("ToneGeneratorProfiles"));
    setWindowTitle(tr("Generator Profiles"));
    resize(626, 425);
    setSizeGripEnabled(true);
    auto* vertical = new QVBoxLayout(this);
    m_profilesTreeView = new QTreeView(this);
    m_profilesTreeView->setObjectName(QStringLiteral("m_profilesTreeView"));
    vertical->addWidget(m_profilesTreeView);
    auto* row = new QHBoxLayout();
    row->setSpacing(4);
    m_renameCopyButton = new QPushButton(tr("Rename / Copy"), this);
    m_renameCopyButton->setToolTip(tr("Rename the current profile, or save a copy under a new name."));
    m_deleteSchemeButton = new QPushButton(tr("Delete"), this);
    m_deleteSchemeButton->setToolTip(tr("Delete the current profile."));
    m_isReadOnlyCheckbox = new QCheckBox(tr("Read-only"), this);
    m_isReadOnlyCheckbox->setToolTip(tr("Make the current profile read-only to prevent it from being modified."));
    m_importFromFileButton = new QPushButton(tr("Import"), this);
    m_importFromFileButton->setToolTip(tr("Import profiles from a file."));
    m_importFromFileButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_exportToFileButton = new QPushButton(tr("Export"), this);
    m_exportToFileButton->setToolTip(tr("Export selected profiles to a file."));
    m_exportToFileButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_msgLabel = new QLabel(this);
    m_msgLabel->setObjectName(QStringLiteral("m_msgLabel"));
    row->addWidget(m_renameCopyButton);
    row->addWidget(m_deleteSchemeButton);
    row->addWidget(m_isReadOnlyCheckbox);
    row->addSpacerItem(new QSpacerItem(20, 5, QSizePolicy::Fixed, QSizePolicy::Fixed));
    row->addWidget(m_importFromFileButton);
    row->addWidget(m_exportToFileButton);
    row->addSpacerItem(new QSpacerItem(10, 5, QSizePolicy::Fixed, QSizePolicy::Fixed));
    row->addWidget(m_msgLabel);
    // The expanding spacer takes up the spare width, which keeps the buttons and the message
    // together at the left.
    row->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    vertical->addLayout(row);
}

// Accepting, rejecting and closing the dialog all end up here, so the geometry is stored whichever
// way the user leaves. It is read before the base class hides the window.
void ToneGeneratorProfiles::done(int result)
{
    saveDialogGeometry(this);
    QDialog::done(result);
}

// Rebuilds the tree and, on request, selects the profile the dialog was opened with. Callers that
// want another selection set it after this call.
void ToneGeneratorProfiles::reloadTree(bool reselect)
{
    m_loader.reload();
    if (reselect && !initialSchemaName.empty())
        m_loader.setSelectedSchemaNames({initialSchemaName});
    // Column fitting waits for the event loop, when the layout has given the tree its width. The
    // tree is the context object, so the call is dropped if it has been destroyed by then.
    QTimer::singleShot(0, m_profilesTreeView, [this] { fitNameColumn(); });
}

void ToneGeneratorProfiles::fitNameColumn()
{
    m_profilesTreeView->resizeColumnToContents(0);
    // Limits the name column to 45 percent of the tree so that descriptions stay visible: in a
    // tree 600 pixels wide, a name column of 350 is cut to 270, while one of 200 is left alone.
    const int limit = static_cast<int>(m_profilesTreeView->width() * 0.45);
    if (m_profilesTreeView->columnWidth(0) > limit)
        m_profilesTreeView->setColumnWidth(0, limit);
}

void ToneGeneratorProfiles::onSelectionChanged()
{
    qDebug() << "ToneGeneratorProfiles::onSelectionChanged";
    const std::vector<std::wstring> names = m_loader.selectedSchemaNames();
    // Stays empty unless exactly one profile is selected.
    selectedSchemaName.clear();
    ToneGeneratorSchemaManager& list = globalToneGeneratorProfiles();
    const Options::ToneGeneratorOptions* profile = nullptr;
    if (names.empty()) {
        m_msgLabel->setText(tr("No items selected"));
    } else if (names.size() == 1) {
        selectedSchemaName = names.front();
        m_msgLabel->setText(tr("Selected: '%1'").arg(QString::fromStdWString(selectedSchemaName)));
        // A lookup that tolerates a missing name: the pointer then stays null, and Delete and
        // Read-only are disabled for it.
        auto it = list.profiles.find(selectedSchemaName);
        profile = it != list.profiles.end() ? &it->second : nullptr;
    } else {
        m_msgLabel->setText(tr("%1 items selected").arg(names.size()));
    }
    const bool one = names.size() == 1;
    const bool several = names.size() > 1;
    m_renameCopyButton->setEnabled(one);
    // A default profile can be neither deleted nor have its protection changed, and a read-only
    // one must be unlocked before it can be deleted. For several profiles the buttons are enabled
    // without looking at each one; onReadOnlyClicked, for instance, passes over default profiles
    // itself.
    m_deleteSchemeButton->setEnabled((one && profile && !profile->isDefault && !profile->readOnly) || several);
    m_isReadOnlyCheckbox->setEnabled((one && profile && !profile->isDefault) || several);
    m_exportToFileButton->setEnabled(!names.empty());
    m_importFromFileButton->setEnabled(true);
}

void ToneGeneratorProfiles::moveSchemasToCategory(const std::vector<std::wstring>& names, const QString& categoryText)
{
    if (names.empty())
        return;
    ToneGeneratorSchemaManager& list = globalToneGeneratorProfiles();
    for (const std::wstring& name : names) {
        // Moves the list's current profile along as a side effect, so after the loop the last name
        // that could be selected is current.
        list.selectSchema(name);
        // A name that vanished meanwhile, or a protected profile, is skipped.
        if (!list.currentSchema || list.currentName != name || list.currentSchema->readOnly)
            continue;
        list.currentSchema->category = categoryText.toStdWString();
    }
    // The tree is rebuilt once the drag has finished.
    const std::vector<std::wstring> moved = names;
    // The names are copied because the argument refers to the model's own snapshot, which changes
    // with the selection before this runs. After an internal move the view removes the dragged
    // rows itself, so rebuilding inside the drop would let it remove fresh ones.
    QTimer::singleShot(0, this, [this, moved] {
        m_loader.reload();
        QTimer::singleShot(0, m_profilesTreeView, [this] { fitNameColumn(); });
        // Selecting again by name works although the rows are new, and the resulting selection
        // change refreshes the snapshot for the next drag.
        m_loader.setSelectedSchemaNames(moved);
    });
}

void ToneGeneratorProfiles::onRenameCopyClicked()
{
    const std::vector<std::wstring> names = m_loader.selectedSchemaNames();
    if (names.size() != 1)
        return;
    ToneGeneratorSchemaManager& list = globalToneGeneratorProfiles();
    list.selectSchema(names.front());
    Options::ToneGeneratorOptions* current = list.currentSchema;
    if (!current || list.currentName != names.front())
        return;
    // A protected or default profile can still be copied; just the rename choice is withheld from
    // the dialog.
    const bool allowRename = !current->readOnly && !current->isDefault;
    const std::wstring category = SchemaTreeLoader::categoryText(*current);
    SaveSchemaDialog dialog(list.currentName.c_str(), current->description.c_str(), category.c_str(), false,
                            allowRename, true, false, nullptr, nullptr, &m_loader.categoryNames, nullptr);
    dialog.setWindowTitle(tr("Rename / Copy Profile"));
    if (prompter().runDialog(dialog) != QDialog::Accepted)
        return;
    const std::wstring newName = dialog.schemaName().toStdWString();
    bool done = false;
    // Action 1 renames the profile and action 2 adds a copy. Other values leave done false, so
    // nothing is changed.
    if (dialog.saveAction == 1)
        done = list.renameCurrentSchema(newName);
    else if (dialog.saveAction == 2)
        done = list.addSchema(newName, *list.currentSchema, false);
    if (!done || !list.currentSchema)
        return;
    // Goes through the list's current pointer again instead of the one taken earlier, since
    // renaming or adding can change which profile is current.
    list.currentSchema->description = dialog.description().toStdWString();
    list.currentSchema->category = dialog.category().toStdWString();
    reloadTree(true);
    m_loader.setSelectedSchemaNames({newName});
}

void ToneGeneratorProfiles::onDeleteClicked()
{
    const std::vector<std::wstring> names = m_loader.selectedSchemaNames();
    if (names.empty())
        return;
    const QString text = names.size() == 1
        ? tr("Delete '%1'?").arg(QString::fromStdWString(names.front()))
        : tr("Delete selected %1 profiles?").arg(names.size());
    if (!prompter().question(this, tr("Confirm Deletion"), text))
        return;
    ToneGeneratorSchemaManager& list = globalToneGeneratorProfiles();
    bool deleted = false;
    for (const std::wstring& name : names) {
        list.selectSchema(name);
        // The name is compared first, so that a name that could not be selected does not cost
        // another profile its place. One failed deletion does not stop the rest.
        if (list.currentName == name && list.deleteCurrentSchema(false))
            deleted = true;
    }
    // If a single profile could not be deleted, the tree and its selection are left as they were.
    if (deleted || names.size() > 1)
        reloadTree(true);
    // The rebuild drops the selection without a signal. If the initial profile is among the
    // deleted ones, nothing is selected again, and the label and buttons would still describe the
    // old selection without this call.
    onSelectionChanged();
}

void ToneGeneratorProfiles::onReadOnlyClicked()
{
    const std::vector<std::wstring> names = m_loader.selectedSchemaNames();
    if (names.empty())
        return;
    ToneGeneratorSchemaManager& list = globalToneGeneratorProfiles();
    // The loop changes the list's current profile, so the former one is noted here and made
    // current again after the rebuild.
    const std::wstring remembered = list.currentName;
    for (const std::wstring& name : names) {
        list.selectSchema(name);
        // Gives all selected profiles the state of the check box instead of flipping each one, so
        // a mixed selection ends up uniform apart from default profiles.
        if (list.currentSchema && list.currentName == name && !list.currentSchema->isDefault)
            list.currentSchema->readOnly = m_isReadOnlyCheckbox->isChecked();
    }
    // The bold font and the editable flags are set while rows are built, so they follow the new
    // protection state after a rebuild.
    reloadTree(true);
    list.selectSchema(remembered);
    m_loader.setSelectedSchemaNames(names);
}

// Applies an edit made directly in a cell. The tree is not rebuilt, so a renamed profile keeps its
// place until the next reload.
void ToneGeneratorProfiles::onItemChanged(QStandardItem* item)
{
    if (!item)
        return;
    ToneGeneratorSchemaManager& list = globalToneGeneratorProfiles();
    // The stored name still identifies the profile, as the edit has replaced just the visible
    // text.
    const std::wstring name = item->data(SchemaTreeLoader::SchemaNameRole).toString().toStdWString();
    list.selectSchema(name);
    if (list.currentName != name || !list.currentSchema || item->data(SchemaTreeLoader::IsCategoryRole).toBool())
        return;
    if (item->column() == 1) {
        list.currentSchema->description = item->text().toStdWString();
        return;
    }
    // A refused rename is not reported; the cell simply returns to the name the list keeps. If
    // "Hum" cannot become "Buzz", it shows "Hum" again.
    list.renameCurrentSchema(item->text().toStdWString());
    // The cells show the name the list now keeps: the new one, a unique variant, or the old one.
    const QSignalBlocker blocker(m_model);
    const QString current = QString::fromStdWString(list.currentName);
    if (item->text() != current)
        item->setText(current);
    // An item's parent() is null for a top-level row, whose cells belong to the invisible root.
    QStandardItem* parent = item->parent() ? item->parent() : m_model->invisibleRootItem();
    // Both cells need the new key. Otherwise a later edit of the description would look up the
    // former name and be dropped.
    for (int column = 0; column < 2; ++column)
        if (QStandardItem* cell = parent->child(item->row(), column))
            cell->setData(current, SchemaTreeLoader::SchemaNameRole);
}

void ToneGeneratorProfiles::onExportClicked()
{
    const std::vector<std::wstring> names = m_loader.selectedSchemaNames();
    if (names.empty())
        return;
    QSettings settings;
    QString folder = StoredSettings::ToneGeneratorProfileFolder.read(settings);
    // The remembered folder may have been deleted or be on a drive that is no longer connected;
    // the profile folder takes its place.
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = SaveSchemaDialog::profileFolder();
    const QString path =
        prompter().getSaveFileName(this, tr("Export File"), folder, SaveSchemaDialog::profileFileFilter());
    if (path.isEmpty())
        return;
    try {
        // Stored before the export runs, so the chosen folder is remembered even if writing the
        // file fails.
        StoredSettings::ToneGeneratorProfileFolder.write(settings, QFileInfo(path).absolutePath());
        const QString message = exportToneGeneratorProfiles(globalToneGeneratorProfiles(), names, path.toStdWString());
        // Both the engine and the host can be absent. The export then still succeeds and just the
        // folder display is left out.
        AppEngine* engine = AppEngine::global();
        if (engine && engine->options().showExportedFilesInExplorer)
            if (ToneGeneratorHost* host = ToneGeneratorHost::current())
                host->showInExplorer(path);
        prompter().information(this, tr("Success"), message);
    } catch (const NMException& error) {
        prompter().warning(this, tr("Error"), QString::fromUtf8(error.what()));
    }
}

void ToneGeneratorProfiles::onImportClicked()
{
    QSettings settings;
    QString folder = StoredSettings::ToneGeneratorProfileFolder.read(settings);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = SaveSchemaDialog::profileFolder();
    const QString path =
        prompter().getOpenFileName(this, tr("Import File"), folder, SaveSchemaDialog::profileFileFilter());
    if (path.isEmpty())
        return;
    try {
        StoredSettings::ToneGeneratorProfileFolder.write(settings, QFileInfo(path).absolutePath());
        const ToneGeneratorProfileImport result =
            importToneGeneratorProfiles(globalToneGeneratorProfiles(), path.toStdWString());
        // If nothing was imported, the existing rows are still right and no rebuild is needed.
        if (!result.importedNames.empty())
            reloadTree(true);
        // Highlights the new profiles in place of the initial one. With an empty result this
        // clears the selection.
        m_loader.setSelectedSchemaNames(result.importedNames);
        prompter().information(this, tr("Profile import"), result.message);
    } catch (const NMException& error) {
        // A failed import ends in a warning that shows the exception's own text, and the selection
        // is left alone if the import function itself threw.
        prompter().warning(this, tr("Error"), QString::fromUtf8(error.what()));
    }
}
