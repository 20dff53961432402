// The engine's synthetic sound: the tone generator's player (sounding the generator's profile,
// or a vowel of the vowel chart over the active slider's fundamental), the tone-generator
// settings kept in step with the listeners, the selected frequencies of the sliders played
// through the tone dispatcher, and which of these the tone-generator recorder records.
// GUI thread only; the players guard themselves.
#include "engine/control/facade/AppEngineImplementation.h"

#include "engine/audio-io/devices/DeviceOptionsManager.h"
#include "engine/control/facade/AppEngine.h"
#include "engine/audio-io/playback/PlayerBase.h"
#include "engine/audio-io/playback/SoundGeneratorPlayer2.h"
#include "engine/control/session/FileSession.h"
#include "engine/control/session/FileSessionOperations.h"
#include "foundation/Log.h"
#include "options/AnalyzerDisplayType.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/FrequencyConverter.h"
#include "options-gui/ProgramObjects.h"
#include "options/ResonanceNode.h"
#include "options/SliderData.h"

#include <algorithm>

namespace AppEngineToneGeneratorDetail {

// The fields that make up the formant filters of a profile: the resonance path and how it is
// applied. The rest of the working copy (fundamental, overtones, modifiers) stays.
void copyResonances(const Options::ToneGeneratorOptions& from, Options::ToneGeneratorOptions& to)
{
    // The node list and the selected index are copied together, so the index in the target still
    // points into the list it was chosen for.
    to.applyFormantFilter = from.applyFormantFilter;
    to.formantModelType = from.formantModelType;
    to.defaultNode = from.defaultNode;
    to.nodes = from.nodes;
    to.selectedNodeIndex = from.selectedNodeIndex;
    to.numVisibleFilterParams = from.numVisibleFilterParams;
}

// The whole record, keeping what belongs to the player: the rate it was set up for.
void copyForPlayer(const Options::ToneGeneratorOptions& from, Options::ToneGeneratorOptions& to)
{
    // The assignment below overwrites the rate along with everything else, so it is saved first
    // and put back afterwards. A player set up at 48000 keeps 48000 even when the source record
    // says 44100.
    const double rate = to.samplingRate;
    to = from;
    to.samplingRate = rate;
}

// Sets one formant filter to a frequency with its default bandwidth.
void setFormant(Options::FilterParam& filter, double frequency)
{
    // The bandwidth is derived from the new frequency, so a bandwidth set by hand is replaced, and
    // a filter that was switched off comes back on.
    filter.frequency = frequency;
    filter.bandwidth = formantBandwidthForFrequency(frequency);
    filter.enabled = true;
}

} // namespace AppEngineToneGeneratorDetail

using namespace AppEngineToneGeneratorDetail;

bool AppEngineImplementation::isToneGeneratorSounding() const
{
    // Both levels can be missing: no player object has been made yet, or the object holds no inner
    // player. Either counts as silent.
    PlayerBase* inner = toneGeneratorPlayerObject ? toneGeneratorPlayerObject->player() : nullptr;
    return inner && inner->isActive(true);
}

