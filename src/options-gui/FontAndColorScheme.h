#pragma once
// A font-and-colour scheme: the colours of the user interface and the fonts of the views under one
// name, a profile of the "FontAndColorTable" manager. A scheme stores only its differences from the
// default colours; the scheme marked "isStandard" in the defaults document defines those defaults.
// GUI thread only.

#include "foundation/LoadableFromXML.h"
#include "foundation/SchemaManager.h"
#include "options/ColorTable.h"
#include "options-gui/FontTable.h"

#include <string>

class FontAndColorSchema : public LoadableFromXML
{
public:
    FontAndColorSchema();

    // Colours and fonts back to the defaults.
    void reset();
    void setDefaults() { reset(); }

    // "Colors" and "Fonts" children and the flags; "isStandard"="true" makes the colours the
    // defaults every later table starts from.
    void readFromNode(AdvXMLParser::Element* node) override;
    // The colours that differ from the defaults, the fonts that differ from theirs, the flags.
    void writeToNode(AdvXMLParser::Element* node) override;
    std::wstring elementName() const override { return L"FontAndColorSchema"; }
    static std::wstring schemaTableElement() { return L"FontAndColorTable"; }

    ColorTable::ColorTableInstance colors{false, true};
    FontTable::FontTableInstance fonts;
    bool readOnly = false;
    bool isDefault = false;
};

using FontAndColorSchemaManager = SchemaManager<FontAndColorSchema, IsNotCategorized>;

// Makes a scheme current: the current colour table becomes its colours overlaid with the linked
// colours of the current colormap, and the process-wide font table a copy of its fonts.
void applyFontAndColorSchema(const FontAndColorSchema& scheme, const ColorTable::ColorTableInstance& linkedColors);
