// File, folder and process utilities: unique and temporary names, path text, text files,
// renaming that never loses the target, trash, free space and child processes.
#include "foundation/FileStamp.h"
#include "foundation/IO.h"
#include "foundation/Log.h"
#include "foundation/StringUtils.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

void ioWriteFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
}

QByteArray ioReadFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

QStringList ioEntriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

mode_t ioModeOf(const QString& path)
{
    struct stat st{};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

} // namespace

TEST(IOUniqueFileName, CountsPastTakenNamesAndKeepsDateStems)
{
    struct Case
    {
        QStringList existing;
        QString input;
        QString expected;
    };
    const Case cases[] = {
        {{}, QStringLiteral("free.wav"), QStringLiteral("free.wav")},
        {{QStringLiteral("notes")}, QStringLiteral("notes"), QStringLiteral("notes")},
        {{QStringLiteral("take.wav")}, QStringLiteral("take.wav"), QStringLiteral("take_1.wav")},
        {{QStringLiteral("a.wav"), QStringLiteral("a_1.wav"), QStringLiteral("a_2.wav")}, QStringLiteral("a.wav"), QStringLiteral("a_3.wav")},
        {{QStringLiteral("a.wav"), QStringLiteral("a_1.wav"), QStringLiteral("a_2.wav")}, QStringLiteral("a_1.wav"), QStringLiteral("a_3.wav")},
        {{QStringLiteral("take_3.wav")}, QStringLiteral("take_3.wav"), QStringLiteral("take_4.wav")},
        {{QStringLiteral("take12.wav")}, QStringLiteral("take12.wav"), QStringLiteral("take_13.wav")},
        {{QStringLiteral("2024-05-17.wav")}, QStringLiteral("2024-05-17.wav"), QStringLiteral("2024-05-17_1.wav")},
        {{QStringLiteral("2024-05-17_2.wav")}, QStringLiteral("2024-05-17_2.wav"), QStringLiteral("2024-05-17_3.wav")},
        {{QStringLiteral("Lied \u00fcber 2024-05-17.wav")}, QStringLiteral("Lied \u00fcber 2024-05-17.wav"),
         QStringLiteral("Lied \u00fcber 2024-05-17_1.wav")},
        {{QStringLiteral("my take 7.wav")}, QStringLiteral("my take 7.wav"), QStringLiteral("my take _8.wav")},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString base = dir.path() + QStringLiteral("/f\u00f6lder with blanks/");
        for (const QString& name : c.existing)
            ioWriteFile(base + name, "x");
        EXPECT_EQ(IO::uniqueFileName(base + c.input), base + c.expected) << c.input.toStdString();
        EXPECT_EQ(IO::uniqueFileName((base + c.input).toStdWString()), (base + c.expected).toStdWString());
    }
}

TEST(IOPathText, SeparatorsSuffixesAndComparisons)
{
    EXPECT_EQ(IO::withTrailingBackslash(L""), L"/");
    EXPECT_EQ(IO::withTrailingBackslash(L"/a"), L"/a/");
    EXPECT_EQ(IO::withTrailingBackslash(L"/a/"), L"/a/");
    EXPECT_EQ(IO::withTrailingSeparator(QString()), QString());
    EXPECT_EQ(IO::withTrailingSeparator(QStringLiteral("/a")), QStringLiteral("/a/"));
    EXPECT_EQ(IO::withoutTrailingBackslash(L"/a/"), L"/a");
    EXPECT_EQ(IO::replaceSuffix(QStringLiteral("take.wav"), QStringLiteral("mp3")), QStringLiteral("take.mp3"));
    EXPECT_EQ(IO::replaceSuffix(L"/a/b.c.wav", L"flac"), L"/a/b.c.flac");
    EXPECT_EQ(IO::fileName(L"/x/a.b.c", false), L"a.b");
    EXPECT_EQ(IO::fileName(L"/x/a.b.c", true), L"a.b.c");
    EXPECT_EQ(IO::fileSuffix(QStringLiteral("/x/a.b.c")), QStringLiteral("c"));
    EXPECT_EQ(IO::fileSuffix(L"/x/noext"), L"");
    EXPECT_EQ(IO::absoluteNativePath(L"/a/./b/../c"), L"/a/c");
    EXPECT_TRUE(IO::isSamePath(L"/tmp/x/", L"/tmp/x"));
    EXPECT_FALSE(IO::isSamePath(L"/tmp/Take", L"/tmp/take"));

    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("Data"));
    QDir().mkpath(data);
    EXPECT_TRUE(IO::isInsideFolder(data, data + QStringLiteral("/x.wav")));
    EXPECT_TRUE(IO::isInsideFolder(data, data));
    EXPECT_FALSE(IO::isInsideFolder(data, dir.filePath(QStringLiteral("Database/x.wav"))));
    EXPECT_FALSE(IO::isInsideFolder(data, dir.filePath(QStringLiteral("data/x.wav"))));
}

