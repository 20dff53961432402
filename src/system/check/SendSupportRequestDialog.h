#pragma once
// "Send Support Request": name, e-mail address and message for the maker's support, sent with the
// user's settings file and log file, or after a crash with the crash report. Name and address are
// remembered. The header links show the two files and run the system check first.

#include "net/SupportRequestSender.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class WaitCursorGuard;

class SendSupportRequestDialog : public QDialog
{
    Q_OBJECT
public:
    // logFile and settingsFile: the files sent along (an empty path or a missing settings file
    // leaves that attachment out).
    SendSupportRequestDialog(QWidget* parent, bool crashReportMode, const QString& crashReportFile,
                             const QString& logFile, const QString& settingsFile);
    ~SendSupportRequestDialog() override;

    // The sender used by every dialog (not owned); null: no support service is configured.
    // In crash-report mode the request is a crash report with the crash report file attached.
    static void setSender(SupportRequestSender* sender);
    // Runs the system check (given the dialog as parent) and answers its run count.
    using SystemCheckRunner = int (*)(QWidget* parent);
    static void setSystemCheckRunner(SystemCheckRunner runner);

    QLabel* textLabel = nullptr;
    QLineEdit* nameEdit = nullptr;
    QLineEdit* emailEdit = nullptr;
    QLabel* m_msgLabel = nullptr;
    QPlainTextEdit* messageEdit = nullptr;
    QCheckBox* m_restartAppAfterCrash = nullptr;
    QCheckBox* m_restartInSafeMode = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

protected slots:
    void sendEmail();
    void sendFinished();
    // connectionFault: the sending itself failed, so the connection is worth checking.
    void sendError(const QString& errorMsg, bool connectionFault = true);
    void readSettings();
    void writeSettings();
    void onClickTextLink(const QString& link);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void sendRequest(const QString& name, const QString& email, const QString& message);

    bool m_crashReportMode = false;
    bool m_painted = false;
    bool m_systemCheckNoted = false;
    QString m_settingsFile;
    QString m_logFile;
    QString m_crashReportFile;
    std::unique_ptr<WaitCursorGuard> m_waitCursor;
};
