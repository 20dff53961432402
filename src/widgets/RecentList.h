#pragma once
// A most-recently-used list of texts, newest first, kept in the Qt settings store under a key.
// GUI thread.

#include <QString>
#include <QStringList>

class RecentList
{
public:
    RecentList(const QString& key, int maxCount) : settingsKey(key), maxCount(maxCount) {}

    // Puts the text first; other copies go, the list is cut to maxCount and stored.
    void addToRecentList(const QString& text) const;
    QStringList entries() const;

    QString settingsKey;
    int maxCount = 10;
};
