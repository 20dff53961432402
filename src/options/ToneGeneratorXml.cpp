#include "options/ToneGeneratorXml.h"

#include "foundation/Log.h"
#include "options/XmlFieldRules.h"

#include <string>

namespace ToneGeneratorXml {

void readDouble(AdvXMLParser::Element* element, const wchar_t* name, double& field, double low, double high)
{
    if (XmlFieldRules::hasValue(element, name))
        XmlFieldRules::readBoundedDouble(element, name, field, low, high);
}

void readInt(AdvXMLParser::Element* element, const wchar_t* name, int32_t& field, int32_t low, int32_t high)
{
    if (XmlFieldRules::hasValue(element, name))
        XmlFieldRules::readBoundedInt(element, name, field, low, high);
}

void readChoice(AdvXMLParser::Element* element, const wchar_t* name, int32_t& field, int32_t high,
                int32_t readingDefault)
{
    std::wstring text;
    if (!XmlFieldRules::attributeText(element, name, text)) {
        if (!XmlFieldRules::overlayActive())
            field = readingDefault;
        return;
    }
    if (text.empty())
        return;
    const int32_t value = XmlFieldRules::parseInt(text);
    if (value >= 0 && value <= high) {
        field = value;
        return;
    }
    if (value > high)
        logPrintf(LogWarning, L"Tone generator profile: \"%s\" = %d is not one of 0 to %d; using %d", name,
                  int(value), int(high), int(readingDefault));
    field = readingDefault;
}

} // namespace ToneGeneratorXml
