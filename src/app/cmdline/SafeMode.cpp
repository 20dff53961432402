#include "app/cmdline/SafeMode.h"

#include "app/cmdline/CommandLine.h"
#include "foundation/Log.h"
#include "options-gui/BrisantoGraphOptions.h"

#include <QTextStream>

namespace SafeMode
{
bool enterIfAsked(const QStringList& arguments, Options::BrisantoGraphOptions* options, QTextStream& out)
{
    if (!RawArguments::safeMode(arguments))
        return false;
    const QString text = QStringLiteral("Starting in Safe Mode.");
    logMessage(text);
    out << text << '\n';
    out.flush();
    if (options)
        options->setSafeMode(true);
    return true;
}
} // namespace SafeMode
