// The commands of the main window that act on the active document. The main window connects each
// document command to the handler of the active document's TQViewBase and, in its update pass,
// lets the update handlers set the actions' enabled, checkable and checked state. Each handler
// works on what the document view controller offers through its ViewCommandContext. Every
// operation runs on the GUI thread.
#pragma once


class QAction;
class ViewCommandContext;

class TQViewBase
{
public:
    // Not owned; must outlive this object.
    explicit TQViewBase(ViewCommandContext& context);
    virtual ~TQViewBase();
    TQViewBase(const TQViewBase&) = delete;
    TQViewBase& operator=(const TQViewBase&) = delete;

    // File information, editing, selection and pane visibility.
    virtual void OnFileFileinfo();
    virtual void OnUpdateFileFileinfo(QAction* action);
    virtual void OnEditUndo();
    virtual void OnUpdateEditUndo(QAction* action);
    virtual void OnEditRedo();
    virtual void OnUpdateEditRedo(QAction* action);
    virtual void OnEditCut();
    virtual void OnUpdateEditCut(QAction* action);
    virtual void OnEditCopy();
    virtual void OnUpdateEditCopy(QAction* action);
    virtual void OnEditCroptoselection();
    virtual void OnUpdateEditCroptoselection(QAction* action);
    virtual void OnEditSelectAll();
    virtual void OnUpdateEditSelectAll(QAction* action);
    virtual void OnSelectvisiblerange();
    virtual void OnToolsClearselection();
    virtual void OnEditLockselection();
    virtual void OnUpdateEditLockselection(QAction* action);
    virtual void OnUpdateEditNormalizevolume(QAction* action);
    virtual void OnEditReplacewithsilence();
    virtual void OnUpdateEditReplacewithsilence(QAction* action);
    virtual void OnEditInsertsilence();
    virtual void OnEditFadein();
    virtual void OnUpdateEditFadein(QAction* action);
    virtual void OnEditFadeout();
    virtual void OnUpdateEditFadeout(QAction* action);
    virtual void OnToolsZoomtoselection();
    virtual void OnViewZoomoutfully();
    virtual void OnViewTimeruler();
    virtual void OnUpdateViewTimeruler(QAction* action);
    virtual void OnViewWaveview();
    virtual void OnUpdateViewWaveview(QAction* action);
    virtual void OnViewVideo();
    virtual void OnUpdateViewVideo(QAction* action);
    virtual void OnViewFrequencyscale();
    virtual void OnUpdateViewFrequencyscale(QAction* action);
    virtual void OnViewIntensityscale();
    virtual void OnUpdateViewIntensityscale(QAction* action);
    virtual void OnViewFreqviewscale();
    virtual void OnUpdateViewFreqviewscale(QAction* action);
    virtual void OnViewTimelinetimescale();
    virtual void OnUpdateViewTimelinetimescale(QAction* action);

    // Frequency filters, rulers, markers and tones.
    virtual void OnFilterAddFilter();
    virtual void OnFilterDeleteall();
    virtual void OnFilterEnableall();
    virtual void OnFilterDisableall();
    virtual void OnFilterFilterplayback();
    virtual void OnUpdateFilterFilterplayback(QAction* action);
    virtual void OnFilterApplyfilters();
    virtual void OnUpdateFilterApplyfilters(QAction* action);
    virtual void OnFilterIsinclusive();
    virtual void OnUpdateFilterIsinclusive(QAction* action);
    virtual void OnFilterIsexclusive();
    virtual void OnUpdateFilterIsexclusive(QAction* action);
    virtual void OnFilterShapeRectangles();
    virtual void OnUpdateFilterShapeRectangles(QAction* action);
    virtual void OnFilterShapeFormants();
    virtual void OnUpdateFilterShapeFormants(QAction* action);
    virtual void OnFilterShowresponsecurve();
    virtual void OnUpdateFilterShowresponsecurve(QAction* action);
    virtual void OnFreqscaleDeleteallrulers();
    virtual void OnMarkerAdd();
    virtual void OnMarkerAddandedit();
    virtual void OnMarkerThumbUp();
    virtual void OnMarkerThumbDown();
    virtual void OnMarkersMerge();
    virtual void OnUpdateMarkersMerge(QAction* action);
    virtual void OnMarkerDelete();
    virtual void OnUpdateMarkerDelete(QAction* action);
    virtual void OnMarkersExportmarkers();
    virtual void OnToolsStarttonegenerator();
    virtual void OnToolsStoptonegenerator();
    virtual void OnToolsDeselectalltones();

