/*
 * Shows the shared marker list as a tree of two levels, file rows with their marker rows below.
 * Column 0 of a row stores an index into that list, and entryForIndex turns a row back into its
 * entry for clicks, selection and commands, which are passed on to the client or the host.
 * fillList rebuilds the whole model, so row indexes and entry pointers don't outlast a refill;
 * marker and file ids do, and code that calls out keeps those instead. Selection changes made with
 * the button down are put off by a timer until it is released.
 */
#include "dialogs/markers/FileMarkerListCtrl.h"

#include "engine/store/database/FileMarker.h"
#include "engine/store/database/MarkerTimeText.h"
#include "dialogs/markers/MarkerPanelHost.h"
#include "dialogs/markers/MissingFileDialogs.h"
#include "foundation/FrameNumberFormatter.h"
#include "foundation/ScreenScale.h"
#include "options/ColorTable.h"
#include "options-gui/QColorForms.h"
#include "options/SearchHistoryData.h"
#include "render/ContextMenuKinds.h"
#include "widgets/CursorManager.h"
#include "widgets/IconTiles.h"
#include "widgets/MarkerSymbolPainter.h"
#include "widgets/Prompter.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDebug>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOption>

#include <optional>
#include <vector>

namespace MarkerListDetail {

QString summaryOf(const std::wstring& text)
{
    // Keeps the text up to the first line break or tab: "Intro\nsecond line" gives "Intro". A text
    // that starts with one of these characters gives an empty summary.
    const std::size_t cut = text.find_first_of(L"\r\n\t");
    return QString::fromStdWString(cut == std::wstring::npos ? text : text.substr(0, cut));
}

} // namespace MarkerListDetail

// ---------------------------------------------------------------------------------------------

Qt::ItemFlags FileMarkerListModel::flags(const QModelIndex& index) const
{
    // Without this flag a double-click can't open an in-place editor. The check box of the last
    // column has a flag of its own and still works.
    return QStandardItemModel::flags(index) & ~Qt::ItemIsEditable;
}

FileMarkerListDelegate::FileMarkerListDelegate(FileMarkerListCtrl* owner) : QStyledItemDelegate(owner), list(owner) {}

void FileMarkerListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const
{
    painter->setRenderHint(QPainter::Antialiasing, true);
    QStyleOptionViewItem copy(option);
    initStyleOption(&copy, index);
    copy.state &= ~QStyle::State_HasFocus;
    const QPoint cursor = list->viewport()->mapFromGlobal(QCursor::pos());
    // The hover look is meant for the symbol column, so it is taken away when the pointer is
    // further right. This depends on the pointer's x position, which is why mouseMoveEvent
    // repaints the row when the column edge is crossed.
    if (cursor.x() > list->iconWidth())
        copy.state &= ~QStyle::State_MouseOver;
    QStyledItemDelegate::paint(painter, copy, index);
    if (!(option.state & QStyle::State_Selected)) {
        // The line under the last row of a group shows; the others match the background.
        bool last;
        // State_Children marks a file row. It ends its group while it is collapsed; a marker row
        // ends the group when no sibling follows it.
        if (option.state & QStyle::State_Children)
            last = !list->isExpanded(index.siblingAtColumn(0));
        else
            last = !index.sibling(index.row() + 1, 0).isValid();
        painter->save();
        painter->setPen(option.palette.color(last ? QPalette::Mid : QPalette::Window));
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->restore();
    }
    if ((option.state & QStyle::State_Children) && index.column() == 0) {
        // A file row spans all columns, so its rectangle is as wide as the list. The arrow is
        // confined to the width of column 0 and drawn after the base painting, which would
        // otherwise cover it.
        copy.rect = QRect(option.rect.x(), option.rect.y(), list->header()->sectionSize(0), option.rect.height());
        list->style()->drawPrimitive(QStyle::PE_IndicatorBranch, &copy, painter, list);
    }
}

// ---------------------------------------------------------------------------------------------

