#include "views/CursorReadout.h"

#include <cmath>

void CursorReadout::clearCursorReadout(bool all)
{
    frequencyValue = -1.0;
    noteNameText.clear();
    frequencyText.clear();
    levelText.clear();
    if (all) {
        timeValue = -1.0;
        timeText.clear();
    }
}

void CursorReadout::setFrequencyText(double value, int decimals)
{
    if (!std::isfinite(value)) {
        frequencyText.clear();
        return;
    }
    frequencyText = QString::asprintf("%.*f Hz", decimals, value);
}

void CursorReadout::setLevelText(double value)
{
    if (!std::isfinite(value)) {
        levelText.clear();
        return;
    }
    levelText = QString::asprintf("%.1f dB", value);
}
