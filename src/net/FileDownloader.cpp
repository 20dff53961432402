#include "net/FileDownloader.h"

#include "foundation/ChildProcess.h"
#include "foundation/Log.h"
#include "net/Downloader.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include <cmath>

namespace file_downloader_detail {

// curl's exit code for a file larger than --max-filesize.
constexpr int kCurlFileTooLarge = 63;

} // namespace file_downloader_detail

FileDownloader::FileDownloader(QObject* parent, bool useCurl_) : QObject(parent), useCurl(useCurl_) {}

FileDownloader::~FileDownloader()
{
    if (reply)
        reply->abort();
    delete file;
}

int FileDownloader::progressValue(qint64 bytesReceived, qint64 bytesTotal)
{
    if (bytesTotal <= 0)
        return -1;
    return int(std::round(double(bytesReceived) * 100.0 / double(bytesTotal)));
}

bool FileDownloader::download(const QUrl& url, const QString& path)
{
    if (path.isEmpty() || url.isEmpty() || !QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    m_succeeded = false;
    m_errorText.clear();
    urlText = url.toString();
    filePath = path;
    if (useCurl) {
        QTimer::singleShot(0, this, &FileDownloader::runCurlDownload);
        return true;
    }
    // As curl is told: the file may come from an address named in a remote answer.
    if (!Downloader::isHttps(url, QStringLiteral("File download"))) {
        m_errorText = QStringLiteral("The address is not an HTTPS address");
        return false;
    }
    file = new QFile(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        delete file;
        file = nullptr;
        return false;
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(Downloader::transferTimeoutMs());
    reply = Downloader::networkAccessManager()->get(request);
    // What arrives goes to the file as it comes: memory holds a small buffer, never the file.
    reply->setReadBufferSize(Downloader::kReadBufferBytes);
    // Only this download's own reply ends it; other requests on the shared manager do not.
    connect(reply, &QNetworkReply::readyRead, this, &FileDownloader::onReadyRead);
    connect(reply, &QNetworkReply::downloadProgress, this, &FileDownloader::onDownloadProgress);
    connect(reply, &QNetworkReply::errorOccurred, this, &FileDownloader::onNetworkError);
    connect(reply, &QNetworkReply::finished, this, &FileDownloader::onReply);
    return true;
}

void FileDownloader::onReadyRead()
{
    if (!file || !reply)
        return;
    if (file->write(reply->readAll()) < 0)
        m_errorText = file->errorString();
    else if (maxBytes > 0 && file->pos() > maxBytes && m_errorText.isEmpty()) {
        m_errorText = tooLargeText();
        logError(QStringLiteral("File download stopped: ") + m_errorText);
        reply->abort();
    }
}

QString FileDownloader::tooLargeText() const
{
    return QStringLiteral("The file is larger than the expected %1 bytes").arg(maxBytes);
}

void FileDownloader::onDownloadProgress(qint64 bytesReceived, qint64 bytesTotal)
{
    emit updateDownloadProgress(progressValue(bytesReceived, bytesTotal));
}

void FileDownloader::removeFile()
{
    if (file) {
        file->close();
        file->remove();
    } else if (!filePath.isEmpty()) {
        QFile::remove(filePath);
    }
}

void FileDownloader::onNetworkError(QNetworkReply::NetworkError code)
{
    removeFile();
    const QString name = QString::fromLatin1(QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(code));
    logError(QStringLiteral("File Download Network Error: %1").arg(name));
    // A reason found first (a write error, a file too large) stays the one told.
    if (m_errorText.isEmpty())
        m_errorText = name;
    emit networkError(code, name);
}

void FileDownloader::onReply()
{
    QNetworkReply* ended = reply;
    if (!ended)
        return;
    if (file) {
        if (ended->error() != QNetworkReply::NoError || !m_errorText.isEmpty()) {
            removeFile();
        } else {
            onReadyRead();
            m_succeeded = file->flush() && m_errorText.isEmpty();
            file->close();
            if (!m_succeeded)
                file->remove();
        }
        delete file;
        file = nullptr;
    }
    ended->deleteLater();
    reply = nullptr;
    emit finished();
}

void FileDownloader::cancelDownload()
{
    running = false;
    if (reply)
        reply->abort();
    if (file)
        removeFile();
}

void FileDownloader::runCurlDownload()
{
    running = true;
    const QString program = Downloader::curlPath();
    logMessage(QStringLiteral("starting curl download of ") + filePath);
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    ChildProcess::confine(process);
    process.setReadChannel(QProcess::StandardError);
    // HTTPS only, also after redirects: the address may come from a remote answer. --fail keeps an
    // error page from being saved as the file; a transfer that stalls for the time-out ends.
    // "-q" first: the user's ~/.curlrc must not loosen what is set here (certificate checks).
    QStringList arguments{QStringLiteral("-q"),          QStringLiteral("-L"),          QStringLiteral("--fail"),
                                QStringLiteral("--proto"),     QStringLiteral("=https"),
                                QStringLiteral("--proto-redir"), QStringLiteral("=https"),
                                QStringLiteral("--speed-limit"), QStringLiteral("1"),
                                QStringLiteral("--speed-time"),
                                QString::number(std::max(1, Downloader::transferTimeoutMs() / 1000)),
                                QStringLiteral("-o"),          filePath,
                                QStringLiteral("--url"),       urlText};
    // curl refuses a larger file when the server announces its size; one that arrives without a
    // size is stopped below once it grows past the cap.
    if (maxBytes > 0)
        arguments << QStringLiteral("--max-filesize") << QString::number(maxBytes);
    if (!program.isEmpty()) {
        process.start(program, arguments, QIODevice::ReadWrite);
        process.closeWriteChannel();
        process.waitForStarted(30000);
    }
    static const QRegularExpression pattern(QStringLiteral("^\\s*(\\d+)\\s"));
    bool cancelled = false;
    bool tooLarge = false;
    QByteArray errors;
    QString pending;
    while (process.state() != QProcess::NotRunning) {
        QCoreApplication::processEvents();
        const QByteArray chunk = process.readAllStandardError();
        errors += chunk;
        if (errors.size() > 4096)
            errors = errors.right(4096);
        // curl redraws its meter after a carriage return: the last redrawn line that starts with
        // a figure counts.
        // Only whole lines: a chunk may end inside one.
        pending += QString::fromUtf8(chunk);
        QStringList lines = pending.split(QRegularExpression(QStringLiteral("[\r\n]")));
        pending = lines.takeLast();
        for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
            const QRegularExpressionMatch match = pattern.match(*line);
            if (match.hasMatch()) {
                emit updateDownloadProgress(match.captured(1).toInt());
                break;
            }
        }
        if (maxBytes > 0 && !tooLarge && QFileInfo(filePath).size() > maxBytes) {
            process.kill();
            tooLarge = true;
        }
        if (!running && !cancelled) {
            process.kill();
            cancelled = true;
            logMessage("Curl was download cancelled by user");
        }
        process.waitForReadyRead(50);
    }
    logPrintf(LogMessage, "finished download in %.1fs", double(timer.nsecsElapsed()) / 1e9);
    using file_downloader_detail::kCurlFileTooLarge;
    tooLarge = tooLarge || (maxBytes > 0 && QFileInfo(filePath).size() > maxBytes) || (maxBytes > 0 && process.exitCode() == kCurlFileTooLarge);
    m_succeeded = !cancelled && !tooLarge && !program.isEmpty() && process.error() != QProcess::FailedToStart
                  && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0
                  && QFileInfo(filePath).isFile();
    if (!m_succeeded) {
        m_errorText = cancelled ? QStringLiteral("Cancelled")
                      : program.isEmpty() ? QStringLiteral("curl is not installed")
                      : tooLarge ? tooLargeText()
                                          : QString::fromUtf8(errors).section(QLatin1Char('\r'), -1).trimmed();
        if (!cancelled)
            logError(QStringLiteral("File download failed: %1").arg(m_errorText));
        QFile::remove(filePath);
    }
    emit finished();
}