FileMarkerListCtrl::FileMarkerListCtrl(MarkerPanelHost& panelHost, Client* c, QWidget* parent)
    : QTreeView(parent)
    , client(c)
    , host(panelHost)
    , markers(panelHost.markerTemplates())
    , iconW(ScreenScale::instance().scaleXRounded(16))
    , iconH(ScreenScale::instance().scaleYRounded(16))
{
    model = new FileMarkerListModel(this);
    // No indentation means no room for the view's own arrows; the delegate draws them and
    // mousePressEvent handles the clicks on them.
    setIndentation(0);
    setRootIsDecorated(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without tracking, moves with no button down would not arrive, and mouseMoveEvent could not
    // follow the pointer.
    setMouseTracking(true);
    // A double-click activates an entry in OnDoubleClicked and must not fold the file row as well.
    setExpandsOnDoubleClick(false);
    setAlternatingRowColors(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setItemDelegate(new FileMarkerListDelegate(this));
    setModel(model);
    setIconSize(QSize(iconW, iconH));
    // Single shot, and started again by handleSelection for as long as the button is down, so it
    // polls for the release about every 10 ms.
    selectionTimer.setInterval(10);
    selectionTimer.setSingleShot(true);
    connect(this, &QTreeView::clicked, this, &FileMarkerListCtrl::OnItemClicked);
    connect(this, &QTreeView::doubleClicked, this, &FileMarkerListCtrl::OnDoubleClicked);
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& i) { rememberExpansion(i, true); });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& i) { rememberExpansion(i, false); });
    connect(&selectionTimer, &QTimer::timeout, this, &FileMarkerListCtrl::handleSelection);
}

const FileMarker* FileMarkerListCtrl::entryForIndex(const QModelIndex& index, int* entryIndex) const
{
    if (entryIndex)
        *entryIndex = -1;
    if (!index.isValid())
        return nullptr;
    // Only the item in column 0 carries the list index, so any column of the row leads there
    // first. A file row holds the index of its file's first entry and therefore also returns an
    // entry; callers that need the difference check whether the row has a parent.
    const QModelIndex first = index.siblingAtColumn(0);
    const QVariant value = first.data(EntryIndexRole);
    if (!value.isValid())
        return nullptr;
    const int i = value.toInt();
    // The index dates from the last fill and the list may have become shorter since. The returned
    // pointer leads into the shared list and is good until that list changes.
    if (i < 0 || i >= static_cast<int>(markers.markers.size()))
        return nullptr;
    if (entryIndex)
        *entryIndex = i;
    return &markers.markers[static_cast<std::size_t>(i)];
}

QModelIndex FileMarkerListCtrl::rowOfMarker(std::int64_t markerId) const
{
    const auto it = markerRows.find(markerId);
    // A marker without a row, such as an unknown id, gives an invalid index, which the callers
    // test for.
    return it == markerRows.end() ? QModelIndex() : QModelIndex(it->second);
}

