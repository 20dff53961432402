#include "app/core/SessionProfileProxies.h"

#include "engine/control/facade/AppEngine.h"
#include "engine/control/session/FileSession.h"
#include "engine/control/viewmodel/FreqViewModelInput.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlWriter.h"
#include "options/SliderData.h"

#include <QString>

#include <cmath>

namespace ProfileProxies
{
FileSession* TimeZoom::activeSession() const
{
    return engine.hasImplementation() && engine.hasActiveFileSession() ? engine.currentFileSession() : nullptr;
}

double TimeZoom::visibleSeconds() const
{
    FileSession* session = activeSession();
    if (!session)
        return 1.0;
    const FreqViewModelInput& input = session->freqViewModelInput();
    return input.timeRange[1] - input.timeRange[0];
}

void TimeZoom::writeToNode(AdvXMLParser::Element* node)
{
    setXmlDouble(node->getOrAddAttribute(L"desiredTimeRange"), visibleSeconds());
}

std::wstring TimeZoom::contentDescription() const
{
    // Not through the C library: the part texts must not take the user's decimal separator.
    return (QString::number(visibleSeconds(), 'f', 1) + QLatin1Char('s')).toStdWString();
}

void TimeZoom::readFromNode(AdvXMLParser::Element* node)
{
    double seconds = 0.0;
    readDoubleAttribute(seconds, node->findAttribute(L"desiredTimeRange"));
    setDesiredTimeRange(seconds);
}

void TimeZoom::setDesiredTimeRange(double seconds)
{
    if (engine.hasImplementation())
        engine.showSecondsAroundCursor(activeSession() ? seconds : 0.0);
}

void SliderSettings::readFromNode(AdvXMLParser::Element* node)
{
    SliderData& sliders = engine.currentSliderData();
    bool temporal = sliders.temporal;
    sliders.loadLabelSettings(node, true, temporal);
    sliders.setTemporal(temporal);
    sliders.markAllChanged();
}

void SliderSettings::writeToNode(AdvXMLParser::Element* node)
{
    engine.currentSliderData().saveLabelSettings(node, true);
}

void SliderLayout::readFromNode(AdvXMLParser::Element* node)
{
    engine.currentSliderData().loadFromElement(node, false, true, false);
}

void SliderLayout::writeToNode(AdvXMLParser::Element* node)
{
    engine.currentSliderData().saveToElement(node, false, true, false);
}

void RulerLayout::readFromNode(AdvXMLParser::Element* node)
{
    engine.currentSliderData().loadFromElement(node, false, false, true);
}

void RulerLayout::writeToNode(AdvXMLParser::Element* node)
{
    engine.currentSliderData().saveToElement(node, false, false, true);
}
} // namespace ProfileProxies
