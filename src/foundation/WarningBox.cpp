// The log's warning box, shown through the application's hooks.
#include "foundation/AppUiHooks.h"
#include "foundation/Log.h"
#include "foundation/StringTable.h"

#include <QString>

#include <cstdio>

namespace WarningBoxDetail
{
// Before the application made its string table only the id can be named.
QString uiText(unsigned id, const QString& fallback)
{
    if (StringTable::instance())
        return uiString(id);
    return fallback;
}
} // namespace WarningBoxDetail

void showWarning(const QString& text, bool log)
{
    if (log)
        logError(text);
    AppUiHooks* hooks = appUiHooks();
    if (!hooks) {
        // No windows yet (or none at all): the text still reaches the user.
        std::fprintf(stderr, "%s\n", text.toUtf8().constData());
        return;
    }
    hooks->resetCursor();
    hooks->showWarningBox(hooks->mainAppWindowWidget(), WarningBoxDetail::uiText(52, QStringLiteral("Error")), text);
}

void showWarning(const char* text, bool log)
{
    showWarning(QString::fromUtf8(text ? text : ""), log);
}

void showWarning(unsigned stringId)
{
    showWarning(WarningBoxDetail::uiText(stringId, QStringLiteral("UI string %1").arg(stringId)), true);
}
