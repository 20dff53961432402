// What the program tells the user when it starts with a marker database it cannot use as it is:
// a damaged one is moved aside and one that cannot be written is left alone, and each is said in
// a box on the screen, not only in the log.
#include "ProgramTest.h"

#include "app/core/MainWindow.h"
#include "engine/store/database/MarkerDB.h"
#include "engine/control/facade/AppEngine.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>

#include <unistd.h>

class ProgramDatabase : public ProgramTest
{
};

TEST_F(ProgramDatabase, ADamagedMarkerDatabaseIsMovedAsideAndABoxSaysWhere)
{
    if (insideProgram()) {
        const QStringList boxes = boxesBeforeTests();
        ASSERT_EQ(boxes.size(), 1) << boxes.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("warning: Error: The marker database was damaged")))
            << boxes[0].toStdString();
        EXPECT_TRUE(boxes[0].contains(QStringLiteral("hxMetaData_1.db"))) << boxes[0].toStdString();
        ASSERT_NE(engine().markerDB(), nullptr);
        EXPECT_TRUE(engine().markerDB()->isOpen()) << "a new database is used";
        return;
    }
    const QString path = dataFolder() + QStringLiteral("hxMetaData.db");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(16384, 'x'));
    }
    runInsideProgram();
    QFile kept(dataFolder() + QStringLiteral("hxMetaData_1.db"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray(16384, 'x')) << "the damaged file is kept as it was";
}

TEST_F(ProgramDatabase, AMarkerDatabaseThatCannotBeWrittenIsLeftAloneAndABoxSaysSo)
{
    if (insideProgram()) {
        const QStringList boxes = boxesBeforeTests();
        ASSERT_EQ(boxes.size(), 1) << boxes.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("warning: Error: The marker database \"")))
            << boxes[0].toStdString();
        EXPECT_TRUE(boxes[0].contains(QStringLiteral("could not be opened: it may not be written (no permission: attempt to write a readonly database).")))
            << boxes[0].toStdString();
        EXPECT_TRUE(boxes[0].contains(QStringLiteral("Markers, the marker search and the restoring")))
            << boxes[0].toStdString();
        return;
    }
    const QString path = dataFolder() + QStringLiteral("hxMetaData.db");
    const QByteArray before = [&path] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    ASSERT_FALSE(before.isEmpty());
    // The superuser writes into any file its permissions deny: for it the file is made immutable.
    bool immutable = false;
    if (::getuid() == 0) {
        immutable = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path}) == 0;
        if (!immutable)
            GTEST_SKIP() << "the superuser can make no file read-only here (chattr +i refused)";
    } else {
        ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner));
    }
    const auto writable = qScopeGuard([&] {
        if (immutable)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path});
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    });
    runInsideProgram();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before) << "the file is left as it was";
    EXPECT_FALSE(QFileInfo::exists(dataFolder() + QStringLiteral("hxMetaData_1.db")));
}