TEST(IOQueries, FileSizesAsText)
{
    const std::pair<int64_t, const char*> cases[] = {
        {0, "0B"}, {1023, "1023B"}, {1024, "1KB"}, {1536, "2KB"}, {3LL << 30, "3GB"}, {5LL << 40, "5120GB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(IO::formatFileSize(bytes), QString::fromLatin1(text)) << bytes;
}

TEST(IOQueries, DigestsSizesAndFreeSpace)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.bin"));
    ioWriteFile(path, "abc");
    const std::string abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    EXPECT_EQ(IO::fileSha256(path).toStdString(), abc);
    EXPECT_TRUE(IO::fileHasSizeAndSha256(path, 3, abc));
    EXPECT_FALSE(IO::fileHasSizeAndSha256(path, 4, abc));
    EXPECT_FALSE(IO::fileHasSizeAndSha256(dir.filePath(QStringLiteral("missing")), 3, abc));

    ioWriteFile(dir.filePath(QStringLiteral("sub/.hidden")), "12345");
    EXPECT_EQ(IO::folderSize(dir.path()), 8);

    uint64_t bytes = 0;
    EXPECT_TRUE(IO::getFreeDiskSpace(dir.path().toStdWString(), bytes));
    EXPECT_GT(bytes, 0u);

    Logger::instance().setLevel(LogMessage);
    const std::wstring missing = dir.filePath(QStringLiteral("no/such")).toStdWString();
    EXPECT_FALSE(IO::getFreeDiskSpace(missing, bytes));
    EXPECT_EQ(bytes, 0u);
    EXPECT_EQ(Logger::instance().lastText(),
              L"Error calling getFreeDiskSpace for path '" + missing + L"': No such file or directory");
    Logger::instance().setLevel(LogNoLogging);

    EXPECT_TRUE(IO::isLocationWritable(dir.filePath(QStringLiteral("not/yet/there.wav"))));
    const std::wstring uuid = IO::newUuidString();
    EXPECT_EQ(uuid.size(), 38u);
    EXPECT_EQ(uuid.front(), L'{');
    EXPECT_EQ(uuid[9], L'-');
    EXPECT_EQ(QString::fromStdWString(uuid), QString::fromStdWString(uuid).toLower());
}

TEST(IOTextFiles, WriteUtf8WithBomAndReadBackWhateverTheEncoding)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("F\u00fcr mich/\u65e5\u672c \"quoted\".hx"));
    ASSERT_TRUE(IO::makeParentFolder(path.toStdWString()));
    const std::wstring text = L"<Harmexa>\u00e9\U0001F600</Harmexa>\n";
    IO::writeTextFile(path.toStdWString(), text);
    const QByteArray bytes = ioReadFile(path);
    EXPECT_EQ(bytes, QByteArray("\xEF\xBB\xBF") + QString::fromStdWString(text).toUtf8());

    std::wstring wide;
    EXPECT_TRUE(IO::readTextFile(path.toStdWString(), wide));
    EXPECT_EQ(wide, text);

    // Rewriting leaves no temporary file behind.
    IO::writeUtf8File(path.toStdWString(), L"second");
    EXPECT_EQ(ioEntriesOf(QFileInfo(path).absolutePath()), QStringList{QFileInfo(path).fileName()});
    QString qtext;
    EXPECT_TRUE(IO::readTextFile(path, qtext));
    EXPECT_EQ(qtext, QStringLiteral("second"));

    const QString utf16 = dir.filePath(QStringLiteral("utf16.txt"));
    ioWriteFile(utf16, QByteArray("\xFF\xFE" "a\0\xE9\0", 6));
    EXPECT_TRUE(IO::readTextFile(utf16, qtext));
    EXPECT_EQ(qtext, QStringLiteral("a\u00e9"));
    const QString plain = dir.filePath(QStringLiteral("plain.txt"));
    ioWriteFile(plain, "caf\xC3\xA9");
    EXPECT_TRUE(IO::readTextFile(plain, qtext));
    EXPECT_EQ(qtext, QStringLiteral("caf\u00e9"));

    qtext = QStringLiteral("untouched");
    EXPECT_FALSE(IO::readTextFile(dir.filePath(QStringLiteral("missing")), qtext));
    EXPECT_EQ(qtext, QStringLiteral("untouched"));
    wide = L"old";
    EXPECT_FALSE(IO::readTextFile(dir.filePath(QStringLiteral("missing")).toStdWString(), wide));
    EXPECT_TRUE(wide.empty());
}

