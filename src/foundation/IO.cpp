#include "foundation/IO.h"

#include "foundation/ChildProcess.h"
#include "foundation/FileStamp.h"
#include "foundation/Log.h"
#include "foundation/StringUtils.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QStringDecoder>
#include <QUuid>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace IO
{

namespace IODetail
{

std::atomic<RenameSyscall> renameOverride{nullptr};

QString q(const std::wstring& text)
{
    return QString::fromStdWString(text);
}

std::wstring w(const QString& text)
{
    return text.toStdWString();
}

// The parts of command-line paths that Qt cannot encode back to their bytes, by their shown text.
// Only added to: a name given once stays reachable for the whole run.
struct NativeNames
{
    std::mutex lock;
    std::map<QString, QByteArray> bytesOfText;
    std::atomic<bool> any{false};
};

NativeNames& nativeNames()
{
    static NativeNames names;
    return names;
}

// Length of the well-formed UTF-8 sequence at p (no overlong forms, surrogates or values past
// U+10FFFF), 0 when there is none.
int utf8SequenceLength(const unsigned char* p, qsizetype left)
{
    const unsigned char c = p[0];
    if (c < 0x80)
        return 1;
    int length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0)
            low = 0xA0;
        else if (c == 0xED)
            high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0)
            low = 0x90;
        else if (c == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (left < length || p[1] < low || p[1] > high)
        return 0;
    for (int i = 2; i < length; ++i)
        if (p[i] < 0x80 || p[i] > 0xBF)
            return 0;
    return length;
}

QString shownPart(const QByteArray& part)
{
    QString text;
    const auto* p = reinterpret_cast<const unsigned char*>(part.constData());
    const qsizetype size = part.size();
    for (qsizetype i = 0; i < size;) {
        const int length = utf8SequenceLength(p + i, size - i);
        if (length == 0) {
            text += QStringLiteral("\\x") + QString::number(p[i], 16).toUpper().rightJustified(2, QLatin1Char('0'));
            ++i;
        } else {
            text += QString::fromUtf8(part.constData() + i, length);
            i += length;
        }
    }
    return text;
}

QByteArray encoded(const QString& path)
{
    NativeNames& names = nativeNames();
    if (!names.any.load(std::memory_order_acquire))
        return QFile::encodeName(path);
    const QStringList parts = path.split(QLatin1Char('/'));
    QByteArray bytes;
    std::lock_guard<std::mutex> guard(names.lock);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            bytes += '/';
        const auto kept = names.bytesOfText.find(parts[i]);
        bytes += kept != names.bytesOfText.end() ? kept->second : QFile::encodeName(parts[i]);
    }
    return bytes;
}

