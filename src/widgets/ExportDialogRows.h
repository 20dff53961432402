#pragma once
// The rows the export dialogs share: "Check: all none" under a list, the output folder and file
// name rows, and the button row at the foot. Each builds its widgets with the object names the
// dialogs' tests and style sheets look for.

class ClickableLabel;
class QBoxLayout;
class QCheckBox;
class QComboBox;
class QDialog;
class QGridLayout;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QString;
class QWidget;
class SettingsCheckBox;

namespace ExportDialogRows {

// "Check:" followed by the bold links "all" and "none".
QHBoxLayout* checkAllNoneRow(QWidget* parent, ClickableLabel*& all, ClickableLabel*& none, const char* allName,
                             const char* noneName);

struct OutputFileControls {
    QComboBox* folder = nullptr;               // m_outputFolderControl, editable
    QPushButton* selectFolder = nullptr;       // m_selectOutputFolderControl
    QCheckBox* useRecordingFolder = nullptr;   // m_useRecordingFolderControl
    SettingsCheckBox* openDestFolder = nullptr; // m_openDestFolder
    QLineEdit* fileName = nullptr;             // named by the caller
    QPushButton* selectFileName = nullptr;     // m_selectFilenameControl
    QCheckBox* useRecordingName = nullptr;     // m_useFilenameControl
};

// Rows 0-4 of a three-column grid: the folder with its browse button, the folder options, a gap,
// the file name with its browse button and "use name of current recording".
OutputFileControls addOutputFileRows(QGridLayout* grid, QWidget* box, const QString& nameLabel,
                                     const char* fileNameObjectName);

struct ButtonControls {
    SettingsCheckBox* keepDialogOpen = nullptr;
    QPushButton* exportNow = nullptr;        // the default button
    QPushButton* exportWithHotkey = nullptr;
    QPushButton* help = nullptr;
    QPushButton* more = nullptr;             // "..."
};

// "keep dialog open", "Export Now", "Export with Hotkey", "Help" and "...", right-aligned.
ButtonControls addButtonRow(QBoxLayout* dialogLayout, QDialog* dialog);

} // namespace ExportDialogRows
