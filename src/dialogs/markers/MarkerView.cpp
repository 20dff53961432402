#include "dialogs/markers/MarkerView.h"

#include "engine/store/database/FileMarker.h"
#include "dialogs/markers/EditMarkerDialog.h"
#include "dialogs/markers/MarkerPanelHost.h"
#include "foundation/CrossThreadCall.h"
#include "foundation/ScreenScale.h"
#include "options/SearchHistoryData.h"
#include "widgets/IconTiles.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMainWindow>
#include <QMenu>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

MarkerView::MarkerView(QMainWindow* mainWindow, MarkerPanelHost& panelHost)
    : QDockWidget(mainWindow)
    , host(panelHost)
{
    filter = SearchHistoryData::scopeOfFlags(host.searchHistory().flags);

    auto* inner = new QMainWindow(nullptr);
    inner->setContextMenuPolicy(Qt::NoContextMenu);
    inner->setIconSize(QSize(host.toolbarIconSize(), host.toolbarIconSize()));
    splitter = new QSplitter(Qt::Vertical, inner);
    splitter->setChildrenCollapsible(false);
    inner->setCentralWidget(splitter);

    auto* toolbar = new QToolBar(inner);
    toolbar->setMovable(false);
    QAction* deleteAction = host.actionById(Commands::MarkerDelete);
    for (Commands::Id id : {Commands::MarkerDelete, Commands::MarkerPrevious, Commands::MarkerNext})
        if (QAction* action = host.actionById(id))
            toolbar->addAction(action);
    searchBox = new SearchBoxEdit(toolbar, &host.searchHistory());
    searchBox->setClient(this);
    toolbar->addWidget(searchBox);

    auto* addButton = new QToolButton(toolbar);
    addButton->setIcon(lazyIconTile(5, 0));
    addButton->setPopupMode(QToolButton::MenuButtonPopup);
    if (QAction* add = host.actionById(Commands::MarkerAdd))
        connect(addButton, &QToolButton::clicked, add, &QAction::trigger);
    auto* addMenu = new QMenu(addButton);
    for (Commands::Id id : {Commands::MarkerThumbUp, Commands::MarkerThumbDown})
        if (QAction* action = host.actionById(id))
            addMenu->addAction(action);
    addButton->setMenu(addMenu);
    QAction* before = deleteAction ? deleteAction : (toolbar->actions().isEmpty() ? nullptr : toolbar->actions().front());
    if (before)
        toolbar->insertWidget(before, addButton);
    else
        toolbar->addWidget(addButton);
    inner->addToolBar(toolbar);

    markerTree = new FileMarkerListCtrl(host, this, splitter);
    markerTree->setMinimumHeight(100);
    splitter->addWidget(markerTree);
    splitter->setStretchFactor(0, 10);

    auto* pane = new QFrame(splitter);
    pane->setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
    auto* paneLayout = new QVBoxLayout(pane);
    paneLayout->setSpacing(1);
    paneLayout->setContentsMargins(0, 0, 0, 0);
    markerEditor = new EditMarkerDialog(host, pane);
    markerEditor->setMinimumHeight(100);
    markerEditor->swatch()->setIconStripId(FileMarkerListCtrl::IconStripId);
    paneLayout->addWidget(markerEditor);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(tr("Show Files:"), pane));
    currentRadio = new QRadioButton(tr("current"), pane);
    openRadio = new QRadioButton(tr("open"), pane);
    allRadio = new QRadioButton(tr("all"), pane);
    currentRadio->setChecked(filter == 0);
    openRadio->setChecked(filter == 1);
    allRadio->setChecked(filter == 2);
    row->addWidget(currentRadio);
    row->addWidget(openRadio);
    row->addSpacing(static_cast<int>(10 * ScreenScale::instance().factorX()));
    row->addWidget(allRadio);
    row->addStretch();
    row->setSpacing(static_cast<int>(4 * ScreenScale::instance().factorX()));
    for (QRadioButton* radio : {currentRadio, openRadio, allRadio})
        connect(radio, &QRadioButton::toggled, this, &MarkerView::slotOnChangeFilter);
    paneLayout->addLayout(row);
    splitter->addWidget(pane);
    splitter->setStretchFactor(1, 0);

    const QString title = tr("Files / Markers");
    markerTree->setWindowTitle(title);
    splitter->setWindowTitle(title);
    inner->setWindowTitle(title);
    setWindowTitle(title);
    setObjectName(QStringLiteral("FileMarkerList"));
    inner->setParent(this);
    setWidget(inner);

    host.addFileMarkerListener(this);
    connect(this, &QDockWidget::visibilityChanged, this, [this](bool) { onMarkersChanged(); });
}