int realRename(const char* from, const char* to, bool replace)
{
    if (replace)
        return ::rename(from, to);
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    // File systems without no-replace renames: a hard link fails atomically when the target exists.
    if (::link(from, to) == 0) {
        ::unlink(from);
        return 0;
    }
    if (errno != EPERM && errno != ENOTSUP)
        return -1;
    // No hard links either (FAT): the best this file system allows.
    struct stat st;
    if (::lstat(to, &st) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::rename(from, to);
}

int doRename(const char* from, const char* to, bool replace)
{
    if (RenameSyscall fn = renameOverride.load())
        return fn(from, to, replace);
    return realRename(from, to, replace);
}

std::wstring errnoText(int error)
{
    char buffer[256];
    return toWide(strerror_r(error, buffer, sizeof buffer));
}


// Creates a file exclusively from a template (the last run of six or more "X" replaced by
// random characters; ".XXXXXX" appended when there is none). Answers the path and the open
// descriptor, or an empty path with errno set.
QString createExclusiveFile(const QString& templ, int& fdOut, mode_t mode)
{
    QString pattern = templ;
    int runEnd = -1;
    int runLength = 0;
    // The run belongs to the file name: the search stops at the last folder separator.
    const int nameStart = int(pattern.lastIndexOf(QLatin1Char('/'))) + 1;
    for (int i = int(pattern.size()) - 1; i >= nameStart; --i) {
        if (pattern[i] != QLatin1Char('X'))
            continue;
        int start = i;
        while (start > nameStart && pattern[start - 1] == QLatin1Char('X'))
            --start;
        if (i - start + 1 >= 6) {
            runEnd = i + 1;
            runLength = i - start + 1;
            break;
        }
        i = start;
    }
    if (runEnd < 0) {
        pattern += QStringLiteral(".XXXXXX");
        runEnd = int(pattern.size());
        runLength = 6;
    }
    const int runStart = runEnd - runLength;
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString candidate = pattern;
        candidate.replace(runStart, runLength, q(randomString(runLength)));
        int fd = ::open(encoded(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            fdOut = fd;
            return candidate;
        }
        if (errno != EEXIST)
            return QString();
    }
    errno = EEXIST;
    return QString();
}

// Rename across file systems: copy into a temporary file beside the target, flush it, rename it
// over the target (or beside it, without replace), then remove the source. The target is never
// without its content at any point.
bool renameAcross(const QString& source, const QString& target, bool replace)
{
    const QByteArray from = encoded(source);
    const QByteArray to = encoded(target);
    int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        logError(L"IO::renameFile: cannot read '" + w(source) + L"': " + errnoText(errno));
        return false;
    }
    struct stat st{};
    ::fstat(in, &st);

    const QFileInfo targetInfo(target);
    const QString templ = targetInfo.absolutePath() + QLatin1String("/.") + targetInfo.fileName() + QLatin1String(".XXXXXX");
    int out = -1;
    const QString temp = createExclusiveFile(templ, out, 0600);
    if (temp.isEmpty()) {
        const int error = errno;
        ::close(in);
        logError(L"IO::renameFile: cannot create a temporary file beside '" + w(target) + L"': " + errnoText(error));
        return false;
    }
    const QByteArray tempName = encoded(temp);

    bool ok = true;
    int error = 0;
    char buffer[1 << 16];
    for (;;) {
        ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ok = false;
            error = errno;
            break;
        }
        if (n == 0)
            break;
        if (!IO::writeAllBytes(out, buffer, size_t(n))) {
            ok = false;
            error = errno;
            break;
        }
    }
    ::close(in);
    if (ok)
        ::fchmod(out, st.st_mode & 07777);
    if (ok && ::fsync(out) != 0) {
        ok = false;
        error = errno;
    }
    if (::close(out) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && doRename(tempName.constData(), to.constData(), replace) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(tempName.constData());
        logError(L"IO::renameFile '" + w(source) + L"' to '" + w(target) + L"' failed: " + errnoText(error));
        return false;
    }
    if (::unlink(from.constData()) != 0)
        logWarning(toNarrow(L"IO::renameFile: copied '" + w(source) + L"' to '" + w(target) +
                            L"' but could not remove the source: " + errnoText(errno)).c_str());
    return true;
}

// A fresh folder of this process with an unpredictable name (mode 0700), made once and used
// for the rest of the run.
QString freshPrivateFolder()
{
    static std::mutex lock;
    static QString made;
    std::lock_guard<std::mutex> guard(lock);
    if (!made.isEmpty() && QFileInfo(made).isDir())
        return made;
    QByteArray templ = encoded(QDir::tempPath() + QStringLiteral("/quorindel-temp-XXXXXX"));
    if (::mkdtemp(templ.data()) == nullptr) {
        logError(L"Could not create a private temporary folder: " + errnoText(errno));
        return QString();
    }
    made = QFile::decodeName(templ);
    return made;
}

