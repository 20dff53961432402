#pragma once
// The marker list of the "Files / Markers" panel: a tree of files (bold group rows) and their
// markers (symbol, time range, first line of the description, compare check box), filled from
// the panel's marker list, optionally narrowed by a search. It reports to its owner through
// Client only; the main window's marker context commands call deleteSelection and
// showSelectionInExplorer. GUI thread only.

#include <QHash>
#include <QIcon>
#include <QPersistentModelIndex>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeView>

#include <cstdint>
#include <map>

#include "engine/signal/dsp/FrameRange.h"

class FileMarker;
class FileMarkerData;
class FileMarkerListCtrl;
class MarkerPanelHost;
class MarkerPanelSession;

class FileMarkerListModel : public QStandardItemModel
{
    Q_OBJECT
public:
    using QStandardItemModel::QStandardItemModel;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
};

class FileMarkerListDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit FileMarkerListDelegate(FileMarkerListCtrl* list);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    FileMarkerListCtrl* list;
};

class FileMarkerListCtrl : public QTreeView
{
    Q_OBJECT
public:
    // Entry indices are positions in the panel's marker list as of the last fill.
    class Client
    {
    public:
        virtual void onSelectionCleared() = 0;
        virtual void onCurrentEntryChanged(const FileMarker* entry, int count, const FrameRange& range,
                                           bool isFileRow) = 0;
        virtual void onActivateEntry(int entryIndex, bool isFileRow, bool zoom) = 0;
        virtual void onShowEntry(int entryIndex, bool editOnly) = 0;
        virtual void onCompareToggled(const FileMarker& entry, bool checked, int entryIndex) = 0;

    protected:
        ~Client() = default;
    };

    static constexpr int EntryIndexRole = Qt::UserRole + 1;
    static constexpr int IconStripId = 5;

    // host is not owned and must outlive the list.
    FileMarkerListCtrl(MarkerPanelHost& host, Client* client, QWidget* parent);

    // Rebuilds the tree for a search text (may be empty) and the panel's flags.
    void fillList(const QString& text, int flags);
    void updateMarkerRow(const FileMarker& marker);
    // Makes the marker's row the only selected and the current row, telling nobody.
    void selectMarker(std::int64_t markerId);
    // Expands the marker's file, scrolls both rows into view and makes the marker's row current.
    void revealMarker(std::int64_t markerId);
    // The marker-list delete command: markers, a file's entry, or the file into the trash.
    void deleteSelection();
    void showSelectionInExplorer();
    // The texts and enabled state the marker-list context commands take for a clicked row.
    struct ContextCommandState
    {
        QString deleteText;
        bool deleteEnabled = false;
    };
    ContextCommandState contextCommandState(const QModelIndex& index);

    const FileMarker* entryForIndex(const QModelIndex& index, int* entryIndex) const;
    FileMarkerListModel* listModel() const { return model; }
    int iconWidth() const { return iconW; }
    QModelIndex rowOfMarker(std::int64_t markerId) const;
    bool searchActive() const { return searchIsActive; }

    // Null suppresses every client call and all selection handling.
    Client* client;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

private:
    void OnItemClicked(const QModelIndex& index);
    void OnDoubleClicked(const QModelIndex& index);
    void rememberExpansion(const QModelIndex& index, bool expanded);
    void handleSelection();
    MarkerPanelSession* sessionOfCurrentEntry();
    QIcon markerIcon(std::uint32_t rgb, int kind);
    int countSelectedMarkersOfFile(std::int64_t fileId);
    void setMarkerRowTexts(const FileMarker& marker, QStandardItem* symbol, QStandardItem* time,
                           QStandardItem* summary);

    MarkerPanelHost& host;
    FileMarkerData& markers;
    std::map<std::int64_t, QPersistentModelIndex> markerRows;
    bool searchIsActive = false;
    FileMarkerListModel* model;
    QHash<QPair<std::uint32_t, int>, QIcon> iconCache;
    std::map<std::int64_t, bool> expansionMemory;
    int iconW;
    int iconH;
    int lastPointerX = -1;
    bool buttonDown = false;
    QPersistentModelIndex pressedIndex;
    QTimer selectionTimer;
    // Counts the fills: a handler that calls out can tell whether the rows it held are gone.
    unsigned fillCount = 0;
};
