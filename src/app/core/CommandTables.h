#pragma once
// Where each command of the main window goes, as X-macro lists of (command index, handler name
// without "On", identifier), each in command order. The handler name is the identifier without
// "ID_"/"IDC_", each word capitalised; the update handler is "OnUpdate" + the same.

// Carried out by the main window, with an update handler of the main window.
#define QD_WINDOW_COMMANDS_WITH_UPDATE(X) \
    X(16, EditPaste, ID_EDIT_PASTE) \
    X(17, EditClear, ID_EDIT_CLEAR) \
    X(18, EditClearAll, ID_EDIT_CLEAR_ALL) \
    X(31, EditSplitStereo, ID_EDIT_SPLIT_STEREO) \
    X(40, ViewPiano, ID_VIEW_PIANO) \
    X(41, ViewAmbitusview, ID_VIEW_AMBITUSVIEW) \
    X(42, ViewStatusbar, ID_VIEW_STATUSBAR) \
    X(43, ViewVibrato, ID_VIEW_VIBRATO) \
    X(44, ViewShorttermaudio, ID_VIEW_SHORTTERMAUDIO) \
    X(45, ViewEggHistory, ID_VIEW_EGG_HISTORY) \
    X(46, ViewMarkerlist, ID_VIEW_MARKERLIST) \
    X(47, ViewFrequencyDecayGraph, ID_VIEW_FREQUENCY_DECAY_GRAPH) \
    X(48, ViewVowelchart, ID_VIEW_VOWELCHART) \
    X(49, ViewAnalysis, ID_VIEW_ANALYSIS) \
    X(50, ViewPractice, ID_VIEW_PRACTICE) \
    X(51, ViewSoundgenerator, ID_VIEW_SOUNDGENERATOR) \
    X(56, ViewSecondarytimescales, ID_VIEW_SECONDARYTIMESCALES) \
    X(57, ViewColorlegend, ID_VIEW_COLORLEGEND) \
    X(58, ViewFullscreen, ID_VIEW_FULLSCREEN) \
    X(73, RulersSyncAllWindows, ID_RULERS_SYNC_ALL_WINDOWS) \
    X(79, MarkerSetLtas, ID_MARKER_SET_LTAS) \
    X(81, MarkerSyncLtas, ID_MARKER_SYNC_LTAS) \
    X(85, MarkertypeAuto, ID_MARKERTYPE_AUTO) \
    X(86, MarkertypePoint, ID_MARKERTYPE_POINT) \
    X(87, MarkertypeRange, ID_MARKERTYPE_RANGE) \
    X(88, MarkersShowallmarkers, ID_MARKERS_SHOWALLMARKERS) \
    X(89, MarkersShowmarkersonspectrogram, ID_MARKERS_SHOWMARKERSONSPECTROGRAM) \
    X(90, MarkersShowmarkersontimeline, ID_MARKERS_SHOWMARKERSONTIMELINE) \
    X(124, WindowTilehorizontally, ID_WINDOW_TILEHORIZONTALLY) \
    X(125, WindowTilevertically, ID_WINDOW_TILEVERTICALLY) \
    X(127, WindowMovetabtootherpane, ID_WINDOW_MOVETABTOOTHERPANE) \
    X(128, WindowNewwindowofcurrentfile, ID_WINDOW_NEWWINDOWOFCURRENTFILE) \
    X(143, SlidersPianoSetsSlider, ID_SLIDERS_PIANO_SETS_SLIDER) \
    X(144, ToolbarScalelinear, ID_TOOLBAR_SCALELINEAR) \
    X(145, ToolbarScalelog, ID_TOOLBAR_SCALELOG) \
    X(146, ScaleVerticalSpectrum, ID_SCALEVERTICAL_SPECTRUM) \
    X(147, ScaleHorizontalSpectrum, ID_SCALEHORIZONTAL_SPECTRUM) \
    X(148, ScaleVerticalSpectrogram, ID_SCALEVERTICAL_SPECTROGRAM) \
    X(149, ScaleHorizontalSpectrogram, ID_SCALEHORIZONTAL_SPECTROGRAM) \
    X(155, ToolbarAnalyzerSpectrum, ID_TOOLBAR_ANALYZER_SPECTRUM) \
    X(162, ToolbarAnalyzerSpectrogram, ID_TOOLBAR_ANALYZER_SPECTROGRAM) \
    X(211, ToolsUseVideo, ID_TOOLS_USE_VIDEO) \
    X(212, SoundgeneratorStartplayback, ID_SOUNDGENERATOR_STARTPLAYBACK) \
    X(214, SoundgeneratorRecord, ID_SOUNDGENERATOR_RECORD) \
    X(215, VowelchartAddnodes, ID_VOWELCHART_ADDNODES) \
    X(216, VowelchartDeletenode, ID_VOWELCHART_DELETENODE) \
    X(221, DisplaySmoothedSpectrum, ID_DISPLAY_SMOOTHED_SPECTRUM) \
    X(223, DisplaySmoothedAverageSpectra, ID_DISPLAY_SMOOTHED_AVERAGE_SPECTRA) \
    X(225, DisplayUnfilteredSpectrum, ID_DISPLAY_UNFILTERED_SPECTRUM) \
    X(226, DisplayResonanceCurve, ID_DISPLAY_RESONANCE_CURVE) \
    X(228, SpectrumcontextLabelharmonics, ID_SPECTRUMCONTEXT_LABELHARMONICS) \
    X(229, SpectrumcontextWritecursorinfo, ID_SPECTRUMCONTEXT_WRITECURSORINFO) \
    X(230, ViewSpectrumPiano, ID_VIEW_SPECTRUM_PIANO) \
    X(231, ViewSpectrumAmbitusview, ID_VIEW_SPECTRUM_AMBITUSVIEW) \
    X(235, DisplayMeanPitch, ID_DISPLAY_MEAN_PITCH) \
    X(236, DisplaySpectrogramPeaks, ID_DISPLAY_SPECTROGRAM_PEAKS) \
    X(237, DisplaySpectrogramGeneratorResonances, ID_DISPLAY_SPECTROGRAM_GENERATOR_RESONANCES) \
    X(241, ShowCurrentNote, ID_SHOW_CURRENT_NOTE) \
    X(242, Editfundamentalrangescheme, ID_EDITFUNDAMENTALRANGESCHEME) \
    X(259, VowelchartcontextDisplayResonanceCurve, ID_VOWELCHARTCONTEXT_DISPLAY_RESONANCE_CURVE) \
    X(262, VowelchartcontextShowresonancematrix, ID_VOWELCHARTCONTEXT_SHOWRESONANCEMATRIX) \
    X(263, VowelchartcontextShowharmonicvowels, ID_VOWELCHARTCONTEXT_SHOWHARMONICVOWELS) \
    X(264, VowelchartcontextLogarithmic, ID_VOWELCHARTCONTEXT_LOGARITHMIC) \
    X(265, VowelchartcontextEditvowelpositions, ID_VOWELCHARTCONTEXT_EDITVOWELPOSITIONS) \
    X(281, ViewTimelineAmplitudescale, ID_VIEW_TIMELINE_AMPLITUDESCALE) \
    X(283, EggDisplayAudio, ID_EGG_DISPLAY_AUDIO) \
    X(284, EggDisplayDAudio, ID_EGG_DISPLAY_D_AUDIO) \
    X(285, EggDisplayEgg, ID_EGG_DISPLAY_EGG) \
    X(286, EggDisplayDEgg, ID_EGG_DISPLAY_D_EGG) \
    X(287, EggCqUseDeggPeaks, ID_EGG_CQ_USE_DEGG_PEAKS) \
    X(289, EggHistoryEggWavegram, ID_EGG_HISTORY_EGG_WAVEGRAM) \
    X(290, EggHistoryDeggWavegram, ID_EGG_HISTORY_DEGG_WAVEGRAM) \
    X(291, EggHistoryCq, ID_EGG_HISTORY_CQ) \
    X(292, EggHistoryDeggMax, ID_EGG_HISTORY_DEGG_MAX) \
    X(293, EggHistoryDeggMin, ID_EGG_HISTORY_DEGG_MIN) \
    X(295, VibratoRate, ID_VIBRATO_RATE) \
    X(296, VibratoExtent, ID_VIBRATO_EXTENT) \
    X(297, VibratoCycles, ID_VIBRATO_CYCLES)