// Invalid UTF-8 in a text file reads as the string utilities decode it: one decoder for every
// wide text of the program.
TEST(IOTextFiles, InvalidUtf8ReadsAsTheStringUtilitiesDecodeIt)
{
    QTemporaryDir dir;
    const std::string bytes = "a\xED\xA0\x80z \xC0\xAF \xE2\x82 ok \xF4\x90\x80\x80";
    for (const bool withBom : {false, true}) {
        const QString path = dir.filePath(withBom ? QStringLiteral("bom.txt") : QStringLiteral("plain.txt"));
        ioWriteFile(path, QByteArray(withBom ? "\xEF\xBB\xBF" : "") + QByteArray::fromStdString(bytes));
        std::wstring text;
        ASSERT_TRUE(IO::readTextFile(path.toStdWString(), text));
        EXPECT_EQ(text, utf8ToWide(bytes)) << (withBom ? "with" : "without") << " byte-order mark";
        QString qtText;
        ASSERT_TRUE(IO::readTextFile(path, qtText));
        EXPECT_EQ(qtText.toStdWString(), utf8ToWide(bytes)) << "as a Qt string";
    }
}

TEST(IOTextFiles, UnwritablePathThrowsAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString blocker = dir.filePath(QStringLiteral("plain file"));
    ioWriteFile(blocker, "old content");
    const std::wstring inside = (blocker + QStringLiteral("/x.hx")).toStdWString();
    try {
        IO::writeTextFile(inside, L"text");
        FAIL() << "no exception";
    } catch (const IOException& error) {
        EXPECT_EQ(error.getMessage(), L"ERROR: Could not open file: " + inside + L" for writing.");
        EXPECT_EQ(std::string(error.what()), QString::fromStdWString(error.getMessage()).toStdString());
    }
    // A folder where the file should be: the write fails and the folder stays as it was.
    const QString folder = dir.filePath(QStringLiteral("folder"));
    QDir().mkpath(folder);
    EXPECT_THROW(IO::writeTextFile(folder.toStdWString(), L"text"), IOException);
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(ioReadFile(blocker), QByteArray("old content"));
}

namespace
{
int g_renameCalls = 0;
bool g_failSecondRename = false;

// Pretends that the first rename crosses file systems; the second one (the temporary copy over
// the target) fails when asked to.
int crossDeviceRename(const char* from, const char* to, bool replace)
{
    ++g_renameCalls;
    if (g_renameCalls == 1) {
        errno = EXDEV;
        return -1;
    }
    if (g_failSecondRename) {
        errno = EIO;
        return -1;
    }
    if (!replace && QFileInfo::exists(QFile::decodeName(to))) {
        errno = EEXIST;
        return -1;
    }
    return ::rename(from, to);
}

struct RenameHookGuard
{
    explicit RenameHookGuard(bool failSecond)
    {
        g_renameCalls = 0;
        g_failSecondRename = failSecond;
        IO::setRenameSyscallForTests(crossDeviceRename);
    }
    ~RenameHookGuard() { IO::setRenameSyscallForTests(nullptr); }
};
} // namespace

