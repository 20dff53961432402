#include "app/core/SoundFontLookup.h"

#include "foundation/Log.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace SoundFontLookup {

bool matches(const QString& path, qint64 size, const QByteArray& sha256Hex)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() != size)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return false;
    return hash.result().toHex() == sha256Hex;
}

QString find(const QString& dataFolder)
{
    const QString own = dataFolder + QString::fromLatin1(ownFileName);
    if (QFileInfo(own).size() == ownFileSize)
        return own;

    const QString system = QString::fromLatin1(systemFile);
    const QFileInfo info(system);
    if (!info.isFile() || info.size() != systemFileSize)
        return QString();
    // Reading 140 MB at every start is wasted time: the digest is checked once per file version.
    const QString stamp = QStringLiteral("%1|%2").arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch());
    QSettings settings;
    if (settings.value(QStringLiteral("SoundFont/verified")).toString() == stamp)
        return system;
    if (!matches(system, systemFileSize, QByteArray(systemFileSha256))) {
        logError(QStringLiteral("The sound font %1 does not have the expected contents.").arg(system));
        return QString();
    }
    settings.setValue(QStringLiteral("SoundFont/verified"), stamp);
    return system;
}

} // namespace SoundFontLookup
