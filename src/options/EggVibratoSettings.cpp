#include "options/EggVibratoSettings.h"

#include "options/XmlFieldTable.h"

// The stored attributes of the three records, in the order they are written.
namespace EggVibratoXml {

using Options::EggDisplaySettings;
using Options::QMOptions;
using Options::VibratoDisplaySettings;
using XmlFieldTable::Field;

const Field<EggDisplaySettings> EggDisplayFields[] = {
    {L"displayShortTermAudio", &EggDisplaySettings::displayShortTermAudio},
    {L"displayShortTermDAudio", &EggDisplaySettings::displayShortTermDAudio},
    {L"displayShortTermEgg", &EggDisplaySettings::displayShortTermEgg},
    {L"displayShortTermDEgg", &EggDisplaySettings::displayShortTermDEgg},
    // Read back as well as written, or the user's choice would be lost at every start.
    {L"numPeriodsToDisplay", &EggDisplaySettings::numPeriodsToDisplay},
    {L"eggAudioDelay", &EggDisplaySettings::eggAudioDelay},
    {L"eggHistoryShowCQ", &EggDisplaySettings::eggHistoryShowCQ},
    {L"eggHistoryShowMax", &EggDisplaySettings::eggHistoryShowMax},
    {L"eggHistoryShowMin", &EggDisplaySettings::eggHistoryShowMin},
    {L"eggHistoryShowWavegram", &EggDisplaySettings::eggHistoryShowWavegram},
    {L"eggHistoryShowDEggWavegram", &EggDisplaySettings::eggHistoryShowDEggWavegram},
    {L"invertRecordingAudio", &EggDisplaySettings::invertRecordingAudio},
    {L"invertRecordingEGG", &EggDisplaySettings::invertRecordingEGG},
    {L"invertDisplayAudio", &EggDisplaySettings::invertDisplayAudio},
    {L"invertDisplayEGG", &EggDisplaySettings::invertDisplayEGG},
    {L"EggColorMap2", &EggDisplaySettings::EggColorMap2},
    {L"DEggColorMap", &EggDisplaySettings::DEggColorMap},
};

const Field<QMOptions> EggOptionFields[] = {
    {L"criterionLevel", &QMOptions::criterionLevel},
    {L"useDEGGPeaks", &QMOptions::useDEGGPeaks},
    {L"eggPitchThreshold", &QMOptions::eggPitchThreshold},
    {L"smoothingRadius", &QMOptions::smoothingRadius},
    {L"secondPeakDelta", &QMOptions::secondPeakDelta},
    {L"hysteresisAngleDelta", &QMOptions::hysteresisAngleDelta},
};

const Field<VibratoDisplaySettings> VibratoFields[] = {
    {L"vibratoFreqMin", &VibratoDisplaySettings::vibratoFreqMin},
    {L"vibratoFreqMax", &VibratoDisplaySettings::vibratoFreqMax},
    {L"vibratoExtentMin", &VibratoDisplaySettings::vibratoExtentMin},
    {L"vibratoExtentMax", &VibratoDisplaySettings::vibratoExtentMax},
    {L"vibratoMeanInterval", &VibratoDisplaySettings::vibratoMeanInterval},
    {L"vibratoPeakThreshold", &VibratoDisplaySettings::vibratoPeakThreshold},
    {L"vibratoPeriodThreshold", &VibratoDisplaySettings::vibratoPeriodThreshold},
    {L"maxMeanStep", &VibratoDisplaySettings::maxMeanStep},
    {L"showRate", &VibratoDisplaySettings::showRate},
    {L"showExtent", &VibratoDisplaySettings::showExtent},
    {L"highlightCurrentCycle", &VibratoDisplaySettings::highlightCurrentCycle},
};

} // namespace EggVibratoXml

namespace Options {

// ---- EggDisplaySettings

EggDisplaySettings::EggDisplaySettings() = default;
EggDisplaySettings::~EggDisplaySettings() = default;

void EggDisplaySettings::readFromNode(AdvXMLParser::Element* node)
{
    XmlFieldTable::readFields(node, *this, EggVibratoXml::EggDisplayFields);
}

void EggDisplaySettings::writeToNode(AdvXMLParser::Element* node)
{
    XmlFieldTable::writeFields(node, *this, EggVibratoXml::EggDisplayFields);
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
    XmlFieldTable::readFields(node, *this, EggVibratoXml::EggOptionFields);
}

void QMOptions::writeToNode(AdvXMLParser::Element* node)
{
    XmlFieldTable::writeFields(node, *this, EggVibratoXml::EggOptionFields);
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
    XmlFieldTable::readFields(node, *this, EggVibratoXml::VibratoFields);
}

void VibratoDisplaySettings::writeToNode(AdvXMLParser::Element* node)
{
    XmlFieldTable::writeFields(node, *this, EggVibratoXml::VibratoFields);
}

} // namespace Options
