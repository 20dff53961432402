#pragma once
// The view and display commands: each shows, hides or restyles a part of the analysis display by
// changing one setting of the options and then asks the engine to bring the views up to date at
// the command's level (2 views, 3 options changed, 4 custom UI and scales committed). Their check
// marks are read back from the same settings by the window's check rules. GUI thread only.

#include <vector>

class AppEngine;
class MainWindow;

namespace Options {
class BrisantoGraphOptions;
}

// The commands carried out through the table below: (handler name, identifier).
#define QD_VIEW_DISPLAY_COMMANDS(X)                                                                                    \
    X(ViewPiano, ID_VIEW_PIANO)                                                                                        \
    X(ViewAmbitusview, ID_VIEW_AMBITUSVIEW)                                                                            \
    X(ViewSpectrumPiano, ID_VIEW_SPECTRUM_PIANO)                                                                       \
    X(ViewSpectrumAmbitusview, ID_VIEW_SPECTRUM_AMBITUSVIEW)                                                           \
    X(ViewVibrato, ID_VIEW_VIBRATO)                                                                                    \
    X(ViewShorttermaudio, ID_VIEW_SHORTTERMAUDIO)                                                                      \
    X(ViewEggHistory, ID_VIEW_EGG_HISTORY)                                                                             \
    X(ViewSecondarytimescales, ID_VIEW_SECONDARYTIMESCALES)                                                            \
    X(ViewColorlegend, ID_VIEW_COLORLEGEND)                                                                            \
    X(ViewTimelineAmplitudescale, ID_VIEW_TIMELINE_AMPLITUDESCALE)                                                     \
    X(ToolbarAnalyzerSpectrum, ID_TOOLBAR_ANALYZER_SPECTRUM)                                                           \
    X(ToolbarAnalyzerSpectrogram, ID_TOOLBAR_ANALYZER_SPECTROGRAM)                                                     \
    X(ScaleHorizontalSpectrogram, ID_SCALEHORIZONTAL_SPECTROGRAM)                                                      \
    X(ScaleVerticalSpectrogram, ID_SCALEVERTICAL_SPECTROGRAM)                                                          \
    X(ScaleHorizontalSpectrum, ID_SCALEHORIZONTAL_SPECTRUM)                                                            \
    X(ScaleVerticalSpectrum, ID_SCALEVERTICAL_SPECTRUM)                                                                \
    X(ToolbarScalelinear, ID_TOOLBAR_SCALELINEAR)                                                                      \
    X(ToolbarScalelog, ID_TOOLBAR_SCALELOG)                                                                            \
    X(ViewHideShorttermView, ID_VIEW_HIDE_SHORTTERM_VIEW)                                                              \
    X(ViewHideLongtermView, ID_VIEW_HIDE_LONGTERM_VIEW)                                                                \
    X(ViewHideStaffView, ID_VIEW_HIDE_STAFF_VIEW)                                                                      \
    X(ViewHideSpectrumStaffView, ID_VIEW_HIDE_SPECTRUM_STAFF_VIEW)                                                     \
    X(ViewHidePiano, ID_VIEW_HIDE_PIANO)                                                                               \
    X(ViewHideSpectrumPiano, ID_VIEW_HIDE_SPECTRUM_PIANO)                                                              \
    X(ViewHideSpectrumIntensityScale, ID_VIEW_HIDE_SPECTRUM_INTENSITY_SCALE)                                           \
    X(ViewHideSpectrogramTimeScale, ID_VIEW_HIDE_SPECTROGRAM_TIME_SCALE)                                               \
    X(ViewHideTimelineTimeScale, ID_VIEW_HIDE_TIMELINE_TIME_SCALE)                                                     \
    X(ViewHideSecondaryTimeScale, ID_VIEW_HIDE_SECONDARY_TIME_SCALE)                                                   \
    X(ViewHideFrequencyScale, ID_VIEW_HIDE_FREQUENCY_SCALE)                                                            \
    X(ViewHideWaveform, ID_VIEW_HIDE_WAVEFORM)                                                                         \
    X(ViewHideTimeline, ID_VIEW_HIDE_TIMELINE)                                                                         \
    X(ViewHideShorttermEgg, ID_VIEW_HIDE_SHORTTERM_EGG)                                                                \
    X(ViewHideEggHistory, ID_VIEW_HIDE_EGG_HISTORY)                                                                    \
    X(ViewHideVibratoView, ID_VIEW_HIDE_VIBRATO_VIEW)                                                                  \
    X(ViewHideColorLegend, ID_VIEW_HIDE_COLOR_LEGEND)                                                                  \
    X(ViewHideMarkersSpectrogram, ID_VIEW_HIDE_MARKERS_SPECTROGRAM)                                                    \
    X(ViewHideMarkersTimeline, ID_VIEW_HIDE_MARKERS_TIMELINE)                                                          \
    X(MarkersShowmarkersonspectrogram, ID_MARKERS_SHOWMARKERSONSPECTROGRAM)                                            \
    X(MarkersShowmarkersontimeline, ID_MARKERS_SHOWMARKERSONTIMELINE)                                                  \
    X(DisplayMeanPitch, ID_DISPLAY_MEAN_PITCH)                                                                         \
    X(DisplaySmoothedSpectrum, ID_DISPLAY_SMOOTHED_SPECTRUM)                                                           \
    X(DisplaySmoothedAverageSpectra, ID_DISPLAY_SMOOTHED_AVERAGE_SPECTRA)                                              \
    X(DisplayUnfilteredSpectrum, ID_DISPLAY_UNFILTERED_SPECTRUM)                                                       \
    X(DisplaySpectrogramPeaks, ID_DISPLAY_SPECTROGRAM_PEAKS)                                                           \
    X(DisplaySpectrogramGeneratorResonances, ID_DISPLAY_SPECTROGRAM_GENERATOR_RESONANCES)                              \
    X(DisplayResonanceCurve, ID_DISPLAY_RESONANCE_CURVE)                                                               \
    X(VowelchartcontextDisplayResonanceCurve, ID_VOWELCHARTCONTEXT_DISPLAY_RESONANCE_CURVE)                            \
    X(RulersSyncAllWindows, ID_RULERS_SYNC_ALL_WINDOWS)                                                                \
    X(ShowCurrentNote, ID_SHOW_CURRENT_NOTE)                                                                           \
    X(SpectrumcontextLabelharmonics, ID_SPECTRUMCONTEXT_LABELHARMONICS)                                                \
    X(SpectrumcontextWritecursorinfo, ID_SPECTRUMCONTEXT_WRITECURSORINFO)                                              \
    X(VibratoCycles, ID_VIBRATO_CYCLES)                                                                                \
    X(EggDisplayAudio, ID_EGG_DISPLAY_AUDIO)                                                                           \
    X(EggDisplayDAudio, ID_EGG_DISPLAY_D_AUDIO)                                                                        \
    X(EggDisplayEgg, ID_EGG_DISPLAY_EGG)                                                                               \
    X(EggDisplayDEgg, ID_EGG_DISPLAY_D_EGG)                                                                            \
    X(EggCqUseDeggPeaks, ID_EGG_CQ_USE_DEGG_PEAKS)                                                                     \
    X(EggHistoryCq, ID_EGG_HISTORY_CQ)                                                                                 \
    X(EggHistoryDeggMax, ID_EGG_HISTORY_DEGG_MAX)                                                                      \
    X(EggHistoryDeggMin, ID_EGG_HISTORY_DEGG_MIN)                                                                      \
    X(EggHistoryEggWavegram, ID_EGG_HISTORY_EGG_WAVEGRAM)                                                              \
    X(EggHistoryDeggWavegram, ID_EGG_HISTORY_DEGG_WAVEGRAM)                                                            \
    X(VowelchartcontextLogarithmic, ID_VOWELCHARTCONTEXT_LOGARITHMIC)                                                  \
    X(VowelchartcontextShowresonancematrix, ID_VOWELCHARTCONTEXT_SHOWRESONANCEMATRIX)                                  \
    X(VowelchartcontextShowharmonicvowels, ID_VOWELCHARTCONTEXT_SHOWHARMONICVOWELS)

class ViewCommands
{
public:
    // What a command's effect may touch.
    struct Context
    {
        AppEngine& engine;
        Options::BrisantoGraphOptions& options;
        MainWindow& window;
    };
    struct Rule
    {
        const wchar_t* identifier;
        // Changes the settings; false when nothing was to be done (no update is then requested).
        bool (*effect)(Context& context);
        // The update level requested afterwards, 0 for none.
        int level;
    };

    static const std::vector<Rule>& rules();

    // Carries out the command of the identifier on the running engine. False, with nothing
    // changed, for a command without a rule or while no engine runs.
    static bool run(MainWindow& window, const wchar_t* identifier);

    // A shown vibrato view always draws at least one curve: the rate when neither is on.
    static void ensureVibratoCurve(Options::BrisantoGraphOptions& options);
};
