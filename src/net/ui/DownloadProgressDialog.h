// Downloads one address into one file under a window-modal progress bar that never moves back;
// an unknown size shows a busy bar. Closes when the download ends, whatever its outcome: the
// caller checks the file afterwards.
#pragma once

#include "net/FileDownloader.h"

#include <QProgressDialog>
#include <QString>

class DownloadProgressDialog : public QProgressDialog
{
    Q_OBJECT

public:
    // maxBytes: the expected size, when known; a larger file is refused (0: no cap).
    DownloadProgressDialog(QWidget* parent, const QString& url, const QString& filePath, const QString& label,
                           qint64 maxBytes = 0);

private slots:
    void onProgress(int percent);
    void onCanceled();
    void startDownload();

private:
    QString m_url;
    QString m_filePath;
    FileDownloader m_downloader;
};