TEST(IORenameFile, ReplaceNeverLosesTheTarget)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("new take.wav"));
    const QString target = dir.filePath(QStringLiteral("t\u00e4rget.wav"));
    ioWriteFile(target, "old");

    // A failing rename (here: no source) used to cost the target its content.
    EXPECT_FALSE(IO::renameFile(source.toStdWString(), target.toStdWString(), true));
    EXPECT_EQ(ioReadFile(target), QByteArray("old"));

    ioWriteFile(source, "new");
    EXPECT_FALSE(IO::renameFile(source.toStdWString(), target.toStdWString(), false));
    EXPECT_EQ(ioReadFile(target), QByteArray("old"));
    EXPECT_EQ(ioReadFile(source), QByteArray("new"));

    EXPECT_TRUE(IO::renameFile(source.toStdWString(), target.toStdWString(), true));
    EXPECT_EQ(ioReadFile(target), QByteArray("new"));
    EXPECT_FALSE(QFile::exists(source));
}

TEST(IORenameFile, AcrossFileSystemsCopiesBesideTheTargetThenRenames)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("src/a.wav"));
    const QString target = dir.filePath(QStringLiteral("dst/b.wav"));
    ioWriteFile(source, QByteArray(200000, 's'));
    ::chmod(QFile::encodeName(source).constData(), 0640);
    ioWriteFile(target, "old");
    {
        RenameHookGuard hook(false);
        EXPECT_TRUE(IO::renameFile(source.toStdWString(), target.toStdWString(), true));
    }
    EXPECT_EQ(ioReadFile(target), QByteArray(200000, 's'));
    EXPECT_EQ(ioModeOf(target), mode_t(0640));
    EXPECT_FALSE(QFile::exists(source));
    EXPECT_EQ(ioEntriesOf(dir.filePath(QStringLiteral("dst"))), QStringList{QStringLiteral("b.wav")});
}

TEST(IORenameFile, FailureAcrossFileSystemsKeepsTargetAndSource)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("src/a.wav"));
    const QString target = dir.filePath(QStringLiteral("dst/b.wav"));
    ioWriteFile(source, "new");
    ioWriteFile(target, "old");
    {
        RenameHookGuard hook(true);
        EXPECT_FALSE(IO::renameFile(source.toStdWString(), target.toStdWString(), true));
    }
    EXPECT_EQ(ioReadFile(target), QByteArray("old"));
    EXPECT_EQ(ioReadFile(source), QByteArray("new"));
    EXPECT_EQ(ioEntriesOf(dir.filePath(QStringLiteral("dst"))), QStringList{QStringLiteral("b.wav")});

    // Without replace the copy never takes an existing target's name.
    {
        RenameHookGuard hook(false);
        EXPECT_FALSE(IO::renameFile(source.toStdWString(), target.toStdWString(), false));
    }
    EXPECT_EQ(ioReadFile(target), QByteArray("old"));
    EXPECT_EQ(ioReadFile(source), QByteArray("new"));
    EXPECT_EQ(ioEntriesOf(dir.filePath(QStringLiteral("dst"))), QStringList{QStringLiteral("b.wav")});
}

