#pragma once
// The arrangement of the main window's docks and toolbars as a settings record, so that a
// settings profile can carry it. Stored as the element "AuxWindowLayout2".

#include "foundation/LoadableFromXML.h"

#include <QString>

#include <string>

namespace Options {

class AuxWindowLayout : public LoadableFromXML
{
public:
    AuxWindowLayout();
    ~AuxWindowLayout() override;

    // Absent attributes give empty strings.
    void readFromNode(AdvXMLParser::Element* node) override;
    // Always writes both attributes, also when empty.
    void writeToNode(AdvXMLParser::Element* node) override;
    std::wstring elementName() const override { return L"AuxWindowLayout2"; }

    QString geometry;
    QString stateData; // Base64 of the main window's saved dock and toolbar state
};

} // namespace Options