// The folder at path when it is a real folder (no link) of this user, else a fresh private
// folder: another user's folder, or a link to one, would receive the program's files.
QString privateFolder(const QString& path)
{
    const QByteArray name = encoded(path);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) {
        logError(L"Could not create the temporary folder '" + w(path) + L"': " + errnoText(errno));
        return freshPrivateFolder();
    }
    struct stat st{};
    if (::lstat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        const QString fresh = freshPrivateFolder();
        logError(L"The temporary folder '" + w(path) + L"' is not a folder of this user; using '" + w(fresh) + L"'.");
        return fresh;
    }
    if ((st.st_mode & 077) != 0 && ::chmod(name.constData(), 0700) != 0) {
        const QString fresh = freshPrivateFolder();
        logError(L"The temporary folder '" + w(path) + L"' cannot be made private; using '" + w(fresh) + L"'.");
        return fresh;
    }
    return path;
}

QByteArray utf8WithBom(const std::wstring& text)
{
    QByteArray bytes("\xEF\xBB\xBF");
    bytes += QString::fromStdWString(text).toUtf8();
    return bytes;
}

void saveTextFile(const std::wstring& path, const std::wstring& text)
{
    QSaveFile file(q(path));
    if (!file.open(QIODevice::WriteOnly))
        throw IOException(L"ERROR: Could not open file: " + path + L" for writing.");
    const QByteArray bytes = utf8WithBom(text);
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        file.commit();
        throw IOException(L"ERROR: Could not write file: " + path);
    }
    if (!file.commit())
        throw IOException(L"ERROR: Could not write file: " + path);
}

void printStartFailure(const QString& program, const QStringList& arguments)
{
    QString line = QStringLiteral("Could not create process: ") + program;
    for (const QString& argument : arguments)
        line += QLatin1Char(' ') + argument;
    line += QLatin1Char('\n');
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

} // namespace IODetail

