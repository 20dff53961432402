// Decides when the statistics document is built again: changes of the cursor, the hover position,
// the spectrum, the sessions and the options mark it dirty and start a timer; the timer's tick
// builds it at most "analysisViewUpdatesPerSecond" times a second (at least 10 ms apart) and only
// while the panel is showing. Bursts of changes fold into one refresh. GUI thread only.
#pragma once

#include "engine/control/facade/EngineListeners.h"
#include "engine/control/facade/Timer.h"
#include "engine/control/readouts/AnalysisViewContext.h"
#include "engine/control/readouts/AnalysisViewBase.h"
#include "options-gui/BrisantoGraphOptions.h"

class AnalysisViewAdapter : public AppEngineListener, public Tickable, public Options::OptionsChangeListener
{
public:
    // None is owned; all outlive the adapter.
    AnalysisViewAdapter(AnalysisEngineSource* engine, AnalysisViewData* viewData,
                        const AnalysisViewContext::ReadoutList* readouts);
    ~AnalysisViewAdapter() override;
    AnalysisViewAdapter(const AnalysisViewAdapter&) = delete;
    AnalysisViewAdapter& operator=(const AnalysisViewAdapter&) = delete;

    // Session notifications in the adapter's own terms (the engine's listener calls map to these).
    void sessionClosing(AnalysisSessionSource* session);
    void activeSessionChanged(AnalysisSessionSource* session);
    void sessionLoaded();

    // Notifications of the window's frequency view, play cursor and spectrum thread.
    void onFreqViewRangeChanged() { onPlaybackCursorChanged(); }
    void onHoverPosition(int frame);
    void onFreqViewUpdated() { refreshSoonUnlessMarkersOnly(); }
    void onPlaybackCursorChanged();
    void onSpectrumUpdated() { refreshSoonUnlessMarkersOnly(); }

    // AppEngineListener: the engine's session changes.
    void onFileSessionClosing(FileSession* session) override;
    void onActiveFileSessionChanged(FileSession* session) override;
    void onFileSessionLoaded(FileSession* session) override;
    void onCursorOrSelectionChanged(FileSession* session) override;

    // Options::OptionsChangeListener
    void onOptionsChanged() override;
    // Tickable: builds the document while the panel shows; always stops the timer.
    bool tick() override;

    // The panel asks for a new document after every setting change.
    void requestUpdate();
    // The long-term-average worker has finished.
    void onAverageSpectraReady();
    // Timer interval from "analysisViewUpdatesPerSecond".
    void applyUpdateRate();
    static int updateIntervalMs(int updatesPerSecond);
    int intervalMs() const { return timer.interval(); }
    bool isTimerActive() const { return timer.isActive(); }

    // Hands the kept results of every read-out, in list order, to the export.
    void exportResults(AnalysisExportWorkbook* workbook, AnalysisExportProcessor* processor);

    AnalysisViewContext& context() { return viewContext; }
    AnalysisSessionSource* currentSession() const { return current; }

    AnalysisViewBase* view = nullptr;

private:
    void refreshSoon();
    void refreshSoonUnlessMarkersOnly();

    AnalysisEngineSource* engine;
    AnalysisViewData* viewData;
    const AnalysisViewContext::ReadoutList* readouts;
    AnalysisSessionSource* current = nullptr;
    Timer timer;
    AnalysisViewContext viewContext;
};
