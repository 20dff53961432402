// Cache files of recordings: naming, validation against the database, rebuilding, pruning.
#include "DatabaseTestUtil.h"
#include "fakes/FakeCacheGenerator.h"

#include "engine/store/database/CacheFileStore.h"
#include "engine/store/database/MarkerDB.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace cachestore_test {

// Gives each test a temporary folder with its own log, database and store. Members are destroyed
// in reverse order, so the store goes before the database it points to, and the folder is removed
// last, after its users.
class CacheFileStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The log opens before the database, so messages from opening the database are captured as
        // well.
        log = std::make_unique<dbtest::LogCapture>(dir.filePath(QStringLiteral("test.log")));
        ASSERT_TRUE(db.openOrCreateFileMarkerDB(dir.filePath(QStringLiteral("hxMetaData.db")).toStdWString()));
        store.setBaseFolder(dir.filePath(QStringLiteral("temp")));
    }

    // Writes filler bytes, not real audio, and creates missing parent folders. The file is closed
    // on return, so its size on disk is final when a record looks at it.
    QString makeSound(const QString& name, int bytes = 4000)
    {
        const QString path = dir.filePath(QStringLiteral("sounds/") + name);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        // EXPECT and not ASSERT, because ASSERT needs a function that returns void.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(bytes, 's'));
        return path;
    }

    int count(const std::string& sql) { return db.connection()->exec_int(sql); }

    QTemporaryDir dir;
    std::unique_ptr<dbtest::LogCapture> log;
    MarkerDB db;
    CacheFileStore store{&db};
};

} // namespace cachestore_test

using cachestore_test::CacheFileStoreTest;

TEST_F(CacheFileStoreTest, FirstOpenRegistersFileAndNamesCarryItsId)
{
    const QString sound = makeSound(QStringLiteral("song.flac"));
    CacheFileRecord record(sound, &store, &db);
    ASSERT_TRUE(record.ensureNames());
    ASSERT_GT(record.fileId, 0);
    EXPECT_TRUE(record.valid);
    const QString id = QString::number(record.fileId);
    // The order matches the names list below and the kind numbers 0 to 2 passed to pathOfKind.
    const QStringList endings{QStringLiteral("wav"), QStringLiteral("pf\\.bin"), QStringLiteral("pc\\.bin")};
    const QStringList names{record.uncompressedName, record.peakName, record.pitchName};
    for (int kind = 0; kind < 3; ++kind) {
        // The sound's extension is dropped: with id 1, the peak cache of song.flac is named like
        // song.AbCdEf.1.pf.bin.
        const QRegularExpression pattern(QStringLiteral("^song\\.[A-Za-z0-9]{6}\\.") + id + QStringLiteral("\\.") +
                                         endings[kind] + QStringLiteral("$"));
        EXPECT_TRUE(pattern.match(names[kind]).hasMatch()) << names[kind].toStdString();
        // Only the name is reserved; no empty file stands in for a cache.
        EXPECT_FALSE(QFileInfo::exists(record.pathOfKind(kind)));
    }
    // The three sizes are joined without separators, so 000 means that each is still 0 while no
    // cache has been written.
    EXPECT_EQ(dbtest::queryText(*db.connection(), "SELECT uncompressed_file || '|' || peak_file || '|' || pitch_file "
                                                  "|| '|' || uncompressed_size || peak_size || pitch_size FROM "
                                                  "cache_files WHERE file_id=" + id.toStdString()),
              names.join(QLatin1Char('|')).toStdString() + "|000");

    // The cache folder belongs to the user alone.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(store.cacheFolder()).constData(), &st), 0);
    // The mask drops the file type bits from st_mode and leaves the permissions: all rights for
    // the owner, none for others.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(store.cacheFolder().endsWith(QStringLiteral("/temp/kelmar-qmwp-Cache/")));

    FakeCacheGenerator summary(CacheKindPeak);
    // With only a name reserved there is nothing to load, so the data is generated once, saved
    // once and its size stored in the database.
    ASSERT_TRUE(store.loadOrBuild(record, summary, nullptr));
    EXPECT_EQ(summary.generated, 1);
    EXPECT_EQ(summary.saved, 1);
    EXPECT_TRUE(record.isPeakValid());
    const qint64 size = QFileInfo(record.peakPath()).size();
    EXPECT_GT(size, 0);
    // The stored size must equal the size on disk, since a later open takes a different size as a
    // damaged cache.
    EXPECT_EQ(count("SELECT peak_size FROM cache_files WHERE file_id=" + id.toStdString()), size);
    EXPECT_EQ(log->errorCount(), 0);
}