bool writeAllBytes(int fd, const char* data, size_t size)
{
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

using IODetail::q;
using IODetail::w;

// ---- Path text

std::wstring withTrailingBackslash(const std::wstring& path)
{
    if (!path.empty() && path.back() == L'/')
        return path;
    return path + L'/';
}

QString withTrailingSeparator(const QString& path)
{
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')))
        return path;
    return path + QLatin1Char('/');
}

std::wstring withoutTrailingBackslash(const std::wstring& path)
{
    if (!path.empty() && path.back() == L'/')
        return path.substr(0, path.size() - 1);
    return path;
}

QString toNativeSeparators(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

QString absoluteNativePath(const QString& path)
{
    if (path.isEmpty())
        return QDir::toNativeSeparators(QDir::currentPath());
    return QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
}

std::wstring absoluteNativePath(const std::wstring& path)
{
    return w(absoluteNativePath(q(path)));
}

QString absoluteFolderPath(const QString& path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absolutePath());
}

std::wstring fileName(const std::wstring& path, bool withSuffix)
{
    const QFileInfo info(q(path));
    return w(withSuffix ? info.fileName() : info.completeBaseName());
}

QString fileName(const QString& path)
{
    return QFileInfo(path).fileName();
}

QString fileNameOf(const QString& path)
{
    return QFileInfo(path).fileName();
}

QString fileSuffix(const QString& path)
{
    return QFileInfo(path).suffix();
}

std::wstring fileSuffix(const std::wstring& path)
{
    return w(fileSuffix(q(path)));
}

QString replaceSuffix(const QString& path, const QString& suffix)
{
    const QFileInfo info(path);
    const QString folder = info.path();
    QString result = info.completeBaseName() + QLatin1Char('.') + suffix;
    if (!folder.isEmpty() && folder != QLatin1String("."))
        result = withTrailingSeparator(folder) + result;
    return QDir::toNativeSeparators(result);
}

std::wstring replaceSuffix(const std::wstring& path, const std::wstring& suffix)
{
    return w(replaceSuffix(q(path), q(suffix)));
}

std::wstring longPathName(const std::wstring& path)
{
    return path;
}

std::wstring normalizedPath(const std::wstring& path)
{
    return absoluteNativePath(path);
}

QString comparablePath(const QString& path)
{
    const QFileInfo info(path);
    QString result = info.canonicalFilePath();
    if (result.isEmpty())
        result = QDir::cleanPath(info.absoluteFilePath());
    result = QDir::fromNativeSeparators(result);
    if (result.size() > 1 && result.endsWith(QLatin1Char('/')))
        result.chop(1);
    return result;
}

// ---- Names that are not valid UTF-8

QString pathFromNativeBytes(const QByteArray& bytes)
{
    using namespace IODetail;
    const QString decoded = QFile::decodeName(bytes);
    if (QFile::encodeName(decoded) == bytes)
        return decoded;
    NativeNames& names = nativeNames();
    QStringList shown;
    std::lock_guard<std::mutex> guard(names.lock);
    for (const QByteArray& part : bytes.split('/')) {
        const QString text = QFile::decodeName(part);
        if (QFile::encodeName(text) == part) {
            shown << text;
            continue;
        }
        const QString kept = shownPart(part);
        names.bytesOfText[kept] = part;
        shown << kept;
    }
    names.any.store(true, std::memory_order_release);
    return shown.join(QLatin1Char('/'));
}

QByteArray nativePath(const QString& path)
{
    return IODetail::encoded(path);
}

QByteArray nativePath(const std::wstring& path)
{
    return IODetail::encoded(IODetail::q(path));
}

bool hasNativeOnlyName(const QString& path)
{
    IODetail::NativeNames& names = IODetail::nativeNames();
    if (!names.any.load(std::memory_order_acquire))
        return false;
    std::lock_guard<std::mutex> guard(names.lock);
    for (const QString& part : path.split(QLatin1Char('/')))
        if (names.bytesOfText.count(part))
            return true;
    return false;
}

QString pathOfStoredName(const QString& text)
{
    if (text.isEmpty())
        return QString();
    if (isFile(text))
        return text;
    if (!text.contains(QStringLiteral("\\x")))
        return QString();
    // The marks stand for bytes; everything else is UTF-8.
    QByteArray bytes;
    for (qsizetype i = 0; i < text.size();) {
        bool ok = false;
        const uint byte = text.mid(i + 2, 2).toUInt(&ok, 16);
        if (text.at(i) == QLatin1Char('\\') && i + 3 < text.size() && text.at(i + 1) == QLatin1Char('x') && ok &&
            byte >= 0x80) {
            bytes += static_cast<char>(byte);
            i += 4;
            continue;
        }
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        bytes += text.mid(i, length).toUtf8();
        i += length;
    }
    struct stat info{};
    if (::stat(bytes.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return QString();
    // Only a name shown the same way again is the stored one (a UTF-8 name may hold "\x" itself).
    const QString shown = pathFromNativeBytes(bytes);
    return shown == text ? shown : QString();
}

bool isWritableFile(const QString& path)
{
    return !path.isEmpty() && isFile(path) && ::access(nativePath(path).constData(), W_OK) == 0;
}

bool isFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    if (!hasNativeOnlyName(path))
        return QFileInfo(path).isFile();
    struct stat info{};
    return ::stat(nativePath(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

bool fileStamp(const QString& path, std::int64_t& size, std::int64_t& modifiedMs)
{
    size = 0;
    modifiedMs = 0;
    struct stat info{};
    if (path.isEmpty() || ::stat(nativePath(path).constData(), &info) != 0)
        return false;
    size = static_cast<std::int64_t>(info.st_size);
    modifiedMs = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
    return true;
}

// ---- Queries

bool fileExists(const QString& path)
{
    if (path.isEmpty())
        return false;
    if (!hasNativeOnlyName(path))
        return QFileInfo::exists(path);
    struct stat info{};
    return ::stat(nativePath(path).constData(), &info) == 0;
}

bool fileExists(const std::wstring& path)
{
    return fileExists(q(path));
}

bool isSamePath(const std::wstring& a, const std::wstring& b)
{
    return withoutTrailingBackslash(normalizedPath(a)) == withoutTrailingBackslash(normalizedPath(b));
}

bool isInsideFolder(const QString& folder, const QString& path)
{
    const QString f = comparablePath(folder);
    const QString p = comparablePath(path);
    if (f.isEmpty() || p.isEmpty() || !p.startsWith(f))
        return false;
    return p.size() == f.size() || f == QLatin1String("/") || p[f.size()] == QLatin1Char('/');
}

bool isLocationWritable(const QString& path)
{
    const QStringList parts = absoluteNativePath(path).split(QLatin1Char('/'));
    for (qsizetype n = parts.size(); n > 0; --n) {
        const QString candidate = parts.mid(0, n).join(QLatin1Char('/')) + QLatin1Char('/');
        const QFileInfo info(candidate);
        if (info.exists())
            return info.isWritable();
    }
    return false;
}

bool getFreeDiskSpace(const std::wstring& folder, uint64_t& bytes)
{
    const QStorageInfo storage(q(folder));
    if (storage.isValid() && storage.isReady() && storage.bytesAvailable() >= 0) {
        bytes = uint64_t(storage.bytesAvailable());
        return true;
    }
    struct statvfs info{};
    if (::statvfs(IODetail::encoded(q(folder)).constData(), &info) == 0) {
        bytes = uint64_t(info.f_bavail) * uint64_t(info.f_frsize);
        return true;
    }
    bytes = 0;
    logLastSystemError(L"Error calling getFreeDiskSpace for path '%s': ", folder.c_str());
    return false;
}

int64_t folderSize(const QString& folder)
{
    int64_t total = 0;
    QStringList stack{folder};
    while (!stack.isEmpty()) {
        const QDir dir(stack.takeLast());
        const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo& entry : entries) {
            if (entry.isDir()) {
                // Linked folders are not followed: a link to an ancestor would never end.
                if (!entry.isSymLink())
                    stack.append(entry.filePath());
            } else {
                total += entry.size();
            }
        }
    }
    return total;
}

QString formatFileSize(int64_t bytes)
{
    static const char* const units[] = {"B", "KB", "MB", "GB"};
    double x = double(bytes);
    int unit = 0;
    while (x >= 1024.0 && unit < 3) {
        x /= 1024.0;
        ++unit;
    }
    return QString::number(std::llround(x)) + QLatin1String(units[unit]);
}

QString fileSha256(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return QString();
    return QString::fromLatin1(hash.result().toHex());
}

bool fileHasSizeAndSha256(const QString& path, int32_t expectedSize, const std::string& expectedSha256)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile() || info.size() != expectedSize)
        return false;
    return fileSha256(path) == QString::fromStdString(expectedSha256);
}

int64_t currentMSecsSinceEpoch()
{
    return QDateTime::currentMSecsSinceEpoch();
}

std::wstring newUuidString()
{
    return w(QUuid::createUuid().toString(QUuid::WithBraces).toLower());
}

// ---- Folders and files

bool makePath(const QString& folder)
{
    if (folder.isEmpty())
        return false;
    QDir().mkpath(folder);
    return QFileInfo(folder).isDir();
}

bool makeParentFolder(const std::wstring& path)
{
    return makePath(QFileInfo(q(absoluteNativePath(path))).absolutePath());
}

bool makeParentFolder(const QString& path, bool requireWritable)
{
    const QString folder = QFileInfo(absoluteNativePath(path)).absolutePath();
    const bool ok = makePath(folder);
    if (!requireWritable)
        return ok;
    return ok && QFileInfo(folder).isWritable();
}

bool removeFile(const QString& path)
{
    return QFile::remove(path);
}

bool removeFile(const std::wstring& path)
{
    return removeFile(q(path));
}

bool removeFolderRecursively(const QString& folder)
{
    return QDir(folder).removeRecursively();
}

void removeEmptySubfolders(const QString& folder)
{
    const QDir dir(folder);
    if (!dir.exists())
        return;
    const QFileInfoList subfolders = dir.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo& sub : subfolders) {
        removeEmptySubfolders(sub.filePath());
        // rmdir refuses a folder that still holds anything.
        QDir().rmdir(sub.filePath());
    }
}

bool copyFolder(const QString& source, const QString& target, bool overwrite)
{
    const QString from = withTrailingSeparator(source);
    const QString to = withTrailingSeparator(target);
    const QDir sourceDir(from);
    for (const QFileInfo& file : sourceDir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted)) {
        const QString destination = to + file.fileName();
        if (QFileInfo::exists(destination)) {
            if (!overwrite)
                continue;
            if (!QFile::remove(destination))
                return false;
        }
        if (!QFile::copy(file.filePath(), destination))
            return false;
    }
    for (const QFileInfo& sub : sourceDir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Unsorted)) {
        const QString destination = to + sub.fileName();
        if (!makePath(destination))
            return false;
        if (!copyFolder(sub.filePath(), destination, overwrite))
            return false;
    }
    return true;
}

