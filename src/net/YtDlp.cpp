#include "net/YtDlp.h"

#include "engine/store/audio/WaveViewModelDataSource.h"
#include "foundation/FrameNumberFormatter.h"
#include "foundation/Log.h"
#include "foundation/StoredSettings.h"
#include "net/AppContainerProcess.h"
#include "net/Downloader.h"
#include "net/SandboxedProcessRunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ytdlp_detail {

constexpr int kToolTimeoutMs = 30000;
constexpr int kWaitSliceMs = 50;
// A link's description with every format is well under a megabyte; a tool that writes more than
// this is stopped rather than held in memory.
constexpr qsizetype kMaxInfoBytes = 16 * 1024 * 1024;
constexpr unsigned kDownloadingVideoStringId = 65;
// Of the tool's standard error only the end is kept, whatever it writes.
constexpr qsizetype kErrorTailBytes = 4096;
// What the log quotes of the tool's messages, at most.
constexpr qsizetype kLoggedMessageChars = 1000;

// The tool's standard error, read as it comes (the runner signals while it waits and while the
// events are processed), so that the pipe never fills and nothing piles up: only the last
// kErrorTailBytes stay, from a line's start where there is one.
class ErrorTail
{
public:
    explicit ErrorTail(SandboxedProcessRunner& runner) : runner(runner)
    {
        connection = QObject::connect(&runner, &SandboxedProcessRunner::readyReadStandardError, [this] { take(); });
    }
    ~ErrorTail() { QObject::disconnect(connection); }
    ErrorTail(const ErrorTail&) = delete;
    ErrorTail& operator=(const ErrorTail&) = delete;

    // The end of what came since the last collect(); the tail starts over. mentionedError tells
    // whether an "Error:" came meanwhile, also one no longer in the tail.
    QByteArray collect(bool* mentionedError = nullptr)
    {
        take();
        if (mentionedError)
            *mentionedError = std::exchange(sawError, false);
        sawError = false;
        return std::exchange(bytes, QByteArray());
    }

private:
    void take()
    {
        // Before the first run, or after a refused one, there is nothing to read.
        if (runner.launcher().isOpen())
            bytes += runner.readAllStandardError();
        // The tail kept so far comes first: a word split between two reads is found too.
        sawError = sawError || bytes.contains("Error:");
        if (bytes.size() <= kErrorTailBytes)
            return;
        qsizetype cut = bytes.size() - kErrorTailBytes;
        const qsizetype lineEnd = bytes.indexOf('\n', cut);
        if (lineEnd >= 0 && lineEnd + 1 < bytes.size())
            cut = lineEnd + 1;
        bytes.remove(0, cut);
    }

    SandboxedProcessRunner& runner;
    QMetaObject::Connection connection;
    QByteArray bytes;
    bool sawError = false;
};

// Every run of the tool gets a fresh folder of its own (0700) as working folder and home: it sees
// no other program's files there, and no configuration it did not bring itself.
std::unique_ptr<QTemporaryDir> privateRunFolder(const QString& parent)
{
    if (parent.isEmpty() || !QDir().mkpath(parent))
        return nullptr;
    auto folder = std::make_unique<QTemporaryDir>(QDir(parent).filePath(QStringLiteral(".yt-dlp-run-XXXXXX")));
    if (!folder->isValid()) {
        logError(QStringLiteral("yt-dlp: no private working folder could be made in %1: %2")
                     .arg(parent, folder->errorString()));
        return nullptr;
    }
    return folder;
}

// Where the runs without a download keep their private folders.
QString cacheRunParent()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/web-tool");
}

// This process's file creation mask, read without changing it (umask() would, for a moment, for
// every thread).
mode_t currentUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
            if (!line.startsWith("Umask:"))
                continue;
            bool ok = false;
            const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
            if (ok)
                return mode_t(mask & 0777);
        }
    }
    return 022;
}

