#pragma once
// What the status bar shows for the position under the pointer: time and frequency values and
// their texts. The views fill it; -1 means "no value".

#include <QString>

struct CursorReadout
{
    double timeValue = -1.0;
    double frequencyValue = -1.0;
    QString timeText;
    QString noteNameText;
    QString frequencyText;
    QString levelText;
    QString furtherText;

    // The further text is never cleared here; with all, the time goes too.
    void clearCursorReadout(bool all);
    void setFrequencyText(double value, int decimals);
    void setLevelText(double value);
};
