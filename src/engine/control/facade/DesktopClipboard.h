// The desktop's clipboard (QGuiApplication's) as the sound clipboard's system clipboard. In a
// process without a GUI application it holds nothing and takes nothing.
#pragma once

#include "engine/store/storage/SystemClipboard.h"

class DesktopClipboard : public SystemClipboard {
public:
    void clear() override;
    void setData(const QString& mimeType, const QByteArray& bytes) override;
    bool data(const QString& mimeType, QByteArray& bytes) const override;
};

// The process's one desktop clipboard, for setSystemClipboard.
DesktopClipboard& desktopClipboard();
