// The statistics panel's stored options: which read-outs are active, the limits and order of the
// peak tables and the display switches of their columns. One record, owned by the analysis host;
// the panel changes it directly and asks for a new document afterwards. GUI thread only.
#pragma once

#include "foundation/LoadableFromXML.h"

#include <QString>

#include <cstdint>

class AnalysisViewData : public LoadableFromXML
{
public:
    // The type bits of activeTypes.
    enum TypeBit : std::uint32_t
    {
        SpectralPeaksBit = 0x01,
        VibratoBit = 0x02,
        PraatPitchBit = 0x04,
        PraatLpcBit = 0x08,
        HarmonicsBit = 0x10,
        PitchBit = 0x20,
        EggBit = 0x40,
    };

    void readFromNode(AdvXMLParser::Element* element) override;
    void writeToNode(AdvXMLParser::Element* element) override;
    bool isUserDefined() const override { return true; }
    std::wstring elementName() const override { return L"AnalysisViewData"; }
    std::wstring contentDescription() const override { return std::wstring(); }

    bool needsSpectrum() const { return (activeTypes & (SpectralPeaksBit | HarmonicsBit | PitchBit | VibratoBit)) != 0; }
    bool hasPitchStatistics() const { return (activeTypes & (PitchBit | VibratoBit)) != 0; }
    bool usesPitch() const { return (activeTypes & (PitchBit | VibratoBit | HarmonicsBit)) != 0; }
    void updateNeedsPitch() { needsPitch = usesPitch(); }
    // The names of the active read-outs in the order of the sections, joined by ", ".
    QString activeTypeNames() const;

    bool expandControlPanel = true;
    std::uint32_t activeTypes = 0;
    bool needsPitch = false; // not stored
    bool showMarkersOnly = false;
    std::int32_t maxNumPeaks = 10;
    double minIntensity = -60.0;
    bool sortByFrequency = true;
    bool sortFrequencyAscending = false;
    bool sortIntensityAscending = false;
    bool showNoteName = true;
    bool showFrequency = true;
    bool showIntensity = true;
    bool showPlanetaryTones = true;
    bool scientificHarmonicNotation = true;
    std::int32_t maxNumHarmonics = 12;
    bool showVibratoCycles = false;
};