std::wstring createRandomSubfolder(const std::wstring& folder)
{
    const std::wstring base = withTrailingBackslash(folder);
    if (!makePath(q(base)))
        logError(L"IO::createRandomSubfolder: could not create '" + base + L"'");
    std::wstring candidate;
    for (int attempt = 0; attempt < 100; ++attempt) {
        candidate = base + randomString(10);
        if (::mkdir(IODetail::encoded(q(candidate)).constData(), 0700) == 0)
            return candidate + L'/';
        if (errno != EEXIST)
            break;
    }
    logError(L"IO::createRandomSubfolder: could not create a folder in '" + base + L"': " + IODetail::errnoText(errno));
    return candidate + L'/';
}

bool renameFile(const std::wstring& source, const std::wstring& target, bool replace)
{
    const QString from = q(source);
    const QString to = q(target);
    if (IODetail::doRename(IODetail::encoded(from).constData(), IODetail::encoded(to).constData(), replace) == 0)
        return true;
    const int error = errno;
    if (error == EXDEV)
        return IODetail::renameAcross(from, to, replace);
    logError(L"IO::renameFile '" + source + L"' to '" + target + L"' failed: " + IODetail::errnoText(error));
    return false;
}

bool moveFile(const QString& source, const QString& target)
{
    if (QFile::rename(source, target))
        return true;
    if (QFile::copy(source, target)) {
        if (QFile::remove(source))
            return true;
        QFile::remove(target);
    }
    logError(QStringLiteral("IO::moveFile '%1' to '%2' failed.").arg(source, target));
    return false;
}

