// The Window menu's list of open documents.
#include "app/core/MainWindow.h"

#include "Engine/engine/AppEngine.h"
#include "Engine/session/FileSession.h"
#include "Engine/session/FileSessionOperations.h"

#include <QAction>
#include <QMenu>

namespace MainWindowListDetail {

constexpr int WindowListSize = 10;

// Gives the first ten sessions an entry "&<n> <name>" that activates their window.
class WindowActionsUpdater : public FileSessionOperation
{
public:
    explicit WindowActionsUpdater(const std::vector<QAction*>& actions) : actions(actions) {}
    void apply(FileSession& session) override
    {
        if (counter < static_cast<int>(actions.size())) {
            QAction* action = actions[static_cast<size_t>(counter)];
            action->setText(QStringLiteral("&%1 %2").arg(counter + 1).arg(session.title()));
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

void MainWindow::createWindowListActions()
{
    if (!m_windowListActions.empty())
        return;
    for (int i = 0; i < MainWindowListDetail::WindowListSize; ++i) {
        auto* action = new QAction(this);
        action->setVisible(false);
        connect(action, &QAction::triggered, this, [this, action]() {
            AppEngine* engine = AppEngine::global();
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
    int filled = 0;
    AppEngine* engine = AppEngine::global();
    if (engine && engine->hasImplementation()) {
        MainWindowListDetail::WindowActionsUpdater updater(m_windowListActions);
        engine->forEachFileSession(updater, false);
        filled = updater.counter;
    }
    for (int i = filled; i < static_cast<int>(m_windowListActions.size()); ++i)
        m_windowListActions[static_cast<size_t>(i)]->setVisible(false);
}
