#include "options/VowelChartData.h"

#include "foundation/XmlDocument.h"
#include "foundation/XmlWriter.h"
#include "options/XmlFieldRules.h"

namespace VowelChartDataDetail {

std::wstring translatedAttribute(AdvXMLParser::Element* element, const wchar_t* name)
{
    std::wstring text;
    XmlFieldRules::readString(element, name, text);
    return SchemaManagerDetail::translateName(text);
}

} // namespace VowelChartDataDetail

void IPAChartData::readFromNode(AdvXMLParser::Element* element)
{
    description = VowelChartDataDetail::translatedAttribute(element, L"description");
    category = VowelChartDataDetail::translatedAttribute(element, L"category");
    XmlFieldRules::readBool(element, L"readOnly", readOnly);
    XmlFieldRules::readBool(element, L"isDefault", isDefault);

    vowels.clear();
    for (const auto& child : element->getChildren()) {
        if (!child->isNodeType(AdvXMLParser::ElementNode))
            continue;
        auto* node = static_cast<AdvXMLParser::Element*>(child.get());
        Vowel vowel;
        std::wstring symbol;
        XmlFieldRules::readString(node, L"c", symbol);
        vowel.symbol = QString::fromStdWString(symbol);
        double f1 = 0.0;
        double f2 = 0.0;
        XmlFieldRules::readDouble(node, L"f1", f1);
        XmlFieldRules::readDouble(node, L"f2", f2);
        vowel.f1 = float(f1);
        vowel.f2 = float(f2);
        vowels.push_back(vowel);
    }
}

void IPAChartData::writeToNode(AdvXMLParser::Element* element)
{
    setXmlText(element->getOrAddAttribute(L"description"), description.c_str());
    setXmlText(element->getOrAddAttribute(L"category"), category.c_str());
    setXmlBool(element->getOrAddAttribute(L"readOnly"), readOnly);
    setXmlBool(element->getOrAddAttribute(L"isDefault"), isDefault);
    for (const Vowel& vowel : vowels) {
        AdvXMLParser::Element* node = element->addElement(L"Vowel");
        setXmlText(node->getOrAddAttribute(L"c"), vowel.symbol.toStdWString().c_str());
        setXmlFloat(node->getOrAddAttribute(L"f1"), vowel.f1);
        setXmlFloat(node->getOrAddAttribute(L"f2"), vowel.f2);
    }
}