QIcon FileMarkerListCtrl::markerIcon(std::uint32_t rgb, int kind)
{
    // One icon per colour and kind, so that rows with the same look share it and a refill doesn't
    // paint it again.
    const auto key = qMakePair(rgb, kind);
    const auto hit = iconCache.constFind(key);
    if (hit != iconCache.constEnd())
        return *hit;
    QIcon icon;
    if (kind == MarkerKindRange || kind == MarkerKindTake || kind == MarkerKindPoint) {
        QImage image(iconW, iconH, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paintMarkerSymbol(rgb, kind, false, painter, 0.0, 0.0);
        // The painter has to let go of the image before the image is converted.
        painter.end();
        icon = QIcon(QPixmap::fromImage(image));
    } else if (kind == MarkerKindDescription) {
        QStyleOption option;
        option.rect = QRect(0, 0, iconW, iconH);
        icon = style()->standardIcon(QStyle::SP_MessageBoxInformation, &option, this);
    } else if (kind == MarkerKindFixed3 || kind == MarkerKindFixed4) {
        const IconStrip& strip = iconStrip(IconStripId);
        const int tile = kind == MarkerKindFixed3 ? 1 : 2;
        // Tile 1 needs a strip of at least two tiles, tile 2 one of at least three. With a shorter
        // strip the icon stays empty, and the empty icon is cached like any other.
        if (iconTileCount(strip) > tile)
            icon = iconTile(strip, tile);
    }
    iconCache.insert(key, icon);
    return icon;
}

void FileMarkerListCtrl::setMarkerRowTexts(const FileMarker& marker, QStandardItem* symbol, QStandardItem* time,
                                           QStandardItem* summary)
{
    // Used by both the full fill and the update of a single row, so the two can't drift apart. The
    // compare box is not set here.
    const auto [kind, rgb] = decodeMarkerColor(marker.color, marker.isPoint());
    symbol->setIcon(markerIcon(rgb, kind));
    time->setText(formatMarkerTimeRange(markers, marker.fileId, marker.range, false, 0));
    summary->setText(MarkerListDetail::summaryOf(marker.text));
}

void FileMarkerListCtrl::fillList(const QString& text, int flags)
{
    // Counted before anything is torn down; handleSelection compares the number to find out
    // whether its rows were replaced during its calls.
    ++fillCount;
    model->clear();
    markerRows.clear();
    // Clearing the model also drops its columns. They are needed again before the header code at
    // the end addresses sections 0 to 3, even if the list is empty.
    model->setColumnCount(4);
    pressedIndex = QPersistentModelIndex();
    searchIsActive = false;
    if (!text.isEmpty()) {
        host.searchHistory().addTerm(text.toStdWString(), static_cast<uint32_t>(flags));
        searchIsActive = true;
    }
    // Called for an empty text too, and before the loop below reads the shared list.
    host.saveMarkers(text.toStdWString(), flags);

    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics metrics(font());
    QPixmap transparent(iconW, iconH);
    transparent.fill(Qt::transparent);
    const QColor groupText = tableQColor(66);
    QHash<std::int64_t, QStandardItem*> fileRows;
    QModelIndex currentIndex;

    for (std::size_t i = 0; i < markers.markers.size(); ++i) {
        const FileMarker& entry = markers.markers[i];
        const FileMarkerData::FileInfo& info = markers.fileInfo(entry.fileId);
        QStandardItem* fileRow = fileRows.value(entry.fileId, nullptr);
        // The first entry of a file creates its row, and later ones find it in fileRows even if
        // they are not adjacent. Entries of files A, B, A give two file rows holding indexes 0 and
        // 1, and the third entry goes under A.
        if (!fileRow) {
            fileRow = new QStandardItem(QString::fromStdWString(info.name));
            fileRow->setFont(bold);
            fileRow->setForeground(QBrush(QColor(groupText.red(), groupText.green(), groupText.blue())));
            fileRow->setIcon(QIcon(transparent));
            fileRow->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            fileRow->setSizeHint(QSize(-1, 2 * metrics.height()));
            fileRow->setToolTip(QDir::toNativeSeparators(QString::fromStdWString(info.fullPath)));
            fileRow->setData(static_cast<int>(i), EntryIndexRole);
            model->invisibleRootItem()->appendRow(fileRow);
            // The row must already be in the model here, as spanning is set by row number.
            setFirstColumnSpanned(fileRow->row(), QModelIndex(), true);
            fileRows.insert(entry.fileId, fileRow);
            bool expand;
            if (searchIsActive) {
                expand = true;
            } else {
                // Without a search, a state remembered for this file comes first; otherwise files
                // that are open start expanded and the rest collapsed.
                const auto remembered = expansionMemory.find(entry.fileId);
                expand = remembered != expansionMemory.end() ? remembered->second : info.isOpen;
            }
            // Keeps the expanded and collapsed signals from reaching rememberExpansion, so that a
            // search which opens every file doesn't overwrite the remembered states.
            const QSignalBlocker block(this);
            setExpanded(fileRow->index(), expand);
        }
        auto* symbol = new QStandardItem;
        symbol->setData(static_cast<int>(i), EntryIndexRole);
        auto* time = new QStandardItem;
        time->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* summary = new QStandardItem;
        auto* compare = new QStandardItem;
        // A file description can't be compared, so its last cell has no check box.
        if (entry.color != kMarkerCodeDescription) {
            compare->setCheckable(true);
            compare->setCheckState(entry.compare ? Qt::Checked : Qt::Unchecked);
        }
        setMarkerRowTexts(entry, symbol, time, summary);
        if (entry.kind() == MarkerKindTake)
            for (QStandardItem* item : {symbol, time, summary, compare})
                item->setBackground(QColor(250, 250, 250));
        fileRow->appendRow({symbol, time, summary, compare});
        // Persistent, so the entry keeps pointing to its row if rows are inserted or removed
        // around it.
        markerRows[entry.id] = QPersistentModelIndex(symbol->index());
        if (entry.id == markers.currentId)
            currentIndex = symbol->index();
    }
    // Expansion set before the children existed does not stick in every style: set it again.
    for (auto it = fileRows.constBegin(); it != fileRows.constEnd(); ++it) {
        bool expand = searchIsActive;
        if (!expand) {
            const auto remembered = expansionMemory.find(it.key());
            expand = remembered != expansionMemory.end() ? remembered->second : markers.fileInfo(it.key()).isOpen;
        }
        const QSignalBlocker block(this);
        setExpanded(it.value()->index(), expand);
    }

    if (host.hasActiveFileSession()) {
        if (MarkerPanelSession* session = host.currentFileSession()) {
            // The rebuild dropped the view's selection; it is restored from the flags that the
            // active session keeps on its markers.
            for (const FileMarker& m : session->fileMarkers().markers) {
                const QModelIndex row = m.selected ? rowOfMarker(m.id) : QModelIndex();
                if (row.isValid())
                    selectionModel()->select(QItemSelection(row, row.siblingAtColumn(3)), QItemSelectionModel::Select);
            }
        }
    }
    // NoUpdate moves the current row without touching the selection restored above.
    if (currentIndex.isValid())
        selectionModel()->setCurrentIndex(currentIndex, QItemSelectionModel::NoUpdate);

    // The default minimum could be wider than the symbol column, which with 16 pixel icons is 22
    // pixels wide.
    header()->setMinimumSectionSize(0);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::Fixed);
    header()->resizeSection(0, iconW + 6);
    header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    header()->setSectionResizeMode(2, QHeaderView::Stretch);
    header()->setSectionResizeMode(3, QHeaderView::ResizeToContents);
    header()->hide();
}

