#include "options/AuxWindowLayout.h"

#include "options/XmlFieldRules.h"

namespace Options {

AuxWindowLayout::AuxWindowLayout() = default;
AuxWindowLayout::~AuxWindowLayout() = default;

void AuxWindowLayout::readFromNode(AdvXMLParser::Element* node)
{
    std::wstring text;
    geometry = XmlFieldRules::attributeText(node, L"geometry", text) ? QString::fromStdWString(text) : QString();
    stateData = XmlFieldRules::attributeText(node, L"stateData", text) ? QString::fromStdWString(text) : QString();
}

void AuxWindowLayout::writeToNode(AdvXMLParser::Element* node)
{
    XmlFieldRules::writeQString(node, L"geometry", geometry);
    XmlFieldRules::writeQString(node, L"stateData", stateData);
}

} // namespace Options
