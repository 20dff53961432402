#pragma once
// Layout of a document window: pane size shares, axis orientations, look-and-feel flags, the
// pane indices of the two-pane layout and the visibility bits of every view, scale and bar.
// Stored as the element "WindowLayout".

#include "foundation/LoadableFromXML.h"

#include <cstdint>
#include <string>

namespace Options {

class WindowLayout : public LoadableFromXML
{
public:
    // Bits of windowVisibility. 0x100, 0x200 and 0x1000 have no meaning and are kept as read.
    enum VisibilityBit : uint32_t
    {
        PianoBit = 0x1,
        StaffViewBit = 0x2,
        SpectrogramTimeScaleBit = 0x4,
        TimelineBit = 0x8,
        SecondaryTimeScalesBit = 0x10,
        SpectrumIntensityScaleBit = 0x20,
        FrequencyScaleBit = 0x40,
        WaveformBit = 0x80,
        StatusBarBit = 0x400,
        VideoViewBit = 0x800,
        ShortTermAudioBit = 0x2000,
        ShortTermEggBit = 0x4000,
        TimelineAmplitudeScaleBit = 0x8000,
        EggHistoryBit = 0x10000,
        SpectrogramMarkersBit = 0x20000,
        TimelineMarkersBit = 0x40000,
        WaveformLayoutBit = 0x80000,
        TimelineTimeScaleBit = 0x100000,
        SpectrumPianoBit = 0x200000,
        SpectrumStaffViewBit = 0x400000,
        AllSecondaryTimeScalesBit = 0x800000,
        VibratoViewBit = 0x8000000,
        ColorLegendBit = 0x10000000,
    };
    static constexpr uint32_t DefaultVisibility = 0x16056F;

    WindowLayout();
    ~WindowLayout() override;

    // Sizes, orientations and pane settings; the visibility bits and look-and-feel flags stay.
    void setDefaults();

    void readFromNode(AdvXMLParser::Element* node) override;
    void writeToNode(AdvXMLParser::Element* node) override;
    bool isUserDefined() const override { return true; }
    std::wstring elementName() const override { return L"WindowLayout"; }
    std::wstring contentDescription() const override { return std::wstring(); }

    bool isVisible(uint32_t bit) const { return (windowVisibility & bit) != 0; }
    void setVisibilityBit(uint32_t bit, bool on);

    void setPianoVisible(bool on) { setVisibilityBit(PianoBit, on); }
    void setStaffViewVisible(bool on) { setVisibilityBit(StaffViewBit, on); }
    void setSpectrogramTimeScaleVisible(bool on) { setVisibilityBit(SpectrogramTimeScaleBit, on); }
    void setTimelineVisible(bool on) { setVisibilityBit(TimelineBit, on); }
    void setSecondaryTimeScalesVisible(bool on) { setVisibilityBit(SecondaryTimeScalesBit, on); }
    void setSpectrumIntensityScaleVisible(bool on) { setVisibilityBit(SpectrumIntensityScaleBit, on); }
    void setFrequencyScaleVisible(bool on) { setVisibilityBit(FrequencyScaleBit, on); }
    void setWaveformVisible(bool on) { setVisibilityBit(WaveformBit, on); }
    void setStatusBarVisible(bool on) { setVisibilityBit(StatusBarBit, on); }
    void setVideoViewVisible(bool on) { setVisibilityBit(VideoViewBit, on); }
    void setShortTermAudioVisible(bool on) { setVisibilityBit(ShortTermAudioBit, on); }
    void setShortTermEggVisible(bool on) { setVisibilityBit(ShortTermEggBit, on); }
    void setShortTermAudioEggFlags(bool on) { setVisibilityBit(ShortTermAudioBit | ShortTermEggBit, on); }
    void setTimelineAmplitudeScaleVisible(bool on) { setVisibilityBit(TimelineAmplitudeScaleBit, on); }
    void setEggHistoryVisible(bool on) { setVisibilityBit(EggHistoryBit, on); }
    void setSpectrogramMarkersVisible(bool on) { setVisibilityBit(SpectrogramMarkersBit, on); }
    void setTimelineMarkersVisible(bool on) { setVisibilityBit(TimelineMarkersBit, on); }
    void setWaveformLayoutFlag(bool on) { setVisibilityBit(WaveformLayoutBit, on); }
    void setTimelineTimeScaleVisible(bool on) { setVisibilityBit(TimelineTimeScaleBit, on); }
    void setSpectrumPianoVisible(bool on) { setVisibilityBit(SpectrumPianoBit, on); }
    void setSpectrumStaffViewVisible(bool on) { setVisibilityBit(SpectrumStaffViewBit, on); }
    void setAllSecondaryTimeScales(bool on) { setVisibilityBit(AllSecondaryTimeScalesBit, on); }
    void setVibratoViewVisible(bool on) { setVisibilityBit(VibratoViewBit, on); }
    void setColorLegendVisible(bool on) { setVisibilityBit(ColorLegendBit, on); }

    // false also turns the spectrum's axis horizontal; true for the spectrum also turns the
    // spectrogram's vertical.
    void setSpectrogramFrequencyVertical(bool vertical);
    void setSpectrumFrequencyVertical(bool vertical);
    // Pixels divided by the screen scale factor, truncated, clamped to 1 .. 12.
    void setStaveDistanceFromPixels(int pixels);
    // Raises both heights to at least 0.1; returns timeRulerHeight2.
    double clampPaneHeights();
    bool waveformShowsSecondaryTimeScale() const;
    bool vibratoShowsSecondaryTimeScale() const;

    uint32_t maxStaffWidth = 100;
    uint32_t staveDistance = 3;
    double waveViewHeight2 = 0.25;
    double timeRulerHeight2 = 0.2;
    double secondarySpectrumWidth = 0.6180339887;
    double videoViewWidth = 0.6180339887;
    double videoViewHeight = 0.4;
    double markerListHeight = 0.6;
    double cqHistoryHeight = 0.18;
    bool useVerticalScaleText = false;
    bool hideScaleLabels = false;
    bool hideTiledFrequencyScale = false;
    bool timeRulerOnTop = false;
    bool horzSpectrumSideBySide = false;
    bool spectrogramFrequencyVertical = true;
    bool spectrumFrequencyVertical = true;
    bool fullScreen = false;
    bool mainMenu = true;
    bool markerScopeInfo = false;
    bool waveformUseDB = false;
    bool symmetricWaveform = true;
    bool useFixedTwoPaneLayout = true;
    uint32_t tilingMode = 0;
    uint32_t splitPaneIndex = 0;
    uint32_t activePaneIndex = 0;
    uint32_t firstPaneActiveIndex = 0;
    uint32_t secondPaneActiveIndex = 0;
    uint32_t windowVisibility = DefaultVisibility;
};

} // namespace Options
