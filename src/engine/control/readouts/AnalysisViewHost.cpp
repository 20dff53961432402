/*
 * Ties the read-outs to the life of the adapter. Making the adapter leaves the list as it is, so
 * initializeAnalyzers() has to follow before a document can have results.
 */
#include "engine/control/readouts/AnalysisViewHost.h"

#include "engine/control/readouts/AnalysisTypes.h"
#include "engine/control/readouts/AnalysisViewAdapter.h"

AnalysisViewHost::AnalysisViewHost(AnalysisEngineSource* e)
    : engine(e)
{
}

AnalysisViewHost::~AnalysisViewHost()
{
    // The adapter goes first because it holds pointers to the list and the options.
    adapter.reset();
    readoutList.clear();
}

AnalysisViewAdapter* AnalysisViewHost::analysisViewAdapter()
{
    // Its own current session is set by the next change of the active session.
    if (!adapter)
        adapter = std::make_unique<AnalysisViewAdapter>(engine, &viewData, &readoutList);
    return adapter.get();
}

void AnalysisViewHost::releaseAnalysisViewAdapter()
{
    adapter.reset();
    readoutList.clear();
}

void AnalysisViewHost::initializeAnalyzers()
{
    // Emptied and refilled in place, since the adapter keeps the list's address.
    readoutList.clear();
    if (adapter) {
        for (std::uint32_t bit : AnalysisTypes::readoutOrder) {
            if (viewData.activeTypes & bit)
                if (auto r = AnalysisTypes::createAnalysisType(bit, &viewData, &engine->options()))
                    readoutList.push_back(std::move(r));
        }
    }
    viewData.updateNeedsPitch();
}