MarkerView::~MarkerView()
{
    host.removeFileMarkerListener(this);
    // The search field outlives this object while Qt deletes the children: a focused field then
    // loses the focus and finishes its edit, which must not reach the half-destroyed list.
    if (searchBox) {
        searchBox->setClient(nullptr);
        searchBox->blockSignals(true);
    }
}

QRadioButton* MarkerView::scopeButton(int which) const
{
    return which == 0 ? currentRadio : which == 1 ? openRadio : allRadio;
}

bool MarkerView::isShownOnScreen() const
{
    if (!host.startupCompleted())
        return true;
    return isVisible() && !visibleRegion().isEmpty();
}

void MarkerView::updateList(const QString& text, int mode, bool useStoredText)
{
    if (host.markerListBusy())
        return;
    if (mode == 0)
        mode = 1;
    else if (mode == 16)
        mode = searchFlags;
    searchFlags = mode;
    QString search;
    if (useStoredText) {
        search = QString::fromStdWString(searchText);
    } else {
        searchText = text.toStdWString();
        search = text;
    }
    const int fieldBits = mode & ~12;
    const int flags = static_cast<int>(SearchHistoryData::scopeBits(filter)) | fieldBits;
    markerTree->client = nullptr;
    markerTree->fillList(search, flags);
    // Nothing in the current or open recordings: show what all recordings have, leaving the
    // chosen scope as it is.
    if (!search.isEmpty() && host.markerTemplates().markers.empty() && filter != 2)
        markerTree->fillList(search, fieldBits);
    markerTree->client = this;
    std::int64_t active = 0;
    if (host.hasActiveFileSession())
        if (MarkerPanelSession* session = host.currentFileSession())
            active = session->fileMarkers().currentId;
    markerEditor->setMarker(active, nullptr, true, false);
}

void MarkerView::slotOnChangeFilter()
{
    int chosen = filter;
    if (currentRadio->isChecked())
        chosen = 0;
    else if (openRadio->isChecked())
        chosen = 1;
    else if (allRadio->isChecked())
        chosen = 2;
    onChangeFilter(chosen);
}

void MarkerView::onChangeFilter(int newFilter)
{
    if (newFilter == filter)
        return;
    filter = newFilter;
    host.searchHistory().setScope(newFilter);
    updateList(QString(), 16, true);
}

void MarkerView::onDoSearch(const QString& text)
{
    updateList(text, searchBox->searchFlags(), false);
}

void MarkerView::onRecentSearchChosen(const QString& text, int flags)
{
    updateList(text, flags, false);
}

void MarkerView::onChangeFlags(int flags)
{
    QString text = searchBox->text();
    if (text.isEmpty()) {
        const QModelIndex row = searchBox->popupList()->listView()->currentIndex();
        if (row.isValid()) {
            text = row.data(Qt::DisplayRole).toString();
            const QSignalBlocker block(searchBox);
            searchBox->setText(text);
        }
    }
    if (!text.isEmpty())
        updateList(text, flags, false);
}

void MarkerView::onMarkersChanged()
{
    if (QThread::currentThread() != thread()) {
        // Only ever refilled on the GUI thread; a call from elsewhere is queued there.
        CrossThreadCall::post(this, [this] { refreshOnGuiThread(); });
        return;
    }
    refreshOnGuiThread();
}

void MarkerView::refreshOnGuiThread()
{
    if (!isShownOnScreen())
        return;
    updateList(QString(), 16, false);
}

