// Process entry. The main window and the application object are not built yet, so the
// program says so and ends cleanly.
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Kelmar Software"));
    QCoreApplication::setApplicationName(QStringLiteral("Quorindel"));
    QTextStream out(stdout);
    out << QStringLiteral("Quorindel %1: the program's windows are not built yet. "
                          "The analysis, settings and storage libraries are; see README.md.\n")
               .arg(QStringLiteral(QD_VERSION_STRING));
    return 0;
}