TEST_F(CacheFileStoreTest, UnchangedFileLoadsItsCachesAndChangedFileRebuildsThem)
{
    const QString sound = makeSound(QStringLiteral("aria.wav"));
    QString peakName;
    {
        // Each block makes a new record, like opening the file again, so what carries over comes
        // from the database and the disk alone.
        CacheFileRecord record(sound, &store, &db);
        record.ensureNames();
        FakeCacheGenerator summary(CacheKindPeak);
        FakeCacheGenerator pitch(CacheKindPitch);
        ASSERT_TRUE(store.loadOrBuild(record, summary, nullptr));
        ASSERT_TRUE(store.loadOrBuild(record, pitch, nullptr));
        peakName = record.peakName;
    }
    {
        CacheFileRecord record(sound, &store, &db);
        record.ensureNames();
        EXPECT_EQ(record.peakName, peakName);
        FakeCacheGenerator summary(CacheKindPeak);
        FakeCacheGenerator pitch(CacheKindPitch);
        ASSERT_TRUE(store.loadOrBuild(record, summary, nullptr));
        ASSERT_TRUE(store.loadOrBuild(record, pitch, nullptr));
        // Nothing generated and one load: the cache came from disk, because the sound file is the
        // same as before.
        EXPECT_EQ(summary.generated, 0);
        EXPECT_EQ(summary.loaded, 1);
        EXPECT_EQ(pitch.generated, 0);
        EXPECT_EQ(pitch.values.size(), 64u);
    }
    // The sound file changes on disk: the stale caches go when the record is filled and are
    // rebuilt under the same names.
    {
        QFile f(sound);
        ASSERT_TRUE(f.open(QIODevice::Append));
        // Grows the file from 4000 to 4004 bytes, so the change does not depend on how fine the
        // file system's time stamps are.
        f.write("more");
    }
    {
        CacheFileRecord record(sound, &store, &db);
        record.ensureNames();
        // ensureNames alone finds the change and deletes the old cache, before loadOrBuild is
        // called. The name stays reserved.
        EXPECT_FALSE(record.valid);
        EXPECT_FALSE(QFileInfo::exists(record.peakPath()));
        EXPECT_EQ(log->count(QStringLiteral("Deleted file '") + record.peakPath() + QStringLiteral("'.")), 1);
        FakeCacheGenerator summary(CacheKindPeak);
        ASSERT_TRUE(store.loadOrBuild(record, summary, nullptr));
        EXPECT_EQ(summary.generated, 1);
        EXPECT_EQ(record.peakName, peakName);
        EXPECT_TRUE(QFileInfo::exists(record.peakPath()));
    }
    {
        CacheFileRecord record(sound, &store, &db);
        record.ensureNames();
        // Rebuilding the peak cache was enough to make the record valid again, although the pitch
        // cache was not rebuilt.
        EXPECT_TRUE(record.valid);
        FakeCacheGenerator summary(CacheKindPeak);
        ASSERT_TRUE(store.loadOrBuild(record, summary, nullptr));
        EXPECT_EQ(summary.generated, 0);
    }
}

