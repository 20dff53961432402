#pragma once
// Saves a pane's picture for a person to look at when QD_VIEW_DUMP_DIR names a folder; does
// nothing otherwise. The tests check the pixels themselves.

#include <QByteArray>
#include <QDir>
#include <QImage>
#include <QString>

inline void dumpViewImage(const QImage& image, const char* name)
{
    const QByteArray dir = qgetenv("QD_VIEW_DUMP_DIR");
    if (dir.isEmpty() || image.isNull())
        return;
    image.save(QDir(QString::fromLocal8Bit(dir)).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
}
