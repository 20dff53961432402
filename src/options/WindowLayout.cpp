#include "options/WindowLayout.h"

#include "foundation/ScreenScale.h"
#include "options/XmlFieldTable.h"

#include <algorithm>
#include <cmath>

// The stored attributes in the order they are written. The sizes and pane indices are unsigned
// fields stored as signed numbers.
namespace WindowLayoutXml {

using Options::WindowLayout;
using XmlFieldTable::Field;
using XmlFieldTable::Read;

const Field<WindowLayout> Fields[] = {
    {L"maxStaffWidth", &WindowLayout::maxStaffWidth, Read::Signed},
    {L"staveDistance", &WindowLayout::staveDistance, Read::Signed},
    {L"waveViewHeight2", &WindowLayout::waveViewHeight2},
    {L"timeRulerHeight2", &WindowLayout::timeRulerHeight2},
    {L"secondarySpectrumWidth", &WindowLayout::secondarySpectrumWidth},
    {L"videoViewWidth", &WindowLayout::videoViewWidth},
    {L"videoViewHeight", &WindowLayout::videoViewHeight},
    {L"windowVisibility", &WindowLayout::windowVisibility},
    {L"useVerticalScaleText", &WindowLayout::useVerticalScaleText},
    {L"hideScaleLabels", &WindowLayout::hideScaleLabels},
    {L"hideTiledFrequencyScale", &WindowLayout::hideTiledFrequencyScale},
    {L"timeRulerOnTop", &WindowLayout::timeRulerOnTop},
    {L"horzSpectrumSideBySide", &WindowLayout::horzSpectrumSideBySide},
    {L"spectrogramFrequencyVertical", &WindowLayout::spectrogramFrequencyVertical},
    {L"spectrumFrequencyVertical", &WindowLayout::spectrumFrequencyVertical},
    {L"markerListHeight", &WindowLayout::markerListHeight},
    {L"cqHistoryHeight", &WindowLayout::cqHistoryHeight},
    {L"fullScreen", &WindowLayout::fullScreen},
    {L"mainMenu", &WindowLayout::mainMenu},
    {L"markerScopeInfo", &WindowLayout::markerScopeInfo},
    {L"symmetricWaveform", &WindowLayout::symmetricWaveform},
    {L"waveformUseDB", &WindowLayout::waveformUseDB},
    {L"tilingMode", &WindowLayout::tilingMode, Read::Choice, 0, 2, 0, 0},
    {L"useFixedTwoPaneLayout", &WindowLayout::useFixedTwoPaneLayout},
    {L"splitPaneIndex", &WindowLayout::splitPaneIndex, Read::Signed},
    {L"activePaneIndex", &WindowLayout::activePaneIndex, Read::Signed},
    {L"firstPaneActiveIndex", &WindowLayout::firstPaneActiveIndex, Read::Signed},
    {L"secondPaneActiveIndex", &WindowLayout::secondPaneActiveIndex, Read::Signed},
};

} // namespace WindowLayoutXml

namespace Options {


WindowLayout::WindowLayout() = default;
WindowLayout::~WindowLayout() = default;

void WindowLayout::setDefaults()
{
    const WindowLayout fresh;
    maxStaffWidth = fresh.maxStaffWidth;
    staveDistance = fresh.staveDistance;
    waveViewHeight2 = fresh.waveViewHeight2;
    timeRulerHeight2 = fresh.timeRulerHeight2;
    secondarySpectrumWidth = fresh.secondarySpectrumWidth;
    videoViewWidth = fresh.videoViewWidth;
    videoViewHeight = fresh.videoViewHeight;
    markerListHeight = fresh.markerListHeight;
    cqHistoryHeight = fresh.cqHistoryHeight;
    spectrogramFrequencyVertical = true;
    spectrumFrequencyVertical = true;
    mainMenu = true;
    fullScreen = false;
    markerScopeInfo = false;
    useFixedTwoPaneLayout = true;
    tilingMode = 0;
    splitPaneIndex = 0;
    activePaneIndex = 0;
    firstPaneActiveIndex = 0;
    secondPaneActiveIndex = 0;
}

void WindowLayout::setVisibilityBit(uint32_t bit, bool on)
{
    if (on)
        windowVisibility |= bit;
    else
        windowVisibility &= ~bit;
}

void WindowLayout::setSpectrogramFrequencyVertical(bool vertical)
{
    spectrogramFrequencyVertical = vertical;
    if (!vertical)
        spectrumFrequencyVertical = false;
}

void WindowLayout::setSpectrumFrequencyVertical(bool vertical)
{
    spectrumFrequencyVertical = vertical;
    if (vertical)
        spectrogramFrequencyVertical = true;
}

void WindowLayout::setStaveDistanceFromPixels(int pixels)
{
    const double ratio = ScreenScale::devicePixelRatio();
    const double distance = ratio > 0.0 ? std::trunc(pixels / ratio) : pixels;
    staveDistance = uint32_t(std::clamp(distance, 1.0, 12.0));
}

double WindowLayout::clampPaneHeights()
{
    waveViewHeight2 = std::max(waveViewHeight2, 0.1);
    timeRulerHeight2 = std::max(timeRulerHeight2, 0.1);
    return timeRulerHeight2;
}

bool WindowLayout::waveformShowsSecondaryTimeScale() const
{
    if (isVisible(AllSecondaryTimeScalesBit))
        return isVisible(SecondaryTimeScalesBit);
    // The waveform carries the scale only when it is the lowest of the three views.
    return isVisible(SecondaryTimeScalesBit) && isVisible(WaveformBit) && !isVisible(EggHistoryBit)
           && !isVisible(VibratoViewBit);
}

bool WindowLayout::vibratoShowsSecondaryTimeScale() const
{
    if (isVisible(AllSecondaryTimeScalesBit))
        return isVisible(SecondaryTimeScalesBit);
    return isVisible(SecondaryTimeScalesBit) && isVisible(VibratoViewBit);
}

void WindowLayout::readFromNode(AdvXMLParser::Element* node)
{
    XmlFieldTable::readFields(node, *this, WindowLayoutXml::Fields);
    // A proportion that is not positive would hide its pane for good.
    if (secondarySpectrumWidth <= 0.0)
        secondarySpectrumWidth = 0.618;
    if (videoViewWidth <= 0.0)
        videoViewWidth = 0.618;
    if (videoViewHeight <= 0.0)
        videoViewHeight = 0.5;
}

void WindowLayout::writeToNode(AdvXMLParser::Element* node)
{
    XmlFieldTable::writeFields(node, *this, WindowLayoutXml::Fields);
}

} // namespace Options
