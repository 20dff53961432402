#pragma once
// The form parts the export dialogs share: the dialog's frame of two group boxes side by side,
// "Check: all none" under a list, the output file box with its folder and file name rows, the
// button row at the foot, and the sizing of the folder and name controls. Each builds its widgets with the object names the
// dialogs' tests and style sheets look for.

class ClickableLabel;
class QBoxLayout;
class QCheckBox;
class QComboBox;
class QDialog;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLineEdit;
class QPoint;
class QPushButton;
class QRect;
class QString;
class QWidget;
class QVBoxLayout;
class SettingsCheckBox;

namespace ExportDialogRows {

// The dialog's column ("dialogLayout", 12 by 8 pixels from the edges) and, at its top, the row
// that holds the two group boxes.
struct DialogFrame {
    QDialog* dialog = nullptr;
    QVBoxLayout* dialogLayout = nullptr;
    QHBoxLayout* boxRow = nullptr;
};
DialogFrame dialogFrame(QDialog* dialog, const char* rowObjectName);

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

// The right-hand group box, added to the frame's row: a column holding a grid whose rows 0-4 are
// the output file rows; the caller adds the grid's further rows and the column's further items.
struct OutputFileBox {
    QGroupBox* box = nullptr;
    QVBoxLayout* column = nullptr;
    QGridLayout* grid = nullptr;
    OutputFileControls controls;
};
OutputFileBox addOutputFileBox(const DialogFrame& frame, const QString& title, const char* boxObjectName,
                               const QString& nameLabel, const char* fileNameObjectName);

// "keep dialog open", "Export Now", "Export with Hotkey", "Help" and "...", right-aligned.
ButtonControls addButtonRow(QBoxLayout* dialogLayout, QDialog* dialog);

// Once the dialog has its size: the folder and name controls wide enough for their texts, as far
// as the screen allows (a dialog already wider than the screen sets no minimum); then the name's
// base selected, so that typing replaces it and keeps the extension.
void fitOutputFileRows(QDialog* dialog, QComboBox* folder, QLineEdit* fileName);

// Where a window frame goes to sit centred on the available area: the frame, title bar included,
// is what has to stay on screen, so a frame larger than the area keeps its top left corner inside.
QPoint centredFramePosition(const QRect& frame, const QRect& available);

// The stored geometry, else (once the dialog is shown and has its frame) centred on its screen.
void placeOnScreen(QDialog* dialog);

} // namespace ExportDialogRows