bool AppEngineImplementation::setToneGeneratorMode(int mode)
{
    // Cleared before the refusal below, so a false return with this flag still unset is not
    // mistaken for an output that failed to open.
    toneGeneratorStartFailed = false;
    // Only a switch between two different sounding modes is refused: asking for 1 while 2 sounds
    // returns false and leaves mode 2 playing. Asking for the same mode again goes through and
    // starts the player anew.
    if (mode != toneGeneratorMode && toneGeneratorMode != 0 && isToneGeneratorSounding())
        return false;
    toneGeneratorMode = mode;
    if (mode == 1) {
        // The profile has to be copied first, because it replaces the whole working record,
        // including the fundamental that is set at the end of this branch.
        applyToneGeneratorProfile();
        // The stored option is the fallback. With an open session the active slider's fundamental
        // wins, or slider 0's when no slider is active. An active slider at 0 keeps the option
        // value; slider 0 is not tried then.
        float fundamental = static_cast<float>(optionsRecord->vowelChartPlayFundamental);
        if (current) {
            SliderData& sliders = current->sliderData();
            OvertoneSlider* slider = sliders.activeSlider();
            if (!slider)
                slider = sliders.slider(0);
            if (slider && slider->fundamental > 0.0f)
                fundamental = slider->fundamental;
        }
        toneGeneratorPlaying.setFundamentalFrom(fundamental);
    } else if (mode == 2) {
        toneGeneratorPlaying = toneGeneratorSettings;
    }
    // Must come before the rate is chosen: while a device scan runs, the audio devices belong to
    // its thread.
    completeDeviceSetUp();
    const int rate = deviceOptionsRecord->chooseToneGeneratorOutputRate();
    // Set after the mode branches, since the assignment for mode 2 brings in the rate of the
    // settings, and before the factory below receives the record.
    toneGeneratorPlaying.samplingRate = rate;

    // The player is made on first use and kept for later starts, stopping included.
    if (!toneGeneratorPlayerObject) {
        // The program's own player unless a test installed another.
        toneGeneratorPlayerObject = toneGeneratorFactory
                                        ? toneGeneratorFactory(*deviceOptionsRecord, toneGeneratorPlaying)
                                        : std::make_unique<SoundGeneratorPlayer2>(deviceOptionsRecord.get(), toneGeneratorPlaying);
        if (!toneGeneratorPlayerObject) {
            logError("AppEngine: the tone-generator player could not be made");
            toneGeneratorMode = 0;
            return false;
        }
    }
    // Repeated for a player that already existed, as the chosen output rate may differ from the
    // one it was made with.
    toneGeneratorPlayerObject->setSampleRate(rate);

    // A player object without an inner player skips the recording, the listener and the check
    // after the start, so this method then returns true.
    PlayerBase* inner = toneGeneratorPlayerObject->player();
    if (inner)
        recordToneOutput(inner);
    // The cast gives null when there is no recorder or when the recorder does not implement
    // PlayerListener.
    if (inner)
        inner->setListener(dynamic_cast<PlayerListener*>(recorderObject.get()));

    // In mode 1 this puts the filters of the current settings in place of the profile's, leaving
    // the profile's overtones and modifiers. In mode 2 they were already copied with the whole
    // record. It is done before the start so that the first sound has them.
    copyResonances(toneGeneratorSettings, toneGeneratorPlaying);
    toneGeneratorPlayerObject->setVolume(deviceOptionsRecord->playbackGain());
    toneGeneratorPlayerObject->start(deviceOptionsRecord->outputLatencyMs(), optionsRecord->fadeInOutTimeMs2);
    // The result of the start is learned by asking the player whether it is active. Falling back
    // to mode 0 lets the next call pass the refusal test at the top, whatever mode it asks for.
    if (inner && !inner->isActive(true)) {
        // The output could not be opened (its player told the user): nothing sounds in this mode.
        toneGeneratorMode = 0;
        toneGeneratorStartFailed = true;
        return false;
    }
    return true;
}

void AppEngineImplementation::stopToneGeneratorPlayer()
{
    // With the mode at 0 a following setToneGeneratorMode is accepted even if the player still
    // reports itself active. The player object is kept.
    toneGeneratorMode = 0;
    if (toneGeneratorPlayerObject)
        toneGeneratorPlayerObject->stop(true);
}

void AppEngineImplementation::updateToneGeneratorPlayer(bool fundamental, bool partials)
{
    // Nothing is copied while silent; setToneGeneratorMode fills the working record itself at the
    // next start.
    if (!isToneGeneratorSounding())
        return;
    // The fundamental takes precedence: with both flags set only the fundamental range is passed
    // on, and the filters stay as they were.
    if (fundamental) {
        toneGeneratorPlaying.fundamentalFrom = toneGeneratorSettings.fundamentalFrom;
        toneGeneratorPlaying.fundamentalTo = toneGeneratorSettings.fundamentalTo;
        toneGeneratorPlayerObject->applyProfile();
    } else if (partials) {
        copyResonances(toneGeneratorSettings, toneGeneratorPlaying);
        toneGeneratorPlayerObject->applyFilterSettings();
    } else {
        // With neither flag set, anything may have changed, so the whole record except its rate is
        // taken over and the sound is restarted.
        copyForPlayer(toneGeneratorSettings, toneGeneratorPlaying);
        toneGeneratorPlayerObject->restart();
    }
}