// A cache file damaged in three ways: gone, a different size, a bad header of the same size.
TEST_F(CacheFileStoreTest, MissingOrDamagedCacheFileIsRebuiltUnderItsStoredName)
{
    const QString sound = makeSound(QStringLiteral("take.wav"));
    QString path;
    // Opens the sound with a new record and checks how many times the cache was generated. From
    // the second call on, the cache must also keep its earlier path. path is then left for the
    // damage steps that follow. An ASSERT in here leaves only the lambda, not the test.
    auto build = [&](int expectGenerated) {
        CacheFileRecord record(sound, &store, &db);
        record.ensureNames();
        FakeCacheGenerator summary(CacheKindPeak);
        ASSERT_TRUE(store.loadOrBuild(record, summary, nullptr));
        EXPECT_EQ(summary.generated, expectGenerated);
        if (!path.isEmpty()) {
            EXPECT_EQ(record.peakPath(), path);
        }
        path = record.peakPath();
        ASSERT_TRUE(QFileInfo::exists(path));
        // A second generator reads the file on its own, to show that what was saved can be loaded.
        FakeCacheGenerator check(CacheKindPeak);
        EXPECT_TRUE(check.loadCache(path));
    };
    build(1);
    ASSERT_TRUE(QFile::remove(path));
    build(1);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::Append));
        // Four extra bytes at the end leave the start intact, so the size is what gives this
        // damage away.
        f.write("junk");
    }
    build(1);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // ReadWrite does not truncate, so these 8 bytes replace the start and the size stays the
        // same. Only reading the header can reveal this.
        f.write("BROKEN!!");
    }
    build(1);
    // Nothing was damaged since the last rebuild, so the cache loads and nothing is generated.
    build(0);
}

