#include "widgets/RecentList.h"

void RecentList::addToRecentList(const QString& text) const
{
    QStringList list = entries();
    list.removeAll(text);
    list.prepend(text);
    while (list.size() > maxCount && !list.isEmpty())
        list.removeLast();
    settingsKey.write(list);
}

QStringList RecentList::entries() const
{
    return settingsKey.read();
}
