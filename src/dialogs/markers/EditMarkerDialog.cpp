/*
 * Shows one marker at a time and writes edits back to the active session. setMarker loads the
 * text, symbol and time range and keeps a snapshot of the marker's properties; colorChanged later
 * compares the controls with that snapshot and, if they differ, changes the marker and hands the
 * session the old state. Losing the focus and picking a colour both end in colorChanged. markerId
 * separates the two modes: 0 means that what is shown can't be written back, as with the hint text
 * or a marker of another file.
 */
#include "dialogs/markers/EditMarkerDialog.h"

#include "engine/store/database/MarkerTimeText.h"
#include "dialogs/markers/MarkerPanelHost.h"
#include "foundation/FrameNumberFormatter.h"
#include "foundation/ScreenScale.h"
#include "options/ColorTable.h"
#include "options-gui/QColorForms.h"
#include "widgets/IconTiles.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

EditMarkerDialog::EditMarkerDialog(MarkerPanelHost& panelHost, QWidget* parent) : QWidget(parent), host(panelHost)
{
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(1);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout;
    top->setSpacing(0);
    swatchButton = new ColorPanelButton(this, this);
    label = new QLabel(this);
    label->setAutoFillBackground(true);
    swatchButton->setAutoFillBackground(true);
    top->addWidget(swatchButton);
    top->addWidget(label, 1);
    layout->addLayout(top);
    edit = new QTextEdit(this);
    // Tab moves on to the next widget instead of inserting a tab, and so commits like any other
    // loss of focus.
    edit->setTabChangesFocus(true);
    edit->setAcceptRichText(false);
    edit->installEventFilter(this);
    layout->addWidget(edit);
    applyColors();
    showNoMarker();
}

void EditMarkerDialog::applyColors()
{
    const QColor background = tableQColor(81);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, tableQColor(82));
    label->setPalette(palette);
    swatchButton->setPalette(palette);
    // The mask keeps the low 24 bits and drops whatever the table entry holds in its top byte.
    swatchButton->setBackgroundColor(ColorTable::color(81) & 0xFFFFFFu);
}

void EditMarkerDialog::customUIChanged()
{
    applyColors();
}

void EditMarkerDialog::showNoMarker()
{
    // With id 0, colorChanged returns early, so the hint below can't end up as the text of a
    // marker.
    markerId = 0;
    snapshot = FileMarkerProperties();
    edit->setPlainText(tr("Click on a file marker to edit its text here."));
    edit->setEnabled(false);
    label->clear();
    swatchButton->hide();
}

void EditMarkerDialog::setMarker(std::int64_t id, const FileMarker* given, bool commitFirst, bool takeFocus)
{
    // Has to run while markerId, the text and the snapshot still belong to the previous marker;
    // the code below replaces all three.
    if (commitFirst)
        colorChanged();
    if (given)
        id = given->id;
    FileMarkerData& engineList = host.markerTemplates();
    const FileMarker* shown = nullptr;
    bool editable = false;
    QString rangeText;
    MarkerPanelSession* session = host.hasActiveFileSession() ? host.currentFileSession() : nullptr;
    if (session && id != 0) {
        // The session's own entry wins over the given one: an editable marker is shown in its live
        // state, and the given one then supplies just the id.
        if (const FileMarker* own = session->fileMarkers().findMarker(id)) {
            shown = own;
            editable = true;
            FrameNumberFormatter formatter(0.0, false, true);
            formatter.setType(engineList.fileInfo(own->fileId).timeFormat);
            rangeText = formatTimeRange(own->range, session->frameDuration(), formatter, true, 2);
        }
    }
    if (!shown) {
        if (!given) {
            showNoMarker();
            return;
        }
        shown = given;
        rangeText = formatMarkerTimeRange(engineList, given->fileId, given->range, true, 2);
    }
    // Copy what is needed now: a commit below may change the list the marker lives in.
    const FileMarker marker = *shown;
    markerId = editable ? marker.id : 0;
    label->setText(rangeText);
    const auto [kind, rgb] = decodeMarkerColor(marker.color, marker.isPoint());
    const bool fixedSymbol = kind == MarkerKindFixed3 || kind == MarkerKindFixed4;
    // The two fixed symbols hand over the marker's colour code as it is, the others the decoded
    // colour. colorChanged makes the same split when it reads the swatch.
    swatchButton->setColor(fixedSymbol ? marker.color : static_cast<std::int32_t>(rgb), kind);
    swatchButton->show();
    snapshot = marker.getProperties();
    QString text = QString::fromStdWString(marker.text);
    if (!editable)
        text += QStringLiteral("\n\n") + tr("To edit this marker, double-click on it to activate its file.");
    edit->setPlainText(text);
    edit->setEnabled(editable);
    edit->moveCursor(QTextCursor::End);
    // With everything selected, the first typed character replaces the old description.
    edit->selectAll();
    edit->setPlaceholderText(marker.color == kMarkerCodeDescription ? tr("Enter a file description")
                                                                    : tr("Enter a marker description"));
    if (takeFocus)
        edit->setFocus();
}

void EditMarkerDialog::colorChanged()
{
    // Stops re-entry: should the calls below lead back here, through a focus change for instance,
    // the inner call does nothing and the edit is recorded once.
    if (committing)
        return;
    committing = true;
    // Clears the flag on every way out, including the early returns below.
    struct Reset
    {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{committing};
    if (markerId == 0 || !host.hasActiveFileSession())
        return;
    MarkerPanelSession* session = host.currentFileSession();
    if (!session)
        return;
    const std::wstring text = edit->toPlainText().toStdWString();
    const int kind = swatchButton->symbolKind();
    const std::int32_t code = swatchButton->colorCode();
    const bool fixedSymbol = kind == MarkerKindFixed3 || kind == MarkerKindFixed4;
    // Brings the swatch's code into the form that the snapshot comparison takes: for ordinary
    // kinds a code of 0x7F102030 is compared as 0x102030. Equal start and end tell the decoder
    // that the marker is a point.
    const std::uint32_t rgb = fixedSymbol ? decodeMarkerColor(code, snapshot.range.start == snapshot.range.end).second
                                          : static_cast<std::uint32_t>(code) & 0xFFFFFFu;
    // Leaving the text unchanged ends here and records no command.
    if (snapshot.matchesLook(text, rgb, kind))
        return;
    // Looked up again by id, because the marker may have gone since it was shown.
    FileMarker* marker = session->fileMarkers().findMarker(markerId);
    if (!marker)
        return;
    // Kept aside because the snapshot is overwritten before changeMarker needs the old state.
    const FileMarkerProperties before = snapshot;
    marker->setText(text);
    marker->setColorAndKind(code, kind);
    // The next commit compares against what was just written.
    snapshot = marker->getProperties();
    session->changeMarker(before, *marker);
}

bool EditMarkerDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edit) {
        // While the user types a description, keys without Ctrl, Alt or Meta are the text's (and
        // Escape is this editor's): none of them may run a command of the window.
        if (event->type() == QEvent::ShortcutOverride) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // Shift is not in the mask, so capital letters count as typing, while Ctrl+S can still
            // act as a shortcut.
            if (!(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
                event->accept();
                return true;
            }
        }
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            // Escape keeps what was typed: dropping the focus commits it.
            edit->clearFocus();
            // Consumed, so Escape reaches neither the text edit nor a parent widget.
            return true;
        }
        // Not consumed: the text edit still gets the event for its own handling.
        if (event->type() == QEvent::FocusOut)
            colorChanged();
    }
    return QWidget::eventFilter(watched, event);
}
