/*
 * Loads and saves the statistics options through one field table, so both directions share the
 * same attribute names and members. A new stored option needs a row there; needsPitch has none
 * because updateNeedsPitch() derives it from activeTypes. The list of names follows
 * AnalysisTypes::readoutOrder, the same order in which the host creates the read-outs.
 */
#include "engine/control/readouts/AnalysisViewData.h"

#include "engine/control/readouts/AnalysisTypes.h"
#include "options/XmlFieldTable.h"

namespace AnalysisViewDataXml {

using XmlFieldTable::Field;
using XmlFieldTable::Read;

// Every attribute is taken only when it has a value.
const Field<AnalysisViewData> Fields[] = {
    {L"activeTypes", &AnalysisViewData::activeTypes, Read::IfValue},
    {L"showMarkersOnly", &AnalysisViewData::showMarkersOnly, Read::IfValue},
    {L"expandControlPanel", &AnalysisViewData::expandControlPanel, Read::IfValue},
    {L"maxNumPeaks", &AnalysisViewData::maxNumPeaks, Read::IfValue},
    {L"minIntensity", &AnalysisViewData::minIntensity, Read::IfValue},
    {L"sortByFrequency", &AnalysisViewData::sortByFrequency, Read::IfValue},
    {L"sortFrequencyAscending", &AnalysisViewData::sortFrequencyAscending, Read::IfValue},
    {L"sortIntensityAscending", &AnalysisViewData::sortIntensityAscending, Read::IfValue},
    {L"showNoteName", &AnalysisViewData::showNoteName, Read::IfValue},
    {L"showFrequency", &AnalysisViewData::showFrequency, Read::IfValue},
    {L"showIntensity", &AnalysisViewData::showIntensity, Read::IfValue},
    {L"showPlanetaryTones", &AnalysisViewData::showPlanetaryTones, Read::IfValue},
    {L"scientificHarmonicNotation", &AnalysisViewData::scientificHarmonicNotation, Read::IfValue},
    {L"maxNumHarmonics", &AnalysisViewData::maxNumHarmonics, Read::IfValue},
    {L"showVibratoCycles", &AnalysisViewData::showVibratoCycles, Read::IfValue},
};

} // namespace AnalysisViewDataXml

void AnalysisViewData::readFromNode(AdvXMLParser::Element* element)
{
    // A member whose attribute has no value keeps what it held before. needsPitch is not renewed
    // here, so it follows a changed activeTypes only after updateNeedsPitch().
    XmlFieldTable::readFields(element, *this, AnalysisViewDataXml::Fields);
}

void AnalysisViewData::writeToNode(AdvXMLParser::Element* element)
{
    XmlFieldTable::writeFields(element, *this, AnalysisViewDataXml::Fields);
}

QString AnalysisViewData::activeTypeNames() const
{
    QString names;
    for (std::uint32_t bit : AnalysisTypes::readoutOrder) {
        // With activeTypes 0x21 the peaks and pitch bits pass, in the order of the list and not of
        // their values.
        if (!(activeTypes & bit))
            continue;
        if (!names.isEmpty())
            names += QStringLiteral(", ");
        names += AnalysisTypes::typeName(bit);
    }
    return names;
}
