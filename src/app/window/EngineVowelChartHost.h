#pragma once
// The vowel chart dock's view of the running program: the main window's actions and context
// menus, the user-interface language and the engine's tone generator. GUI thread only.

#include "dialogs/vowelchart/VowelChartHost.h"

class AppEngine;
class MainWindowBase;

class EngineVowelChartHost : public VowelChartHost
{
public:
    // window and engine outlive the host.
    EngineVowelChartHost(MainWindowBase* window, AppEngine* engine);

    QAction* actionById(Commands::Id command) override;
    int toolbarIconSize() const override;
    void updateActionStates(const std::vector<Commands::Id>& commands) override;
    void showContextMenu(int kind, const QPoint& globalPosition, QWidget* widget, bool withDeleteRuler) override;
    bool uiIsEnglish() const override;
    void setVowelFormants(float f1, float f2, AppEngineListener* originator) override;
    bool startVowel() override;
    void stopVowel() override;
    void setIconSize(int side) { iconSide = side; }

private:
    MainWindowBase* window;
    AppEngine* engine;
    int iconSide = 16;
};
