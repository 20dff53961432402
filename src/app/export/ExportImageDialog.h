#pragma once
// The "Export Screenshot" tool window: which part of the main window is captured (the whole
// window or chosen document views), where the image goes and how it is named; it exports at once
// or stores the choice for the screenshot key. It edits the engine's image export record in
// place. At most one exists; it deletes itself when closed. GUI thread only.

#include "engine/control/facade/EngineListeners.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "widgets/RecentList.h"

#include <QDialog>
#include <QPointer>
#include <QRect>

#include <memory>

class ClickableLabel;
class ExportFileNamesController;
class FileSession;
class MainView;
class MainWindow;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QVBoxLayout;
class SettingsCheckBox;

class ExportImageDialog : public QDialog, public AppEngineListener, public Options::OptionsChangeListener
{
    Q_OBJECT
public:
    // Brings the open dialog to the front, or opens a new one over the main window; then the
    // size read-out is refreshed once control is back in the event loop.
    static void showDialog();
    // The open dialog, or null.
    static ExportImageDialog* instance();

    explicit ExportImageDialog(QWidget* parent);
    ~ExportImageDialog() override;

    // The area rows' window kinds and bits, in list order (the separator not included).
    struct AreaRow
    {
        int windowKind;
        uint32_t bit;
    };

    void updateSizeDisplay();

    // The form.
    QVBoxLayout* dialogLayout = nullptr;
    QGroupBox* groupBox_ExportArea = nullptr;
    QRadioButton* m_exportEntireWindowControl = nullptr;
    QCheckBox* m_includeMenu = nullptr;
    QRadioButton* m_exportSelectedViewsControl = nullptr;
    QListWidget* m_exportAreasControl = nullptr;
    ClickableLabel* m_checkAllLabel = nullptr;
    ClickableLabel* m_checkNoneLabel = nullptr;
    QLineEdit* m_originalSizeControl = nullptr;
    QPushButton* m_setSizeControl = nullptr;
    QGroupBox* groupBox_OutputFiles = nullptr;
    QComboBox* m_outputFolderControl = nullptr;
    QPushButton* m_selectOutputFolderControl = nullptr;
    QCheckBox* m_useRecordingFolderControl = nullptr;
    SettingsCheckBox* m_openDestFolder = nullptr;
    QLineEdit* m_imageNameCtrl = nullptr;
    QPushButton* m_selectFilenameControl = nullptr;
    QCheckBox* m_useFilenameControl = nullptr;
    QLabel* label_6 = nullptr;
    QRadioButton* m_typeImage = nullptr;
    QRadioButton* m_typeVideo = nullptr;
    QLabel* label_5 = nullptr;
    QComboBox* m_videoFrameRate = nullptr;
    SettingsCheckBox* m_keepDialogOpen = nullptr;
    QPushButton* m_exportNowButton = nullptr;
    QPushButton* m_exportWithHotkeyButton = nullptr;
    QPushButton* m_helpButtonWin = nullptr;
    QPushButton* m_helpButtonMac = nullptr;

protected:
    bool event(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

    void onFileSessionClosing(FileSession* session) override;
    void onActiveFileSessionChanged(FileSession* session) override;
    void onFileSessionLoaded(FileSession* session) override;
    void onFileSessionSaved(FileSession* session) override;
    void onOptionsChanged() override;

private:
    void setupUi();
    void initControls();
    void fillAreaList(uint32_t mask);
    void storeAreaSelection();
    void storeOptions(bool video);
    void exportImage(bool now, bool video);
    void onClickedExportWithHotkey();
    void onClickedSetSize();
    void onClickedCheckAll();
    void onClickedCheckNone();
    void checkAllRows(bool checked);
    MainWindow* mainWindow() const;

    MainView* view = nullptr;
    RecentList recentFolders;
    QRect captureRect;
    std::unique_ptr<ExportFileNamesController> controller;
};

// Tells which key takes a screenshot with the stored settings and asks whether the mouse cursor
// goes into the picture. Modal, one run.
class ExportHotkeyDialog : public QDialog
{
    Q_OBJECT
public:
    ExportHotkeyDialog(QWidget* parent, const QString& hotkey, bool captureCursor);
    bool captureCursor() const;

    QLabel* label = nullptr;
    QCheckBox* m_captureCursorControl = nullptr;
};
