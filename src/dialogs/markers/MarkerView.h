#pragma once
// The "Files / Markers" dock: a toolbar with the marker commands and the search field, the
// file/marker tree and, below it, the description editor and the scope buttons (current, open,
// all recordings). It refills the tree when the search or the scope changes and on every marker
// notification while it is shown, and turns the tree's clicks into marker selection, jumps and
// compare overlays. The main window creates one and docks it. GUI thread only, except
// onMarkersChanged, which may be called from any thread.

#include "engine/control/facade/EngineListeners.h"
#include "dialogs/markers/FileMarkerListCtrl.h"
#include "widgets/SearchBoxEdit.h"

#include <QDockWidget>
#include <QStringList>

#include <cstdint>
#include <string>

class EditMarkerDialog;
class MarkerPanelHost;
class QMainWindow;
class QRadioButton;
class QSplitter;
class QToolButton;

class MarkerView : public QDockWidget,
                   public CustomUIListener,
                   public FileMarkerListener,
                   public FileMarkerListCtrl::Client,
                   public SearchBoxEdit::Client
{
    Q_OBJECT
public:
    // host is not owned and must outlive the dock.
    MarkerView(QMainWindow* mainWindow, MarkerPanelHost& host);
    ~MarkerView() override;

    // CustomUIListener
    void customUIChanged() override {}

    // FileMarkerListener
    void onMarkersChanged() override;
    void onMarkerChanged(FileMarker* marker) override;
    void onMarkerSelected(std::int64_t markerId, bool showPanel) override;

    // FileMarkerListCtrl::Client
    void onSelectionCleared() override;
    void onCurrentEntryChanged(const FileMarker* marker, int count, const FrameRange& range, bool isFileRow) override;
    void onActivateEntry(int index, bool isFileRow, bool zoom) override;
    void onShowEntry(int index, bool editOnly) override;
    void onCompareToggled(const FileMarker& marker, bool on, int index) override;

    // SearchBoxEdit::Client
    void onRecentSearchChosen(const QString& text, int flags) override;
    void onDoSearch(const QString& text) override;

    QByteArray saveSplitterState() const;
    void restoreSplitterState(const QByteArray& state);
    QStringList recentSearches() const { return QStringList(); }
    void setRecentSearches(const QStringList&) {}
    void showFolderOfSelection();

    // True while the tree would be seen: always before the main window has finished starting,
    // afterwards only while the dock is visible and not covered by another tab.
    bool isShownOnScreen() const;

    FileMarkerListCtrl* tree() const { return markerTree; }
    SearchBoxEdit* searchField() const { return searchBox; }
    EditMarkerDialog* editor() const { return markerEditor; }
    QRadioButton* scopeButton(int filter) const;
    int fileFilter() const { return filter; }
    int lastSearchFlags() const { return searchFlags; }
    QString lastSearchText() const { return QString::fromStdWString(searchText); }

public slots:
    void onChangeFlags(int flags) override;
    void onChangeFilter(int newFilter) override;
    void slotOnChangeFilter();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Every refill goes through here. mode 16 keeps the stored field flags.
    void updateList(const QString& text, int mode, bool useStoredText);
    void refreshOnGuiThread();

    MarkerPanelHost& host;
    QSplitter* splitter = nullptr;
    SearchBoxEdit* searchBox = nullptr;
    FileMarkerListCtrl* markerTree = nullptr;
    int searchFlags = 0;
    int filter = 2;
    std::wstring searchText;
    QRadioButton* currentRadio = nullptr;
    QRadioButton* openRadio = nullptr;
    QRadioButton* allRadio = nullptr;
    EditMarkerDialog* markerEditor = nullptr;
};
