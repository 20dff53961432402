/*
 * Maintains the list of recent search terms and two bit masks, one for search options and one for
 * visible marker types. addTerm keeps the newest entry at the back and drops from the front. In
 * flags, the two low bits choose the field mode and bits 4 and 8 the scope; the static helpers
 * translate between these bits and small numbers, so they also work on flags that are not stored
 * here.
 */
#include "options/SearchHistoryData.h"

#include "options/XmlFieldTable.h"

#include <algorithm>

namespace SearchHistoryBits {
constexpr uint32_t ScopeMask = 0xC;
constexpr uint32_t MarkerTypeMask = 7;
} // namespace SearchHistoryBits

namespace SearchHistoryXml {

using XmlFieldTable::Field;
using XmlFieldTable::Read;

const Field<SearchHistoryData> Fields[] = {
    {L"flags", &SearchHistoryData::flags, Read::IfValue},
    {L"types", &SearchHistoryData::types},
};

// Element "Term", one per entry.
const Field<SearchHistoryData::Entry> TermFields[] = {
    {L"term", &SearchHistoryData::Entry::term, Read::Replace},
    {L"flags", &SearchHistoryData::Entry::flags},
};

} // namespace SearchHistoryXml

SearchHistoryData::SearchHistoryData() = default;
SearchHistoryData::~SearchHistoryData() = default;

void SearchHistoryData::addTerm(const std::wstring& term, uint32_t termFlags)
{
    termFlags &= ~SearchHistoryBits::ScopeMask;
    if (!terms.empty()) {
        const std::wstring& newest = terms.back().term;
        // Comparing only the shorter length makes the test work both ways: "sol" replaces "so",
        // and "so" replaces "sol". An empty term matches any newest entry and replaces it.
        const std::size_t common = std::min(newest.size(), term.size());
        // Typing a term letter by letter keeps one entry.
        if (newest.compare(0, common, term, 0, common) == 0) {
            terms.back() = Entry{term, termFlags};
            return;
        }
    }
    // A term found further back is removed and appended again, which moves it to the newest place
    // with its new flags.
    const auto same = std::find_if(terms.begin(), terms.end(), [&](const Entry& e) { return e.term == term; });
    if (same != terms.end()) {
        terms.erase(same);
    } else if (terms.size() >= MaxTerms) {
        // Leaves 49 entries to make room for one. Reading sets no limit, so a list of 60 loses its
        // 11 oldest here.
        terms.erase(terms.begin(), terms.end() - (MaxTerms - 1));
    }
    terms.push_back(Entry{term, termFlags});
}

int SearchHistoryData::scopeOfFlags(uint32_t value)
{
    // Bit 4 is tested first, so a value with both bits set counts as scope 0.
    if (value & 4u)
        return 0;
    if (value & 8u)
        return 1;
    return 2;
}

uint32_t SearchHistoryData::scopeBits(int scope)
{
    // Any scope other than 0 or 1 clears both bits, which scopeOfFlags reads back as 2.
    return scope == 0 ? 4u : scope == 1 ? 8u : 0u;
}

void SearchHistoryData::setScope(int scope)
{
    flags = (flags & ~SearchHistoryBits::ScopeMask) | scopeBits(scope);
}

int SearchHistoryData::searchFieldMode(uint32_t value, const std::wstring* text)
{
    if (!text || text->empty())
        return 0;
    switch (value & 3u) {
    case 3:
        return 3;
    case 1:
        return 1;
    case 2:
        return 2;
    default:
        return 0;
    }
}

// The bits do not follow the order of the type numbers: type 1 has bit 4 and type 5 has bit 2.
uint32_t SearchHistoryData::typeBit(int markerType)
{
    switch (markerType) {
    case 0:
        return 1;
    case 1:
        return 4;
    case 5:
        return 2;
    default:
        return 0;
    }
}

bool SearchHistoryData::showsType(int markerType) const
{
    const uint32_t bit = typeBit(markerType);
    // A type without a bit of its own cannot be switched off and is shown whatever the mask holds.
    return bit == 0 || (types & bit) != 0;
}

void SearchHistoryData::setMarkerTypeBit(uint32_t bit, bool on)
{
    bit &= SearchHistoryBits::MarkerTypeMask;
    if (on)
        types |= bit;
    else
        types &= ~bit;
}

void SearchHistoryData::toggleAllMarkerTypes()
{
    // One visible type is enough to hide all: a mask of 4 becomes 0, and the next call makes it 7.
    if (types & SearchHistoryBits::MarkerTypeMask)
        types &= ~SearchHistoryBits::MarkerTypeMask;
    else
        types |= SearchHistoryBits::MarkerTypeMask;
}

void SearchHistoryData::readFromNode(AdvXMLParser::Element* node)
{
    XmlFieldTable::readFields(node, *this, SearchHistoryXml::Fields);
    terms.clear();
    XmlFieldTable::readItems<Entry>(node, L"Term", SearchHistoryXml::TermFields,
                                    [this](AdvXMLParser::Element*, Entry& entry) { terms.push_back(std::move(entry)); });
}

void SearchHistoryData::writeToNode(AdvXMLParser::Element* node)
{
    XmlFieldTable::writeFields(node, *this, SearchHistoryXml::Fields);
    XmlFieldTable::writeItems(node, L"Term", terms, SearchHistoryXml::TermFields);
}
