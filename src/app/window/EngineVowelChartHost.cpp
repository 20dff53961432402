#include "app/window/EngineVowelChartHost.h"

#include "app/core/LanguageManager.h"
#include "app/core/MainWindow.h"
#include "app/core/MainWindowBase.h"
#include "engine/control/facade/AppEngine.h"
#include "options/CommandIds.h"

#include <QLocale>
#include <QMenu>

EngineVowelChartHost::EngineVowelChartHost(MainWindowBase* mainWindow, AppEngine* appEngine)
    : window(mainWindow), engine(appEngine)
{
}

QAction* EngineVowelChartHost::actionById(Commands::Id command)
{
    return window ? window->actionById(command) : nullptr;
}

int EngineVowelChartHost::toolbarIconSize() const
{
    return iconSide;
}

void EngineVowelChartHost::updateActionStates(const std::vector<Commands::Id>&)
{
    if (auto* main = qobject_cast<MainWindow*>(window))
        main->updateGeneratorAndVowelChartActions();
    else if (window)
        window->updateActions();
}

void EngineVowelChartHost::showContextMenu(int kind, const QPoint& globalPosition, QWidget*, bool)
{
    if (!window)
        return;
    if (QMenu* menu = window->contextMenu(kind)) {
        window->prepareMenu(menu);
        menu->exec(globalPosition);
    }
}

bool EngineVowelChartHost::uiIsEnglish() const
{
    const LanguageManager* languages = LanguageManager::instance();
    return !languages || languages->effectiveLocale().language() == QLocale::English;
}

void EngineVowelChartHost::setVowelFormants(float f1, float f2, AppEngineListener* originator)
{
    engine->setVowelFormants(f1, f2, originator);
}

bool EngineVowelChartHost::startVowel()
{
    return engine->setToneGeneratorMode(1);
}

void EngineVowelChartHost::stopVowel()
{
    engine->stopToneGeneratorPlayer();
}