TEST(IORenameFile, RealCrossDeviceMoveFromSharedMemory)
{
    struct stat shm{}, tmp{};
    QTemporaryDir dir;
    if (::stat("/dev/shm", &shm) != 0 || ::stat(QFile::encodeName(dir.path()).constData(), &tmp) != 0 ||
        shm.st_dev == tmp.st_dev)
        GTEST_SKIP() << "no second file system at hand";
    QTemporaryDir shmDir(QStringLiteral("/dev/shm/qd-rename-XXXXXX"));
    ASSERT_TRUE(shmDir.isValid());
    const QString source = shmDir.filePath(QStringLiteral("a.wav"));
    const QString target = dir.filePath(QStringLiteral("b.wav"));
    ioWriteFile(source, "moved");
    ioWriteFile(target, "old");
    EXPECT_TRUE(IO::renameFile(source.toStdWString(), target.toStdWString(), true));
    EXPECT_EQ(ioReadFile(target), QByteArray("moved"));
    EXPECT_FALSE(QFile::exists(source));

    ioWriteFile(source, "again");
    EXPECT_TRUE(IO::moveFile(source, dir.filePath(QStringLiteral("c.wav"))));
    EXPECT_EQ(ioReadFile(dir.filePath(QStringLiteral("c.wav"))), QByteArray("again"));
    EXPECT_FALSE(QFile::exists(source));
}

TEST(IOFiles, MoveFileNeverReplacesAndLogsFailure)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("a"));
    const QString target = dir.filePath(QStringLiteral("b"));
    ioWriteFile(source, "a");
    ioWriteFile(target, "b");
    Logger::instance().setLevel(LogMessage);
    EXPECT_FALSE(IO::moveFile(source, target));
    EXPECT_EQ(Logger::instance().lastText(), QStringLiteral("IO::moveFile '%1' to '%2' failed.").arg(source, target).toStdWString());
    Logger::instance().setLevel(LogNoLogging);
    EXPECT_EQ(ioReadFile(target), QByteArray("b"));
    EXPECT_EQ(ioReadFile(source), QByteArray("a"));
}

TEST(IOFiles, TrashMovesIntoTheTestModeTrash)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("to trash \u00e4.wav"));
    ioWriteFile(path, "bye");
    EXPECT_FALSE(IO::moveToRecycleBin(dir.filePath(QStringLiteral("missing"))));
    ASSERT_TRUE(IO::moveToRecycleBin(path));
    EXPECT_FALSE(QFile::exists(path));

    // The trashed copy lives below the test-mode data location, never in a real user's trash.
    const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
    QStringList found;
    QDirIterator it(trash, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        if (QFileInfo(file).fileName().startsWith(QStringLiteral("to trash \u00e4")))
            found << file;
    }
    ASSERT_FALSE(found.isEmpty());
    for (const QString& file : found) {
        if (file.contains(QStringLiteral("/files/"))) {
            EXPECT_EQ(ioReadFile(file), QByteArray("bye"));
        }
        QFile::remove(file);
    }
}

TEST(IOFolders, CopyRemoveAndRandomSubfolders)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source"));
    ioWriteFile(source + QStringLiteral("/a.txt"), "a");
    ioWriteFile(source + QStringLiteral("/sub/b.txt"), "b");
    ioWriteFile(source + QStringLiteral("/.hidden"), "h");
    const QString target = dir.filePath(QStringLiteral("target"));
    ioWriteFile(target + QStringLiteral("/a.txt"), "old");
    EXPECT_TRUE(IO::copyFolder(source, target, false));
    EXPECT_EQ(ioReadFile(target + QStringLiteral("/a.txt")), QByteArray("old"));
    EXPECT_EQ(ioReadFile(target + QStringLiteral("/sub/b.txt")), QByteArray("b"));
    EXPECT_FALSE(QFile::exists(target + QStringLiteral("/.hidden")));
    EXPECT_TRUE(IO::copyFolder(source, target, true));
    EXPECT_EQ(ioReadFile(target + QStringLiteral("/a.txt")), QByteArray("a"));
    EXPECT_FALSE(IO::copyFolder(source, dir.filePath(QStringLiteral("missing")), false));

    QDir().mkpath(dir.filePath(QStringLiteral("empty/one/two")));
    ioWriteFile(dir.filePath(QStringLiteral("empty/kept/file")), "x");
    IO::removeEmptySubfolders(dir.filePath(QStringLiteral("empty")));
    EXPECT_EQ(ioEntriesOf(dir.filePath(QStringLiteral("empty"))), QStringList{QStringLiteral("kept")});

    const std::wstring base = dir.filePath(QStringLiteral("kelmar-qmwp-Temp")).toStdWString();
    const std::wstring first = IO::createRandomSubfolder(base);
    const std::wstring second = IO::createRandomSubfolder(base);
    EXPECT_NE(first, second);
    for (const std::wstring& folder : {first, second}) {
        ASSERT_EQ(folder.back(), L'/');
        const QString name = QString::fromStdWString(folder);
        EXPECT_TRUE(QFileInfo(name).isDir());
        EXPECT_EQ(ioModeOf(name), mode_t(0700));
        EXPECT_EQ(QFileInfo(name.chopped(1)).fileName().size(), 10);
    }
    EXPECT_TRUE(IO::removeFolderRecursively(QString::fromStdWString(first)));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdWString(first)));
}

