/*
 * Holds the program's main options and moves them to and from XML through one table that binds
 * each attribute name to a member and its reading rule. Reading first settles the starting values,
 * then applies the table, then enforces the rules a single row cannot express, such as at least
 * one analyzer pane being shown. The toggles keep the pane bits of analyzerDisplayMode and the
 * content flags of the display type record in step. Listener lists carry change notices, and
 * process-wide pointers give access to the registered record, the engine's options and the display
 * modes.
 */
#include "options-gui/BrisantoGraphOptions.h"

#include "foundation/XmlDocument.h"
#include "options/AnalyzerDisplayType.h"
#include "options/AuxWindowLayout.h"
#include "options-gui/ColorGradient.h"
#include "options/ExpansionState.h"
#include "options/ResonanceNode.h"
#include "options/SearchHistoryData.h"
#include "options/XmlFieldRules.h"
#include "options/XmlFieldTable.h"

#include <algorithm>
#include <atomic>
#include <iterator>

namespace Options {

namespace MainOptionsXml {

using Fields = BrisantoGraphOptionsFields;
using XmlFieldTable::Field;
using XmlFieldTable::Read;

// Every stored field, in the attribute order of the element. Enumerated attributes give their
// range, the value for numbers outside it and for absent attributes; counts that size lists and
// caches are held to their plausible range (at most 16 sliders are in use).
const Field<Fields> FieldTable[] = {
    {L"analyzerDisplayMode", &Fields::analyzerDisplayMode, Read::Choice, 0, 3, 2, 2},
    {L"drawAmbitus", &Fields::drawAmbitus},
    {L"drawTransparentSliders", &Fields::drawTransparentSliders},
    {L"sliderTransparencyValue", &Fields::sliderTransparencyValue},
    {L"ambitusViewTransparency", &Fields::ambitusViewTransparency},
    {L"snapMode", &Fields::snapMode, Read::Choice, 0, 3, 2, 2},
    {L"remoteControlSingleSlider", &Fields::remoteControlSingleSlider},
    {L"pianoSetsActiveSlider", &Fields::pianoSetsActiveSlider},
    {L"drawTempered", &Fields::drawTempered},
    {L"drawDecibelLines", &Fields::drawDecibelLines},
    {L"minSelectionSizePx", &Fields::minSelectionSizePx},
    {L"toolbarIconSize", &Fields::toolbarIconSize},
    {L"toolbarsFloatable", &Fields::toolbarsFloatable},
    {L"showContextMenuTitles", &Fields::showContextMenuTitles},
    {L"enableSoundGeneratorTransparency", &Fields::enableSoundGeneratorTransparency},
    {L"soundGeneratorTransparency", &Fields::soundGeneratorTransparency},
    {L"soundGeneratorScaleFactor", &Fields::soundGeneratorScaleFactor},
    {L"loopSelection", &Fields::loopSelection},
    {L"loopEntireFile", &Fields::loopEntireFile},
    {L"startPlaybackOnGenerate", &Fields::startPlaybackOnGenerate},
    {L"fadeInOutTimeMs2", &Fields::fadeInOutTimeMs2},
    {L"disableSleepWhileRecording", &Fields::disableSleepWhileRecording},
    {L"initialTimeRangeSeconds", &Fields::initialTimeRangeSeconds},
    {L"fixedTimelineRangeSeconds", &Fields::fixedTimelineRangeSeconds},
    {L"initialNumSliders", &Fields::initialNumSliders, Read::Bounded, 0, 16},
    {L"playSlidersInStereo", &Fields::playSlidersInStereo},
    {L"useCurrentPeakAsColorMapTop", &Fields::useCurrentPeakAsColorMapTop},
    {L"showOscilloscopeWhileRecording", &Fields::showOscilloscopeWhileRecording},
    {L"scrollType", &Fields::scrollType, Read::Choice, 0, 1, 0, 0},
    {L"lastOptionsPage", &Fields::lastOptionsPage},
    {L"optionsPageExpansion", &Fields::optionsPageExpansion},
    {L"activeRecordingSettingsTab", &Fields::activeRecordingSettingsTab},
    {L"activeColorSchemeTab", &Fields::activeColorSchemeTab},
    {L"activeAnalyzerViewTab", &Fields::activeAnalyzerViewTab},
    {L"activeToneGeneratorTab", &Fields::activeToneGeneratorTab},
    {L"activeAnalysisViewTab", &Fields::activeAnalysisViewTab},
    {L"analysisViewUpdatesPerSecond", &Fields::analysisViewUpdatesPerSecond},
    {L"analysisViewShowFullSpectrumRange", &Fields::analysisViewShowFullSpectrumRange},
    {L"enableBalloonHelp", &Fields::enableBalloonHelp},
    {L"baloonHelpInMainWindow", &Fields::baloonHelpInMainWindow},
    {L"logLevel", &Fields::logLevel, Read::Choice, 0, 5, 3, 3},
    {L"measurePerformance", &Fields::measurePerformance},
    {L"hideKeysThatDontFit", &Fields::hideKeysThatDontFit},
    {L"reopenLastSession", &Fields::reopenLastSession},
    {L"numCachedConvertedFiles", &Fields::numCachedConvertedFiles, Read::Bounded, 0, 1000},
    {L"enableLevelMeter", &Fields::enableLevelMeter},
    {L"levelMeterRange", &Fields::levelMeterRange},
    {L"levelMeterUpdateFreq", &Fields::levelMeterUpdateFreq},
    {L"levelPeakHistorySecs", &Fields::levelPeakHistorySecs},
    {L"maxAmplitude", &Fields::maxAmplitude},
    {L"normalizeToDB", &Fields::normalizeToDB},
    {L"normalizeStereoSeparately", &Fields::normalizeStereoSeparately},
    {L"dbFloor", &Fields::dbFloor},
    {L"dbRange", &Fields::dbRange},
    {L"showAdvancedAnalyzerSettings", &Fields::showAdvancedAnalyzerSettings},
    {L"showAdvancedRecordingSettings", &Fields::showAdvancedRecordingSettings},
    {L"lockSelection2", &Fields::lockSelection2},
    {L"enableHoverCursor", &Fields::enableHoverCursor},
    {L"enableHoverSpectrum", &Fields::enableHoverSpectrum},
    {L"syncLTASwithSelection", &Fields::syncLTASwithSelection},
    {L"showFrequencyCursor", &Fields::showFrequencyCursor},
    {L"showPlaybackCursor", &Fields::showPlaybackCursor},
    {L"showTimeCursor", &Fields::showTimeCursor},
    {L"showTimeRangeCrosshair", &Fields::showTimeRangeCrosshair},
    {L"showIntensityCursor", &Fields::showIntensityCursor},
    {L"autoCheckUpdates", &Fields::autoCheckUpdates},
    {L"useVideo", &Fields::useVideo},
    {L"numUndoSteps", &Fields::numUndoSteps, Read::Bounded, 0, 10000},
    {L"defaultFileFormat", &Fields::defaultFileFormat, Read::Choice, 0, 4, 1, 1},
    {L"mp3PresetMode", &Fields::mp3PresetMode, Read::Choice, 0, 4, 3, 3},
    {L"oggQuality", &Fields::oggQuality},
    {L"midiExport", &Fields::midiExport, Read::Choice, 0, 1, 1, 1},
    {L"midiExportRoundToPianoNotes", &Fields::midiExportRoundToPianoNotes},
    {L"showExportedFilesInExplorer", &Fields::showExportedFilesInExplorer},
    {L"insertSilenceLength", &Fields::insertSilenceLength},
    {L"insertSilenceAfterTake", &Fields::insertSilenceAfterTake},
    {L"clearRecordingTimeS", &Fields::clearRecordingTimeS},
    {L"autoStartRecording", &Fields::autoStartRecording},
    {L"closeFilesWithoutConfirmation", &Fields::closeFilesWithoutConfirmation},
    {L"autoPasteWeblinks", &Fields::autoPasteWeblinks},
    {L"defaultRecordingFolder", &Fields::defaultRecordingFolder},
    {L"lameDllPath", &Fields::lameDllPath},
    {L"vowelChartF1Min", &Fields::vowelChartF1Min},
    {L"vowelChartF1Max", &Fields::vowelChartF1Max},
    {L"vowelChartF2Min", &Fields::vowelChartF2Min},
    {L"vowelChartF2Max", &Fields::vowelChartF2Max},
    {L"vowelChartIsLog", &Fields::vowelChartIsLog},
    {L"vowelChartControlRulers", &Fields::vowelChartControlRulers},
    {L"vowelChartControlFilters", &Fields::vowelChartControlFilters},
    {L"vowelChartShowResonanceMatrix", &Fields::vowelChartShowResonanceMatrix},
    {L"vowelChartHarmonicVowels", &Fields::vowelChartHarmonicVowels},
    {L"vowelChartShowNoteNames", &Fields::vowelChartShowNoteNames},
    {L"vowelChartPlayVowels", &Fields::vowelChartPlayVowels},
    {L"vowelChartShowControlPanel", &Fields::vowelChartShowControlPanel},
    {L"vowelChartPlayFundamental", &Fields::vowelChartPlayFundamental},
    {L"vowelChartProfile", &Fields::vowelChartProfile},
    {L"syncRulersAcrossWindows", &Fields::syncRulersAcrossWindows},
    {L"playSignalWhileRecording", &Fields::playSignalWhileRecording},
    {L"signalFrequency", &Fields::signalFrequency},
    {L"signalPhaseRatio", &Fields::signalPhaseRatio},
};

// The nine cursor settings: their rows of the field table, in its order.
bool Fields::* const CursorFields[] = {
    &Fields::lockSelection2,     &Fields::enableHoverCursor, &Fields::enableHoverSpectrum,
    &Fields::syncLTASwithSelection, &Fields::showFrequencyCursor, &Fields::showPlaybackCursor,
    &Fields::showTimeCursor,     &Fields::showTimeRangeCrosshair, &Fields::showIntensityCursor,
};

// The table's member is a variant over member pointer types. get_if yields null for a row that is
// not a bool, which settles those rows before the search.
bool isCursorField(const Field<Fields>& field)
{
    const auto* member = std::get_if<bool Fields::*>(&field.member);
    return member && std::find(std::begin(CursorFields), std::end(CursorFields), *member) != std::end(CursorFields);
}

// An element counts as given when it carries attributes or children.
bool hasContent(AdvXMLParser::Element* element)
{
    // Absent children are represented by a null element, so that test comes first and the
    // attributes of such an element are not asked for.
    return !element->isNull() && (!element->getAttributes().empty() || !element->isEmpty());
}

// Set by the first record constructed with registerAsCurrent and cleared by that same record's
// destructor.
std::atomic<BrisantoGraphOptions*> registeredRecord{nullptr};
// A plain pointer, unlike its two atomic neighbours, so installing must not overlap with use on
// another thread.
EngineOptionsAccess* engineAccess = nullptr;
std::atomic<const DisplayModeProvider*> displayModes{nullptr};

} // namespace MainOptionsXml

// ---- hooks

EngineOptionsAccess::~EngineOptionsAccess() = default;

EngineOptionsAccess* EngineOptionsAccess::installed()
{
    return MainOptionsXml::engineAccess;
}

void EngineOptionsAccess::install(EngineOptionsAccess* access)
{
    MainOptionsXml::engineAccess = access;
}

DisplayModeProvider::~DisplayModeProvider() = default;

const DisplayModeProvider* DisplayModeProvider::installed()
{
    // The acquire load pairs with the release store in install(): a thread that sees the pointer
    // also sees everything written to the provider before it was installed.
    return MainOptionsXml::displayModes.load(std::memory_order_acquire);
}

void DisplayModeProvider::install(const DisplayModeProvider* provider)
{
    MainOptionsXml::displayModes.store(provider, std::memory_order_release);
}

// ---- listeners

OptionsChangeListener::OptionsChangeListener()
{
    // Registration happens only if the engine access and its record exist at this moment. A
    // listener built earlier is not added later by itself and must be added with
    // addOptionsChangeListener.
    if (EngineOptionsAccess* access = EngineOptionsAccess::installed())
        if (BrisantoGraphOptions* options = access->engineOptions())
            options->addOptionsChangeListener(this);
}

OptionsChangeListener::~OptionsChangeListener()
{
    // The record is looked up again rather than remembered, so the entry is removed from whichever
    // record the access returns now. That has to be the record the listener was added to.
    if (EngineOptionsAccess* access = EngineOptionsAccess::installed())
        if (BrisantoGraphOptions* options = access->engineOptions())
            options->removeOptionsChangeListener(this);
}

// ---- BrisantoGraphOptions

BrisantoGraphOptions::BrisantoGraphOptions(bool registerAsCurrent)
    : expansionStateRecord(std::make_unique<ExpansionState>())
    , colorGradientRecord(std::make_unique<ColorGradientModel>(true))
    , analyzerDisplayTypeRecord(std::make_unique<AnalyzerDisplayType>())
    , searchHistoryRecord(std::make_unique<SearchHistoryData>())
    , auxWindowLayoutRecord(std::make_unique<AuxWindowLayout>())
    , factoryFormantNodeRecord(std::make_unique<ResonanceNode>())
    , defaultFormantNodeRecord(std::make_unique<ResonanceNode>())
{
    if (registerAsCurrent) {
        // The exchange succeeds only while nothing is registered, so a second registering record
        // leaves the first in place. On failure the exchange overwrites this local with the
        // registered pointer, which is not needed here.
        BrisantoGraphOptions* none = nullptr;
        MainOptionsXml::registeredRecord.compare_exchange_strong(none, this);
    }
}

BrisantoGraphOptions::~BrisantoGraphOptions()
{
    // compare_exchange needs a modifiable expected value, hence the copy of this. Destroying a
    // record that is not the registered one leaves the registration alone.
    BrisantoGraphOptions* self = this;
    MainOptionsXml::registeredRecord.compare_exchange_strong(self, nullptr);
}

BrisantoGraphOptions& BrisantoGraphOptions::current()
{
    if (BrisantoGraphOptions* registered = MainOptionsXml::registeredRecord.load())
        return *registered;
    // Built on first need and deliberately not registered, so a real record can still take the
    // place later. Values set on the fallback are not carried over to that record.
    static BrisantoGraphOptions fallback(false);
    return fallback;
}

// Resets the plain fields but carries the vowel chart profile and the lameDllPath over. Analysis
// data and display types are reset only on request; readFromNode passes false and so leaves them
// alone.
void BrisantoGraphOptions::setDefaults(bool includingAnalysis)
{
    std::wstring profile = std::move(vowelChartProfile);
    std::wstring lame = std::move(lameDllPath);
    // Assigns only the base part of the object. The records held by pointer, the listener lists
    // and the formant nodes are not touched by it.
    static_cast<BrisantoGraphOptionsFields&>(*this) = BrisantoGraphOptionsFields();
    // Must come before applySafeMode below, which sets values aside only while this is false. The
    // values set aside are then the fresh defaults, not those from before the reset.
    safeModeForced = false;
    vowelChartProfile = std::move(profile);
    lameDllPath = std::move(lame);
    if (includingAnalysis) {
        analyzerData.setDefaults();
        analyzerDisplayTypeRecord->setDefaults();
    }
    if (safeModeFlag)
        applySafeMode();
    applyDisplayModeRule();
}

void BrisantoGraphOptions::applySafeMode()
{
    // Values are set aside on the first call only. If enableLevelMeter was true, that call keeps
    // true and sets false; a second call without this test would keep the false and lose the
    // user's value.
    if (!safeModeForced) {
        safeModeKept = {reopenLastSession, enableLevelMeter, autoCheckUpdates, autoStartRecording};
        safeModeForced = true;
    }
    reopenLastSession = false;
    enableLevelMeter = false;
    autoCheckUpdates = false;
    autoStartRecording = false;
}

// Switching off clears only the flag. The four settings stay false, and the values set aside stay
// there, until readFromNode or setDefaults runs.
void BrisantoGraphOptions::setSafeMode(bool on)
{
    safeModeFlag = on;
    if (on)
        applySafeMode();
}

// Keeps a visible spectrogram pane from being blank: a pitch curve alone is enough content,
// otherwise the spectrogram is switched on.
void BrisantoGraphOptions::ensureSpectrogramContent()
{
    AnalyzerDisplayType& type = *analyzerDisplayTypeRecord;
    if (!type.displaySpectrogram && !type.pitchOnSpectrogram())
        type.displaySpectrogram = true;
}

// The counterpart for the spectrum pane, where the spectrum, the average spectrum or the pitch
// curve each count as content.
void BrisantoGraphOptions::ensureSpectrumContent()
{
    AnalyzerDisplayType& type = *analyzerDisplayTypeRecord;
    if (!type.displaySpectrum && !type.displayAverageSpectrum && !type.pitchOnSpectrum())
        type.displaySpectrum = true;
}

void BrisantoGraphOptions::applyDisplayModeRule()
{
    // Bit 1 stands for the spectrum pane and bit 2 for the spectrogram pane. With neither set, the
    // mode is replaced by 2 as a whole, so higher bits are dropped too: 0 and 4 both become 2,
    // while 1, 2 and 3 pass.
    if ((analyzerDisplayMode & 3u) == 0) {
        analyzerDisplayMode = 2;
        ensureSpectrogramContent();
    }
}

void BrisantoGraphOptions::readFromNode(AdvXMLParser::Element* node)
{
    // A document read over the record starts from the values safe mode had set aside.
    if (safeModeForced) {
        reopenLastSession = safeModeKept.reopenLastSession;
        enableLevelMeter = safeModeKept.enableLevelMeter;
        autoCheckUpdates = safeModeKept.autoCheckUpdates;
        autoStartRecording = safeModeKept.autoStartRecording;
        safeModeForced = false;
    }
    // A plain read begins from the defaults, so nothing of the former contents mixes in. While an
    // overlay is active the present values remain as the base for the document.
    if (!XmlFieldRules::overlayActive())
        setDefaults(false);

    XmlFieldTable::readFields<BrisantoGraphOptionsFields>(node, *this, MainOptionsXml::FieldTable);
    // The table row for this field has no range, so the limits of setLevelMeterUpdateFreq are
    // applied here: a stored 0 becomes 1 and 25 becomes 10.
    levelMeterUpdateFreq = std::clamp(levelMeterUpdateFreq, 1, 10);
    if (initialTimeRangeSeconds < 1)
        initialTimeRangeSeconds = 1;

    // The factory node always holds the default settings document's node.
    AdvXMLParser::Element* formant = node ? node->findChildElement(L"DefaultFormantNode") : &AdvXMLParser::nullElement();
    // With an absent or empty element both nodes keep what they held.
    if (MainOptionsXml::hasContent(formant)) {
        if (XmlFieldRules::overlayActive()) {
            // An overlay changes only the node in use, so resetDefaultFormantNode can still return
            // to the factory node.
            defaultFormantNodeRecord->readFromNode(formant);
        } else {
            factoryFormantNodeRecord->readFromNode(formant);
            *defaultFormantNodeRecord = *factoryFormantNodeRecord;
        }
    }

    if (safeModeFlag)
        applySafeMode();
    // Needed after the read because the table accepts 0 as a valid mode, which would show no pane;
    // it is turned into 2 here.
    applyDisplayModeRule();
}

void BrisantoGraphOptions::writeToNode(AdvXMLParser::Element* node)
{
    // Safe mode changes nothing that is stored: its forced values are not written.
    const bool keep = safeModeForced;
    // Exchanging is its own inverse: the first call puts the values set aside into the record for
    // writing, the second restores the forced ones. In between, the record itself holds the
    // unforced values, so it must not be read from another thread during a write.
    auto swapKept = [this] {
        std::swap(reopenLastSession, safeModeKept.reopenLastSession);
        std::swap(enableLevelMeter, safeModeKept.enableLevelMeter);
        std::swap(autoCheckUpdates, safeModeKept.autoCheckUpdates);
        std::swap(autoStartRecording, safeModeKept.autoStartRecording);
    };
    if (keep)
        swapKept();
    XmlFieldTable::writeFields<BrisantoGraphOptionsFields>(node, *this, MainOptionsXml::FieldTable);
    if (keep)
        swapKept();
    // The child element needs a parent, so the formant node is skipped for a null node. Only the
    // node in use is stored; the factory node is not written.
    if (node)
        defaultFormantNodeRecord->writeToNode(node->getOrAddElement(L"DefaultFormantNode"));
}

// Filters the full table instead of keeping a second one, so names and reading rules are the same
// as in readFromNode. Defaults, safe mode and the pane rule are not involved, as none of them
// concerns a cursor field.
void BrisantoGraphOptions::readCursorSettings(AdvXMLParser::Element* node)
{
    for (const auto& field : MainOptionsXml::FieldTable) {
        if (MainOptionsXml::isCursorField(field))
            XmlFieldTable::readField<BrisantoGraphOptionsFields>(node, *this, field);
    }
}

// Writes the same rows that readCursorSettings reads, in table order, and leaves the formant node
// out.
void BrisantoGraphOptions::writeCursorSettings(AdvXMLParser::Element* node)
{
    for (const auto& field : MainOptionsXml::FieldTable) {
        if (MainOptionsXml::isCursorField(field))
            XmlFieldTable::writeField<BrisantoGraphOptionsFields>(node, *this, field);
    }
}

// Returns null while no provider is installed, so callers must test the result.
const AnalyzerDisplayMode* BrisantoGraphOptions::displayMode() const
{
    const DisplayModeProvider* provider = DisplayModeProvider::installed();
    return provider ? provider->displayModeFor(int(analyzerDisplayMode)) : nullptr;
}

// Any number is taken, but only its two low bits decide whether it stands: 1 stays 1, while 4 has
// neither bit and becomes 2.
void BrisantoGraphOptions::setAnalyzerDisplayMode(int mode)
{
    analyzerDisplayMode = uint32_t(mode);
    applyDisplayModeRule();
}

void BrisantoGraphOptions::toggleSpectrogramPane()
{
    analyzerDisplayMode ^= 2u;
    // Hiding the only pane brings up the other one: 3 becomes 1, 1 becomes 3, and 2 becomes 0 and
    // then 1. applyDisplayModeRule would not do here, since it would turn the 0 back into 2 and
    // the toggle would have no effect.
    if ((analyzerDisplayMode & 3u) == 0) {
        analyzerDisplayMode = 1;
        ensureSpectrumContent();
    }
}

void BrisantoGraphOptions::toggleSpectrumPane()
{
    analyzerDisplayMode ^= 1u;
    // The mirror case: hiding a lone spectrum pane takes 1 to 0 and then to 2, and the spectrogram
    // pane is given something to show.
    if ((analyzerDisplayMode & 3u) == 0) {
        analyzerDisplayMode = 2;
        ensureSpectrogramContent();
    }
}

void BrisantoGraphOptions::toggleDisplaySpectrogram()
{
    // A full copy taken before the change lets showPanesForDisplayChange find out what was
    // switched on. The other display toggles work the same way.
    const AnalyzerDisplayType before = *analyzerDisplayTypeRecord;
    analyzerDisplayTypeRecord->displaySpectrogram = !analyzerDisplayTypeRecord->displaySpectrogram;
    showPanesForDisplayChange(before);
}

void BrisantoGraphOptions::toggleDisplaySpectrum()
{
    const AnalyzerDisplayType before = *analyzerDisplayTypeRecord;
    analyzerDisplayTypeRecord->displaySpectrum = !analyzerDisplayTypeRecord->displaySpectrum;
    showPanesForDisplayChange(before);
}

void BrisantoGraphOptions::toggleDisplayAverageSpectrum()
{
    const AnalyzerDisplayType before = *analyzerDisplayTypeRecord;
    analyzerDisplayTypeRecord->displayAverageSpectrum = !analyzerDisplayTypeRecord->displayAverageSpectrum;
    showPanesForDisplayChange(before);
}

void BrisantoGraphOptions::togglePitchOnSpectrogram()
{
    const AnalyzerDisplayType before = *analyzerDisplayTypeRecord;
    // In displayPitch, bit 2 puts the pitch curve on the spectrogram and bit 1 on the spectrum.
    // From 1 this gives 3, which also opens the spectrogram pane; from 3 it gives 1 and closes
    // nothing.
    analyzerDisplayTypeRecord->displayPitch ^= 2u;
    showPanesForDisplayChange(before);
}

void BrisantoGraphOptions::togglePitchOnSpectrum()
{
    const AnalyzerDisplayType before = *analyzerDisplayTypeRecord;
    analyzerDisplayTypeRecord->displayPitch ^= 1u;
    showPanesForDisplayChange(before);
}

void BrisantoGraphOptions::toggleUnfilteredSpectrum()
{
    const AnalyzerDisplayType before = *analyzerDisplayTypeRecord;
    // The comparison below does not look at this flag, so changing it alone opens no pane.
    analyzerDisplayTypeRecord->unfilteredSpectrum = !analyzerDisplayTypeRecord->unfilteredSpectrum;
    showPanesForDisplayChange(before);
}

// Opens the pane for content that went from off to on. Bits are only added: switching content off
// leaves its pane open, and content that was already on does not reopen a hidden pane.
void BrisantoGraphOptions::showPanesForDisplayChange(const AnalyzerDisplayType& before)
{
    const AnalyzerDisplayType& now = *analyzerDisplayTypeRecord;
    const bool spectrogramGained = (!before.displaySpectrogram && now.displaySpectrogram)
                                   || (!(before.displayPitch & 2u) && (now.displayPitch & 2u));
    const bool spectrumGained = (!before.displaySpectrum && now.displaySpectrum)
                                || (!before.displayAverageSpectrum && now.displayAverageSpectrum)
                                || (!(before.displayPitch & 1u) && (now.displayPitch & 1u));
    // Both tests are independent. With mode 1 and displayPitch going from 1 to 3, only the
    // spectrogram gained content, so the mode becomes 3.
    if (spectrogramGained)
        analyzerDisplayMode |= 2u;
    if (spectrumGained)
        analyzerDisplayMode |= 1u;
}

void BrisantoGraphOptions::setLevelMeterUpdateFreq(int value)
{
    levelMeterUpdateFreq = std::clamp(value, 1, 10);
}

void BrisantoGraphOptions::setMidiExport(unsigned value)
{
    // Values from 2 up are ignored and the old choice stays, which keeps the field within the
    // range its table row accepts.
    if (value < 2)
        midiExport = value;
}

void BrisantoGraphOptions::setSyncRulersAcrossWindows(bool on)
{
    // Returning early on an unchanged value avoids needless notices and stops a listener that sets
    // the same value again from starting an endless chain of them. Passing null below means that
    // no listener is left out as the originator.
    if (on == syncRulersAcrossWindows)
        return;
    syncRulersAcrossWindows = on;
    notifyOptionsChanged(nullptr);
}

void BrisantoGraphOptions::addOptionsChangeListener(OptionsChangeListener* listener)
{
    optionsChangeList.add(listener);
}

void BrisantoGraphOptions::removeOptionsChangeListener(OptionsChangeListener* listener)
{
    optionsChangeList.remove(listener);
}

void BrisantoGraphOptions::addOutputZoomListener(OutputZoomListener* listener)
{
    outputZoomList.add(listener);
}

void BrisantoGraphOptions::removeOutputZoomListener(OutputZoomListener* listener)
{
    outputZoomList.remove(listener);
}

void BrisantoGraphOptions::addAmplitudeChangeListener(AmplitudeChangeListener* listener)
{
    amplitudeChangeList.add(listener);
}

void BrisantoGraphOptions::removeAmplitudeChangeListener(AmplitudeChangeListener* listener)
{
    amplitudeChangeList.remove(listener);
}

// The lists are walked by index against their live size, so that a listener that breaks the rule
// and changes a list from inside a notification cannot make the walk read freed memory.
void BrisantoGraphOptions::notifyOptionsChanged(OptionsChangeListener* originator)
{
    // The originator is skipped because it made the change itself; with null as the originator,
    // each non-null entry is told.
    for (std::size_t i = 0; i < optionsChangeList.size(); ++i)
        if (OptionsChangeListener* listener = optionsChangeList[i]; listener && listener != originator)
            listener->onOptionsChanged();
}

void BrisantoGraphOptions::notifyOutputZoomChanged()
{
    for (std::size_t i = 0; i < outputZoomList.size(); ++i)
        outputZoomList[i]->onOutputZoomChanged();
}

// Shares its list with the zoom and normalized-range notices; the three differ only in the method
// called on each listener.
void BrisantoGraphOptions::notifyFrequencyRangeChanged()
{
    for (std::size_t i = 0; i < outputZoomList.size(); ++i)
        outputZoomList[i]->onFrequencyRangeChanged();
}

void BrisantoGraphOptions::notifyNormalizedSpectrumRangeChanged()
{
    for (std::size_t i = 0; i < outputZoomList.size(); ++i)
        outputZoomList[i]->onNormalizedSpectrumRangeChanged();
}

void BrisantoGraphOptions::notifyAmplitudeChanged()
{
    for (std::size_t i = 0; i < amplitudeChangeList.size(); ++i)
        amplitudeChangeList[i]->onAmplitudeChanged();
}

uint32_t BrisantoGraphOptions::effectiveSnapMode(bool invert) const
{
    if (!invert)
        return snapMode;
    // Flips bit 2 for this one query without storing it: 0 and 2 swap, as do 1 and 3. A stored
    // value above 3 gives 0 when inverted but is returned unchanged otherwise.
    return snapMode <= 3 ? (snapMode ^ 2u) : 0u;
}

// The stored form of the flip in effectiveSnapMode; a value above 3 is left as it is.
void BrisantoGraphOptions::toggleSnapBit()
{
    if (snapMode <= 3)
        snapMode ^= 2u;
}

void BrisantoGraphOptions::copySnapLowBit()
{
    // Makes bit 2 equal to bit 1, so 1 and 3 give 3 while 0 and 2 give 0.
    if (snapMode <= 3)
        snapMode = (snapMode & 1u) ? 3u : 0u;
}

// Starts from the view: if it is visible with both curves off, the rate curve is switched on so
// that the view is not empty. An existing choice of curves is kept.
void BrisantoGraphOptions::syncVibratoFromView()
{
    if (windowLayout.isVisible(WindowLayout::VibratoViewBit) && !vibratoDisplay.showRate && !vibratoDisplay.showExtent)
        vibratoDisplay.showRate = true;
}

// Works the other way round, from the curves to the view: either curve shows the view, and none
// hides it.
void BrisantoGraphOptions::updateVibratoViewVisibility()
{
    windowLayout.setVibratoViewVisible(vibratoDisplay.showRate || vibratoDisplay.showExtent);
}

// Clears both curves once the view is hidden. Without this, a later updateVibratoViewVisibility
// would bring the view back because a curve was still on.
void BrisantoGraphOptions::hideVibratoCurvesIfViewHidden()
{
    if (!windowLayout.isVisible(WindowLayout::VibratoViewBit)) {
        vibratoDisplay.showRate = false;
        vibratoDisplay.showExtent = false;
    }
}

// Copies the contents into the existing node, so references to the default node stay valid.
void BrisantoGraphOptions::resetDefaultFormantNode()
{
    *defaultFormantNodeRecord = *factoryFormantNodeRecord;
}

// The factory node is left alone, which is what makes resetDefaultFormantNode possible afterwards.
void BrisantoGraphOptions::setDefaultFormantNode(const ResonanceNode& node)
{
    *defaultFormantNodeRecord = node;
}

std::wstring BrisantoGraphOptions::defaultFileFormatExtension() const
{
    // An index beyond the list falls back to entry 1, the same choice the field table uses for an
    // invalid defaultFileFormat.
    return defaultFileFormat < std::size(audioFileExtensions) ? audioFileExtensions[defaultFileFormat] : audioFileExtensions[1];
}

// Finds the position in the list, so 8 gives 4. A count that is not listed, such as 3, gives 5,
// the position of 16.
int BrisantoGraphOptions::msaaSamplesToIndex(int count)
{
    static const int counts[] = {0, 1, 2, 4, 8, 16};
    for (int i = 0; i < 6; ++i)
        if (counts[i] == count)
            return i;
    return 5;
}

int BrisantoGraphOptions::msaaSamplesFromIndex(int index)
{
    if (index <= 0)
        return 0;
    // Reverses msaaSamplesToIndex for 0 to 5: index 1 gives 1, 4 gives 8 and 5 gives 16. Larger
    // indexes go on doubling, and the shift is capped at 30 because a shift by 31 would no longer
    // fit a positive int.
    return 1 << std::min(index - 1, 30);
}

} // namespace Options