bool moveToRecycleBin(const QString& path)
{
    if (!fileExists(path))
        return false;
    // The home trash lives in the data folder, which a fresh account may not have yet.
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!dataHome.isEmpty())
        QDir().mkpath(dataHome);
    return QFile::moveToTrash(path);
}

QString uniqueFileName(const QString& path)
{
    if (!QFileInfo::exists(path))
        return path;
    static const QRegularExpression pattern(QStringLiteral(R"(^(.*?(\d{4}-\d{2}-\d{2})?)(_?(\d+))?(\.\w+)$)"));
    const QRegularExpressionMatch match = pattern.match(path);
    if (!match.hasMatch())
        return path;
    const QString stem = match.captured(1);
    const QString suffix = match.captured(5);
    bool ok = false;
    qint64 n = match.captured(4).toLongLong(&ok);
    if (!ok)
        n = 0;
    ++n;
    QString candidate = stem + QStringLiteral("_%1").arg(n) + suffix;
    while (QFileInfo::exists(candidate)) {
        ++n;
        candidate = stem + QStringLiteral("_%1").arg(n) + suffix;
    }
    return candidate;
}

std::wstring uniqueFileName(const std::wstring& path)
{
    return w(uniqueFileName(q(path)));
}

std::wstring randomString(int n)
{
    if (n < 0)
        throw std::length_error("IO::randomString: negative length");
    static const wchar_t alphabet[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QRandomGenerator* source = QRandomGenerator::system();
    std::wstring result(size_t(n), L'A');
    for (int i = 0; i < n; ++i) {
        quint32 index;
        do {
            index = source->generate() & 63u;
        } while (index > 61u);
        result[size_t(i)] = alphabet[index];
    }
    return result;
}

// ---- Temporary names

QString tempFolderPath()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (base.isEmpty())
        return IODetail::freshPrivateFolder();
    QDir().mkpath(base);
    return IODetail::privateFolder(base + QStringLiteral("/quorindel-temp"));
}

