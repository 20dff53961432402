#pragma once
// The modeless "Export Data to Spreadsheet" tool window. It edits a copy of the engine's data
// export record, shows the names of the files an export would write for the current recording,
// and writes the copy back before every export and when it closes. At most one exists; it
// deletes itself on close. GUI thread only.

#include "engine/control/facade/EngineListeners.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/ExportOptions.h"
#include "widgets/RecentList.h"

#include <QDialog>

#include <functional>
#include <memory>

class ClickableLabel;
class ExportFileNamesController;
class FileSession;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class SettingsCheckBox;

class ExportDataDialog : public QDialog, public AppEngineListener, public Options::OptionsChangeListener
{
    Q_OBJECT
public:
    explicit ExportDataDialog(QWidget* parent);
    ~ExportDataDialog() override;

    // The open dialog, or null.
    static ExportDataDialog* instance;
    // Raises the open dialog (restored when minimised) or makes one over parent and shows it.
    static void showExportDataDialog(QWidget* parent);
    // Opens a help page by name; the application installs it (none: the help button does nothing).
    static void setHelpPageOpener(std::function<void(const QString&)> opener);

    // AppEngineListener
    void onSelectionDragged() override;
    void onAnalyzersInitialized() override;
    void onFileSessionClosing(FileSession* session) override;
    void onActiveFileSessionChanged(FileSession* session) override;
    void onCursorOrSelectionChanged(FileSession* session) override;
    void onFileSessionLoaded(FileSession* session) override;
    void onFileSessionSaved(FileSession* session) override;
    // Options::OptionsChangeListener
    void onOptionsChanged() override;

    void done(int result) override;

    const Options::ExportDataOptions& dialogOptions() const { return options; }
    FileSession* currentSession() const { return session; }

    // The form.
    QGroupBox* m_exportDataGroupBox = nullptr;
    QTabWidget* m_exportContentWidget = nullptr;
    QWidget* m_exportContentWidgetPage1 = nullptr;
    QWidget* m_exportContentWidgetPage2 = nullptr;
    QListWidget* m_exportLongTermContentList = nullptr;
    ClickableLabel* m_checkLongTermAll = nullptr;
    ClickableLabel* m_checkLongTermNone = nullptr;
    QButtonGroup* m_longTermRangeButtonGroup = nullptr;
    QRadioButton* m_radioSelectedRange = nullptr;
    QLabel* m_selectedRangeLabel = nullptr;
    QRadioButton* m_radioVisibleRange = nullptr;
    QLabel* m_visibleRangeLabel = nullptr;
    QRadioButton* m_radioEntireRecording = nullptr;
    QLabel* m_entireRangeLabel = nullptr;
    QListWidget* m_exportShortTermContentList = nullptr;
    ClickableLabel* m_checkShortTermAll = nullptr;
    ClickableLabel* m_checkShortTermNone = nullptr;
    QLabel* m_timePositionLabel = nullptr;
    QCheckBox* m_visibleFreqRangeOnly = nullptr;
    QCheckBox* m_joinExportedAudio = nullptr;
    QGroupBox* m_outputFileGroupBox = nullptr;
    QComboBox* m_outputFolderControl = nullptr;
    QPushButton* m_selectOutputFolderControl = nullptr;
    QCheckBox* m_useRecordingFolderControl = nullptr;
    SettingsCheckBox* m_openDestFolder = nullptr;
    QLineEdit* m_fileNameCtrl = nullptr;
    QPushButton* m_selectFilenameControl = nullptr;
    QCheckBox* m_useFilenameControl = nullptr;
    QComboBox* m_nameFormat = nullptr;
    QCheckBox* m_addChart = nullptr;
    QCheckBox* m_chartsUseCurrentScaleRanges = nullptr;
    QComboBox* m_chartSize = nullptr;
    QLabel* m_sheetFileLabel = nullptr;
    QCheckBox* m_saveAudio = nullptr;
    QLabel* m_audioFileLabel = nullptr;
    SettingsCheckBox* m_keepDialogOpen = nullptr;
    QPushButton* m_exportNowButton = nullptr;
    QPushButton* m_exportWithHotkeyButton = nullptr;
    QPushButton* m_helpButtonWin = nullptr;
    QPushButton* m_helpButtonMac = nullptr;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void setupUi();
    void connectControls();
    void initControls();
    void fillNameFormatCombo();
    void fillLongTermContentList();
    void fillShortTermContentList();
    // Greys out the short-term items that have nothing to export now, the reason in their tip.
    void updateShortTermAvailability();
    void readContentLists();
    void updateRangeLabels();
    Options::ExportDataOptions::ExportDataContext makeExportContext() const;
    void updateExportedFileLabels();
    void refreshFromSession();
    void storeOptions();
    void startExport(bool now);
    void exportWithHotkey();
    void setAllChecked(QListWidget* list, bool checked);
    void fixListHeight(QListWidget* list, bool withScrollBar);

    FileSession* session = nullptr;
    Options::ExportDataOptions options;
    RecentList recentFolders{StoredSettings::ExportDataOutputFolders, 10};
    bool initialised = false;
    bool statisticsNamed = false;
    std::unique_ptr<ExportFileNamesController> controller;
};
