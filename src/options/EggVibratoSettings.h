#pragma once
// Settings of the electroglottograph (EGG) and vibrato analyses and views: what the short-term
// view and EGG history show ("EggDisplaySettings"), the EGG cycle analysis ("EggOptions") and the
// vibrato analysis and view ("VibratoSettings"). None of the readers resets first: an absent
// attribute keeps its field.

#include "foundation/LoadableFromXML.h"

#include <string>

namespace Options {

class EggDisplaySettings : public LoadableFromXML
{
public:
    EggDisplaySettings();
    ~EggDisplaySettings() override;

    void readFromNode(AdvXMLParser::Element* node) override;
    void writeToNode(AdvXMLParser::Element* node) override;
    bool isUserDefined() const override { return true; }
    std::wstring elementName() const override { return L"EggDisplaySettings"; }
    std::wstring contentDescription() const override { return std::wstring(); }

    int totalWavegramHeight() const { return eggWavegramHeight + dEggWavegramHeight; }
    static int wavegramRequestConstant() { return 4; }

    bool displayShortTermAudio = false;
    bool displayShortTermDAudio = false;
    bool displayShortTermEgg = true;
    bool displayShortTermDEgg = true;
    double numPeriodsToDisplay = 1.0;
    double eggAudioDelay = 1.0;
    bool eggHistoryShowCQ = false;
    bool eggHistoryShowMax = false;
    bool eggHistoryShowMin = true;
    bool eggHistoryShowWavegram = true;
    bool eggHistoryShowDEggWavegram = true;
    std::wstring EggColorMap2 = L"Dark Orange";
    std::wstring DEggColorMap = L"Blue-Orange";
    int eggWavegramHeight = 0;   // working values of the EGG history; not stored
    int dEggWavegramHeight = 0;
    bool invertRecordingAudio = false;
    bool invertRecordingEGG = false;
    bool invertDisplayAudio = false;
    bool invertDisplayEGG = false;
};

class QMOptions : public LoadableFromXML
{
public:
    QMOptions();
    ~QMOptions() override;

    void setDefaults();

    void readFromNode(AdvXMLParser::Element* node) override;
    void writeToNode(AdvXMLParser::Element* node) override;
    bool isUserDefined() const override { return true; }
    std::wstring elementName() const override { return L"EggOptions"; }
    std::wstring contentDescription() const override { return std::wstring(); }

    double criterionLevel = 0.5;
    bool useDEGGPeaks = true;
    double eggPitchThreshold = 0.65;
    double smoothingRadius = 1.5;
    double secondPeakDelta = 10.0;
    double hysteresisAngleDelta = 4.0;
};

class VibratoDisplaySettings : public LoadableFromXML
{
public:
    VibratoDisplaySettings();
    ~VibratoDisplaySettings() override;

    void setDefaults();

    void readFromNode(AdvXMLParser::Element* node) override;
    void writeToNode(AdvXMLParser::Element* node) override;
    bool isUserDefined() const override { return true; }
    std::wstring elementName() const override { return L"VibratoSettings"; }
    std::wstring contentDescription() const override { return std::wstring(); }

    void setShowRate(bool on) { showRate = on; }
    void setShowExtent(bool on) { showExtent = on; }
    // The eight analysis parameters compared exactly; the view flags do not count.
    bool analysisEqual(const VibratoDisplaySettings& other) const;

    double vibratoFreqMin = -5.0;
    double vibratoFreqMax = 10.0;
    double vibratoExtentMin = 0.0;
    double vibratoExtentMax = 200.0;
    double vibratoMeanInterval = 0.2;
    double vibratoPeakThreshold = 5.0;
    double vibratoPeriodThreshold = 0.025;
    double maxMeanStep = 100.0;
    bool showRate = true;
    bool showExtent = true;
    bool highlightCurrentCycle = false;
};

} // namespace Options
