#include "foundation/ResourceFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString resourceFilePathFrom(const QString& programFolder, const QString& relativeName)
{
    const QString folder = QDir::toNativeSeparators(QDir(programFolder).absolutePath() + QLatin1Char('/'));
    const QString first = folder + relativeName;
    if (QFileInfo::exists(first))
        return first;
    const QString second = folder + QStringLiteral("../../Resources/") + relativeName;
    if (QFileInfo::exists(second))
        return second;
    return first;
}

QString resourceFilePath(const QString& relativeName)
{
    return resourceFilePathFrom(QCoreApplication::applicationDirPath(), relativeName);
}

std::wstring resourceFilePathW(const std::wstring& relativeName)
{
    return resourceFilePath(QString::fromStdWString(relativeName)).toStdWString();
}
