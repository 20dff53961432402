#include "app/core/AppServices.h"

#include "app/cmdline/SampleFiles.h"
#include "app/core/MainWindowBase.h"
#include "foundation/ResourceFolder.h"
#include "options/CommandIds.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTemporaryDir>

#include <fcntl.h>
#include <semaphore.h>

namespace AppServices {

namespace {

void setActionVisible(MainWindowBase& window, Commands::Id command, bool visible)
{
    if (QAction* action = window.actionById(command))
        action->setVisible(visible);
}

} // namespace

QMenu* prepareContextMenu(MainWindowBase& window, int kind, int paneId, bool showDeleteRuler)
{
    QMenu* menu = window.contextMenu(kind);
    if (!menu)
        return nullptr;
    setActionVisible(window, Commands::AmplitudescaleDeleteruler, showDeleteRuler);
    setActionVisible(window, Commands::FreqscaleDeleteruler, showDeleteRuler);
    if (paneId < 0)
        return menu;
    switch (kind) {
    case 3: {
        const bool spectrum = paneId == kSpectrumStaffPane;
        setActionVisible(window, Commands::ViewHideStaffView, !spectrum);
        setActionVisible(window, Commands::ViewHideSpectrumStaffView, spectrum);
        break;
    }
    case 4: {
        const bool spectrum = paneId == kSpectrumPianoPane;
        setActionVisible(window, Commands::ViewHidePiano, !spectrum);
        setActionVisible(window, Commands::ViewHideSpectrumPiano, spectrum);
        break;
    }
    case 15:
        setActionVisible(window, Commands::ViewHideAmplitudeScale, paneId == kAmplitudeScalePane);
        break;
    default:
        break;
    }
    return menu;
}

bool copySampleFiles(const QString& folder)
{
    if (!QDir().mkpath(folder))
        return false;
    const QDir target(folder);
    bool missing = false;
    for (const std::wstring& name : sampleFileNames())
        missing = missing || !QFileInfo::exists(target.filePath(QString::fromStdWString(name)));
    if (missing) {
        // The recordings are made in a scratch folder and only the missing ones moved over, so
        // that a file the user already has is never touched.
        QTemporaryDir scratch(target.filePath(QStringLiteral(".samples-XXXXXX")));
        if (scratch.isValid()) {
            installSampleFiles(scratch.path().toStdWString());
            for (const std::wstring& name : sampleFileNames()) {
                const QString file = QString::fromStdWString(name);
                if (!QFileInfo::exists(target.filePath(file)))
                    QFile::copy(scratch.filePath(file), target.filePath(file));
            }
        }
    }
    const QFileInfoList entries = target.entryInfoList(QDir::Files);
    for (const QFileInfo& entry : entries) {
        if (entry.isWritable())
            QFile::setPermissions(entry.filePath(), QFileDevice::ReadOwner | QFileDevice::ReadUser |
                                                        QFileDevice::ReadGroup | QFileDevice::ReadOther);
    }
    return true;
}

QString helpPagePath(const QString& page)
{
    return resourceFilePath(QStringLiteral("webhelp/en/") + page);
}

QString mainWindowShownEventName()
{
    return QStringLiteral("/BE9CD044-439E-4c84-9BEE-357BC9726D85");
}

void signalMainWindowShown()
{
    // A manual-reset event that stays set: the semaphore is raised only while it is 0, so
    // repeated shows never pile up counts. The name stays for waiters that open it later.
    const QByteArray name = mainWindowShownEventName().toLatin1();
    sem_t* event = sem_open(name.constData(), O_CREAT, 0600, 0);
    if (event == SEM_FAILED)
        return;
    int value = 0;
    if (sem_getvalue(event, &value) == 0 && value == 0)
        sem_post(event);
    sem_close(event);
}

} // namespace AppServices