// Carried out by the main window, without an update handler of the main window.
#define QD_WINDOW_COMMANDS(X) \
    X(0, FileNew, ID_FILE_NEW) \
    X(1, FileOpen, ID_FILE_OPEN) \
    X(2, FileOpenVideolink, ID_FILE_OPEN_VIDEOLINK) \
    X(5, FileSaveall, ID_FILE_SAVEALL) \
    X(8, FileExportdata, ID_FILE_EXPORTDATA) \
    X(9, FileSavescreenshot, ID_FILE_SAVESCREENSHOT) \
    X(22, EditSetselection, ID_EDIT_SETSELECTION) \
    X(25, EditNormalizevolume, ID_EDIT_NORMALIZEVOLUME) \
    X(30, EditCombineMonoToStereo, ID_EDIT_COMBINE_STEREO) \
    X(32, EditGeneratesound, ID_EDIT_GENERATESOUND) \
    X(33, ToolsZoomin, ID_TOOLS_ZOOMIN) \
    X(34, ToolsZoomout, ID_TOOLS_ZOOMOUT) \
    X(59, TracesSetpeakdistances, ID_TRACES_SETPEAKDISTANCES) \
    X(60, TracesCut, ID_TRACES_CUT) \
    X(69, FilterCreateLtasFilters, ID_FILTER_CREATE_LTAS_FILTERS) \
    X(80, MarkerResetLtas, ID_MARKER_RESET_LTAS) \
    X(82, MarkerPrevious, ID_MARKER_PREVIOUS) \
    X(83, MarkerNext, ID_MARKER_NEXT) \
    X(84, MarkersZoomtocurrentmarker, ID_MARKERS_ZOOMTOCURRENTMARKER) \
    X(93, MarkersRemoveAllOverlays, ID_MARKERS_REMOVE_ALL_OVERLAYS) \
    X(94, MarkersImportfolderstructure, ID_MARKERS_IMPORTFOLDERSTRUCTURE) \
    X(101, SlidersSelectall, ID_SLIDERS_SELECTALL) \
    X(116, ToolsStartanalyzer, ID_TOOLS_STARTANALYZER) \
    X(121, ToolsManageprofiles, ID_TOOLS_MANAGEPROFILES) \
    X(122, ToolsCustomizeToolbars, ID_TOOLS_CUSTOMIZE_TOOLBARS) \
    X(123, ToolsOptions, ID_TOOLS_OPTIONS) \
    X(126, WindowTilingOff, ID_WINDOW_TILING_OFF) \
    X(129, WindowCloseAll, ID_WINDOW_CLOSE_ALL) \
    X(130, WindowCloseallbutactive, ID_WINDOW_CLOSEALLBUTACTIVE) \
    X(131, HelpFinder, ID_HELP_FINDER) \
    X(132, HelpShowQuickstart, ID_HELP_SHOW_QUICKSTART) \
    X(133, HelpShowWelcomeDialog, ID_HELP_SHOW_WELCOME_DIALOG) \
    X(134, HelpEditTranslation, ID_HELP_EDIT_TRANSLATION) \
    X(135, HelpReloadTranslation, ID_HELP_RELOAD_TRANSLATION) \
    X(136, HelpOpensamplefiles, ID_HELP_OPENSAMPLEFILES) \
    X(137, HelpSendsupportrequest, ID_HELP_SENDSUPPORTREQUEST) \
    X(138, HelpSupportWebsite, ID_HELP_SUPPORT_WEBSITE) \
    X(139, HelpCheckfornewversion, ID_HELP_CHECKFORNEWVERSION) \
    X(140, AppAbout, ID_APP_ABOUT) \
    X(164, ZoominCurrent, ID_ZOOMIN_CURRENT) \
    X(165, ZoomoutCurrent, ID_ZOOMOUT_CURRENT) \
    X(166, OptionsAudio, ID_OPTIONS_AUDIO) \
    X(167, OptionsDevice, ID_OPTIONS_DEVICE) \
    X(168, OptionsAnalyzer, ID_OPTIONS_ANALYZER) \
    X(169, OptionsAnalyzerview, ID_OPTIONS_ANALYZERVIEW) \
    X(170, OptionsColormap, ID_OPTIONS_COLORMAP) \
    X(171, OptionsScale, ID_OPTIONS_SCALE) \
    X(172, OptionsSliders, ID_OPTIONS_SLIDERS) \
    X(175, ToggleLanguage, ID_TOGGLE_LANGUAGE) \
    X(178, MarkerSearch, ID_MARKER_SEARCH) \
    X(179, MarkerEditcurrent, ID_MARKER_EDITCURRENT) \
    X(181, MarkersZoomtopreviousmarker, ID_MARKERS_ZOOMTOPREVIOUSMARKER) \
    X(182, MarkersZoomtonextmarker, ID_MARKERS_ZOOMTONEXTMARKER) \
    X(187, ToolsRewindStartOfFile, ID_TOOLS_REWIND_START_OF_FILE) \
    X(188, ToolsForwardEndOfFile, ID_TOOLS_FORWARD_END_OF_FILE) \
    X(189, VolumeIncreaseinput, ID_VOLUME_INCREASEINPUT) \
    X(190, VolumeDecreaseinput, ID_VOLUME_DECREASEINPUT) \
    X(191, VolumeIncreaseoutput, ID_VOLUME_INCREASEOUTPUT) \
    X(192, VolumeDecreaseoutput, ID_VOLUME_DECREASEOUTPUT) \
    X(213, SoundgeneratorStop, ID_SOUNDGENERATOR_STOP) \
    X(218, WindowNext, ID_WINDOW_NEXT) \
    X(219, WindowPrevious, ID_WINDOW_PREVIOUS) \
    X(232, ViewHideShorttermView, ID_VIEW_HIDE_SHORTTERM_VIEW) \
    X(238, ViewHideLongtermView, ID_VIEW_HIDE_LONGTERM_VIEW) \
    X(243, ViewHideStaffView, ID_VIEW_HIDE_STAFF_VIEW) \
    X(244, ViewHideSpectrumStaffView, ID_VIEW_HIDE_SPECTRUM_STAFF_VIEW) \
    X(245, ViewHidePiano, ID_VIEW_HIDE_PIANO) \
    X(246, ViewHideSpectrumPiano, ID_VIEW_HIDE_SPECTRUM_PIANO) \
    X(248, ViewHideSpectrumIntensityScale, ID_VIEW_HIDE_SPECTRUM_INTENSITY_SCALE) \
    X(249, ViewHideSpectrogramTimeScale, ID_VIEW_HIDE_SPECTROGRAM_TIME_SCALE) \
    X(250, ViewHideTimelineTimeScale, ID_VIEW_HIDE_TIMELINE_TIME_SCALE) \
    X(251, ViewHideSecondaryTimeScale, ID_VIEW_HIDE_SECONDARY_TIME_SCALE) \
    X(258, ViewHideFrequencyScale, ID_VIEW_HIDE_FREQUENCY_SCALE) \
    X(260, VowelchartcontextResetvoice, ID_VOWELCHARTCONTEXT_RESETVOICE) \
    X(261, VowelchartcontextDeleteAllPathnodes, ID_VOWELCHARTCONTEXT_DELETE_ALL_PATHNODES) \
    X(266, VowelchartcontextEditfrequencyranges, ID_VOWELCHARTCONTEXT_EDITFREQUENCYRANGES) \
    X(267, ViewHideVowelChart, ID_VIEW_HIDE_VOWEL_CHART) \
    X(268, MarkersSelectAll, ID_MARKERS_SELECT_ALL) \
    X(269, MarkercontextExploreFolder, ID_MARKERCONTEXT_EXPLORE_FOLDER) \
    X(270, MarkercontextDelete, ID_MARKERCONTEXT_DELETE) \
    X(271, MarkersRemoveMissingFiles, ID_MARKERS_REMOVE_MISSING_FILES) \
    X(272, ViewHideMarkerlist, ID_VIEW_HIDE_MARKERLIST) \
    X(280, ViewHideWaveform, ID_VIEW_HIDE_WAVEFORM) \
    X(282, ViewHideTimeline, ID_VIEW_HIDE_TIMELINE) \
    X(288, ViewHideShorttermEgg, ID_VIEW_HIDE_SHORTTERM_EGG) \
    X(294, ViewHideEggHistory, ID_VIEW_HIDE_EGG_HISTORY) \
    X(298, ViewHideVibratoView, ID_VIEW_HIDE_VIBRATO_VIEW) \
    X(299, ViewHideColorLegend, ID_VIEW_HIDE_COLOR_LEGEND) \
    X(300, ViewHideMarkersSpectrogram, ID_VIEW_HIDE_MARKERS_SPECTROGRAM) \
    X(301, ViewHideMarkersTimeline, ID_VIEW_HIDE_MARKERS_TIMELINE)

