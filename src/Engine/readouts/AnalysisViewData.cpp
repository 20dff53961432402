#include "Engine/readouts/AnalysisViewData.h"

#include "Engine/readouts/AnalysisTypes.h"
#include "options/XmlFieldRules.h"

#include <variant>

namespace AnalysisViewDataDetail {

using Member = std::variant<bool AnalysisViewData::*, std::int32_t AnalysisViewData::*,
                            std::uint32_t AnalysisViewData::*, double AnalysisViewData::*>;

struct FieldRef
{
    const wchar_t* name;
    Member member;
};

// One table in attribute order drives reading and writing.
const FieldRef Fields[] = {
    {L"activeTypes", &AnalysisViewData::activeTypes},
    {L"showMarkersOnly", &AnalysisViewData::showMarkersOnly},
    {L"expandControlPanel", &AnalysisViewData::expandControlPanel},
    {L"maxNumPeaks", &AnalysisViewData::maxNumPeaks},
    {L"minIntensity", &AnalysisViewData::minIntensity},
    {L"sortByFrequency", &AnalysisViewData::sortByFrequency},
    {L"sortFrequencyAscending", &AnalysisViewData::sortFrequencyAscending},
    {L"sortIntensityAscending", &AnalysisViewData::sortIntensityAscending},
    {L"showNoteName", &AnalysisViewData::showNoteName},
    {L"showFrequency", &AnalysisViewData::showFrequency},
    {L"showIntensity", &AnalysisViewData::showIntensity},
    {L"showPlanetaryTones", &AnalysisViewData::showPlanetaryTones},
    {L"scientificHarmonicNotation", &AnalysisViewData::scientificHarmonicNotation},
    {L"maxNumHarmonics", &AnalysisViewData::maxNumHarmonics},
    {L"showVibratoCycles", &AnalysisViewData::showVibratoCycles},
};

} // namespace AnalysisViewDataDetail

void AnalysisViewData::readFromNode(AdvXMLParser::Element* element)
{
    using namespace XmlFieldRules;
    for (const auto& f : AnalysisViewDataDetail::Fields) {
        std::visit(
            [&](auto member) {
                auto& field = this->*member;
                using T = std::decay_t<decltype(field)>;
                if constexpr (std::is_same_v<T, bool>)
                    readBoolIfValue(element, f.name, field);
                else if constexpr (std::is_same_v<T, std::int32_t>)
                    readIntIfValue(element, f.name, field);
                else if constexpr (std::is_same_v<T, std::uint32_t>)
                    readUIntIfValue(element, f.name, field);
                else
                    readDoubleIfValue(element, f.name, field);
            },
            f.member);
    }
}

void AnalysisViewData::writeToNode(AdvXMLParser::Element* element)
{
    using namespace XmlFieldRules;
    for (const auto& f : AnalysisViewDataDetail::Fields) {
        std::visit(
            [&](auto member) {
                const auto& field = this->*member;
                using T = std::decay_t<decltype(field)>;
                if constexpr (std::is_same_v<T, bool>)
                    writeBool(element, f.name, field);
                else if constexpr (std::is_same_v<T, std::int32_t>)
                    writeInt(element, f.name, field);
                else if constexpr (std::is_same_v<T, std::uint32_t>)
                    writeUInt(element, f.name, field);
                else
                    writeDouble(element, f.name, field);
            },
            f.member);
    }
}

QString AnalysisViewData::activeTypeNames() const
{
    QString names;
    for (std::uint32_t bit : AnalysisTypes::readoutOrder) {
        if (!(activeTypes & bit))
            continue;
        if (!names.isEmpty())
            names += QStringLiteral(", ");
        names += AnalysisTypes::typeName(bit);
    }
    return names;
}
