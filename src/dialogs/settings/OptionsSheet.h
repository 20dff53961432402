#pragma once
// The one "Settings" window: an icon list of pages on the left, the chosen page on the right and a
// Help button. Each page applies itself half a second after the user's last change and once more
// when the window closes; nothing is rolled back. The sheet hands the engine's device options to
// the device pages, passes device-change notices on and reloads every page when the options change
// from elsewhere. Its position and its last page are remembered. GUI thread only.

#include "foundation/ListenerList.h"
#include "dialogs/settings/DeviceOptionsDialog.h"
#include "engine/control/facade/EngineListeners.h"
#include "options-gui/BrisantoGraphOptions.h"

#include <QDialog>
#include <QString>

#include <map>
#include <vector>

class OptionsPage;
class OptionsSelectorWnd;
class QStackedWidget;

class OptionsSheet : public QDialog,
                     public DeviceOptionsDialogParent,
                     public DeviceChangeListener,
                     public Options::OptionsChangeListener
{
    Q_OBJECT

public:
    // Start-page ids that are no pages of their own.
    static constexpr int RememberedPage = 0;
    static constexpr int VowelChartOptions = 12;
    static constexpr int VibratoTab = 14;

    // Needs the running engine. startPage: a page id, 0 for the page shown last, 12 the advanced
    // page at its vowel-chart options, 14 the analysis-view page on its "Vibrato" tab; any other
    // id opens the first page.
    OptionsSheet(const QString& title, QWidget* parent, int startPage);
    ~OptionsSheet() override;

    // Whether a settings command with this start id has a page to open (0 always has one).
    static bool hasPageFor(int startPage);

    OptionsSelectorWnd* selector() const { return m_selector; }
    QStackedWidget* pageStack() const { return m_stack; }
    // Every page in creation order (the stack's and the selector's order).
    const std::vector<OptionsPage*>& pages() const { return m_pages; }
    // The page of a class, or null when the sheet has none.
    template <class Page>
    Page* page() const
    {
        for (OptionsPage* p : m_pages)
            if (auto* typed = dynamic_cast<Page*>(p))
                return typed;
        return nullptr;
    }
    // The stack index of a page id; -1 when the sheet has no such page.
    int indexOfPage(int id) const;
    // The help topic of the current page ("main_analyzer_settings"); empty when none.
    QString currentHelpTopic() const;
    const ListenerList<DeviceOptionsDialogListener>& devicePages() const { return m_devicePages; }

    // DeviceOptionsDialogParent
    DeviceOptionsManager& deviceOptions() override;
    const DeviceOptionsManager& deviceOptions() const override;
    void applyDeviceOptions(bool restart, const wchar_t* recordingFolder) override;
    void notifyDeviceOptionsChanged(DeviceOptionsDialogListener* sender) override;

    // DeviceChangeListener
    void onDeviceChange(bool devicesChanged, bool secondFlag) override;
    // Options::OptionsChangeListener: reloads every page with change tracking off.
    void onOptionsChanged() override;

public slots:
    void OnShowHelp();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;

private:
    struct CreatedPage
    {
        OptionsPage* page;
        int declared;  // the rank in which the pages are deleted, last first
    };

    void createPages();
    int startIndex(int startPage);
    void buildLayout();

    DeviceOptionsManager* m_deviceOptions = nullptr;
    ListenerList<DeviceOptionsDialogListener> m_devicePages;
    std::map<int, int> m_pageIndex;
    OptionsSelectorWnd* m_selector = nullptr;
    QStackedWidget* m_stack = nullptr;
    std::vector<OptionsPage*> m_pages;
    std::vector<CreatedPage> m_created;
    bool m_closing = false;
    // Set while the pages are reloaded, so that notices raised meanwhile start no second reload.
    bool m_reloading = false;
};
