#include "net/ui/DownloadProgressDialog.h"

#include <QTimer>
#include <QUrl>

DownloadProgressDialog::DownloadProgressDialog(QWidget* parent, const QString& url, const QString& filePath,
                                               const QString& label, qint64 maxBytes)
    : QProgressDialog(parent), m_url(url), m_filePath(filePath), m_downloader(nullptr, true)
{
    m_downloader.setMaxBytes(maxBytes);
    setRange(0, 100);
    setValue(0);
    setMinimumDuration(0);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowTitle(QStringLiteral("Quorindel"));
    setWindowModality(Qt::WindowModal);
    setLabelText(label);
    connect(&m_downloader, &FileDownloader::updateDownloadProgress, this, &DownloadProgressDialog::onProgress);
    connect(&m_downloader, &FileDownloader::finished, this, &DownloadProgressDialog::accept);
    connect(this, &QProgressDialog::canceled, this, &DownloadProgressDialog::onCanceled);
    QTimer::singleShot(0, this, &DownloadProgressDialog::startDownload);
    adjustSize();
}

void DownloadProgressDialog::startDownload()
{
    if (!m_downloader.download(QUrl(m_url, QUrl::TolerantMode), m_filePath))
        reject();
}

void DownloadProgressDialog::onProgress(int percent)
{
    // A size the server did not tell: a busy bar until figures arrive.
    if (percent < 0) {
        if (maximum() != 0)
            setRange(0, 0);
        return;
    }
    if (maximum() == 0)
        setRange(0, 100);
    if (percent > value())
        setValue(std::min(percent, 100));
}

void DownloadProgressDialog::onCanceled()
{
    m_downloader.cancelDownload();
}