// Forwarded to the active document view, with an update operation of the view. The list is split
// where the update pass adds the one view update of a window command, so that pass keeps command
// order without a second copy of the list.
#define QD_VIEW_COMMANDS_WITH_UPDATE_LOW(X) \
    X(7, FileFileinfo, ID_FILE_FILEINFO) \
    X(12, EditUndo, ID_EDIT_UNDO) \
    X(13, EditRedo, ID_EDIT_REDO) \
    X(14, EditCut, ID_EDIT_CUT) \
    X(15, EditCopy, ID_EDIT_COPY) \
    X(19, EditCroptoselection, ID_EDIT_CROPTOSELECTION) \
    X(20, EditSelectAll, ID_EDIT_SELECT_ALL) \
    X(24, EditLockselection, ID_EDIT_LOCKSELECTION)

#define QD_VIEW_COMMANDS_WITH_UPDATE_HIGH(X) \
    X(26, EditReplacewithsilence, ID_EDIT_REPLACEWITHSILENCE) \
    X(37, ViewTimeruler, ID_VIEW_TIMERULER) \
    X(38, ViewWaveview, ID_VIEW_WAVEVIEW) \
    X(39, ViewVideo, ID_VIEW_VIDEO) \
    X(52, ViewFrequencyscale, ID_VIEW_FREQUENCYSCALE) \
    X(53, ViewIntensityscale, ID_VIEW_INTENSITYSCALE) \
    X(54, ViewFreqviewscale, ID_VIEW_FREQVIEWSCALE) \
    X(55, ViewTimelinetimescale, ID_VIEW_TIMELINETIMESCALE) \
    X(65, FilterFilterplayback, ID_FILTER_FILTERPLAYBACK) \
    X(66, FilterApplyfilters, ID_FILTER_APPLYFILTERS) \
    X(67, FilterIsinclusive, ID_FILTER_ISINCLUSIVE) \
    X(68, FilterIsexclusive, ID_FILTER_ISEXCLUSIVE) \
    X(70, FilterShapeRectangles, ID_FILTER_SHAPE_RECTANGLES) \
    X(71, FilterShapeFormants, ID_FILTER_SHAPE_FORMANTS) \
    X(72, FilterShowresponsecurve, ID_FILTER_SHOWRESPONSECURVE) \
    X(91, MarkersMerge, ID_MARKERS_MERGE) \
    X(92, MarkerDelete, ID_MARKER_DELETE) \
    X(100, SlidersShowsliders, ID_SLIDERS_SHOWSLIDERS) \
    X(102, ToolbarFixslidersonscreen, ID_TOOLBAR_FIXSLIDERSONSCREEN) \
    X(103, UseTranscribeTool, ID_USE_TRANSCRIBE_TOOL) \
    X(104, Insertnoteslider, ID_INSERTNOTESLIDER) \
    X(105, ToolsDeletenoteslider, ID_TOOLS_DELETENOTESLIDER) \
    X(106, ToolsSpaceslidersevenlyacrossselection, ID_TOOLS_SPACESLIDERSEVENLYACROSSSELECTION) \
    X(107, SlidersSortascending, ID_SLIDERS_SORTASCENDING) \
    X(108, SlidersUselowestundertoneasfundamental, ID_SLIDERS_USELOWESTUNDERTONEASFUNDAMENTAL) \
    X(118, ToolsLoopselection, ID_TOOLS_LOOPSELECTION) \
    X(141, SnapoptionsSnaptomusicnotes, ID_SNAPOPTIONS_SNAPTOMUSICNOTES) \
    X(142, SnapoptionsSnaptospectralpeaks, ID_SNAPOPTIONS_SNAPTOSPECTRALPEAKS) \
    X(150, ToolbarShowNotename, ID_TOOLBAR_SHOW_NOTENAME) \
    X(151, ToolbarShowFrequency, ID_TOOLBAR_SHOW_FREQUENCY) \
    X(152, Usesharpaccidental, ID_USESHARPACCIDENTAL) \
    X(153, ToolbarDrawTransparent, ID_TOOLBAR_DRAW_TRANSPARENT) \
    X(154, ToolbarDrawtempered, ID_TOOLBAR_DRAWTEMPERED) \
    X(161, ToolbarSnaptotempered, ID_TOOLBAR_SNAPTOTEMPERED) \
    X(220, DisplaySpectrum, ID_DISPLAY_SPECTRUM) \
    X(222, DisplayAveragespectrum, ID_DISPLAY_AVERAGESPECTRUM) \
    X(224, DisplayPitchOnSpectrum, ID_DISPLAY_PITCH_ON_SPECTRUM) \
    X(227, SpectrumcontextNormalizespectrum, ID_SPECTRUMCONTEXT_NORMALIZESPECTRUM) \
    X(233, DisplaySpectrogram, ID_DISPLAY_SPECTROGRAM) \
    X(234, DisplayPitchOnSpectrogram, ID_DISPLAY_PITCH_ON_SPECTROGRAM) \
    X(239, Repeatalloctaves, ID_REPEATALLOCTAVES) \
    X(240, Displaystafflinesandclef, ID_DISPLAYSTAFFLINESANDCLEF) \
    X(247, Verticalscaletext, ID_VERTICALSCALETEXT) \
    X(253, NoteslidercontextSelecttimerangeofthisslider, ID_NOTESLIDERCONTEXT_SELECTTIMERANGEOFTHISSLIDER) \
    X(254, NoteslidercontextDeletethisnoteslider, ID_NOTESLIDERCONTEXT_DELETETHISNOTESLIDER) \
    X(255, NoteslidercontextLocklabelformat, ID_NOTESLIDERCONTEXT_LOCKLABELFORMAT) \
    X(275, WaveformSymmetricLinear, ID_WAVEFORM_SYMMETRIC_LINEAR) \
    X(276, WaveformSymmetricDecibel, ID_WAVEFORM_SYMMETRIC_DECIBEL) \
    X(277, WaveformSkylineLinear, ID_WAVEFORM_SKYLINE_LINEAR) \
    X(278, WaveformSkylineDecibel, ID_WAVEFORM_SKYLINE_DECIBEL)

