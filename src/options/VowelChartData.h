#pragma once
// Vowel sets of the vowel chart: IPA symbols at the first and second formant frequencies of
// typical vowels (for example the vowels of male German speakers). Each set is an "IPAChart"
// profile of the "IPAChartTable" manager. GUI thread only.

#include "foundation/LoadableFromXML.h"
#include "foundation/SchemaManager.h"

#include <QString>

#include <string>
#include <vector>

struct Vowel
{
    QString symbol;  // one or more IPA symbols
    float f1 = 0.0f; // first formant, Hz
    float f2 = 0.0f; // second formant, Hz
};

class IPAChartData : public LoadableFromXML
{
public:
    IPAChartData() = default;

    // Replaces the vowel list by one vowel per child element, whatever its name.
    void readFromNode(AdvXMLParser::Element* element) override;
    void writeToNode(AdvXMLParser::Element* element) override;
    std::wstring elementName() const override { return L"IPAChart"; }

    std::wstring description;
    std::wstring category;
    std::vector<Vowel> vowels;
    bool readOnly = false;
    bool isDefault = false;
};

using IPAChartSchemaManager = SchemaManager<IPAChartData, IsCategorized>;
