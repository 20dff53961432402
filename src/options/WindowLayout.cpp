#include "options/WindowLayout.h"

#include "foundation/ScreenScale.h"
#include "options/XmlFieldRules.h"

#include <algorithm>
#include <cmath>

namespace Options {

namespace WindowLayoutReading {
// Reads a 32-bit unsigned field stored with the int reader.
void readIntInto(AdvXMLParser::Element* node, const wchar_t* name, uint32_t& field)
{
    int32_t value = int32_t(field);
    if (XmlFieldRules::readInt(node, name, value))
        field = uint32_t(value);
}
} // namespace WindowLayoutReading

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
    using namespace XmlFieldRules;
    WindowLayoutReading::readIntInto(node, L"maxStaffWidth", maxStaffWidth);
    WindowLayoutReading::readIntInto(node, L"staveDistance", staveDistance);
    readDouble(node, L"waveViewHeight2", waveViewHeight2);
    readDouble(node, L"timeRulerHeight2", timeRulerHeight2);

    readDouble(node, L"secondarySpectrumWidth", secondarySpectrumWidth);
    if (secondarySpectrumWidth <= 0.0)
        secondarySpectrumWidth = 0.618;
    readDouble(node, L"videoViewWidth", videoViewWidth);
    if (videoViewWidth <= 0.0)
        videoViewWidth = 0.618;
    readDouble(node, L"videoViewHeight", videoViewHeight);
    if (videoViewHeight <= 0.0)
        videoViewHeight = 0.5;

    readUInt(node, L"windowVisibility", windowVisibility);

    readBool(node, L"useVerticalScaleText", useVerticalScaleText);
    readBool(node, L"hideScaleLabels", hideScaleLabels);
    readBool(node, L"hideTiledFrequencyScale", hideTiledFrequencyScale);
    readBool(node, L"timeRulerOnTop", timeRulerOnTop);
    readBool(node, L"horzSpectrumSideBySide", horzSpectrumSideBySide);
    readBool(node, L"spectrogramFrequencyVertical", spectrogramFrequencyVertical);
    readBool(node, L"spectrumFrequencyVertical", spectrumFrequencyVertical);
    readDouble(node, L"markerListHeight", markerListHeight);
    readDouble(node, L"cqHistoryHeight", cqHistoryHeight);
    readBool(node, L"fullScreen", fullScreen);
    readBool(node, L"mainMenu", mainMenu);
    readBool(node, L"markerScopeInfo", markerScopeInfo);
    readBool(node, L"symmetricWaveform", symmetricWaveform);
    readBool(node, L"waveformUseDB", waveformUseDB);

    readChoice(node, L"tilingMode", tilingMode, 0, 2, 0u, 0u);

    readBool(node, L"useFixedTwoPaneLayout", useFixedTwoPaneLayout);
    WindowLayoutReading::readIntInto(node, L"splitPaneIndex", splitPaneIndex);
    WindowLayoutReading::readIntInto(node, L"activePaneIndex", activePaneIndex);
    WindowLayoutReading::readIntInto(node, L"firstPaneActiveIndex", firstPaneActiveIndex);
    WindowLayoutReading::readIntInto(node, L"secondPaneActiveIndex", secondPaneActiveIndex);
}

void WindowLayout::writeToNode(AdvXMLParser::Element* node)
{
    using namespace XmlFieldRules;
    writeInt(node, L"maxStaffWidth", int32_t(maxStaffWidth));
    writeInt(node, L"staveDistance", int32_t(staveDistance));
    writeDouble(node, L"waveViewHeight2", waveViewHeight2);
    writeDouble(node, L"timeRulerHeight2", timeRulerHeight2);
    writeDouble(node, L"secondarySpectrumWidth", secondarySpectrumWidth);
    writeDouble(node, L"videoViewWidth", videoViewWidth);
    writeDouble(node, L"videoViewHeight", videoViewHeight);
    writeUInt(node, L"windowVisibility", windowVisibility);
    writeBool(node, L"useVerticalScaleText", useVerticalScaleText);
    writeBool(node, L"hideScaleLabels", hideScaleLabels);
    writeBool(node, L"hideTiledFrequencyScale", hideTiledFrequencyScale);
    writeBool(node, L"timeRulerOnTop", timeRulerOnTop);
    writeBool(node, L"horzSpectrumSideBySide", horzSpectrumSideBySide);
    writeBool(node, L"spectrogramFrequencyVertical", spectrogramFrequencyVertical);
    writeBool(node, L"spectrumFrequencyVertical", spectrumFrequencyVertical);
    writeDouble(node, L"markerListHeight", markerListHeight);
    writeDouble(node, L"cqHistoryHeight", cqHistoryHeight);
    writeBool(node, L"fullScreen", fullScreen);
    writeBool(node, L"mainMenu", mainMenu);
    writeBool(node, L"markerScopeInfo", markerScopeInfo);
    writeBool(node, L"symmetricWaveform", symmetricWaveform);
    writeBool(node, L"waveformUseDB", waveformUseDB);
    writeInt(node, L"tilingMode", int32_t(tilingMode));
    writeBool(node, L"useFixedTwoPaneLayout", useFixedTwoPaneLayout);
    writeInt(node, L"splitPaneIndex", int32_t(splitPaneIndex));
    writeInt(node, L"activePaneIndex", int32_t(activePaneIndex));
    writeInt(node, L"firstPaneActiveIndex", int32_t(firstPaneActiveIndex));
    writeInt(node, L"secondPaneActiveIndex", int32_t(secondPaneActiveIndex));
}

} // namespace Options
