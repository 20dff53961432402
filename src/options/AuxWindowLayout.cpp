#include "options/AuxWindowLayout.h"

#include "options/XmlFieldTable.h"

namespace Options {

namespace AuxWindowLayoutXml {

using XmlFieldTable::Field;
using XmlFieldTable::Read;

const Field<AuxWindowLayout> Fields[] = {
    {L"geometry", &AuxWindowLayout::geometry, Read::Replace},
    {L"stateData", &AuxWindowLayout::stateData, Read::Replace},
};

} // namespace AuxWindowLayoutXml

AuxWindowLayout::AuxWindowLayout() = default;
AuxWindowLayout::~AuxWindowLayout() = default;

void AuxWindowLayout::readFromNode(AdvXMLParser::Element* node)
{
    XmlFieldTable::readFields(node, *this, AuxWindowLayoutXml::Fields);
}

void AuxWindowLayout::writeToNode(AdvXMLParser::Element* node)
{
    XmlFieldTable::writeFields(node, *this, AuxWindowLayoutXml::Fields);
}

} // namespace Options
