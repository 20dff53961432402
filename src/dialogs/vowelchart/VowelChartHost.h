#pragma once
// What the vowel chart dock asks of the main window and the tone generator. The application
// implements it over its main window and engine; tests hand in their own. GUI thread only.

#include "widgets/VowelChartPanel.h"

class AppEngineListener;
class QPoint;
class QWidget;

class VowelChartHost : public VowelChartPanelHost
{
public:
    // The main window's context menu of a kind (13: the vowel chart's) at a global position;
    // withDeleteRuler false keeps the ruler commands hidden.
    virtual void showContextMenu(int kind, const QPoint& globalPosition, QWidget* widget, bool withDeleteRuler) = 0;
    // Whether the user interface speaks English (the chart's interval labels follow it).
    virtual bool uiIsEnglish() const = 0;
    // Sets the tone generator's first two formants (Hz); originator is not told of the change.
    virtual void setVowelFormants(float f1, float f2, AppEngineListener* originator) = 0;
    // Starts the tone generator playing the vowel; false when it did not start.
    virtual bool startVowel() = 0;
    // Stops the tone generator that startVowel started.
    virtual void stopVowel() = 0;
};