// Moves what the tool left at from to to, when it is a non-empty regular file: never a link (it
// could point at any of the user's files) or anything else. why says what it was otherwise. The
// file gets the permissions of a file this program makes (0666 less the umask): none the tool
// chose (setuid, setgid, sticky, writable by all) stays.
bool takeRegularFile(const QString& from, const QString& to, QString& why)
{
    const QByteArray path = QFile::encodeName(from);
    struct stat linkInfo = {};
    if (::lstat(path.constData(), &linkInfo) != 0) {
        why = QStringLiteral("the tool left no file");
        return false;
    }
    if (!S_ISREG(linkInfo.st_mode)) {
        why = S_ISLNK(linkInfo.st_mode) ? QStringLiteral("the download is a symbolic link, not a file")
                                        : QStringLiteral("the download is not a regular file");
        return false;
    }
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    struct stat openInfo = {};
    const bool same = fd >= 0 && ::fstat(fd, &openInfo) == 0 && S_ISREG(openInfo.st_mode)
                      && openInfo.st_dev == linkInfo.st_dev && openInfo.st_ino == linkInfo.st_ino;
    // The sandbox has ended: nothing changes the file between this and the move.
    const bool plain = same && openInfo.st_size > 0 && ::fchmod(fd, 0666 & ~currentUmask()) == 0;
    const int chmodError = errno;
    if (fd >= 0)
        ::close(fd);
    if (!same) {
        why = QStringLiteral("the download is not a regular file");
        return false;
    }
    if (openInfo.st_size <= 0) {
        why = QStringLiteral("the download is empty");
        return false;
    }
    if (!plain) {
        why = QStringLiteral("the download's permissions could not be set: %1").arg(QString::fromLocal8Bit(strerror(chmodError)));
        return false;
    }
    if (::rename(path.constData(), QFile::encodeName(to).constData()) != 0) {
        why = QStringLiteral("the download could not be moved to %1: %2").arg(to, QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    return true;
}

} // namespace ytdlp_detail

bool YtDlp::isRegularFile(const QString& path)
{
    struct stat info = {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
}

QString YtDlp::toolPath()
{
    const QString local = QCoreApplication::applicationDirPath() + QStringLiteral("/yt-dlp");
    if (QFileInfo(local).isFile() && QFileInfo(local).isExecutable())
        return local;
    return QStandardPaths::findExecutable(QStringLiteral("yt-dlp"));
}

int YtDlp::status() { return toolPath().isEmpty() ? Missing : Ready; }

QString YtDlp::version()
{
    const QString tool = toolPath();
    if (tool.isEmpty())
        return QStringLiteral("ERROR: could not find yt-dlp exe");
    const std::unique_ptr<QTemporaryDir> folder = ytdlp_detail::privateRunFolder(ytdlp_detail::cacheRunParent());
    if (!folder)
        return QString();
    SandboxedProcessRunner runner;
    ytdlp_detail::ErrorTail errors(runner);
    runner.setWorkingDirectory(folder->path());
    runner.start(tool, {QStringLiteral("--ignore-config"), QStringLiteral("--version")});
    const bool finished = runner.waitForFinished(ytdlp_detail::kToolTimeoutMs);
    const QByteArray output = runner.readAllStandardOutput();
    if (!finished || runner.exitStatus() != QProcess::NormalExit || runner.exitCode() != 0) {
        logPrintf(LogError, "YtDlp Version check returned error %i (%s)", int(runner.error()),
                  runner.errorString().toUtf8().constData());
        return QString();
    }
    return QString::fromUtf8(output).trimmed();
}

bool YtDlp::isWebLink(const QString& url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
           && !parsed.host().isEmpty();
}

QString YtDlp::plainFileName(const QString& proposed)
{
    QString name = QFileInfo(QString(proposed).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
    // Control and format characters (line breaks, direction overrides) would disguise the name.
    name.removeIf([](QChar c) {
        return c.category() == QChar::Other_Control || c.category() == QChar::Other_Format || c.isNull();
    });
    while (name.contains(QLatin1String("..")))
        name.replace(QLatin1String(".."), QLatin1String("."));
    while (name.startsWith(QLatin1Char('.')) || name.startsWith(QLatin1Char('-')) || name.startsWith(QLatin1Char(' ')))
        name.remove(0, 1);
    if (name.toUtf8().size() <= kMaxNameBytes)
        return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot > 0 ? plainExtension(name.mid(dot + 1)) : QString();
    const QString suffix = extension.isEmpty() ? QString() : QLatin1Char('.') + extension;
    QString base = extension.isEmpty() ? name : name.left(dot);
    while (!base.isEmpty() && (base + suffix).toUtf8().size() > kMaxNameBytes) {
        base.chop(1);
        // Never half a surrogate pair.
        if (!base.isEmpty() && base.back().isHighSurrogate())
            base.chop(1);
    }
    return base + suffix;
}

QString YtDlp::plainExtension(const QString& ext)
{
    // Anchored as a whole: "$" alone would let a final line break through.
    static const QRegularExpression plain(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9]{1,10}")));
    return plain.match(ext).hasMatch() ? ext : QString();
}

bool YtDlp::liesInside(const QString& target, const QString& folder)
{
    if (target.isEmpty() || folder.isEmpty())
        return false;
    const QString cleanFolder = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QString cleanTarget = QDir::cleanPath(QFileInfo(target).absoluteFilePath());
    const QString prefix = cleanFolder.endsWith(QLatin1Char('/')) ? cleanFolder : cleanFolder + QLatin1Char('/');
    return cleanTarget.startsWith(prefix) && cleanTarget.size() > prefix.size();
}

QString YtDlp::loggableMessages(const QByteArray& messages, const QString& url)
{
    using ytdlp_detail::kLoggedMessageChars;
    QString text = QString::fromUtf8(messages).trimmed();
    // The tool repeats the link in its messages; the log keeps it without query or credentials.
    if (!url.isEmpty())
        text.replace(url, Downloader::loggableUrl(url));
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\n':
            escaped += QLatin1String("\\n");
            continue;
        case '\r':
            escaped += QLatin1String("\\r");
            continue;
        case '\t':
            escaped += QLatin1String("\\t");
            continue;
        default:
            break;
        }
        // Other line breaks and direction overrides would also start or disguise a log line.
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Other_Format || category == QChar::Separator_Line
            || category == QChar::Separator_Paragraph)
            escaped += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            escaped += c;
    }
    if (escaped.size() <= kLoggedMessageChars)
        return escaped;
    // The end tells what failed.
    QString end = escaped.right(kLoggedMessageChars);
    if (end.front().isLowSurrogate())
        end.remove(0, 1);
    return QStringLiteral("...") + end;
}

