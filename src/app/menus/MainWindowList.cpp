// The Window menu's list of open documents, the File menu's recent files and the document
// tab's context menu.
#include "app/core/MainWindow.h"

#include "engine/control/facade/AppEngine.h"
#include "engine/control/session/FileSession.h"
#include "engine/control/session/FileSessionOperations.h"
#include "foundation/IO.h"
#include "foundation/StoredSettings.h"
#include "options/CommandIds.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

namespace MainWindowListDetail {

constexpr int WindowListSize = 10;
constexpr int RecentFileCount = 10;

// Gives the first ten sessions an entry "&<n> <name>" that activates their window.
class WindowActionsUpdater : public FileSessionOperation
{
public:
    // Keeps a reference to the window's own vector, not a copy, so an updater must not outlive it;
    // fillWindowList makes one on the stack for a single walk over the sessions.
    explicit WindowActionsUpdater(const std::vector<QAction*>& actions) : actions(actions) {}
    void apply(FileSession& session) override
    {
        // Sessions beyond the last action are counted but get no entry: with ten actions, the
        // eleventh session comes in with counter 10, fails this test and only raises the counter.
        if (counter < static_cast<int>(actions.size())) {
            QAction* action = actions[static_cast<size_t>(counter)];
            // The number goes in before the title, so a "%1" inside a title is left as it is. The
            // first session, titled "a.wav", becomes "&1 a.wav".
            action->setText(QStringLiteral("&%1 %2").arg(counter + 1).arg(session.title()));
            // The click handler finds the document by this serial number, not by its place in the
            // list.
            action->setData(session.windowSerialNumber());
            action->setVisible(true);
        }
        ++counter;
    }
    int counter = 0;

private:
    const std::vector<QAction*>& actions;
};

} // namespace MainWindowListDetail

// Makes a fixed set of hidden actions that are reused; fillWindowList only changes their text,
// data and visibility, so menus that hold them need no rebuilding.
void MainWindow::createWindowListActions()
{
    // A second call would append another ten actions to the same list.
    if (!m_windowListActions.empty())
        return;
    for (int i = 0; i < MainWindowListDetail::WindowListSize; ++i) {
        auto* action = new QAction(this);
        action->setVisible(false);
        connect(action, &QAction::triggered, this, [this, action]() {
            AppEngine* engine = AppEngine::global();
            // The number is read at the click, not captured here, so it is the one the latest
            // fillWindowList stored.
            if (engine && engine->hasImplementation() && engine->activateFileSessionByNumber(action->data().toInt()))
                refreshDocuments();
        });
        m_windowListActions.push_back(action);
    }
}

void MainWindow::addWindowListActions(QMenu* menu)
{
    for (QAction* action : m_windowListActions)
        menu->addAction(action);
}

void MainWindow::fillWindowList()
{
    // Stays 0 without a working engine, and the loop below then hides the whole list.
    int filled = 0;
    AppEngine* engine = AppEngine::global();
    if (engine && engine->hasImplementation()) {
        MainWindowListDetail::WindowActionsUpdater updater(m_windowListActions);
        engine->forEachFileSession(updater, false);
        filled = updater.counter;
    }
    // Hides entries left over from a longer list. With three sessions, entries 3 to 9 are hidden;
    // with twelve, the loop does not run.
    for (int i = filled; i < static_cast<int>(m_windowListActions.size()); ++i)
        m_windowListActions[static_cast<size_t>(i)]->setVisible(false);
}

void MainWindow::createRecentFileActions()
{
    if (!m_recentFileActions.empty())
        return;
    for (int i = 0; i < MainWindowListDetail::RecentFileCount; ++i) {
        auto* action = new QAction(this);
        action->setVisible(false);
        connect(action, &QAction::triggered, this, [this, action]() { openRecentFile(action); });
        m_recentFileActions.push_back(action);
    }
    // The new actions are hidden and empty until this first fill.
    updateRecentFileActions();
}

void MainWindow::addRecentFileActions(QMenu* menu)
{
    for (QAction* action : m_recentFileActions)
        menu->addAction(action);
}

void MainWindow::updateRecentFileActions()
{
    const QStringList files = StoredSettings::RecentFileList.read();
    // The stored list may be longer or shorter than the set of actions; the smaller count keeps
    // both indexes in range.
    const int shown = std::min(static_cast<int>(files.size()), static_cast<int>(m_recentFileActions.size()));
    for (int i = 0; i < static_cast<int>(m_recentFileActions.size()); ++i) {
        QAction* action = m_recentFileActions[static_cast<size_t>(i)];
        if (i < shown) {
            const QString path = QDir::toNativeSeparators(files[i]);
            action->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(QFileInfo(files[i]).fileName()));
            // The entry shows only the file name, so the full path travels in the data, where
            // openRecentFile reads it.
            action->setData(path);
            action->setVisible(true);
        } else {
            action->setVisible(false);
        }
    }
}

void MainWindow::openRecentFile(QAction* entry)
{
    if (!entry)
        return;
    const QString path = entry->data().toString();
    // The list stays as it is when the entry holds no path or when openFile reports success.
    if (path.isEmpty() || openFile(path, 0, 0))
        return;
    // A file that no longer opens goes from the list.
    QStringList files = StoredSettings::RecentFileList.read();
    files.removeAll(QDir::toNativeSeparators(path));
    StoredSettings::RecentFileList.write(files);
    // Renumbers what is left: when the second of three files goes, the third becomes "&2".
    updateRecentFileActions();
}

// Builds a new menu on each call, and the caller must delete it. The two actions made here belong
// to the window and are kept for the next call; deleting the menu does not delete them.
QMenu* MainWindow::createTabMenu()
{
    if (!m_closeOtherTabsAction) {
        m_closeOtherTabsAction = new QAction(tr("Close other tabs"), this);
        connect(m_closeOtherTabsAction, &QAction::triggered, this, [this]() { OnWindowCloseallbutactive(); });
    }
    if (!m_showInExplorerAction) {
        m_showInExplorerAction = new QAction(tr("Show in Explorer"), this);
        connect(m_showInExplorerAction, &QAction::triggered, this, [this]() {
            // Looked up at the click, so the one shared action serves whichever document is active
            // then. A document without a file path has no folder to show, and nothing happens.
            const DocumentView view = activeDocumentView();
            if (view && view.session && !view.session->filePathText().isEmpty())
                IO::showInExplorer(view.session->filePathText());
        });
    }
    auto* menu = new QMenu(this);
    for (Commands::Id id : {Commands::FileSave, Commands::FileClose})
        if (QAction* action = actionById(id))
            menu->addAction(action);
    menu->addAction(m_closeOtherTabsAction);
    menu->addAction(m_showInExplorerAction);
    menu->addSeparator();
    for (Commands::Id id : {Commands::WindowTilehorizontally, Commands::WindowTilevertically, Commands::WindowTilingOff,
                            Commands::WindowMovetabtootherpane})
        if (QAction* action = actionById(id))
            menu->addAction(action);
    return menu;
}

void MainWindow::showDocumentContextMenu(const QPoint& globalPosition)
{
    // The window is the menu's parent, so without this owner each right click would leave another
    // menu behind until the window goes.
    std::unique_ptr<QMenu> menu(createTabMenu());
    updateActions();
    // Returns only once the menu has closed, so the menu can be destroyed right after it.
    menu->exec(globalPosition);
}