void AppEngineImplementation::commitToneGeneratorOptions(AppEngineListener* originator)
{
    // The settings have already been edited in place, so committing only announces them, asking
    // listeners to rebuild their resonances.
    notifyToneGeneratorChanged(originator, true);
}

void AppEngineImplementation::commitToneGeneratorDisplaySync(AppEngineListener* originator, bool sync, bool rebuild)
{
    // The resonance curve shows every filter in order; without it only the two vowel formants
    // keep theirs.
    if (sync)
        toneGeneratorSettings.currentNode().sortFilters(!optionsRecord->analyzerDisplayType().resonanceCurve);
    // Sent after the sorting, so that listeners read the filters in their final order.
    notifyToneGeneratorChanged(originator, rebuild);
}

void AppEngineImplementation::setVowelFormants(double f1, double f2, AppEngineListener* originator)
{
    // A reference into the settings, so the formants are changed in place. A value of zero or less
    // leaves its formant alone: (500, 0) moves only the first filter. A node with fewer filters
    // takes what fits.
    std::vector<Options::FilterParam>& filters = toneGeneratorSettings.currentFilters().filters;
    if (f1 > 0.0 && !filters.empty())
        setFormant(filters[0], f1);
    if (f2 > 0.0 && filters.size() >= 2)
        setFormant(filters[1], f2);
    Options::AnalyzerDisplayType& display = optionsRecord->analyzerDisplayType();
    // Raises the load type to at least 2 and never lowers it: 1 becomes 2, 3 stays 3.
    display.resonanceLoadType = std::max(display.resonanceLoadType, 2);
    notifyToneGeneratorChanged(originator, false);
}

void AppEngineImplementation::applyToneGeneratorProfile()
{
    // Without program objects, or when no profile has the current name, the working record keeps
    // what it held.
    ProgramObjects* objects = ProgramObjects::instance();
    if (!objects)
        return;
    const ToneGeneratorSchemaManager& list = objects->toneGeneratorProfiles;
    const auto it = list.profiles.find(list.currentName);
    if (it != list.profiles.end())
        copyForPlayer(it->second, toneGeneratorPlaying);
}

void AppEngineImplementation::restoreToneGeneratorOptions(bool reset)
{
    // The reset comes first, so that the node read below is already the default one.
    if (reset)
        optionsRecord->resetDefaultFormantNode();
    const ResonanceNode& stored = optionsRecord->defaultFormantNode();
    toneGeneratorSettings.defaultNode = stored;
    // The selected node may be missing; then only the default node is replaced.
    if (ResonanceNode* node = toneGeneratorSettings.selectedNode())
        *node = stored;
    toneGeneratorSettings.syncVisibleFilterCount(stored);
    // There is no originator to leave out, so the component that asked for the restore is notified
    // too.
    notifyToneGeneratorChanged(nullptr, false);
}

void AppEngineImplementation::playSelectedFrequencies()
{
    completeDeviceSetUp();
    // Has to precede the switching on below, because stopping also clears the play flag in the
    // sessions.
    stopPlayingSelectedFrequencies(false);
    FileSessionOperations::SetPlaySelectedFrequencies on(true);
    forEachFileSession(on, true);
    // The sliders sound on tone channel 1.
    if (PlayerBase* sliders = toneDispatchOutput(1))
        recordToneOutput(sliders);
    // Started last, once the sessions are flagged and the recorder has been given the output of
    // the sliders.
    tones.playSelection();
}