    // Sliders, slider files, transport, snapping, labels and scrolling.
    virtual void OnSlidersShowsliders();
    virtual void OnUpdateSlidersShowsliders(QAction* action);
    virtual void OnToolbarFixslidersonscreen();
    virtual void OnUpdateToolbarFixslidersonscreen(QAction* action);
    virtual void OnUseTranscribeTool();
    virtual void OnUpdateUseTranscribeTool(QAction* action);
    virtual void OnInsertnoteslider();
    virtual void OnUpdateInsertnoteslider(QAction* action);
    virtual void OnToolsDeletenoteslider();
    virtual void OnUpdateToolsDeletenoteslider(QAction* action);
    virtual void OnToolsSpaceslidersevenlyacrossselection();
    virtual void OnUpdateToolsSpaceslidersevenlyacrossselection(QAction* action);
    virtual void OnSlidersSortascending();
    virtual void OnUpdateSlidersSortascending(QAction* action);
    virtual void OnSlidersUselowestundertoneasfundamental();
    virtual void OnUpdateSlidersUselowestundertoneasfundamental(QAction* action);
    virtual void OnFileLoadsliderlayout();
    virtual void OnFileSavesliderlayout();
    virtual void OnFileImportSlidersFromMidifile();
    virtual void OnFileExportnoteslidersasmidi();
    virtual void OnToolsRewindToStart();
    virtual void OnToolsPlay();
    virtual void OnToolsStopanalyzer();
    virtual void OnStartAnalyzer();
    virtual void OnToolsForwardToEnd();
    virtual void OnToolsLoopselection();
    virtual void OnUpdateToolsLoopselection(QAction* action);
    virtual void OnReplaylasttake();
    virtual void OnSnapoptionsSnaptomusicnotes();
    virtual void OnUpdateSnapoptionsSnaptomusicnotes(QAction* action);
    virtual void OnSnapoptionsSnaptospectralpeaks();
    virtual void OnUpdateSnapoptionsSnaptospectralpeaks(QAction* action);
    virtual void OnToolbarShowNotename();
    virtual void OnUpdateToolbarShowNotename(QAction* action);
    virtual void OnToolbarShowFrequency();
    virtual void OnUpdateToolbarShowFrequency(QAction* action);
    virtual void OnUsesharpaccidental();
    virtual void OnUpdateUsesharpaccidental(QAction* action);
    virtual void OnToolbarDrawTransparent();
    virtual void OnUpdateToolbarDrawTransparent(QAction* action);
    virtual void OnToolbarDrawtempered();
    virtual void OnUpdateToolbarDrawtempered(QAction* action);
    virtual void OnToolbarSnaptotempered();
    virtual void OnUpdateToolbarSnaptotempered(QAction* action);
    virtual void OnEditReinsertsilence();
    virtual void OnToolsCenterOnReticule();
    virtual void OnFileSavedatapoint();
    virtual void OnMarkerInsertrangemarker();
    virtual void OnMarkerEditfiledescription();
    virtual void OnToolsRewindPage();
    virtual void OnToolsRewind();
    virtual void OnToolsForward();
    virtual void OnToolsForwardPage();
    virtual void OnNormalizespectrum();

