// The frequency rulers of the windows, shared through the engine's global rulers while the option
// "syncRulersAcrossWindows" is on, and the resonance display: the formant estimators that draw
// the resonance curve of the tone generator's formant filters and the resonance rulers that stand
// for those filters. GUI thread only.
#include "engine/control/facade/AppEngineImplementation.h"

#include "engine/audio-io/devices/DeviceOptionsManager.h"
#include "engine/control/facade/AppEngine.h"
#include "engine/signal/formant/FormantEstimator.h"
#include "engine/control/session/FileSession.h"
#include "engine/control/session/FileSessionOperations.h"
#include "options/AnalyzerDisplayType.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/ResonanceNode.h"
#include "options/SliderData.h"

#include <algorithm>
#include <vector>

namespace AppEngineRulersDetail {

// The resonance rulers become one ruler for each enabled filter among the first count filters.
// When the rulers already stand for the same filters in the same order they only take the new
// frequencies and levels: a scale dragging one of them keeps its ruler while every move of the
// drag resynchronises the display.
void rebuildFrequencyRulers(RulerData& rulers, const std::vector<Options::FilterParam>& filters, int count)
{
    std::vector<Ruler> wanted;
    const std::size_t n = count > 0 ? std::min(filters.size(), static_cast<std::size_t>(count)) : 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Options::FilterParam& filter = filters[i];
        if (!filter.enabled)
            continue;
        Ruler ruler;
        ruler.value = static_cast<float>(filter.frequency);
        ruler.intensity = static_cast<float>(filter.intensity);
        ruler.number = static_cast<int>(i);
        wanted.push_back(ruler);
    }

    bool sameFilters = rulers.numberedRulers.size() == wanted.size();
    if (sameFilters) {
        auto it = rulers.numberedRulers.begin();
        for (const Ruler& w : wanted) {
            if ((it++)->number != w.number) {
                sameFilters = false;
                break;
            }
        }
    }
    if (sameFilters) {
        auto it = rulers.numberedRulers.begin();
        for (const Ruler& w : wanted) {
            it->value = w.value;
            it->intensity = w.intensity;
            ++it;
        }
        return;
    }
    for (const Ruler& ruler : rulers.numberedRulers)
        if (&ruler == rulers.contextRuler)
            rulers.contextRuler = nullptr;
    rulers.numberedRulers.assign(wanted.begin(), wanted.end());
}

} // namespace AppEngineRulersDetail

RulerData& AppEngineImplementation::rulerData(FileSession* session)
{
    if (!session || optionsRecord->syncRulersAcrossWindows)
        return globalRulers;
    return session->sliderData().rulers;
}

void AppEngineImplementation::takeRulersFromSession()
{
    // The window's formant set joins this with the tone generator; the rulers are all it has now.
    if (current)
        globalRulers = current->sliderData().rulers;
}

void AppEngineImplementation::setSyncRulersAcrossWindows(bool on)
{
    if (optionsRecord->syncRulersAcrossWindows == on)
        return;
    optionsRecord->setSyncRulersAcrossWindows(on);
    if (on)
        takeRulersFromSession();
    // Every window keeps what it showed: while shared that is the global rulers, and when no
    // longer shared each window starts from them.
    FileSessionOperations::CommitRulerChange commit(globalRulers);
    forEachFileSession(commit, true);
    notifyToneGeneratorChanged(nullptr, false);
}

void AppEngineImplementation::resetRulers()
{
    Options::AnalyzerDisplayType& display = optionsRecord->analyzerDisplayType();
    display.resonanceLoadType = 0;
    rulerData(current).clear(true);
    if (display.resonanceCurve) {
        display.setResonanceCurve(false);
        syncToneGeneratorAndRulers();
    }
    notifyToneGeneratorChanged(nullptr, false);
}

void AppEngineImplementation::setAnalyzerDisplayType(bool resonanceCurve)
{
    Options::AnalyzerDisplayType& display = optionsRecord->analyzerDisplayType();
    if (display.resonanceCurve == resonanceCurve)
        return;
    display.setResonanceCurve(resonanceCurve);
    syncToneGeneratorAndRulers();
    notifyToneGeneratorChanged(nullptr, false);
}

void AppEngineImplementation::syncToneGeneratorAndRulers()
{
    // The formant node the options keep fills the settings' node until the settings have their
    // own filters.
    const ResonanceNode& stored = optionsRecord->defaultFormantNode();
    if (!stored.filters().empty() && toneGeneratorSettings.defaultNode.filters().empty())
        toneGeneratorSettings.defaultNode.setFilters(stored.filterSet);
    syncResonanceDisplay();
    AppEngineRulersDetail::rebuildFrequencyRulers(globalRulers, toneGeneratorSettings.currentFilters().filters,
                                                  optionsRecord->analyzerDisplayType().resonanceLoadType);
}

void AppEngineImplementation::syncResonanceDisplay()
{
    const Options::AnalyzerDisplayType& display = optionsRecord->analyzerDisplayType();
    std::vector<Options::FilterParam>& filters = toneGeneratorSettings.currentFilters().filters;
    if (display.resonanceCurve && current) {
        auto prepare = [this, &filters](FileSession& session) {
            FormantEstimator* estimator = session.formantEstimator();
            if (!estimator)
                return;
            double rate = session.samplingRate();
            if (rate <= 0.0)
                rate = deviceOptionsRecord->inputSamplingRate();
            if (!(rate > 0.0))
                return;
            estimator->setModelType(toneGeneratorSettings);
            estimator->prepare(rate, 0);
            estimator->setInitialFormants(filters);
            // The painters only read the curve: it is computed here, for every window that
            // shows it, and not while a frame is drawn.
            estimator->updateResponse();
        };
        if (optionsRecord->syncRulersAcrossWindows) {
            for (FileSession* session : sessionList())
                prepare(*session);
        } else {
            prepare(*current);
        }
        if (FormantEstimator* estimator = current->formantEstimator(); estimator && estimator->binCount > 0)
            estimator->updateFilterIntensities(filters);
    }
    AppEngineRulersDetail::rebuildFrequencyRulers(rulerData(current), filters, display.resonanceLoadType);
}

void AppEngineImplementation::notifyToneGeneratorChanged(AppEngineListener* originator, bool rebuild)
{
    syncResonanceDisplay();
    updateToneGeneratorPlayer(false, true);
    listeners.appEngineListeners.dispatch([rebuild](AppEngineListener* l) { l->onToneGeneratorChanged(rebuild); },
                                          originator);
}

RulerData& AppEngine::globalRulerData() const { return impl->globalRulerData(); }
RulerData& AppEngine::rulerData(FileSession* session) const { return impl->rulerData(session); }
Options::ToneGeneratorOptions& AppEngine::toneGeneratorOptions() const { return impl->toneGeneratorOptions(); }
IPAChartData& AppEngine::ipaChartData() const { return impl->ipaChartData(); }
void AppEngine::setSyncRulersAcrossWindows(bool on) { impl->setSyncRulersAcrossWindows(on); }
void AppEngine::resetRulers() { impl->resetRulers(); }
void AppEngine::setAnalyzerDisplayType(bool resonanceCurve) { impl->setAnalyzerDisplayType(resonanceCurve); }
void AppEngine::notifyToneGeneratorChanged(AppEngineListener* originator, bool rebuild)
{
    impl->notifyToneGeneratorChanged(originator, rebuild);
}