void FileMarkerListCtrl::updateMarkerRow(const FileMarker& marker)
{
    // Changes the texts in place, so selection, scrolling and expansion stay as they are. A marker
    // that has no row is ignored.
    const QModelIndex row = rowOfMarker(marker.id);
    if (!row.isValid())
        return;
    QStandardItem* parent = model->itemFromIndex(row.parent());
    if (!parent)
        return;
    setMarkerRowTexts(marker, parent->child(row.row(), 0), parent->child(row.row(), 1), parent->child(row.row(), 2));
}

void FileMarkerListCtrl::selectMarker(std::int64_t markerId)
{
    const QModelIndex row = rowOfMarker(markerId);
    if (!row.isValid())
        return;
    // With the signals of view and selection model blocked, selectionChanged doesn't run and
    // nothing is reported to the client. The view then doesn't learn what to redraw either, hence
    // the explicit update at the end.
    const QSignalBlocker a(this);
    const QSignalBlocker b(selectionModel());
    selectionModel()->select(QItemSelection(row, row.siblingAtColumn(3)), QItemSelectionModel::ClearAndSelect);
    selectionModel()->setCurrentIndex(row, QItemSelectionModel::NoUpdate);
    viewport()->update();
}

void FileMarkerListCtrl::revealMarker(std::int64_t markerId)
{
    const QModelIndex row = rowOfMarker(markerId);
    if (!row.isValid()) {
        setCurrentIndex(QModelIndex());
        return;
    }
    // Signals are not blocked here, unlike in selectMarker: the expansion is remembered and the
    // new current row goes through the normal selection handling.
    expand(row.parent());
    // The file row is scrolled to first and the marker second, so both are visible if they fit,
    // and otherwise the marker is.
    scrollTo(row.parent(), QAbstractItemView::EnsureVisible);
    scrollTo(row, QAbstractItemView::EnsureVisible);
    setCurrentIndex(row);
}

MarkerPanelSession* FileMarkerListCtrl::sessionOfCurrentEntry()
{
    const FileMarker* entry = entryForIndex(currentIndex(), nullptr);
    // The file of the current row comes first if it is open. If not, the active session stands in,
    // and the result is null when there is none.
    if (entry)
        if (MarkerPanelSession* session = host.fileSessionByFileId(entry->fileId))
            return session;
    return host.hasActiveFileSession() ? host.currentFileSession() : nullptr;
}

void FileMarkerListCtrl::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    QTreeView::selectionChanged(selected, deselected);
    if (!client)
        return;
    if (buttonDown) {
        // A drag selection is handled once, after the button is up.
        selectionTimer.start();
        return;
    }
    handleSelection();
}

