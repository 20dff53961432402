/*
 * Keeps two lists of rulers, finds the one nearest to a pixel and moves both lists to and from
 * XML. Numbered rulers are rebuilt as a whole from resonances, while free rulers are inserted one
 * by one in ascending order. contextRuler points at a node inside one of these lists, so code that
 * destroys nodes has to reset it too. findNearestRuler reads pixel positions that must be filled
 * in before the call.
 */
#include "options/RulerData.h"

#include "foundation/Log.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlWriter.h"
#include "options/OvertoneSlider.h"
#include "options/XmlFieldTable.h"

#include <cmath>
#include <cstdlib>

// contextRuler stays null in the copy, because it would point at a node owned by the other object.
RulerData::RulerData(const RulerData& other)
    : LoadableFromXML(other), numberedRulers(other.numberedRulers), freeRulers(other.freeRulers),
      valuesInDecibel(other.valuesInDecibel)
{
}

RulerData& RulerData::operator=(const RulerData& other)
{
    // Without this test a self-assignment would needlessly lose the context ruler.
    if (this != &other) {
        numberedRulers = other.numberedRulers;
        freeRulers = other.freeRulers;
        valuesInDecibel = other.valuesInDecibel;
        contextRuler = nullptr;
    }
    return *this;
}

void RulerData::clear(bool includeFree)
{
    // Reset even when the free rulers stay, so a free context ruler is forgotten as well.
    contextRuler = nullptr;
    numberedRulers.clear();
    if (includeFree)
        freeRulers.clear();
}

void RulerData::removeRuler(const Ruler* ruler)
{
    if (!ruler)
        return;
    if (ruler == contextRuler)
        contextRuler = nullptr;
    for (auto* list : {&numberedRulers, &freeRulers}) {
        for (auto it = list->begin(); it != list->end(); ++it) {
            // Compares addresses, so of two rulers with equal values exactly the given one goes.
            if (&*it == ruler) {
                list->erase(it);
                return;
            }
        }
    }
}

Ruler* RulerData::findNearestRuler(int position, int scale)
{
    if (scale < 0 || scale > 1)
        return nullptr;
    Ruler* best = nullptr;
    // Also a limit: a ruler more than 10000 pixels away is not considered at all.
    int bestDistance = 10000;
    for (auto* list : {&numberedRulers, &freeRulers}) {
        for (Ruler& ruler : *list) {
            const int distance = std::abs(ruler.pixelPosition[scale] - position);
            // With "less or equal" and the free list searched last, a free ruler wins over a
            // numbered one at the same distance.
            if (distance <= bestDistance) {
                bestDistance = distance;
                best = &ruler;
            }
        }
    }
    if (best && bestDistance > SliderMetrics::get().edgeTolerance)
        return nullptr;
    return best;
}

Ruler* RulerData::addFreeRuler(float value)
{
    auto it = freeRulers.begin();
    while (it != freeRulers.end() && it->value < value)
        ++it;
    Ruler ruler;
    ruler.value = value;
    return &*freeRulers.insert(it, ruler);
}

void RulerData::sortFreeRulers()
{
    freeRulers.sort([](const Ruler& a, const Ruler& b) { return a.value < b.value; });
}

void RulerData::setFromResonances(const RulerResonance* resonances, int count)
{
    clear(false);
    for (int i = 0; resonances && i < count; ++i) {
        if (!resonances[i].enabled)
            continue;
        Ruler ruler;
        ruler.value = float(resonances[i].frequency);
        ruler.intensity = float(resonances[i].intensity);
        // The index counts disabled resonances too: with only 0 and 2 enabled, the rulers get the
        // numbers 0 and 2.
        ruler.number = i;
        numberedRulers.push_back(ruler);
    }
}

void RulerData::setDecibel(bool inDecibel)
{
    if (inDecibel == valuesInDecibel)
        return;
    for (Ruler& ruler : numberedRulers) {
        // valuesInDecibel still names the old unit here, so it may change only after the loop. An
        // amplitude of 0.5 becomes about -6.02 and converts back to 0.5.
        const float converted = valuesInDecibel ? float(std::pow(10.0, ruler.value * 0.05))
                                                : float(20.0 * std::log10(double(ruler.value)));
        // Zero has no finite logarithm and a negative value none at all; such a ruler keeps its
        // value.
        if (std::isfinite(converted))
            ruler.value = converted;
    }
    valuesInDecibel = inDecibel;
}

namespace RulerDataXml {

using XmlFieldTable::Field;
using XmlFieldTable::Read;

bool numbered(const Ruler& ruler)
{
    return ruler.number >= 0;
}

bool numberedWithIntensity(const Ruler& ruler)
{
    return ruler.number >= 0 && ruler.intensity > RulerData::NoIntensity;
}

// Element "Ruler": a free ruler has only its value.
const Field<Ruler> Fields[] = {
    {L"f", &Ruler::value},
    {L"i", &Ruler::number, Read::Plain, 0, 0, 0, 0, numbered},
    {L"d", &Ruler::intensity, Read::Plain, 0, 0, 0, 0, numberedWithIntensity},
};

} // namespace RulerDataXml

void RulerData::readFromNode(AdvXMLParser::Element* element)
{
    clear(true);
    XmlFieldTable::readItems<Ruler>(element, L"Ruler", RulerDataXml::Fields, [this](AdvXMLParser::Element* node, Ruler& read) {
        // Must come before the test for zero, since NaN compares false there and would pass.
        if (!std::isfinite(read.value)) {
            logPrintf(2, "Ruler with a value that is not a number skipped (line %d)", node->getStartLine());
            return;
        }
        if (read.value <= 0.0f)
            return;
        // Copies only the checked fields, so a free ruler drops any intensity that was read with
        // it.
        Ruler r;
        r.value = read.value;
        if (read.number >= 0) {
            r.number = read.number;
            r.intensity = std::isfinite(read.intensity) ? read.intensity : NoIntensity;
            numberedRulers.push_back(r);
        } else {
            freeRulers.push_back(r);
        }
    });
    numberedRulers.sort([](const Ruler& a, const Ruler& b) { return a.value < b.value; });
    sortFreeRulers();
}

void RulerData::writeToNode(AdvXMLParser::Element* element)
{
    XmlFieldTable::writeItems(element, L"Ruler", numberedRulers, RulerDataXml::Fields);
    XmlFieldTable::writeItems(element, L"Ruler", freeRulers, RulerDataXml::Fields);
}
