/*
 * Hands the two halves of a scheme to the colour table and the font table and carries the flags
 * itself. Colours are written as differences, so the result depends on the defaults in force at
 * that moment, which reading a standard scheme replaces.
 */
#include "options-gui/FontAndColorScheme.h"

#include "foundation/XmlDocument.h"
#include "foundation/XmlWriter.h"

FontAndColorSchema::FontAndColorSchema() = default;

void FontAndColorSchema::reset()
{
    colors.reset(true);
    fonts.resetToDefaults();
}

void FontAndColorSchema::readFromNode(AdvXMLParser::Element* node)
{
    colors.readFromNode(node->findChildElement(L"Colors"));
    fonts.readFromNode(node->findChildElement(L"Fonts"));
    readBoolAttribute(readOnly, node->findAttribute(L"readOnly"));
    readBoolAttribute(isDefault, node->findAttribute(L"isDefault"));
    bool isStandard = false;
    readBoolAttribute(isStandard, node->findAttribute(L"isStandard"));
    // The mark is held in a local and not in the scheme, so writeToNode does not write it.
    if (isStandard)
        ColorTable::defaults() = colors;
}

void FontAndColorSchema::writeToNode(AdvXMLParser::Element* node)
{
    ColorTable::ColorTableInstance differences(true, false);
    differences.takeDifferencesFromDefaults(colors);
    differences.writeToNode(node->getOrAddElement(L"Colors"));
    fonts.writeToNode(node->getOrAddElement(L"Fonts"));
    setXmlBool(node->getOrAddAttribute(L"readOnly"), readOnly);
    setXmlBool(node->getOrAddAttribute(L"isDefault"), isDefault);
}

void applyFontAndColorSchema(const FontAndColorSchema& scheme, const ColorTable::ColorTableInstance& linkedColors)
{
    // The scheme is copied, so later edits to it show only after another call.
    ColorTable::setCurrent(scheme.colors, linkedColors);
    fontTableInstance() = scheme.fonts;
}
