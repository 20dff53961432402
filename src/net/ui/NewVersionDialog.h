// The window a manual update check shows while it waits, then the outcome: up to date, failed,
// or no update service configured. A newer version is offered by the caller instead.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace Ui {
class NewVersionDialog
{
public:
    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);

    QLabel* m_status = nullptr;
    QLabel* m_downloadLink = nullptr;
    QPushButton* cancelButton = nullptr;
};
} // namespace Ui

class NewVersionDialog : public QDialog, public Ui::NewVersionDialog
{
    Q_OBJECT

public:
    enum Result : int
    {
        UpToDate = 1,
        CheckFailed = 2,
        NotConfigured = 3,
    };

    NewVersionDialog(QWidget* parent, const QString& fullVersion);

    // Ignored unless the dialog is visible; unknown values change nothing.
    void showCheckResult(int result);

    // The maker's web site: its address and the name shown for it.
    static QString makerSiteAddress();
    static QString makerSiteName();
    static QString makerSiteLink();

private slots:
    void on_cancelButton_clicked();

private:
    QString m_fullVersion;
};
