// Safe mode: started by the whole arguments "/safemode", "--safemode" or "-s". For the run it
// switches off reopening the last session, the level meter, the update check and recording at
// start; no stored setting is changed. GUI thread, during initialisation.
#pragma once

#include <QStringList>

class QTextStream;
namespace Options {
class BrisantoGraphOptions;
}

namespace SafeMode
{
// When the arguments ask for safe mode: logs "Starting in Safe Mode.", prints it with a line end
// and sets the options' safe-mode flag (when options are given). Returns whether safe mode is on.
// Clearing the recordings cache is the engine's part of it.
bool enterIfAsked(const QStringList& arguments, Options::BrisantoGraphOptions* options, QTextStream& out);
} // namespace SafeMode
