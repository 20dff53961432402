/*
 * Reads and writes single MIME formats on Qt's clipboard, looking the clipboard up anew for each
 * call so that a missing GUI application turns calls into no-ops.
 */
#include "engine/control/facade/DesktopClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {
QClipboard* guiClipboard()
{
    // The cast also fails for a plain QCoreApplication, which has no clipboard.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}
} // namespace

void DesktopClipboard::clear()
{
    if (QClipboard* board = guiClipboard())
        board->clear();
}

void DesktopClipboard::setData(const QString& mimeType, const QByteArray& bytes)
{
    QClipboard* board = guiClipboard();
    if (!board)
        return;
    auto* data = new QMimeData;
    data->setData(mimeType, bytes);
    // The clipboard takes ownership of the data object, so it is not deleted here.
    board->setMimeData(data, QClipboard::Clipboard);
}

bool DesktopClipboard::data(const QString& mimeType, QByteArray& bytes) const
{
    QClipboard* board = guiClipboard();
    const QMimeData* data = board ? board->mimeData(QClipboard::Clipboard) : nullptr;
    // The caller's bytes stay untouched on failure.
    if (!data || !data->hasFormat(mimeType))
        return false;
    bytes = data->data(mimeType);
    return true;
}

DesktopClipboard& desktopClipboard()
{
    static DesktopClipboard clipboard;
    return clipboard;
}