QString YtDlp::errorReason(const QString& errors)
{
    QString line;
    for (const QString& candidate : errors.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (candidate.trimmed().startsWith(QLatin1String("ERROR:")))
            line = candidate.trimmed();
    if (line.isEmpty())
        return QString();
    // A network failure names the system's reason inside Python's text:
    // "<urlopen error [Errno -2] Name or service not known>".
    static const QRegularExpression systemReason(QStringLiteral("\\[Errno [^\\]]*\\] ([^>'\"\\)]+)"));
    const QRegularExpressionMatch system = systemReason.match(line);
    if (system.hasMatch())
        return system.captured(1).trimmed();
    static const QRegularExpression urlopenReason(QStringLiteral("<urlopen error ([^>]+)>"));
    const QRegularExpressionMatch urlopen = urlopenReason.match(line);
    if (urlopen.hasMatch())
        return urlopen.captured(1).trimmed();
    // "ERROR: [extractor] id: the message (caused by ...)" keeps the message.
    static const QRegularExpression prefix(QStringLiteral("^ERROR:\\s*(\\[[^\\]]*\\]\\s*)?(\\S+:\\s+)?"));
    QString reason = line;
    // The id is one word ending in a colon; a message whose first words merely contain a colon
    // keeps them.
    reason.remove(0, prefix.match(reason).capturedLength(0));
    const qsizetype cause = reason.indexOf(QLatin1String(" (caused by "));
    if (cause > 0)
        reason.truncate(cause);
    reason = reason.trimmed();
    constexpr qsizetype kMaxReasonChars = 160;
    if (reason.size() > kMaxReasonChars)
        reason = reason.left(kMaxReasonChars - 1) + QChar(0x2026);
    return reason;
}

double YtDlp::lastProgress(const QString& chunk)
{
    static const QRegularExpression pattern(QStringLiteral("\\[download\\]\\s+(\\d+\\.\\d+)\\%"));
    double percent = -1.0;
    auto it = pattern.globalMatch(chunk);
    while (it.hasNext())
        percent = it.next().captured(1).toDouble();
    return percent;
}

bool YtDlp::fetchInfo(const QString& url, QString& title, QString& fileName, QString& description,
                      double& durationSeconds, QJsonArray& formats, QString& bestAudioFormat, QString* failure)
{
    using namespace ytdlp_detail;
    QString local;
    QString& why = failure ? *failure : local;
    why.clear();
    bestAudioFormat.clear();
    const QString tool = toolPath();
    if (tool.isEmpty()) {
        why = QCoreApplication::translate("YtDlp", "The web-video tool yt-dlp is not installed.");
        return false;
    }
    if (!isWebLink(url)) {
        why = QCoreApplication::translate("YtDlp", "Only http and https links can be opened.");
        return false;
    }
    const std::unique_ptr<QTemporaryDir> folder = privateRunFolder(cacheRunParent());
    if (!folder) {
        why = QCoreApplication::translate("YtDlp", "No folder for the web-video tool could be made in the cache.");
        return false;
    }
    bool timedOut = false;
    SandboxedProcessRunner runner;
    ErrorTail errorTail(runner);
    runner.setWorkingDirectory(folder->path());
    // errors: the end of what the tool wrote on standard error, ready for the log; failed: it
    // said "Error:"; reason: what its last "ERROR:" line gives as the cause, for the user.
    QString reason;
    auto run = [&](const QStringList& arguments, QByteArray& output, QString& errors, bool& failed) {
        errorTail.collect();
        runner.start(tool, arguments);
        output.clear();
        errors.clear();
        failed = false;
        QElapsedTimer clock;
        clock.start();
        bool tooMuch = false;
        // Read while it runs, so that its output is counted as it comes.
        while (!runner.refused() && runner.state() != QProcess::NotRunning && clock.elapsed() < kToolTimeoutMs) {
            runner.waitForFinished(kWaitSliceMs);
            output += runner.readAllStandardOutput();
            if (output.size() > kMaxInfoBytes) {
                tooMuch = true;
                break;
            }
        }
        const bool finished = !tooMuch && runner.state() == QProcess::NotRunning;
        if (!finished)
            runner.kill();
        timedOut = !finished && !tooMuch && !runner.refused();
        if (tooMuch) {
            logError(QStringLiteral("yt-dlp wrote more than %1 bytes about a link; it was stopped.").arg(kMaxInfoBytes));
            output.clear();
            return -1;
        }
        output += runner.readAllStandardOutput();
        const QByteArray tail = errorTail.collect(&failed);
        errors = loggableMessages(tail, url);
        reason = errorReason(QString::fromUtf8(tail));
        return finished && !runner.refused() && runner.exitStatus() == QProcess::NormalExit ? runner.exitCode() : -1;
    };
    QByteArray output;
    QString errors;
    bool failed = false;
    // --ignore-config everywhere: no configuration file of anyone's may add options (--exec).
    int code = run({QStringLiteral("--ignore-config"), QStringLiteral("-j"), QStringLiteral("--get-format"),
                    QStringLiteral("-f"), QStringLiteral("bestaudio"), QStringLiteral("--no-playlist"),
                    QStringLiteral("--"), url},
                   output, errors, failed);
    if (code != 0 || output.isEmpty() || failed) {
        if (failed)
            logMessage(QStringLiteral("yt-dlp get-format with bestaudio returned error '%1'").arg(errors));
        if (runner.refused()) {
            logError(runner.errorString());
            why = runner.errorString();
            return false;
        }
        code = run({QStringLiteral("--ignore-config"), QStringLiteral("-j"), QStringLiteral("--no-playlist"),
                    QStringLiteral("--"), url},
                   output, errors, failed);
        if (code != 0) {
            logPrintf(LogError, "yt-dlp info retrieval failed with exit code %d: %s", code, errors.toUtf8().constData());
            if (runner.refused())
                why = runner.errorString();
            else if (timedOut)
                why = QCoreApplication::translate("YtDlp", "The web-video tool gave no answer within %1 s.")
                          .arg(kToolTimeoutMs / 1000);
            else
                why = reason;
            if (why.isEmpty())
                why = QCoreApplication::translate("YtDlp", "The web-video tool ended with code %1.").arg(code);
            return false;
        }
    }
    if (output.isEmpty()) {
        logPrintf(LogError, "yt-dlp info retrieval failed with exit code %d: %s", 0, errors.toUtf8().constData());
        why = reason;
        return false;
    }
    const QStringList parts = QString::fromUtf8(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return false;
    QString json;
    if (parts.size() == 1) {
        json = parts[0];
    } else {
        const QString formatLine = parts[0].trimmed();
        static const QRegularExpression digits(QStringLiteral("^\\d+"));
        const QRegularExpressionMatch match = digits.match(formatLine);
        // The line reads "<format id> - <description>"; ids of other sites than the numbered
        // ones are words ("fmp4 - audio only"), and only the id matches a format of the list.
        bestAudioFormat = match.hasMatch() ? QStringLiteral("%1").arg(match.captured(0).toLongLong())
                                           : formatLine.section(QStringLiteral(" - "), 0, 0).trimmed();
        json = parts.mid(1).join(QLatin1Char('\n'));
    }
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8());
    if (!document.isObject())
        return false;
    const QJsonObject info = document.object();
    title = info.value(QStringLiteral("title")).toString();
    fileName = plainFileName(info.value(QStringLiteral("_filename")).toString());
    description = info.value(QStringLiteral("description")).toString();
    durationSeconds = info.value(QStringLiteral("duration")).toDouble(0.0);
    formats = info.value(QStringLiteral("formats")).toArray();
    return true;
}

bool YtDlp::download(const QString& url, const QString& targetPath, const QString& formatId,
                     WaveViewLoadListener* listener, QString* failure)
{
    using namespace ytdlp_detail;
    QString local;
    QString& why = failure ? *failure : local;
    why.clear();
    const QString tool = toolPath();
    if (tool.isEmpty() || !isWebLink(url))
        return false;
    const QFileInfo target(targetPath);
    const QString absoluteTarget = target.absoluteFilePath();
    // The tool writes into a private folder beside the target and nowhere else; only a regular
    // file it leaves there is moved to the target.
    const std::unique_ptr<QTemporaryDir> folder = privateRunFolder(target.absolutePath());
    if (!folder)
        return false;
    const QString produced = folder->filePath(target.fileName());
    const QStringList arguments{QStringLiteral("--ignore-config"),
                                QStringLiteral("-o"),
                                target.fileName(),
                                QStringLiteral("-f"),
                                formatId.isEmpty() ? QStringLiteral("bestaudio") : formatId,
                                QStringLiteral("--no-playlist"),
                                QStringLiteral("--progress"),
                                QStringLiteral("--newline"),
                                QStringLiteral("--"),
                                url};
    QStringList logged = arguments;
    logged.last() = Downloader::loggableUrl(url);
    logMessage(QStringLiteral("Downloading video link with yt-dlp:\n%1 %2").arg(tool, logged.join(QLatin1Char(' '))));

    QElapsedTimer timer;
    timer.start();
    if (listener)
        listener->startWithStringId(kDownloadingVideoStringId);
    SandboxedProcessRunner runner;
    ErrorTail errorTail(runner);
    runner.setWorkingDirectory(folder->path());
    runner.start(tool, arguments);
    if (runner.refused()) {
        why = runner.errorString();
        logError(why);
        return false;
    }
    runner.waitForStarted(kToolTimeoutMs);
    int lastPercent = 0;
    while (runner.state() != QProcess::NotRunning) {
        QCoreApplication::processEvents();
        const QString chunk = QString::fromUtf8(runner.readAllStandardOutput());
        if (!chunk.isEmpty()) {
            const double percent = lastProgress(chunk);
            if (percent >= 0.0) {
                if (listener && int(percent) > lastPercent)
                    listener->progress(percent);
                lastPercent = int(percent);
            }
        }
        if (listener && listener->isCancelled()) {
            // The whole sandbox ends, then its folder goes with what the tool had written.
            runner.kill();
            logPrintf(LogError, "Downloading cancelled by user after %.2f seconds.", double(timer.nsecsElapsed()) * 1e-9);
            return false;
        }
        runner.waitForFinished(kWaitSliceMs);
    }
    const double elapsed = double(timer.nsecsElapsed()) * 1e-9;
    if (runner.error() != QProcess::FailedToStart && runner.exitStatus() == QProcess::NormalExit
        && runner.exitCode() == 0) {
        if (takeRegularFile(produced, absoluteTarget, why)) {
            const FrameNumberFormatter formatter(elapsed, false, true);
            logMessage(QStringLiteral("Downloader completed after %1 seconds (%2).")
                           .arg(elapsed, 0, 'f', 2)
                           .arg(QString::fromStdWString(formatter.format(elapsed, 2, true))));
            Logger::instance().flush();
            return true;
        }
        logError(QStringLiteral("Download refused: %1.").arg(why));
        return false;
    }
    logPrintf(LogError, "Downloader returned error %i (%s) after %.2f seconds.", int(runner.error()),
              runner.errorString().toUtf8().constData(), elapsed);
    const QString errors = loggableMessages(errorTail.collect(), url);
    if (!errors.isEmpty())
        logError(errors);
    return false;
}

bool YtDlp::webLinksEnabled()
{
    // Machine-wide only: a user's own store must not undo what the administrator switched off.
    static const bool enabled = [] {
        QSettings system(QSettings::NativeFormat, QSettings::SystemScope, QCoreApplication::organizationName(),
                         QCoreApplication::applicationName());
        return StoredSettings::EnableWebLinks.read(system);
    }();
    return enabled;
}
