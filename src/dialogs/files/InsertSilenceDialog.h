#pragma once
// Asks for a duration and inserts that much silence at the cursor of a session as an undoable
// command; the last duration is remembered in the application options ("insertSilenceLength").
// The document view runs it with exec. GUI thread.

#include <QDialog>

class FileSession;
class QDateTimeEdit;
class QDialogButtonBox;

class InsertSilenceDialog : public QDialog
{
    Q_OBJECT
public:
    InsertSilenceDialog(FileSession* session, QWidget* parent);
    ~InsertSilenceDialog() override;

    // The edited duration in seconds.
    double duration() const;

    QDateTimeEdit* m_durationCtrl = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

private slots:
    void onAccepted();

private:
    FileSession* m_session;
};
