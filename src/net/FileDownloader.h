// Fetches one URL into one file with progress and cancel, through Qt's network layer (data
// written as it arrives) or curl (which writes the file; its progress meter gives the figures).
// GUI thread. A failed or cancelled download leaves no file; succeeded() tells how it ended.
#pragma once

#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <atomic>

class QFile;

class FileDownloader : public QObject
{
    Q_OBJECT

public:
    explicit FileDownloader(QObject* parent = nullptr, bool useCurl = true);
    ~FileDownloader() override;

    // The largest file accepted (its expected size); 0 for no cap. A larger one fails and is
    // removed.
    void setMaxBytes(qint64 bytes) { maxBytes = bytes; }

    // True when the download was started (Qt) or scheduled (curl).
    bool download(const QUrl& url, const QString& filePath);
    // After finished(): whether the file arrived whole.
    bool succeeded() const { return m_succeeded; }
    QString errorText() const { return m_errorText; }

    // Percent of a download; -1 when the size is unknown (the bar then shows it is busy).
    static int progressValue(qint64 bytesReceived, qint64 bytesTotal);

public slots:
    void cancelDownload();

signals:
    void updateDownloadProgress(int percentCompleted);
    // Once at the end of every started download, whatever its outcome.
    void finished();
    void networkError(QNetworkReply::NetworkError errorCode, QString errorString);

private slots:
    void onReadyRead();
    void onReply();
    void onNetworkError(QNetworkReply::NetworkError code);
    void onDownloadProgress(qint64 bytesReceived, qint64 bytesTotal);

private:
    void runCurlDownload();
    void removeFile();
    QString tooLargeText() const;

    QString urlText;
    QString filePath;
    std::atomic<bool> running{false};
    bool useCurl;
    qint64 maxBytes = 0;
    QPointer<QNetworkReply> reply;
    QFile* file = nullptr;
    bool m_succeeded = false;
    QString m_errorText;
};