TEST(IOTempNames, FilesAreCreatedExclusivelyInAPrivateFolder)
{
    const QString folder = IO::tempFolderPath();
    EXPECT_TRUE(folder.startsWith(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(ioModeOf(folder), mode_t(0700));
    EXPECT_EQ(IO::tempFolder(), (folder + QLatin1Char('/')).toStdWString());

    const std::wstring a = IO::tempFileName();
    const std::wstring b = IO::tempFileName();
    EXPECT_NE(a, b);
    for (const std::wstring& name : {a, b}) {
        const QFileInfo info(QString::fromStdWString(name));
        EXPECT_EQ(info.absolutePath(), folder);
        EXPECT_EQ(info.fileName().size(), 7);
        EXPECT_TRUE(info.fileName().startsWith(QLatin1Char('.')));
        EXPECT_TRUE(info.exists());
        EXPECT_EQ(info.size(), 0);
        EXPECT_EQ(ioModeOf(info.filePath()), mode_t(0600));
        QFile::remove(info.filePath());
    }

    QTemporaryDir dir;
    QString bare;
    const QString withRun = IO::tempFileName(dir.filePath(QStringLiteral("rec-XXXXXXXX.wav")), &bare);
    EXPECT_TRUE(QFile::exists(withRun));
    EXPECT_TRUE(bare.startsWith(QStringLiteral("rec-")));
    EXPECT_TRUE(bare.endsWith(QStringLiteral(".wav")));
    EXPECT_EQ(bare.size(), 16);
    EXPECT_FALSE(bare.contains(QStringLiteral("XXXXXX")));
    EXPECT_EQ(QFileInfo(withRun).fileName(), bare);
    const QString appended = IO::tempFileName(dir.filePath(QStringLiteral("session")));
    EXPECT_TRUE(QFileInfo(appended).fileName().startsWith(QStringLiteral("session.")));
    EXPECT_EQ(QFileInfo(appended).fileName().size(), 14);
    EXPECT_TRUE(IO::tempFileName(dir.filePath(QStringLiteral("no/such/folder/x"))).isEmpty());

    const std::wstring random = IO::randomString(64);
    EXPECT_EQ(random.size(), 64u);
    for (wchar_t c : random)
        EXPECT_TRUE((c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9'));
    EXPECT_TRUE(IO::randomString(0).empty());
    EXPECT_THROW(IO::randomString(-1), std::length_error);
}

// Something else where the private temporary folder belongs (a link to another folder, such as
// a world-writable one of another user, or a plain file) is never used: a fresh private folder
// with an unpredictable name takes its place.
TEST(IOTempNames, ALinkOrFileInPlaceOfTheTemporaryFolderIsRefused)
{
    // Test processes share one test cache folder; this test replaces the temporary folder there,
    // so it works under a home folder of its own and leaves the shared one to the others.
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray formerHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    struct RestoreHome
    {
        QByteArray value;
        ~RestoreHome() { qputenv("HOME", value); }
    } restoreHome{formerHome};
    ASSERT_TRUE(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation).startsWith(home.path()));

    const QString expected =
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/quorindel-temp");
    for (const bool asLink : {true, false}) {
        SCOPED_TRACE(asLink ? "link" : "file");
        QTemporaryDir elsewhere;
        ASSERT_TRUE(elsewhere.isValid());
        QDir(expected).removeRecursively();
        QFile::remove(expected);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(expected).path()));
        if (asLink)
            ASSERT_TRUE(QFile::link(elsewhere.path(), expected));
        else
            ioWriteFile(expected, "not a folder");

        const QString folder = IO::tempFolderPath();
        EXPECT_NE(folder, expected);
        EXPECT_FALSE(folder.startsWith(elsewhere.path()));
        EXPECT_NE(folder, QDir::tempPath() + QStringLiteral("/quorindel-temp-%1").arg(::geteuid()));
        const QFileInfo info(folder);
        EXPECT_TRUE(info.isDir());
        EXPECT_FALSE(info.isSymLink());
        EXPECT_EQ(info.ownerId(), ::geteuid());
        EXPECT_EQ(ioModeOf(folder), mode_t(0700));
        const std::wstring name = IO::tempFileName();
        EXPECT_EQ(QFileInfo(QString::fromStdWString(name)).absolutePath(), folder);
        QFile::remove(QString::fromStdWString(name));
        EXPECT_TRUE(QDir(elsewhere.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        QFile::remove(expected);
    }
    // With the path free again, the usual folder comes back.
    EXPECT_EQ(IO::tempFolderPath(), expected);
}

// A run of "X" in a folder name is not the template's run: the file name gets its own.
TEST(IOTempNames, TheRunOfXIsSoughtInTheFileNameOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("XXXXXXXX")));
    const QString name = IO::tempFileName(dir.filePath(QStringLiteral("XXXXXXXX/session")));
    ASSERT_FALSE(name.isEmpty());
    EXPECT_EQ(QFileInfo(name).absolutePath(), dir.filePath(QStringLiteral("XXXXXXXX")));
    EXPECT_TRUE(QFileInfo(name).fileName().startsWith(QStringLiteral("session.")));
}

TEST(IOProcesses, ArgumentsReachTheChildUnchanged)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("args out.txt"));
    const QStringList arguments = {QStringLiteral("a b"), QStringLiteral("\"quoted\""), QStringLiteral("it's"),
                                   QStringLiteral("$HOME;`id`|x"), QStringLiteral("\u00dcn\u00efcode"), QString()};
    QStringList shellArguments = {QStringLiteral("-c"), QStringLiteral("printf '%s\\n' \"$@\" > \"$0\""), out};
    shellArguments += arguments;
    EXPECT_EQ(IO::runProcess(QStringLiteral("/bin/sh"), shellArguments, true), 0);
    EXPECT_EQ(QString::fromUtf8(ioReadFile(out)), arguments.join(QLatin1Char('\n')) + QLatin1Char('\n'));

    EXPECT_EQ(IO::runProcess(L"/bin/sh", {L"-c", L"exit 7"}, true), 7);
    EXPECT_EQ(IO::runProcess(QStringLiteral("/nonexistent/program"), {}, true), -1);
    EXPECT_EQ(IO::runProcess(QStringLiteral("/nonexistent/program"), {}, false), -1);

    const QString marker = dir.filePath(QStringLiteral("detached"));
    EXPECT_EQ(IO::runProcess(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("echo > \"$0\""), marker}, false), 0);
    QElapsedTimer timer;
    timer.start();
    while (!QFile::exists(marker) && timer.elapsed() < 10000)
        QThread::msleep(10);
    EXPECT_TRUE(QFile::exists(marker));
}