void FileMarkerListCtrl::handleSelection()
{
    if (!client)
        return;
    if (buttonDown) {
        selectionTimer.start();
        return;
    }
    MarkerPanelSession* session = sessionOfCurrentEntry();
    const QModelIndexList rows = selectionModel()->selectedRows(0);
    // Ends before any marker flag is changed; the client is just told that nothing is selected.
    if (rows.isEmpty() || !session) {
        client->onSelectionCleared();
        return;
    }
    // What the rows stand for is taken before anything is called: deselecting tells the panel,
    // which refills this list, and the rows and entries of the old fill are gone after that.
    const std::int64_t fileId = session->fileId();
    std::vector<std::int64_t> chosen;
    // Reduces a mixed selection to markers of one file. With the current row in open file A and
    // rows A1, A2 and B1 selected, chosen holds A1 and A2. File rows and descriptions are left
    // out.
    for (const QModelIndex& row : rows) {
        if (!row.parent().isValid())
            continue;
        const FileMarker* entry = entryForIndex(row, nullptr);
        if (entry && entry->color != kMarkerCodeDescription && entry->fileId == fileId)
            chosen.push_back(entry->id);
    }
    const QModelIndex current = currentIndex();
    const FileMarker* currentEntry = entryForIndex(current, nullptr);
    // Copied by value because the pointer leads into the list that a refill replaces.
    const std::optional<FileMarker> currentCopy =
        currentEntry ? std::optional<FileMarker>(*currentEntry) : std::optional<FileMarker>();
    const bool currentIsFileRow = current.isValid() && !current.parent().isValid();
    const unsigned fill = fillCount;

    for (MarkerPanelSession* s : host.fileSessions())
        s->deselectAllMarkers();
    // Found again by file id and not through the earlier pointer, since the deselecting above has
    // called out in the meantime.
    if (MarkerPanelSession* owner = host.fileSessionByFileId(fileId))
        for (const std::int64_t id : chosen)
            owner->fileMarkers().setSelected(id, true);
    if (fill != fillCount) {
        // Refilled meanwhile: the new rows show the chosen markers selected again.
        const QSignalBlocker blockList(this);
        const QSignalBlocker blockSelection(selectionModel());
        for (const std::int64_t id : chosen) {
            const QModelIndex row = rowOfMarker(id);
            if (row.isValid())
                selectionModel()->select(QItemSelection(row, row.siblingAtColumn(3)), QItemSelectionModel::Select);
        }
        // A file row resolves to its file's first entry, so restoring by id would move the current
        // row from the file to its first marker. That case is left out.
        if (currentCopy && !currentIsFileRow)
            if (const QModelIndex row = rowOfMarker(currentCopy->id); row.isValid())
                selectionModel()->setCurrentIndex(row, QItemSelectionModel::NoUpdate);
        viewport()->update();
    }
    // The client gets a pointer to the local copy, which ends with this call, or null if the
    // current row has no entry.
    if (client)
        client->onCurrentEntryChanged(currentCopy ? &*currentCopy : nullptr, 0, FrameRange(), currentIsFileRow);
}

void FileMarkerListCtrl::OnItemClicked(const QModelIndex& index)
{
    qDebug() << "FileMarkerListCtrl::OnItemClicked";
    if (!index.parent().isValid() || !client)
        return;
    int entryIndex = -1;
    const FileMarker* entry = entryForIndex(index, &entryIndex);
    if (!entry)
        return;
    // The view toggles the box before it sends clicked, so the item already holds the new state.
    if (index.column() == 3) {
        const QStandardItem* item = model->itemFromIndex(index);
        client->onCompareToggled(*entry, item && item->checkState() == Qt::Checked, entryIndex);
    } else if (index.column() == 0) {
        client->onActivateEntry(entryIndex, false, true);
    }
}

