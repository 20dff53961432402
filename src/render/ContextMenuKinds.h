#pragma once
// The kinds of context menu a pane or panel asks the main window for (MainApp::showContextMenu and
// the hosts of the marker list and the vowel chart); the main window keeps one menu per kind.

enum ContextMenuKind : int
{
    ContextMenuSpectrum = 1,
    ContextMenuSpectrogram = 2,
    ContextMenuStaffView = 3,
    ContextMenuPiano = 4,
    ContextMenuScale = 5,
    ContextMenuSpectrumIntensityScale = 6,
    ContextMenuSpectrogramTimeScale = 7,
    ContextMenuTimelineTimeScale = 8,
    ContextMenuSecondaryTimeScale = 9,
    // A slider line in the spectrogram look and in the spectrum look.
    ContextMenuSpectrogramSlider = 10,
    ContextMenuSpectrumSlider = 11,
    ContextMenuFrequencyScale = 12,
    ContextMenuVowelChart = 13,
    ContextMenuMarkerList = 14,
    ContextMenuAmplitudeScale = 15,
    ContextMenuWaveform = 16,
    ContextMenuTimeline = 17,
    ContextMenuShortTermEgg = 18,
    ContextMenuEggHistory = 19,
    ContextMenuVibrato = 20,
    ContextMenuColorLegend = 21,
    ContextMenuSpectrogramMarkers = 22,
    ContextMenuTimelineMarkers = 23,
    // The number of kinds; they run from 1.
    ContextMenuKindCount = 23,
};
