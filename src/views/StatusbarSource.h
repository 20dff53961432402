#pragma once
// Panes that supply the status bar's read-outs: the status bar asks the pane under the pointer
// to fill a record. GUI thread only.

#include <QString>

struct StatusRecord
{
    double time = -1.0;
    QString timeText;
    double frequency = -1.0;
    QString frequencyText;
    QString noteLabel;
    QString levelText;
};

class StatusbarSource
{
public:
    // The session's status information object (the same for every pane of a session); not owned.
    virtual const void* statusInfo() const = 0;
    virtual void fillStatus(StatusRecord& record) const = 0;

protected:
    ~StatusbarSource() = default;
};