void FileMarkerListCtrl::OnDoubleClicked(const QModelIndex& index)
{
    qDebug() << "FileMarkerListCtrl::OnDoubleClicked";
    // In the compare column a double-click is just two clicks on the box and must not activate the
    // entry.
    if (!index.isValid() || index.column() == 3 || !client)
        return;
    const bool isFileRow = !index.parent().isValid();
    QModelIndex row = index.siblingAtColumn(0);
    // A file row is replaced by its first marker row; the second argument of onActivateEntry still
    // tells the client that the file was meant.
    if (isFileRow) {
        const QModelIndex child = model->index(0, 0, row);
        if (child.isValid())
            row = child;
    }
    int entryIndex = -1;
    if (!entryForIndex(row, &entryIndex))
        return;
    client->onActivateEntry(entryIndex, isFileRow, false);
}

void FileMarkerListCtrl::mousePressEvent(QMouseEvent* event)
{
    // Set before the base class handles the press, because that changes the selection and
    // selectionChanged must already see the button as down.
    buttonDown = true;
    pressedIndex = QPersistentModelIndex(indexAt(event->position().toPoint()));
    const FileMarker* pressed = entryForIndex(pressedIndex, nullptr);
    qDebug() << "FileMarkerListCtrl::mousePressEvent" << " on marker " << (pressed ? pressed->id : 0);
    // An index outside all rows has no parent either, so a press on empty space in this strip also
    // ends here and leaves the selection alone.
    if (event->position().x() < iconW && !pressedIndex.parent().isValid()) {
        // The symbol column of a file row is its expand arrow; the row is not selected.
        if (pressedIndex.isValid()) {
            const QModelIndex row = QModelIndex(pressedIndex).siblingAtColumn(0);
            setExpanded(row, !isExpanded(row));
        }
        return;
    }
    QTreeView::mousePressEvent(event);
}

void FileMarkerListCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    qDebug() << "FileMarkerListCtrl::mouseReleaseEvent";
    // Cleared before the base class runs, so a selection change made on release is handled at once
    // and a pending timer finds the button up.
    buttonDown = false;
    QTreeView::mouseReleaseEvent(event);
}

void FileMarkerListCtrl::mouseMoveEvent(QMouseEvent* event)
{
    const int x = event->position().toPoint().x();
    // Acts on the first move and when the pointer crosses the edge of the symbol column. With
    // iconW = 16, going from 15 to 16 repaints the row and changes the cursor, going from 16 to 40
    // does neither.
    if ((lastPointerX < iconW) != (x < iconW) || lastPointerX < 0) {
        const QModelIndex row = indexAt(event->position().toPoint());
        if (row.isValid()) {
            const QRect r = visualRect(row);
            viewport()->update(QRect(0, r.y(), viewport()->width(), r.height()));
        }
        CursorManager::setCursor(x < iconW ? 10 : 0);
    }
    lastPointerX = x;
    QTreeView::mouseMoveEvent(event);
}

void FileMarkerListCtrl::rememberExpansion(const QModelIndex& index, bool expanded)
{
    // Marker rows have nothing to expand. The state is kept by file id, so it outlasts the rows
    // and is found again by the next fill.
    if (index.parent().isValid() || index.column() != 0)
        return;
    if (const FileMarker* entry = entryForIndex(index, nullptr))
        expansionMemory[entry->fileId] = expanded;
}

int FileMarkerListCtrl::countSelectedMarkersOfFile(std::int64_t fileId)
{
    int count = 0;
    QItemSelection others;
    // Counts and also narrows the selection: rows of other files are collected and deselected
    // after the loop. With two markers of this file and one of another selected, the result is 2
    // and the third row is deselected. A selected file row of this file stays selected but isn't
    // counted.
    for (const QModelIndex& row : selectionModel()->selectedRows(0)) {
        const FileMarker* entry = entryForIndex(row, nullptr);
        if (entry && entry->fileId == fileId) {
            if (row.parent().isValid() && entry->color != kMarkerCodeDescription)
                ++count;
        } else {
            others.select(row, row.siblingAtColumn(3));
        }
    }
    if (!others.isEmpty())
        selectionModel()->select(others, QItemSelectionModel::Deselect);
    return count;
}

