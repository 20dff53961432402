#pragma once
// A machine described by files below a temporary root, the way Linux describes one in
// /etc/os-release, /proc and /sys.

#include "machine/SystemFiles.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

class FakeMachine
{
public:
    // An empty root: every file is missing.
    FakeMachine();
    // Debian 12; an Intel processor with two logical processors; 1 GiB of memory and 2.5 GiB of
    // swap; one Intel graphics card with a connector; one sound card.
    static void describeTypical(FakeMachine& machine);

    void write(const QString& systemPath, const QByteArray& content);
    void link(const QString& systemPath, const QString& target);
    void remove(const QString& systemPath);
    SystemFiles files() const { return SystemFiles(m_dir.path()); }

private:
    QTemporaryDir m_dir;
};
