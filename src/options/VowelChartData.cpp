#include "options/VowelChartData.h"

#include "options/XmlFieldTable.h"

namespace VowelChartDataXml {

using XmlFieldTable::Accessor;
using XmlFieldTable::Field;
using XmlFieldTable::Read;

// The names are stored untranslated and shown translated.
const Field<IPAChartData> Fields[] = {
    {L"description", Accessor<IPAChartData, std::wstring>{[](const IPAChartData& d) { return d.description; },
                                                           [](IPAChartData& d, std::wstring text) {
                                                               d.description = SchemaManagerDetail::translateName(text);
                                                           }},
     Read::Replace},
    {L"category", Accessor<IPAChartData, std::wstring>{[](const IPAChartData& d) { return d.category; },
                                                        [](IPAChartData& d, std::wstring text) {
                                                            d.category = SchemaManagerDetail::translateName(text);
                                                        }},
     Read::Replace},
    {L"readOnly", &IPAChartData::readOnly},
    {L"isDefault", &IPAChartData::isDefault},
};

// One per child element, whatever its name; written as "Vowel".
const Field<Vowel> VowelFields[] = {
    {L"c", &Vowel::symbol},
    {L"f1", &Vowel::f1},
    {L"f2", &Vowel::f2},
};

} // namespace VowelChartDataXml

void IPAChartData::readFromNode(AdvXMLParser::Element* element)
{
    XmlFieldTable::readFields(element, *this, VowelChartDataXml::Fields);
    vowels.clear();
    for (const auto& child : element->getChildren()) {
        if (!child->isNodeType(AdvXMLParser::ElementNode))
            continue;
        Vowel vowel;
        XmlFieldTable::readFields(static_cast<AdvXMLParser::Element*>(child.get()), vowel, VowelChartDataXml::VowelFields);
        vowels.push_back(vowel);
    }
}

void IPAChartData::writeToNode(AdvXMLParser::Element* element)
{
    XmlFieldTable::writeFields(element, *this, VowelChartDataXml::Fields);
    XmlFieldTable::writeItems(element, L"Vowel", vowels, VowelChartDataXml::VowelFields);
}
