#pragma once
// A most-recently-used list of texts, newest first, kept in the Qt settings store under a key.
// GUI thread.

#include "foundation/StoredSettings.h"

#include <QString>
#include <QStringList>

class RecentList
{
public:
    RecentList(const StoredSettings::Key<QStringList>& key, int maxCount) : settingsKey(key), maxCount(maxCount) {}

    // Puts the text first; other copies go, the list is cut to maxCount and stored.
    void addToRecentList(const QString& text) const;
    QStringList entries() const;

    StoredSettings::Key<QStringList> settingsKey;
    int maxCount = 10;
};
