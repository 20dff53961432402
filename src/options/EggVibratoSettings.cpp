#include "options/EggVibratoSettings.h"

#include "options/XmlFieldRules.h"

namespace Options {

// ---- EggDisplaySettings

EggDisplaySettings::EggDisplaySettings() = default;
EggDisplaySettings::~EggDisplaySettings() = default;

void EggDisplaySettings::readFromNode(AdvXMLParser::Element* node)
{
    using namespace XmlFieldRules;
    readBool(node, L"displayShortTermAudio", displayShortTermAudio);
    readBool(node, L"displayShortTermDAudio", displayShortTermDAudio);
    readBool(node, L"displayShortTermEgg", displayShortTermEgg);
    readBool(node, L"displayShortTermDEgg", displayShortTermDEgg);
    // Written on every save, so it is read back too: otherwise the user's choice would be lost
    // at every start.
    readDouble(node, L"numPeriodsToDisplay", numPeriodsToDisplay);
    readDouble(node, L"eggAudioDelay", eggAudioDelay);
    readBool(node, L"eggHistoryShowCQ", eggHistoryShowCQ);
    readBool(node, L"eggHistoryShowMax", eggHistoryShowMax);
    readBool(node, L"eggHistoryShowMin", eggHistoryShowMin);
    readBool(node, L"eggHistoryShowWavegram", eggHistoryShowWavegram);
    readBool(node, L"eggHistoryShowDEggWavegram", eggHistoryShowDEggWavegram);
    readBool(node, L"invertRecordingAudio", invertRecordingAudio);
    readBool(node, L"invertRecordingEGG", invertRecordingEGG);
    readBool(node, L"invertDisplayAudio", invertDisplayAudio);
    readBool(node, L"invertDisplayEGG", invertDisplayEGG);
    readString(node, L"EggColorMap2", EggColorMap2);
    readString(node, L"DEggColorMap", DEggColorMap);
}

void EggDisplaySettings::writeToNode(AdvXMLParser::Element* node)
{
    using namespace XmlFieldRules;
    writeBool(node, L"displayShortTermAudio", displayShortTermAudio);
    writeBool(node, L"displayShortTermDAudio", displayShortTermDAudio);
    writeBool(node, L"displayShortTermEgg", displayShortTermEgg);
    writeBool(node, L"displayShortTermDEgg", displayShortTermDEgg);
    writeDouble(node, L"numPeriodsToDisplay", numPeriodsToDisplay);
    writeDouble(node, L"eggAudioDelay", eggAudioDelay);
    writeBool(node, L"eggHistoryShowCQ", eggHistoryShowCQ);
    writeBool(node, L"eggHistoryShowMax", eggHistoryShowMax);
    writeBool(node, L"eggHistoryShowMin", eggHistoryShowMin);
    writeBool(node, L"eggHistoryShowWavegram", eggHistoryShowWavegram);
    writeBool(node, L"eggHistoryShowDEggWavegram", eggHistoryShowDEggWavegram);
    writeBool(node, L"invertRecordingAudio", invertRecordingAudio);
    writeBool(node, L"invertRecordingEGG", invertRecordingEGG);
    writeBool(node, L"invertDisplayAudio", invertDisplayAudio);
    writeBool(node, L"invertDisplayEGG", invertDisplayEGG);
    writeString(node, L"EggColorMap2", EggColorMap2);
    writeString(node, L"DEggColorMap", DEggColorMap);
}

// ---- QMOptions

QMOptions::QMOptions() = default;
QMOptions::~QMOptions() = default;

void QMOptions::setDefaults()
{
    *this = QMOptions();
}

void QMOptions::readFromNode(AdvXMLParser::Element* node)
{
    using namespace XmlFieldRules;
    readDouble(node, L"criterionLevel", criterionLevel);
    readBool(node, L"useDEGGPeaks", useDEGGPeaks);
    readDouble(node, L"eggPitchThreshold", eggPitchThreshold);
    readDouble(node, L"smoothingRadius", smoothingRadius);
    readDouble(node, L"secondPeakDelta", secondPeakDelta);
    readDouble(node, L"hysteresisAngleDelta", hysteresisAngleDelta);
}

void QMOptions::writeToNode(AdvXMLParser::Element* node)
{
    using namespace XmlFieldRules;
    writeDouble(node, L"criterionLevel", criterionLevel);
    writeBool(node, L"useDEGGPeaks", useDEGGPeaks);
    writeDouble(node, L"eggPitchThreshold", eggPitchThreshold);
    writeDouble(node, L"smoothingRadius", smoothingRadius);
    writeDouble(node, L"secondPeakDelta", secondPeakDelta);
    writeDouble(node, L"hysteresisAngleDelta", hysteresisAngleDelta);
}

// ---- VibratoDisplaySettings

VibratoDisplaySettings::VibratoDisplaySettings() = default;
VibratoDisplaySettings::~VibratoDisplaySettings() = default;

void VibratoDisplaySettings::setDefaults()
{
    *this = VibratoDisplaySettings();
}

bool VibratoDisplaySettings::analysisEqual(const VibratoDisplaySettings& o) const
{
    return vibratoFreqMin == o.vibratoFreqMin && vibratoFreqMax == o.vibratoFreqMax
           && vibratoExtentMin == o.vibratoExtentMin && vibratoExtentMax == o.vibratoExtentMax
           && vibratoMeanInterval == o.vibratoMeanInterval && vibratoPeakThreshold == o.vibratoPeakThreshold
           && vibratoPeriodThreshold == o.vibratoPeriodThreshold && maxMeanStep == o.maxMeanStep;
}

void VibratoDisplaySettings::readFromNode(AdvXMLParser::Element* node)
{
    using namespace XmlFieldRules;
    readDouble(node, L"vibratoFreqMin", vibratoFreqMin);
    readDouble(node, L"vibratoFreqMax", vibratoFreqMax);
    readDouble(node, L"vibratoExtentMin", vibratoExtentMin);
    readDouble(node, L"vibratoExtentMax", vibratoExtentMax);
    readDouble(node, L"vibratoMeanInterval", vibratoMeanInterval);
    readDouble(node, L"vibratoPeakThreshold", vibratoPeakThreshold);
    readDouble(node, L"vibratoPeriodThreshold", vibratoPeriodThreshold);
    readDouble(node, L"maxMeanStep", maxMeanStep);
    readBool(node, L"showRate", showRate);
    readBool(node, L"showExtent", showExtent);
    readBool(node, L"highlightCurrentCycle", highlightCurrentCycle);
}

void VibratoDisplaySettings::writeToNode(AdvXMLParser::Element* node)
{
    using namespace XmlFieldRules;
    writeDouble(node, L"vibratoFreqMin", vibratoFreqMin);
    writeDouble(node, L"vibratoFreqMax", vibratoFreqMax);
    writeDouble(node, L"vibratoExtentMin", vibratoExtentMin);
    writeDouble(node, L"vibratoExtentMax", vibratoExtentMax);
    writeDouble(node, L"vibratoMeanInterval", vibratoMeanInterval);
    writeDouble(node, L"vibratoPeakThreshold", vibratoPeakThreshold);
    writeDouble(node, L"vibratoPeriodThreshold", vibratoPeriodThreshold);
    writeDouble(node, L"maxMeanStep", maxMeanStep);
    writeBool(node, L"showRate", showRate);
    writeBool(node, L"showExtent", showExtent);
    writeBool(node, L"highlightCurrentCycle", highlightCurrentCycle);
}

} // namespace Options
