// The system clipboard as the sound clipboard needs it: whole entries by MIME type. The
// application installs the desktop's clipboard at start-up; without one nothing is copied and
// nothing can be pasted. GUI thread only.
#pragma once

#include <QByteArray>
#include <QString>

class SystemClipboard {
public:
    virtual ~SystemClipboard() = default;
    // Empties the clipboard.
    virtual void clear() = 0;
    // Replaces the clipboard's content by bytes under mimeType.
    virtual void setData(const QString& mimeType, const QByteArray& bytes) = 0;
    // True when the clipboard holds content of mimeType; bytes then receives it.
    virtual bool data(const QString& mimeType, QByteArray& bytes) const = 0;
};

// The installed clipboard, or null. The clipboard must outlive its installation.
SystemClipboard* systemClipboard();
void setSystemClipboard(SystemClipboard* clipboard);