void AppEngineImplementation::stopPlayingSelectedFrequencies(bool hard)
{
    FileSessionOperations::SetPlaySelectedFrequencies off(false);
    forEachFileSession(off, true);
    tones.stopSelection(hard);
}

void AppEngineImplementation::deselectAllTones()
{
    // Without a current session the engine's default sliders are cleared instead.
    SliderData& sliders = current ? current->sliderData() : *defaultSliders;
    sliders.clearLineSelections();
    FileSessionOperations::DeselectAllTones deselect;
    forEachFileSession(deselect, true);
    stopPlayingSelectedFrequencies(false);
    tones.clearOwnerSelection(true);
}

void AppEngineImplementation::resetSliders()
{
    // Without an active session there are no sliders to reset, and no change is committed.
    if (!hasActiveFileSession())
        return;
    SliderData& sliders = current->sliderData();
    sliders.deselectAll();
    sliders.setNumSliders(optionsRecord->initialNumSliders, true);
    commitSliderChange();
}

float AppEngineImplementation::selectedSliderValue() const
{
    if (!hasActiveFileSession())
        return 0.0f;
    SliderData& sliders = current->sliderData();
    // Hidden sliders give 0, the same answer as no session or no slider. setToneGeneratorMode, in
    // contrast, uses a slider's fundamental without looking at its visibility.
    if (!sliders.showSliders)
        return 0.0f;
    OvertoneSlider* slider = sliders.activeSlider();
    if (!slider)
        slider = sliders.slider(0);
    return slider ? slider->fundamental : 0.0f;
}

void AppEngineImplementation::setNoteNotation(bool helmholtz)
{
    FrequencyConverter& converter = FrequencyConverter::instance();
    const int notation = converter.notation();
    // Only notations 0 and 1 are exchanged for each other. With any other, such as 2, the call
    // changes nothing and notifies nobody.
    if (notation != 0 && notation != 1)
        return;
    converter.setNotation(helmholtz ? 0 : 1);
    // The tables are rebuilt before the listeners are told, so that they redraw with the new note
    // names.
    converter.rebuildTables();
    listeners.notifyCustomUIChanged();
}

// From here on the public facade passes its calls on unchanged; checks and state belong to the
// implementation's methods.
bool AppEngine::setToneGeneratorMode(int mode) { return impl->setToneGeneratorMode(mode); }
bool AppEngine::toneGeneratorOutputFailed() const { return impl->toneGeneratorOutputFailed(); }
void AppEngine::stopToneGeneratorPlayer() { impl->stopToneGeneratorPlayer(); }
void AppEngine::updateToneGeneratorPlayer(bool fundamental, bool partials)
{
    impl->updateToneGeneratorPlayer(fundamental, partials);
}
void AppEngine::commitToneGeneratorOptions(AppEngineListener* originator) { impl->commitToneGeneratorOptions(originator); }
void AppEngine::commitToneGeneratorDisplaySync(AppEngineListener* originator, bool sync, bool rebuild)
{
    impl->commitToneGeneratorDisplaySync(originator, sync, rebuild);
}
void AppEngine::setVowelFormants(double f1, double f2, AppEngineListener* originator)
{
    impl->setVowelFormants(f1, f2, originator);
}
void AppEngine::applyToneGeneratorProfile() { impl->applyToneGeneratorProfile(); }
void AppEngine::restoreToneGeneratorOptions(bool reset) { impl->restoreToneGeneratorOptions(reset); }
void AppEngine::playSelectedFrequencies() { impl->playSelectedFrequencies(); }
void AppEngine::stopPlayingSelectedFrequencies(bool hard) { impl->stopPlayingSelectedFrequencies(hard); }
void AppEngine::deselectAllTones() { impl->deselectAllTones(); }
void AppEngine::resetSliders() { impl->resetSliders(); }
float AppEngine::selectedSliderValue() const { return impl->selectedSliderValue(); }
void AppEngine::setNoteNotation(bool helmholtz) { impl->setNoteNotation(helmholtz); }