    // Analyzer panes and curves, notation, slider and ruler context commands, waveform style.
    virtual void OnDisplayAnalyzerOff();
    virtual void OnDisplayShowonlyspectrogram();
    virtual void OnDisplayShowonlyspectrum();
    virtual void OnDisplayShowSpectrogramSpectrum();
    virtual void OnViewResetwindowlayout();
    virtual void OnDisplaySpectrum();
    virtual void OnUpdateDisplaySpectrum(QAction* action);
    virtual void OnDisplayAveragespectrum();
    virtual void OnUpdateDisplayAveragespectrum(QAction* action);
    virtual void OnDisplayPitchOnSpectrum();
    virtual void OnUpdateDisplayPitchOnSpectrum(QAction* action);
    virtual void OnSpectrumcontextNormalizespectrum();
    virtual void OnUpdateSpectrumcontextNormalizespectrum(QAction* action);
    virtual void OnDisplaySpectrogram();
    virtual void OnUpdateDisplaySpectrogram(QAction* action);
    virtual void OnDisplayPitchOnSpectrogram();
    virtual void OnUpdateDisplayPitchOnSpectrogram(QAction* action);
    virtual void OnRepeatalloctaves();
    virtual void OnUpdateRepeatalloctaves(QAction* action);
    virtual void OnDisplaystafflinesandclef();
    virtual void OnUpdateDisplaystafflinesandclef(QAction* action);
    virtual void OnVerticalscaletext();
    virtual void OnUpdateVerticalscaletext(QAction* action);
    virtual void OnSetSliderFrequency();
    virtual void OnNoteslidercontextSelecttimerangeofthisslider();
    virtual void OnUpdateNoteslidercontextSelecttimerangeofthisslider(QAction* action);
    virtual void OnNoteslidercontextDeletethisnoteslider();
    virtual void OnUpdateNoteslidercontextDeletethisnoteslider(QAction* action);
    virtual void OnNoteslidercontextLocklabelformat();
    virtual void OnUpdateNoteslidercontextLocklabelformat(QAction* action);
    virtual void OnFreqscaleNewruler();
    virtual void OnFreqscaleDeleteruler();
    virtual void OnAmplitudescaleNewruler();
    virtual void OnAmplitudescaleDeleteruler();
    virtual void OnWaveformSymmetricLinear();
    virtual void OnUpdateWaveformSymmetricLinear(QAction* action);
    virtual void OnWaveformSymmetricDecibel();
    virtual void OnUpdateWaveformSymmetricDecibel(QAction* action);
    virtual void OnWaveformSkylineLinear();
    virtual void OnUpdateWaveformSkylineLinear(QAction* action);
    virtual void OnWaveformSkylineDecibel();
    virtual void OnUpdateWaveformSkylineDecibel(QAction* action);
    virtual void OnViewHideAmplitudeScale();

    // Update handlers of the commands whose dialogs live in the dialogs library: the action is
    // enabled only while the application has installed that dialog (DocumentDialogs).
    virtual void OnUpdateEditInsertsilence(QAction* action);
    virtual void OnUpdateFileExportnoteslidersasmidi(QAction* action);
    virtual void OnUpdateFileSavedatapoint(QAction* action);
    virtual void OnUpdateSetSliderFrequency(QAction* action);

    // The toolbar's undo and redo buttons, whose drop-down menus list the steps.
    virtual void OnToolbarEditUndo();
    virtual void OnToolbarUpdateEditUndo(QAction* action);
    virtual void OnToolbarEditRedo();
    virtual void OnToolbarUpdateEditRedo(QAction* action);
    // Undoes (redoes) count steps at once, as chosen in a drop-down menu (the controller's DoUndo
    // and DoRedo): one busy phase with the engine stopped, the request logged, the steps one
    // after the other, one update pass at the end. A count below 1 changes nothing but still
    // stops, logs and updates.
    void undoSteps(int count);
    void redoSteps(int count);

    // The dispatch the main window uses, generated from the command rows (options/CommandRoutes.h):
    // runs the handler of a command routed to the view; false for any other command index.
    bool execute(int commandIndex);
    // Runs the update handler of a command whose update the view gives, with its action; false
    // for any other command index or without an action. The update handlers of the dialog
    // commands above are not routed here.
    bool updateAction(int commandIndex, QAction* action);

    // The process-wide switches of the notation drawing.
    static bool staffLinesAndClef();
    static bool repeatAllOctaves();
    // The switch that enables the repeat-all-octaves command; off at start.
    static bool repeatAllOctavesAvailable();
    static void setRepeatAllOctavesAvailable(bool on);

protected:
    ViewCommandContext& context() { return ctx; }

private:
    enum class ContextView
    {
        None,
        Primary,
        Secondary,
    };
    ContextView contextFrequencyView();
    int contextFrequencyViewSlider();
    void toggleVisibility(unsigned bit);
    void setVisibilityChecked(QAction* action, unsigned bit);
    void setDisplayMode(int mode);
    void setWaveformStyle(bool symmetric, bool decibel);
    void toggleLabelFlag(bool noteName);
    void setSnapMode(unsigned value);
    bool canFade();

    ViewCommandContext& ctx;
};
