// The engine-side owner of the statistics: the panel's options record, the list of active
// read-outs and the one adapter, made when the panel first asks for it and deleted when the panel
// releases it. While no adapter exists no read-out is made. GUI thread only.
#pragma once

#include "engine/control/readouts/AnalysisViewContext.h"
#include "engine/control/readouts/AnalysisViewData.h"

#include <memory>

class AnalysisEngineSource;
class AnalysisViewAdapter;

class AnalysisViewHost
{
public:
    // Not owned; outlives the host.
    explicit AnalysisViewHost(AnalysisEngineSource* engine);
    ~AnalysisViewHost();
    AnalysisViewHost(const AnalysisViewHost&) = delete;
    AnalysisViewHost& operator=(const AnalysisViewHost&) = delete;

    AnalysisViewData& analysisViewData() { return viewData; }
    const AnalysisViewData& analysisViewData() const { return viewData; }
    AnalysisEngineSource* engineSource() const { return engine; }
    // The adapter, made on first use.
    AnalysisViewAdapter* analysisViewAdapter();
    AnalysisViewAdapter* existingAdapter() const { return adapter.get(); }
    void releaseAnalysisViewAdapter();
    // Builds the read-outs of the set type bits again, in the fixed section order (only while
    // the adapter exists), then updates needsPitch.
    void initializeAnalyzers();
    const AnalysisViewContext::ReadoutList& readouts() const { return readoutList; }

private:
    AnalysisEngineSource* engine;
    AnalysisViewData viewData;
    AnalysisViewContext::ReadoutList readoutList;
    std::unique_ptr<AnalysisViewAdapter> adapter;
};
