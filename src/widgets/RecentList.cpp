#include "widgets/RecentList.h"

#include <QSettings>

void RecentList::addToRecentList(const QString& text) const
{
    QStringList list = entries();
    list.removeAll(text);
    list.prepend(text);
    while (list.size() > maxCount && !list.isEmpty())
        list.removeLast();
    QSettings().setValue(settingsKey, list);
}

QStringList RecentList::entries() const
{
    return QSettings().value(settingsKey).toStringList();
}
