// The per-user folders of the program run as a child process by a test (see AppTest::
// programEnvironment): where its data, log and settings are, and the device choice a user makes
// once so that the program records from the JACK dummy server of the tests.
#pragma once

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ProgramHome {

// The device of the JACK dummy server and its rate, as the program names them.
const QString& jackDevice();
constexpr int JackRate = 48000;

// The program's per-user data folder in home, with a trailing separator.
QString dataFolder(const QTemporaryDir& home);
// The program's log (UTF-16 with a byte-order mark) as text; empty when there is none.
QString log(const QTemporaryDir& home);
// A first start and exit of the program writes the user's settings; the input and the outputs
// then name the dummy server's device at its rate, as the device options would after the user
// chose it; output names another device for the outputs (the system default "ALSA: jack" plays
// through the same server).
::testing::AssertionResult chooseJackDevice(const QTemporaryDir& home, const QString& output = QString());
// Instance ids come from each user's own database but meet in the one table of running
// instances of the user: program instances of other tests running meanwhile (with ids 1, 2,
// ...) would make a crashed instance of this home look alive. A random start keeps them apart.
// Needs the database of a first start.
::testing::AssertionResult moveInstanceIds(const QTemporaryDir& home);
// The whole frames in the data of the WAV file at path, counted from the file's length: a kill
// between an append and the header's update leaves frames that the header does not count yet, and
// a restore brings them back. -1 when the file has no format and data chunks.
qint64 wholeFramesOnDisk(const QString& path);

} // namespace ProgramHome
