/*
 * Finds, reads and prepares the files that a child run of the program keeps under a temporary
 * home, so that tests can inspect a run or set up the next one. The log reader and both preparing
 * functions build their paths on the one data folder. The device choice makes a first start itself
 * and then edits the settings that start wrote, while moving the instance ids relies on a database
 * from an earlier start. The WAV frame count stands apart and works on any path.
 */
#include "ProgramHome.h"

#include "AppTestSupport.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtEndian>

#include <sqlite3.h>

namespace ProgramHome {

const QString& jackDevice()
{
    static const QString name = QStringLiteral("JACK Audio Connection Kit: system");
    return name;
}

QString dataFolder(const QTemporaryDir& home)
{
    return home.filePath(QStringLiteral("XDG_DATA_HOME/Kelmar Software/Quorindel/"));
}

QString log(const QTemporaryDir& home)
{
    QFile file(dataFolder(home) + QStringLiteral("Quorindel.log"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Skips the two bytes of the byte-order mark; the halved size drops an odd last byte, as a log
    // cut off mid-character can have.
    const QByteArray bytes = file.readAll().mid(2);
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
}

::testing::AssertionResult chooseJackDevice(const QTemporaryDir& home, const QString& output)
{
    QProcess first;
    first.setProcessEnvironment(AppTest::programEnvironment(home));
    first.setProcessChannelMode(QProcess::MergedChannels);
    first.start(QStringLiteral(QD_PROGRAM_PATH), QStringList());
    // The run ends by itself because the environment carries QD_EXIT_AFTER_START, which tests that
    // need a lasting window remove.
    if (!first.waitForFinished(120000) || first.exitStatus() != QProcess::NormalExit || first.exitCode() != 0)
        return ::testing::AssertionFailure() << "the first start did not end cleanly: " << first.readAll().toStdString();
    QFile settings(dataFolder(home) + QStringLiteral("UserSettings.hx"));
    if (!settings.open(QIODevice::ReadOnly))
        return ::testing::AssertionFailure() << "no settings file";
    QString text = QString::fromUtf8(settings.readAll());
    settings.close();
    int replaced = 0;
    const auto set = [&](const QString& name, const QString& value) {
        // The word boundary keeps a name from matching as the tail of a longer attribute name.
        const QRegularExpression attribute(QStringLiteral("\\b%1=\"[^\"]*\"").arg(name));
        if (text.contains(attribute)) {
            text.replace(attribute, QStringLiteral("%1=\"%2\"").arg(name, value));
            ++replaced;
        }
    };
    set(QStringLiteral("inputDevice"), jackDevice());
    for (const QString& name : {QStringLiteral("outputDevice"), QStringLiteral("signalOutDevice")})
        set(name, output.isEmpty() ? jackDevice() : output);
    set(QStringLiteral("inputSamplingRate2"), QString::number(JackRate));
    // One input, two outputs and the rate make four. The check comes before the file is truncated,
    // so a missing attribute leaves the settings as they were.
    if (replaced != 4)
        return ::testing::AssertionFailure() << "the device options were not all in the settings file";
    if (!settings.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return ::testing::AssertionFailure() << "settings file not writable";
    settings.write(text.toUtf8());
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult moveInstanceIds(const QTemporaryDir& home)
{
    sqlite3* db = nullptr;
    const QByteArray path = QFile::encodeName(dataFolder(home) + QStringLiteral("hxMetaData.db"));
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and it must be closed too.
        sqlite3_close(db);
        return ::testing::AssertionFailure() << "no database after the first start";
    }
    sqlite3_busy_timeout(db, 5000);
    const sqlite3_int64 base = 1000000000 + QRandomGenerator::global()->bounded(1000000000);
    bool ok = true;
    // The row goes in and out again, so no extra instance stays listed. Later ids continue above
    // base only if SQLite remembers the highest id used, as it does for an AUTOINCREMENT column.
    for (const char* sql : {"INSERT INTO app_instances (process_id) VALUES (?);", "DELETE FROM app_instances WHERE process_id=?;"}) {
        sqlite3_stmt* statement = nullptr;
        ok = ok && sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK;
        if (statement) {
            sqlite3_bind_int64(statement, 1, base);
            ok = ok && sqlite3_step(statement) == SQLITE_DONE;
            sqlite3_finalize(statement);
        }
    }
    sqlite3_close(db);
    if (!ok)
        return ::testing::AssertionFailure() << "the instance ids could not be moved";
    return ::testing::AssertionSuccess();
}

qint64 wholeFramesOnDisk(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray head = file.read(64 * 1024);
    if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE")
        return -1;
    qint64 frameBytes = 0;
    // Chunks start after the 12-byte RIFF header. With a 16-byte format chunk, data is found at 12
    // + 8 + 16 = 36 and its samples start at 44; a 96044-byte file with 2-byte frames then gives
    // 48000.
    for (qint64 at = 12; at + 8 <= head.size();) {
        const QByteArray id = head.mid(at, 4);
        const quint32 size = qFromLittleEndian<quint32>(head.constData() + at + 4);
        if (id == "fmt " && at + 8 + 14 <= head.size())
            frameBytes = qFromLittleEndian<quint16>(head.constData() + at + 8 + 12);
        else if (id == "data")
            return frameBytes > 0 ? (file.size() - (at + 8)) / frameBytes : -1;
        // Chunks are padded to an even length, and the padding byte is not in their size.
        at += 8 + qint64(size) + (size & 1);
    }
    return -1;
}

} // namespace ProgramHome
