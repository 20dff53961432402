#include "app/window/ActionIcons.h"

#include "app/core/MainWindowBase.h"

#include "options/CommandIds.h"
#include "options/CommandList.h"
#include "widgets/IconTiles.h"

#include <QAction>

namespace ActionIcons {

const std::vector<Entry>& table()
{
#define QD_ACTION_ICON(P, Name, identifier, route, menu, separator, strip, tile, ...)                             \
    Entry{int(CommandIconStrip::strip), tile, L## #identifier},
    static const std::vector<Entry> entries = [] {
        std::vector<Entry> rows;
        for (const Entry& entry : {QD_COMMAND_LIST(QD_ACTION_ICON, ~)})
            if (entry.strip != int(CommandIconStrip::NoIcon))
                rows.push_back(entry);
        return rows;
    }();
#undef QD_ACTION_ICON
    return entries;
}

void apply(MainWindowBase& window)
{
    // Decoding the strips here cost a large part of start-up; each is decoded when one of its
    // tiles is first drawn.
    for (const Entry& entry : table()) {
        if (QAction* action = window.actionById(commandIndexOf(entry.identifier)))
            action->setIcon(lazyIconTile(entry.strip, entry.tile));
    }
}

} // namespace ActionIcons
