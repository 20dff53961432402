#include "dialogs/markers/MarkerPanelHost.h"

#include "foundation/IO.h"

#include <QFileInfo>

bool MarkerPanelHost::moveToTrash(const QString& path)
{
    return IO::moveToRecycleBin(path);
}

void MarkerPanelHost::showInFileManager(const QString& path)
{
    IO::showInExplorer(path);
}

bool MarkerPanelHost::fileExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}