TEST(IOProcesses, CommandsOfAThousandCharactersAreRefused)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("x"));
    const QString program = QStringLiteral("/bin/sh");
    const QString script = QStringLiteral("echo > \"$0\" #");
    auto argumentsOfLength = [&](int total) {
        // program + " -c" + " script" + padding + " out"
        const int fixed = int(program.size() + 1 + 2 + 1 + script.size() + 1 + out.size());
        return QStringList{QStringLiteral("-c"), script + QString(total - fixed, QLatin1Char('p')), out};
    };
    EXPECT_EQ(IO::runProcess(program, argumentsOfLength(1000), true), -1);
    EXPECT_FALSE(QFile::exists(out));
    EXPECT_EQ(IO::runProcess(program, argumentsOfLength(999), true), 0);
    EXPECT_TRUE(QFile::exists(out));
}

TEST(IOPaths, ShortPathNamesAreAbsolutePaths)
{
    QTemporaryDir dir;
    const std::wstring ascii = dir.filePath(QStringLiteral("missing.wav")).toStdWString();
    EXPECT_EQ(IO::shortPathName(ascii, false), ascii);
    EXPECT_FALSE(QFile::exists(QString::fromStdWString(ascii)));

    const std::wstring wide = dir.filePath(QStringLiteral("\u00e9t\u00e9.wav")).toStdWString();
    EXPECT_EQ(IO::shortPathName(wide, false), L"");
    EXPECT_EQ(IO::shortPathName(wide, true), wide);
    EXPECT_TRUE(QFile::exists(QString::fromStdWString(wide)));
}

