#pragma once
// The marker search's state: the last search terms with their options, the search box options
// (what to search in and the scope) and the mask of marker types shown and searched.
// Stored as the element "SearchTerms".

#include "foundation/LoadableFromXML.h"

#include <cstdint>
#include <string>
#include <vector>

class SearchHistoryData : public LoadableFromXML
{
public:
    static constexpr std::size_t MaxTerms = 50;

    struct Entry
    {
        std::wstring term;
        uint32_t flags = 0;
    };

    SearchHistoryData();
    ~SearchHistoryData() override;

    // Adds a term as the newest entry (a term does not remember the scope bits).
    void addTerm(const std::wstring& term, uint32_t termFlags);

    int scope() const { return scopeOfFlags(flags); }
    static int scopeOfFlags(uint32_t value);
    static uint32_t scopeBits(int scope);
    void setScope(int scope);
    static int searchFieldMode(uint32_t value, const std::wstring* text);

    static uint32_t typeBit(int markerType);
    bool showsType(int markerType) const;
    bool hasVisibleMarkerTypes() const { return (types & 7u) != 0; }
    void setMarkerTypeBit(uint32_t bit, bool on);
    void toggleAllMarkerTypes();

    void readFromNode(AdvXMLParser::Element* node) override;
    void writeToNode(AdvXMLParser::Element* node) override;
    bool isUserDefined() const override { return true; }
    std::wstring elementName() const override { return L"SearchTerms"; }
    std::wstring contentDescription() const override { return std::wstring(); }

    std::vector<Entry> terms; // oldest first
    uint32_t flags = 0;
    uint32_t types = 7;
};