void MarkerView::showEvent(QShowEvent* event)
{
    QDockWidget::showEvent(event);
    onMarkersChanged();
}

void MarkerView::onMarkerChanged(FileMarker* marker)
{
    if (marker && isShownOnScreen())
        markerTree->updateMarkerRow(*marker);
}

void MarkerView::onMarkerSelected(std::int64_t markerId, bool showPanel)
{
    if (showPanel) {
        setVisible(true);
        raise();
    }
    // A panel brought up just now may not be laid out yet; the marker is shown all the same.
    if (!showPanel && !isShownOnScreen())
        return;
    markerEditor->setMarker(markerId, nullptr, true, showPanel);
    markerTree->client = nullptr;
    markerTree->revealMarker(markerId);
    markerTree->client = this;
}

void MarkerView::onSelectionCleared()
{
    for (MarkerPanelSession* session : host.fileSessions())
        session->deselectAllMarkers();
    host.notifyMarkersChanged(this);
}

void MarkerView::onCurrentEntryChanged(const FileMarker* marker, int count, const FrameRange& range, bool isFileRow)
{
    if (marker && host.isFileOpen(marker->fileId)) {
        FileMarker copy = *marker;
        const void* originator = nullptr;
        MarkerPanelSession* current = host.currentFileSession();
        if (current && current->fileId() == copy.fileId)
            originator = this;
        else
            host.activateFileSessionByFileId(copy.fileId);
        markerEditor->setMarker(0, &copy, true, false);
        if (isFileRow) {
            markerTree->selectMarker(copy.id);
            return;
        }
        host.setActiveMarker(copy.id, originator, false, false);
        if (count > 1)
            copy.range = range;
        if (copy.color != kMarkerCodeDescription)
            if (MarkerPanelSession* session = host.currentFileSession())
                session->jumpToMarker(copy, count > 1, count > 1, originator != nullptr);
        return;
    }
    if (marker) {
        const FileMarker copy = *marker;
        markerEditor->setMarker(0, &copy, true, false);
    }
    host.notifyMarkersChanged(this);
}

void MarkerView::onActivateEntry(int index, bool, bool zoom)
{
    FileMarkerData& list = host.markerTemplates();
    if (index < 0 || index >= static_cast<int>(list.markers.size()))
        return;
    FileMarker copy = list.markers[static_cast<std::size_t>(index)];
    bool newlyOpened = false;
    if (!host.openMarkerFile(copy, newlyOpened) || !host.hasActiveFileSession())
        return;
    if (newlyOpened) {
        markerEditor->setMarker(0, &copy, true, false);
        host.setActiveMarker(copy.id, nullptr, false, true);
    }
    if (MarkerPanelSession* session = host.currentFileSession())
        session->jumpToMarker(copy, zoom, true, !newlyOpened);
}

void MarkerView::onShowEntry(int index, bool editOnly)
{
    FileMarkerData& list = host.markerTemplates();
    if (index < 0 || index >= static_cast<int>(list.markers.size()))
        return;
    const FileMarker copy = list.markers[static_cast<std::size_t>(index)];
    if (editOnly) {
        markerEditor->setMarker(0, &copy, true, false);
        host.notifyMarkersChanged(this);
    } else {
        onCurrentEntryChanged(&copy, 1, copy.range, false);
    }
}

void MarkerView::onCompareToggled(const FileMarker& marker, bool on, int)
{
    FileMarker copy = marker;
    if (on) {
        if (!host.markerTemplates().fileInfo(copy.fileId).isOpen) {
            bool newlyOpened = false;
            host.openMarkerFile(copy, newlyOpened);
        }
        host.setActiveMarker(copy.id, nullptr, false, true);
    }
    host.storeMarker(copy, this, on);
}

QByteArray MarkerView::saveSplitterState() const
{
    return splitter->saveState();
}

void MarkerView::restoreSplitterState(const QByteArray& state)
{
    if (!state.isEmpty())
        splitter->restoreState(state);
    splitter->setChildrenCollapsible(false);
}

void MarkerView::showFolderOfSelection()
{
    markerTree->showSelectionInExplorer();
}