// Names given as bytes: valid UTF-8 (whatever its script) is the name as Qt reads it and nothing
// is kept; a part that is not (Latin-1 letters, a lone continuation byte, an overlong form, an
// encoded surrogate, a cut sequence) shows its undecodable bytes as "\xHH" and opens by its bytes,
// as a whole path, joined to a folder, and as a wide string; the file is found and read there.
TEST(IONativeNames, NamesThatAreNotUtf8OpenByTheirBytes)
{
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path());
    const struct
    {
        QByteArray name;
        QString shown;
        bool kept;
    } cases[] = {
        {QByteArray("plain.wav"), QStringLiteral("plain.wav"), false},
        {QByteArray("\xc3\xa9t\xc3\xa9-\xe5\xa3\xb0.wav"), QStringLiteral("\u00e9t\u00e9-\u58f0.wav"), false},
        {QByteArray("voice-\xff\xfe.wav"), QStringLiteral("voice-\\xFF\\xFE.wav"), true},
        {QByteArray("caf\xe9 \xc3\xa9.wav"), QStringLiteral("caf\\xE9 \u00e9.wav"), true},
        {QByteArray("a\x80z"), QStringLiteral("a\\x80z"), true},
        {QByteArray("over\xc0\xaflong"), QStringLiteral("over\\xC0\\xAFlong"), true},
        {QByteArray("sur\xed\xa0\x80"), QStringLiteral("sur\\xED\\xA0\\x80"), true},
        {QByteArray("cut\xe5\xa3"), QStringLiteral("cut\\xE5\\xA3"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toHex().toStdString());
        const QByteArray full = folder + '/' + c.name;
        const int fd = ::open(full.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "x", 1), 1);
        ::close(fd);

        const QString shown = IO::pathFromNativeBytes(c.name);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(IO::hasNativeOnlyName(shown), c.kept);
        const QString whole = IO::pathFromNativeBytes(full);
        EXPECT_EQ(whole, dir.path() + QLatin1Char('/') + c.shown);
        EXPECT_EQ(IO::nativePath(whole), full);
        EXPECT_EQ(IO::nativePath(dir.path() + QLatin1Char('/') + shown), full);
        EXPECT_EQ(IO::nativePath(whole.toStdWString()), full);
        EXPECT_TRUE(IO::fileExists(whole));
        EXPECT_TRUE(IO::isFile(whole));
        EXPECT_FALSE(IO::isFile(dir.path()));
        std::int64_t size = 0;
        std::int64_t modified = 0;
        EXPECT_TRUE(IO::fileStamp(whole, size, modified));
        EXPECT_EQ(size, 1);
        EXPECT_GT(modified, 0);
        // QTemporaryDir cannot reach such a name to remove it.
        ::unlink(full.constData());
    }
    // Names that are not kept still encode as Qt encodes them, beside the kept ones.
    EXPECT_EQ(IO::nativePath(QStringLiteral("/tmp/\u00e9.wav")), QByteArray("/tmp/\xc3\xa9.wav"));
    EXPECT_FALSE(IO::fileExists(dir.path() + QStringLiteral("/voice-\\xFF.wav")));
}
