#pragma once
// Reference lines at a frequency or an amplitude that the user lays over the views: numbered
// rulers made from the tone generator's resonances, and free rulers in ascending order of value.
// The lists are node-stable, so the context ruler stays valid while others are added, sorted or
// removed. GUI thread only.

#include "foundation/LoadableFromXML.h"

#include <list>

struct Ruler
{
    float value = 0.0f;
    float intensity = -10000.0f;  // -10000: none
    int number = -1;              // -1: a free ruler
    int pixelPosition[2] = {0, 0};
    int reserved = -1;
};

// One resonance of the tone generator as the rulers need it.
struct RulerResonance
{
    double frequency = 0.0;
    double intensity = -10000.0;
    bool enabled = false;
};

class RulerData : public LoadableFromXML
{
public:
    static constexpr float NoIntensity = -10000.0f;

    RulerData() = default;
    RulerData(const RulerData& other);
    RulerData& operator=(const RulerData& other);

    void clear(bool includeFree);
    // Removes the ruler with that address from whichever list holds it.
    void removeRuler(const Ruler* ruler);
    // The ruler whose pixel on scale 0 or 1 is nearest (later wins a tie), none beyond the edge
    // tolerance of the slider metrics.
    Ruler* findNearestRuler(int position, int scale);
    // Inserted before the first free ruler whose value is not less; answers the new ruler.
    Ruler* addFreeRuler(float value);
    void sortFreeRulers();
    void setFromResonances(const RulerResonance* resonances, int count);
    void setDecibel(bool inDecibel);
    bool isEmpty() const { return numberedRulers.empty() && freeRulers.empty(); }

    void readFromNode(AdvXMLParser::Element* element) override;
    void writeToNode(AdvXMLParser::Element* element) override;
    std::wstring elementName() const override { return L"RulerData"; }

    std::list<Ruler> numberedRulers;
    std::list<Ruler> freeRulers;
    const Ruler* contextRuler = nullptr;  // compared by identity only
    bool valuesInDecibel = false;
};
