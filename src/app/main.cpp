// Process entry. The program-wide objects come first and go last: they exist before the
// application object is made and are destroyed after it, in the reverse order of construction.
// The main window and the application object's own start-up are not built yet, so after the
// factory settings are read the program says so and ends cleanly.
#include "Engine/dsp/WindowFunctions.h"
#include "foundation/NMException.h"
#include "options/ProgramObjects.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

namespace
{
// The slots the application owns: the running executable and its folder (native separators).
void fillProgramLocation(ProgramObjects& objects)
{
    objects.executablePath = QCoreApplication::applicationFilePath();
    const QString folder = QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
    objects.programFolder = folder;
    objects.programFolderForRecordings = folder;
    objects.programFolderForTools = folder;
}
} // namespace

int main(int argc, char** argv)
{
    ProgramObjects programObjects;
    // The analysis window cache is made at start-up, not by the first analysis.
    WindowCache::instance();

    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Kelmar Software"));
    QCoreApplication::setApplicationName(QStringLiteral("Quorindel"));
    fillProgramLocation(programObjects);

    QTextStream out(stdout);
    QTextStream err(stderr);
    try {
        if (!programObjects.loadDefaultSettings()) {
            err << QStringLiteral("Quorindel: the factory settings %1 cannot be read.\n")
                       .arg(ProgramObjects::defaultSettingsPath());
            return 1;
        }
    } catch (const NMException& error) {
        err << QStringLiteral("Quorindel: the factory settings are damaged: %1\n").arg(QString::fromUtf8(error.what()));
        return 1;
    }

    out << QStringLiteral("Quorindel %1: the program's windows are not built yet. "
                          "The analysis, settings and storage libraries are; see README.md.\n")
               .arg(QStringLiteral(QD_VERSION_STRING));
    return 0;
}
