#pragma once
// The description editor below the marker list: a swatch with the marker's symbol, its time
// range and its full description. A marker of the current recording is edited in place and the
// change is recorded as one undoable command when the text loses the focus (Escape only drops
// the focus) or a colour is picked; markers of other files are shown read-only. Despite its name
// a plain widget. GUI thread only.

#include "Engine/audio/EngineListeners.h"
#include "Engine/database/FileMarker.h"

#include <QToolButton>
#include <QWidget>

#include <cstdint>

class MarkerPanelHost;
class QLabel;
class QTextEdit;

// The marker's colour and symbol as the editor shows them. colorCode is the RGB, or the marker's
// own negative code for the fixed symbols.
class MarkerSwatch : public QToolButton
{
    Q_OBJECT
public:
    explicit MarkerSwatch(QWidget* parent);
    void setColor(std::int32_t code, int kind);
    std::int32_t colorCode() const { return code_; }
    int symbolKind() const { return kind_; }
    int iconStripId = 5;
    QColor backgroundColor;

private:
    std::int32_t code_ = 0;
    int kind_ = 0;
};

class EditMarkerDialog : public QWidget, public CustomUIListener
{
    Q_OBJECT
public:
    EditMarkerDialog(MarkerPanelHost& host, QWidget* parent);

    // Shows a marker: the given one, else the current recording's marker of that id. With
    // commitFirst the pending edit is written first.
    void setMarker(std::int64_t markerId, const FileMarker* marker, bool commitFirst, bool takeFocus);
    void showNoMarker();
    // The swatch's choice, and the focus leaving the text: writes the edit.
    void colorChanged();
    void customUIChanged() override;

    std::int64_t editedMarkerId() const { return markerId; }
    QTextEdit* textEdit() const { return edit; }
    MarkerSwatch* swatch() const { return swatchButton; }
    QLabel* rangeLabel() const { return label; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyColors();

    MarkerPanelHost& host;
    std::int64_t markerId = 0;
    FileMarkerProperties snapshot;
    bool committing = false;
    QTextEdit* edit;
    MarkerSwatch* swatchButton;
    QLabel* label;
};