FileMarkerListCtrl::ContextCommandState FileMarkerListCtrl::contextCommandState(const QModelIndex& index)
{
    ContextCommandState state;
    // Below the last row there is nothing to delete; the text is set and deleteEnabled keeps its
    // default.
    if (!index.isValid()) {
        state.deleteText = tr("Delete this marker");
        return state;
    }
    const bool isFileRow = !index.parent().isValid();
    const FileMarker* entry = entryForIndex(index, nullptr);
    int count = 0;
    bool isMarker = false;
    if (entry) {
        count = countSelectedMarkersOfFile(entry->fileId);
        isMarker = entry->color != kMarkerCodeDescription;
    }
    if (isFileRow) {
        const QString path = entry ? QString::fromStdWString(markers.fileInfo(entry->fileId).fullPath) : QString();
        // The wording depends on whether the file is still on disk. Without it just the list entry
        // can go, and deleteSelection makes the same distinction.
        if (entry && !path.isEmpty() && host.fileExists(path)) {
            state.deleteText = tr("Remove this file");
            state.deleteEnabled = true;
        } else {
            state.deleteText = tr("Remove this entry");
            state.deleteEnabled = entry != nullptr;
        }
    } else {
        // The count can be 0 if the row under the pointer isn't selected, so everything below 2
        // takes the singular. A description row leaves the command disabled.
        state.deleteText = count < 2 ? tr("Delete this marker") : tr("Delete these markers");
        state.deleteEnabled = isMarker;
    }
    return state;
}

void FileMarkerListCtrl::contextMenuEvent(QContextMenuEvent* event)
{
    const ContextCommandState state = contextCommandState(indexAt(event->pos()));
    // The actions belong to the host and keep the text of the previous menu, so text and state are
    // set before every showing. An action the host doesn't have is skipped.
    if (QAction* explore = host.actionById(Commands::MarkercontextExploreFolder))
        explore->setText(tr("Show in File Manager"));
    if (QAction* remove = host.actionById(Commands::MarkercontextDelete)) {
        remove->setText(state.deleteText);
        remove->setEnabled(state.deleteEnabled);
    }
    host.showContextMenu(ContextMenuMarkerList, event->globalPos(), this);
}

void FileMarkerListCtrl::deleteSelection()
{
    const QModelIndexList rows = selectionModel()->selectedRows(0);
    // With nothing selected, the command clears out missing files instead of deleting markers.
    if (rows.isEmpty()) {
        host.removeMissingFiles();
        return;
    }
    const QModelIndex first = rows.front();
    // The first selected row decides. For a marker row the session removes what it has flagged as
    // selected, and those flags come from handleSelection.
    if (first.parent().isValid()) {
        if (MarkerPanelSession* session = sessionOfCurrentEntry())
            session->removeSelectedMarkers();
        return;
    }
    const FileMarker* entry = entryForIndex(first, nullptr);
    if (!entry)
        return;
    // Id and path are copied now because closing the document below may change the list that entry
    // points into.
    const std::int64_t fileId = entry->fileId;
    const QString path = QString::fromStdWString(markers.fileInfo(fileId).fullPath);
    bool remove = false;
    bool deleteFile = false;
    if (path.isEmpty() || !host.fileExists(path)) {
        remove = MarkerListPrompter::current().question(this, tr("Remove Entry"),
                                                        tr("Remove this entry?\nThis action cannot be undone."));
    } else {
        const int choice = MarkerListPrompter::current().removeFileChoice(this, path);
        remove = choice != RemoveMarkerFileDialog::Cancelled;
        deleteFile = choice == RemoveMarkerFileDialog::DeleteFileOnDisk;
    }
    if (!remove)
        return;
    // An open file is closed before it is moved, and if the close is refused nothing is removed.
    if (MarkerPanelSession* open = host.fileSessionByFileId(fileId))
        if (!open->closeDocument())
            return;
    // If the move fails, the entries stay in the list, so the file can still be reached from here.
    if (deleteFile && !host.moveToTrash(path)) {
        prompter().warning(this, tr("Delete Failed"), tr("Could not move file to recycle bin:\n%1").arg(path));
        return;
    }
    host.deleteFileEntries(fileId);
    host.notifyMarkersChanged(nullptr);
}

void FileMarkerListCtrl::showSelectionInExplorer()
{
    const QModelIndexList rows = selectionModel()->selectedRows(0);
    if (rows.isEmpty())
        return;
    // For a file row this is the file's first entry, so both kinds of row lead to the same path.
    const FileMarker* entry = entryForIndex(rows.front(), nullptr);
    if (!entry)
        return;
    const QString path = QString::fromStdWString(markers.fileInfo(entry->fileId).fullPath);
    if (!path.isEmpty())
        host.showInFileManager(path);
}