std::wstring tempFolder()
{
    return withTrailingBackslash(w(tempFolderPath()));
}

QString tempFileName(const QString& templ, QString* bareName)
{
    int fd = -1;
    const QString name = IODetail::createExclusiveFile(templ, fd, 0600);
    if (name.isEmpty()) {
        // The caller may tell the user why: the log line keeps errno as it was.
        const int error = errno;
        logError(L"IO::tempFileName: could not create a file from '" + w(templ) + L"': " + IODetail::errnoText(error));
        errno = error;
        return QString();
    }
    ::close(fd);
    if (bareName)
        *bareName = QFileInfo(name).fileName();
    return name;
}

std::wstring tempFileName(const wchar_t* templ)
{
    const QString pattern = templ ? QString::fromWCharArray(templ) : q(tempFolder());
    return w(tempFileName(pattern, nullptr));
}

QString tempFileNameQ()
{
    return tempFileName(q(tempFolder()), nullptr);
}

// ---- Text files and processes

bool readTextFile(const std::wstring& path, std::wstring& text)
{
    QFile file(q(path));
    if (!file.open(QIODevice::ReadOnly)) {
        text.clear();
        return false;
    }
    QByteArray bytes = file.readAll();
    const auto encoding = QStringConverter::encodingForData(bytes);
    if (!encoding || *encoding == QStringConverter::Utf8) {
        // UTF-8 goes through the program's one decoder, so invalid bytes read the same here as
        // in every other wide text.
        if (bytes.startsWith("\xEF\xBB\xBF"))
            bytes.remove(0, 3);
        text = toWide(bytes.toStdString());
        return true;
    }
    QStringDecoder decoder(*encoding);
    text = w(QString(decoder.decode(bytes)));
    return true;
}

bool readTextFile(const QString& path, QString& text)
{
    std::wstring wide;
    if (!readTextFile(w(path), wide))
        return false;
    text = q(wide);
    return true;
}

void writeTextFile(const std::wstring& path, const std::wstring& text)
{
    IODetail::saveTextFile(path, text);
}

void writeUtf8File(const std::wstring& path, const std::wstring& text)
{
    IODetail::saveTextFile(path, text);
}

int runProcess(const QString& program, const QStringList& arguments, bool wait)
{
    qsizetype length = program.size();
    for (const QString& argument : arguments)
        length += 1 + argument.size();
    if (length >= 1000)
        return -1;

    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    ChildProcess::confine(process);
    if (!wait) {
        if (!ChildProcess::startDetached(program, arguments)) {
            IODetail::printStartFailure(program, arguments);
            return -1;
        }
        return 0;
    }
    process.start();
    if (!process.waitForStarted(-1)) {
        IODetail::printStartFailure(program, arguments);
        return -1;
    }
    process.waitForFinished(-1);
    if (process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

int runProcess(const std::wstring& program, const std::vector<std::wstring>& arguments, bool wait)
{
    QStringList list;
    list.reserve(qsizetype(arguments.size()));
    for (const std::wstring& argument : arguments)
        list.append(q(argument));
    return runProcess(q(program), list, wait);
}

std::wstring shortPathName(const std::wstring& path, bool createIfMissing)
{
    const QString absolute = QDir::cleanPath(QFileInfo(q(path)).absoluteFilePath());
    bool ascii = true;
    for (QChar c : absolute) {
        if (c.unicode() > 127) {
            ascii = false;
            break;
        }
    }
    if (ascii)
        return w(absolute);
    if (!QFileInfo::exists(absolute)) {
        if (!createIfMissing)
            return std::wstring();
        QFile file(absolute);
        if (!file.open(QIODevice::ReadWrite))
            return std::wstring();
        file.close();
    }
    return w(absolute);
}

void setRenameSyscallForTests(RenameSyscall fn)
{
    IODetail::renameOverride.store(fn);
}

} // namespace IO