TEST_F(CacheFileStoreTest, PruneKeepsTheMostRecentFilesAndDeletesEverythingElse)
{
    // The second argument supplies the number of recordings whose caches are kept. This store
    // shares the fixture's database and folder.
    CacheFileStore pruning(&db, [] { return 3; });
    pruning.setBaseFolder(dir.filePath(QStringLiteral("temp")));
    std::vector<CacheFileRecord> records;
    // The five opens happen within moments of each other, so the loop sets the access times by
    // hand to give prune a clear order.
    for (int i = 0; i < 5; ++i) {
        records.emplace_back(makeSound(QStringLiteral("f%1.wav").arg(i)), &pruning, &db);
        records.back().ensureNames();
        FakeCacheGenerator summary(CacheKindPeak);
        ASSERT_TRUE(pruning.loadOrBuild(records.back(), summary, nullptr));
        // Access times one day apart, the last file most recent.
        db.connection()->exec("UPDATE files SET lastaccess=" + std::to_string(2460000 + i) +
                              " WHERE file_id=" + std::to_string(records.back().fileId));
    }
    const QString folder = pruning.cacheFolder();
    // Three files without a database row: one named like a cache with id 0, one with a foreign
    // name and one hidden.
    for (const char* stray : {"x.AbCdEf.0.pf.bin", "foreign.txt", ".hidden"}) {
        QFile f(folder + QLatin1String(stray));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir().mkpath(pruning.downloadFolder()));
    {
        QFile f(pruning.downloadFolder() + QStringLiteral("video.part"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    pruning.prune(false);
    // With 5 files and a limit of 3, the oldest two, 0 and 1, lose their caches and 2 to 4 keep
    // them.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(QFileInfo::exists(records[static_cast<std::size_t>(i)].peakPath()), i >= 2) << i;
    // Hidden must be asked for, or a leftover .hidden would go unseen. The 3 files left are the
    // peak caches, the only kind built here.
    const QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(left.size(), 3);
    EXPECT_TRUE(QFileInfo::exists(pruning.downloadFolder() + QStringLiteral("video.part")));
    EXPECT_EQ(log->count(QStringLiteral("prune cache")), 1);

    // With true, prune removes the whole cache folder, including the caches it has just kept.
    pruning.prune(true);
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(CacheFileStoreTest, PruneDeletesNothingWhenTheDatabaseKnowsNoCachedFile)
{
    // No cache has been built in this test, so the folder has to be made by hand.
    ASSERT_TRUE(CacheFileStore::makePrivateFolder(store.cacheFolder()));
    {
        // Named like a cache of file id 4, but cache_files has no rows. An empty table must not be
        // taken to mean that every file is a leftover.
        QFile f(store.cacheFolder() + QStringLiteral("kept.AbCdEf.4.wav"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    store.prune(false);
    // A store without a database cannot tell which files are in use, so its prune must leave the
    // folder alone too.
    CacheFileStore withoutDb;
    withoutDb.setBaseFolder(dir.filePath(QStringLiteral("temp")));
    withoutDb.prune(false);
    EXPECT_TRUE(QFileInfo::exists(store.cacheFolder() + QStringLiteral("kept.AbCdEf.4.wav")));
}

TEST_F(CacheFileStoreTest, ClearAllEmptiesFolderAndTableAndNextOpenMakesNewNames)
{
    const QString sound = makeSound(QStringLiteral("a.wav"));
    QString oldName;
    {
        CacheFileRecord record(sound, &store, &db);
        record.ensureNames();
        FakeCacheGenerator summary(CacheKindPeak);
        ASSERT_TRUE(store.loadOrBuild(record, summary, nullptr));
        oldName = record.peakName;
    }
    // The folder and the rows must go together; a row left behind would bring back the old name at
    // the next open.
    EXPECT_TRUE(store.clearAll());
    EXPECT_FALSE(QFileInfo::exists(store.cacheFolder()));
    EXPECT_EQ(count("SELECT COUNT(*) FROM cache_files"), 0);
    CacheFileRecord record(sound, &store, &db);
    record.ensureNames();
    EXPECT_FALSE(record.peakName.isEmpty());
    // With the row gone, the six-character part is made anew, so the name differs though the sound
    // file is the same.
    EXPECT_NE(record.peakName, oldName);
}

TEST_F(CacheFileStoreTest, WithoutDatabaseNamesAreMadeButCachesAreRebuiltEveryTime)
{
    CacheFileStore noDb;
    noDb.setBaseFolder(dir.filePath(QStringLiteral("temp")));
    const QString sound = makeSound(QStringLiteral("x.wav"));
    for (int round = 0; round < 2; ++round) {
        CacheFileRecord record(sound, &noDb, nullptr);
        ASSERT_TRUE(record.ensureNames());
        // The record has the id -1, but its file names carry 0 in the place of the id.
        EXPECT_EQ(record.fileId, -1);
        EXPECT_TRUE(record.peakName.endsWith(QStringLiteral(".0.pf.bin"))) << record.peakName.toStdString();
        FakeCacheGenerator summary(CacheKindPeak);
        ASSERT_TRUE(noDb.loadOrBuild(record, summary, nullptr));
        // The count is 1 in the second round as well: without a database there is no stored name
        // or size to match an earlier cache.
        EXPECT_EQ(summary.generated, 1);
    }
}

TEST_F(CacheFileStoreTest, ForeignCacheFolderIsNotUsed)
{
    const QString target = dir.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(target));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("linked"))));
    // Puts a symbolic link exactly where the store expects its cache folder, pointing to a folder
    // that the store did not make.
    ASSERT_TRUE(QFile::link(target, dir.filePath(QStringLiteral("linked/kelmar-qmwp-Cache"))));
    CacheFileStore linked(&db);
    linked.setBaseFolder(dir.filePath(QStringLiteral("linked")));
    EXPECT_FALSE(CacheFileStore::makePrivateFolder(linked.cacheFolder()));
    EXPECT_EQ(log->count(QStringLiteral("is not a private folder of this user")), 1);
    // Clearing or pruning never follows the link into someone else's files.
    {
        QFile victim(target + QStringLiteral("/precious.wav"));
        ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
    }
    // The results are not checked; what counts is that the file behind the link is still there
    // after all three calls.
    linked.prune(false);
    linked.prune(true);
    linked.clearAll();
    EXPECT_TRUE(QFileInfo::exists(target + QStringLiteral("/precious.wav")));
}

TEST(CacheCountTest, CountsAreCheckedAgainstTheBytesLeft)
{
    // 10 items of 4 bytes fill the 40 bytes exactly, which still fits; 11 would need 44.
    EXPECT_TRUE(cacheCountFits(10, 4, 40));
    EXPECT_FALSE(cacheCountFits(11, 4, 40));
    EXPECT_FALSE(cacheCountFits(-1, 4, 40));
    // The product is 2 to the power 65, which does not fit in 64 bits. Cut to 64 bits it would be
    // 0 and seem to fit, so a plain multiplication cannot decide this.
    EXPECT_FALSE(cacheCountFits(std::int64_t(1) << 62, 8, std::int64_t(1) << 40));
    // An empty block is valid even when no bytes are left.
    EXPECT_TRUE(cacheCountFits(0, 4, 0));
}