#define QD_VIEW_COMMANDS_WITH_UPDATE(X) QD_VIEW_COMMANDS_WITH_UPDATE_LOW(X) QD_VIEW_COMMANDS_WITH_UPDATE_HIGH(X)

// Forwarded to the active document view, without an update operation.
#define QD_VIEW_COMMANDS(X) \
    X(21, Selectvisiblerange, ID_SELECTVISIBLERANGE) \
    X(23, ToolsClearselection, ID_TOOLS_CLEARSELECTION) \
    X(27, EditInsertsilence, ID_EDIT_INSERTSILENCE) \
    X(28, EditFadein, ID_EDIT_FADEIN) \
    X(29, EditFadeout, ID_EDIT_FADEOUT) \
    X(35, ToolsZoomtoselection, ID_TOOLS_ZOOMTOSELECTION) \
    X(36, ViewZoomoutfully, ID_VIEW_ZOOMOUTFULLY) \
    X(61, FilterAddFilter, ID_FILTER_ADD_FILTER) \
    X(62, FilterDeleteall, ID_FILTER_DELETEALL) \
    X(63, FilterEnableall, ID_FILTER_ENABLEALL) \
    X(64, FilterDisableall, ID_FILTER_DISABLEALL) \
    X(74, FreqscaleDeleteallrulers, ID_FREQSCALE_DELETEALLRULERS) \
    X(75, MarkerAdd, ID_MARKER_ADD) \
    X(76, MarkerAddandedit, ID_MARKER_ADDANDEDIT) \
    X(77, MarkerThumbUp, ID_MARKER_THUMB_UP) \
    X(78, MarkerThumbDown, ID_MARKER_THUMB_DOWN) \
    X(95, MarkersExportmarkers, ID_MARKERS_EXPORTMARKERS) \
    X(97, ToolsStarttonegenerator, ID_TOOLS_STARTTONEGENERATOR) \
    X(98, ToolsStoptonegenerator, ID_TOOLS_STOPTONEGENERATOR) \
    X(99, ToolsDeselectalltones, ID_TOOLS_DESELECTALLTONES) \
    X(109, FileLoadsliderlayout, ID_FILE_LOADSLIDERLAYOUT) \
    X(110, FileSavesliderlayout, ID_FILE_SAVESLIDERLAYOUT) \
    X(111, FileImportSlidersFromMidifile, ID_FILE_IMPORT_SLIDERS_FROM_MIDIFILE) \
    X(112, FileExportnoteslidersasmidi, ID_FILE_EXPORTNOTESLIDERSASMIDI) \
    X(113, ToolsRewindToStart, ID_TOOLS_REWIND_TO_START) \
    X(114, ToolsPlay, ID_TOOLS_PLAY) \
    X(115, ToolsStopanalyzer, ID_TOOLS_STOPANALYZER) \
    X(117, ToolsForwardToEnd, ID_TOOLS_FORWARD_TO_END) \
    X(119, Replaylasttake, ID_REPLAYLASTTAKE) \
    X(173, EditReinsertsilence, ID_EDIT_REINSERTSILENCE) \
    X(174, ToolsCenterOnReticule, ID_TOOLS_CENTER_ON_RETICULE) \
    X(176, FileSavedatapoint, ID_FILE_SAVEDATAPOINT) \
    X(177, MarkerInsertrangemarker, ID_MARKER_INSERTRANGEMARKER) \
    X(180, MarkerEditfiledescription, ID_MARKER_EDITFILEDESCRIPTION) \
    X(183, ToolsRewindPage, ID_TOOLS_REWIND_PAGE) \
    X(184, ToolsRewind, ID_TOOLS_REWIND) \
    X(185, ToolsForward, ID_TOOLS_FORWARD) \
    X(186, ToolsForwardPage, ID_TOOLS_FORWARD_PAGE) \
    X(193, Normalizespectrum, ID_NORMALIZESPECTRUM) \
    X(194, DisplayAnalyzerOff, ID_DISPLAY_ANALYZER_OFF) \
    X(195, DisplayShowonlyspectrogram, ID_DISPLAY_SHOWONLYSPECTROGRAM) \
    X(196, DisplayShowonlyspectrum, ID_DISPLAY_SHOWONLYSPECTRUM) \
    X(197, DisplayShowSpectrogramSpectrum, ID_DISPLAY_SHOW_SPECTROGRAM_SPECTRUM) \
    X(217, ViewResetwindowlayout, ID_VIEW_RESETWINDOWLAYOUT) \
    X(256, FreqscaleNewruler, ID_FREQSCALE_NEWRULER) \
    X(257, FreqscaleDeleteruler, ID_FREQSCALE_DELETERULER) \
    X(273, AmplitudescaleNewruler, ID_AMPLITUDESCALE_NEWRULER) \
    X(274, AmplitudescaleDeleteruler, ID_AMPLITUDESCALE_DELETERULER) \
    X(279, ViewHideAmplitudeScale, ID_VIEW_HIDE_AMPLITUDE_SCALE)

// Update operations of the view that the update pass calls: those of the forwarded commands and
// that of a command the main window carries out.
#define QD_VIEW_UPDATES(X) \
    QD_VIEW_COMMANDS_WITH_UPDATE_LOW(X) \
    X(25, EditNormalizevolume, ID_EDIT_NORMALIZEVOLUME) \
    QD_VIEW_COMMANDS_WITH_UPDATE_HIGH(X)

// Forwarded to the active document view, without an update operation, where the view's operation
// carries a name of its own (index, forwarder name, identifier, view operation name).
#define QD_VIEW_COMMANDS_OTHER_NAME(X) \
    X(252, NoteslidercontextSetfrequency, ID_NOTESLIDERCONTEXT_SETFREQUENCY, SetSliderFrequency)
