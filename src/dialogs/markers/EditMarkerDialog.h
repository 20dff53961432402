#pragma once
// The description editor below the marker list: a swatch with the marker's symbol, its time
// range and its full description. A marker of the current recording is edited in place and the
// change is recorded as one undoable command when the text loses the focus (Escape only drops
// the focus) or a colour is picked; markers of other files are shown read-only. Despite its name
// a plain widget. GUI thread only.

#include "engine/store/database/FileMarker.h"
#include "engine/control/facade/EngineListeners.h"

#include "widgets/ColorPanelButtons.h"

#include <QWidget>

#include <cstdint>

class MarkerPanelHost;
class QLabel;
class QTextEdit;

class EditMarkerDialog : public QWidget, public CustomUIListener, public ColorPanelButton::Client
{
    Q_OBJECT
public:
    EditMarkerDialog(MarkerPanelHost& host, QWidget* parent);

    // Shows a marker: the given one, else the current recording's marker of that id. With
    // commitFirst the pending edit is written first.
    void setMarker(std::int64_t markerId, const FileMarker* marker, bool commitFirst, bool takeFocus);
    void showNoMarker();
    // The swatch's choice (ColorPanelButton::Client), and the focus leaving the text: writes the
    // edit.
    void colorChanged() override;
    void customUIChanged() override;

    std::int64_t editedMarkerId() const { return markerId; }
    QTextEdit* textEdit() const { return edit; }
    ColorPanelButton* swatch() const { return swatchButton; }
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
    ColorPanelButton* swatchButton;
    QLabel* label;
};
