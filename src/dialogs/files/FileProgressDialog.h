#pragma once
// The progress window of long file operations (open, save, edits such as a format conversion,
// opening a web link). The operation drives it through WaveViewLoadListener: it starts a step
// with a status text, reports percentages, asks whether the user cancelled and reports how it
// ended. Operations run on the GUI thread; the dialog keeps the window alive by processing
// pending events when it updates its label (throttled: never in a step's first second, then at
// most every 250 ms and only when the rounded percentage changed). GUI thread only.

#include "engine/store/audio/WaveViewModelDataSource.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QProgressDialog>

#include <functional>
#include <string>

class FileSession;

class FileProgressDialog : public QProgressDialog, public WaveViewLoadListener
{
    Q_OBJECT
public:
    enum Kind
    {
        OpenFile = 0,
        SaveFile = 1,
        EditFile = 4,
        OpenWebLink = 5,
    };

    // allowCancel matters for kind SaveFile only.
    FileProgressDialog(int kind, QWidget* parent, bool allowCancel);
    ~FileProgressDialog() override;

    // ---- WaveViewLoadListener
    void start(const QString& text, bool showNow) override;
    void startWithStringId(unsigned id) override;
    bool progress(double percent) override;
    bool isCancelled() override { return m_cancelled; }
    // Accepts on success, rejects on failure; an edit dialog deletes itself then.
    void finish(bool success) override;

    void resetCancel() { m_cancelled = false; }
    // Restarts the clock of the time estimate and the update throttle, keeping the status text.
    void startClock();
    void setStatusText(const QString& text, bool apply);
    // The header line: the action text and the path in bold, or only the file name (elided in
    // the middle) when the path is wider than 250 scaled pixels.
    void setFileName(const QString& path);
    // secondsLeft -1: the status text alone, else with the time left.
    void updateLabel(int percent, int secondsLeft);

    int kind() const { return m_kind; }
    QString headerLine() const { return m_header; }
    QString statusText() const { return m_status; }
    QString labelText() const;
    QLabel* labelWidget() const { return m_label; }

    // Milliseconds of a monotonic clock; tests replace it to step through time.
    using Clock = std::function<double()>;
    void setClock(Clock clock);

private:
    double now() const;
    void processPendingEvents();

    int m_kind;
    bool m_cancelled = false;
    QString m_action;
    QString m_header;
    QString m_status;
    QPointer<QLabel> m_label;
    std::wstring m_secondsTemplate;
    std::wstring m_minutesTemplate;
    QElapsedTimer m_timer;
    Clock m_clock;
    double m_stepStart = 0.0;
    double m_lastUpdate = 0.0;
    int m_lastPercent = 0;
};

// Open and save a session's file with the dialog as progress display: the header names the path,
// pending events are processed, the clock starts, the wait cursor shows and the session's file
// operation runs. The session is held busy meanwhile, so that nothing the event loop delivers
// can close it. The file operation's result.
bool openFileWithProgress(FileProgressDialog& dialog, FileSession& session, const QString& path);
bool saveFileWithProgress(FileProgressDialog& dialog, FileSession& session, const QString& path);
