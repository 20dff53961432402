#pragma once
// The "Analyzer View" page: a tab widget of settings pages, "Acoustic" first. Change tracking and
// reloads reach every tab; each tab applies itself on its own timer, and the page applies all of
// them when the sheet closes. The current tab is remembered in "activeAnalyzerViewTab".
// GUI thread only.

#include "dialogs/settings/OptionsPage.h"

#include <QString>

class AnalyzerOutputOptionsDialog;
class QLabel;
class QTabWidget;

namespace Ui {

struct AnalyzerViewSettingsParent
{
    void setupUi(QWidget* page);

    QLabel* m_titleLabel = nullptr;
    QTabWidget* m_tabWidget = nullptr;
    AnalyzerOutputOptionsDialog* m_acousticSettings = nullptr;
};

} // namespace Ui

class AnalyzerViewSettingsParent : public OptionsPage, public Ui::AnalyzerViewSettingsParent
{
    Q_OBJECT

public:
    explicit AnalyzerViewSettingsParent(QWidget* parent);
    ~AnalyzerViewSettingsParent() override;

    void setChangeTracking(bool on) override;
    void updateFromSettings() override;
    // Applies the tabs in the order "Acoustic", "Peaks", "EGG", "Vibrato".
    void OnOK() override;

    // Makes the "Vibrato" tab current (nothing without one).
    void showVibratoTab();
    // "main_egg_display" on the "EGG" tab, "main_analyzer_output" on the others.
    QString helpTopic() const;

private:
    // The tab of that object name, or null.
    QWidget* tab(const char* objectName) const;
};
