/*
 * Keeps the program's settings in a record, moves them to and from XML attributes and tells
 * registered listeners about changes. FieldTable drives both directions: readFromNode and
 * writeToNode walk it and hand its rows to readPlain and writePlain, which pick the parser or
 * writer from the type of the member pointer. A read starts from defaults unless an overlay is
 * active, then applies ranges, safe mode and the rule that an analyzer pane stays visible. The
 * toggles work on the two low bits of analyzerDisplayMode. Apart from setSyncRulersAcrossWindows,
 * the setters here notify nobody, so their callers have to call the notify methods.
 */
#include "options/BrisantoGraphOptions.h"

#include "foundation/XmlDocument.h"
#include "options/AnalyzerDisplayType.h"
#include "options/AuxWindowLayout.h"
#include "options/ColorGradient.h"
#include "options/ExpansionState.h"
#include "options/ResonanceNode.h"
#include "options/SearchHistoryData.h"
#include "options/XmlFieldRules.h"

#include <algorithm>
#include <atomic>
#include <variant>

namespace Options {

namespace MainOptionsXml {

using Fields = BrisantoGraphOptionsFields;
using Member = std::variant<bool Fields::*, int32_t Fields::*, uint32_t Fields::*, double Fields::*,
                            std::wstring Fields::*, QString Fields::*>;

// Ties an attribute name to the member that holds its value. A new setting becomes readable and
// writable by adding one row to FieldTable, provided its type is one of the six in Member.
struct FieldRef
{
    const wchar_t* name;
    // The alternative held here decides at run time which typed reader or writer is used, so a
    // field that changes its type changes its stored text form too.
    Member member;
};

// Every stored field, in the attribute order of the element.
const FieldRef FieldTable[] = {
    {L"analyzerDisplayMode", &BrisantoGraphOptionsFields::analyzerDisplayMode},
    {L"drawAmbitus", &BrisantoGraphOptionsFields::drawAmbitus},
    {L"drawTransparentSliders", &BrisantoGraphOptionsFields::drawTransparentSliders},
    {L"sliderTransparencyValue", &BrisantoGraphOptionsFields::sliderTransparencyValue},
    {L"ambitusViewTransparency", &BrisantoGraphOptionsFields::ambitusViewTransparency},
    {L"snapMode", &BrisantoGraphOptionsFields::snapMode},
    {L"remoteControlSingleSlider", &BrisantoGraphOptionsFields::remoteControlSingleSlider},
    {L"pianoSetsActiveSlider", &BrisantoGraphOptionsFields::pianoSetsActiveSlider},
    {L"drawTempered", &BrisantoGraphOptionsFields::drawTempered},
    {L"drawDecibelLines", &BrisantoGraphOptionsFields::drawDecibelLines},
    {L"minSelectionSizePx", &BrisantoGraphOptionsFields::minSelectionSizePx},
    {L"toolbarIconSize", &BrisantoGraphOptionsFields::toolbarIconSize},
    {L"toolbarsFloatable", &BrisantoGraphOptionsFields::toolbarsFloatable},
    {L"showContextMenuTitles", &BrisantoGraphOptionsFields::showContextMenuTitles},
    {L"enableSoundGeneratorTransparency", &BrisantoGraphOptionsFields::enableSoundGeneratorTransparency},
    {L"soundGeneratorTransparency", &BrisantoGraphOptionsFields::soundGeneratorTransparency},
    {L"soundGeneratorScaleFactor", &BrisantoGraphOptionsFields::soundGeneratorScaleFactor},
    {L"loopSelection", &BrisantoGraphOptionsFields::loopSelection},
    {L"loopEntireFile", &BrisantoGraphOptionsFields::loopEntireFile},
    {L"startPlaybackOnGenerate", &BrisantoGraphOptionsFields::startPlaybackOnGenerate},
    {L"fadeInOutTimeMs2", &BrisantoGraphOptionsFields::fadeInOutTimeMs2},
    {L"disableSleepWhileRecording", &BrisantoGraphOptionsFields::disableSleepWhileRecording},
    {L"initialTimeRangeSeconds", &BrisantoGraphOptionsFields::initialTimeRangeSeconds},
    {L"fixedTimelineRangeSeconds", &BrisantoGraphOptionsFields::fixedTimelineRangeSeconds},
    {L"initialNumSliders", &BrisantoGraphOptionsFields::initialNumSliders},
    {L"playSlidersInStereo", &BrisantoGraphOptionsFields::playSlidersInStereo},
    {L"useCurrentPeakAsColorMapTop", &BrisantoGraphOptionsFields::useCurrentPeakAsColorMapTop},
    {L"showOscilloscopeWhileRecording", &BrisantoGraphOptionsFields::showOscilloscopeWhileRecording},
    {L"scrollType", &BrisantoGraphOptionsFields::scrollType},
    {L"lastOptionsPage", &BrisantoGraphOptionsFields::lastOptionsPage},
    {L"optionsPageExpansion", &BrisantoGraphOptionsFields::optionsPageExpansion},
    {L"activeRecordingSettingsTab", &BrisantoGraphOptionsFields::activeRecordingSettingsTab},
    {L"activeColorSchemeTab", &BrisantoGraphOptionsFields::activeColorSchemeTab},
    {L"activeAnalyzerViewTab", &BrisantoGraphOptionsFields::activeAnalyzerViewTab},
    {L"activeToneGeneratorTab", &BrisantoGraphOptionsFields::activeToneGeneratorTab},
    {L"activeAnalysisViewTab", &BrisantoGraphOptionsFields::activeAnalysisViewTab},
    {L"analysisViewUpdatesPerSecond", &BrisantoGraphOptionsFields::analysisViewUpdatesPerSecond},
    {L"analysisViewShowFullSpectrumRange", &BrisantoGraphOptionsFields::analysisViewShowFullSpectrumRange},
    {L"enableBalloonHelp", &BrisantoGraphOptionsFields::enableBalloonHelp},
    {L"baloonHelpInMainWindow", &BrisantoGraphOptionsFields::baloonHelpInMainWindow},
    {L"logLevel", &BrisantoGraphOptionsFields::logLevel},
    {L"measurePerformance", &BrisantoGraphOptionsFields::measurePerformance},
    {L"hideKeysThatDontFit", &BrisantoGraphOptionsFields::hideKeysThatDontFit},
    {L"reopenLastSession", &BrisantoGraphOptionsFields::reopenLastSession},
    {L"numCachedConvertedFiles", &BrisantoGraphOptionsFields::numCachedConvertedFiles},
    {L"enableLevelMeter", &BrisantoGraphOptionsFields::enableLevelMeter},
    {L"levelMeterRange", &BrisantoGraphOptionsFields::levelMeterRange},
    {L"levelMeterUpdateFreq", &BrisantoGraphOptionsFields::levelMeterUpdateFreq},
    {L"levelPeakHistorySecs", &BrisantoGraphOptionsFields::levelPeakHistorySecs},
    {L"maxAmplitude", &BrisantoGraphOptionsFields::maxAmplitude},
    {L"normalizeToDB", &BrisantoGraphOptionsFields::normalizeToDB},
    {L"normalizeStereoSeparately", &BrisantoGraphOptionsFields::normalizeStereoSeparately},
    {L"dbFloor", &BrisantoGraphOptionsFields::dbFloor},
    {L"dbRange", &BrisantoGraphOptionsFields::dbRange},
    {L"showAdvancedAnalyzerSettings", &BrisantoGraphOptionsFields::showAdvancedAnalyzerSettings},
    {L"showAdvancedRecordingSettings", &BrisantoGraphOptionsFields::showAdvancedRecordingSettings},
    {L"lockSelection2", &BrisantoGraphOptionsFields::lockSelection2},
    {L"enableHoverCursor", &BrisantoGraphOptionsFields::enableHoverCursor},
    {L"enableHoverSpectrum", &BrisantoGraphOptionsFields::enableHoverSpectrum},
    {L"syncLTASwithSelection", &BrisantoGraphOptionsFields::syncLTASwithSelection},
    {L"showFrequencyCursor", &BrisantoGraphOptionsFields::showFrequencyCursor},
    {L"showPlaybackCursor", &BrisantoGraphOptionsFields::showPlaybackCursor},
    {L"showTimeCursor", &BrisantoGraphOptionsFields::showTimeCursor},
    {L"showTimeRangeCrosshair", &BrisantoGraphOptionsFields::showTimeRangeCrosshair},
    {L"showIntensityCursor", &BrisantoGraphOptionsFields::showIntensityCursor},
    {L"autoCheckUpdates", &BrisantoGraphOptionsFields::autoCheckUpdates},
    {L"useVideo", &BrisantoGraphOptionsFields::useVideo},
    {L"numUndoSteps", &BrisantoGraphOptionsFields::numUndoSteps},
    {L"defaultFileFormat", &BrisantoGraphOptionsFields::defaultFileFormat},
    {L"mp3PresetMode", &BrisantoGraphOptionsFields::mp3PresetMode},
    {L"oggQuality", &BrisantoGraphOptionsFields::oggQuality},
    {L"midiExport", &BrisantoGraphOptionsFields::midiExport},
    {L"midiExportRoundToPianoNotes", &BrisantoGraphOptionsFields::midiExportRoundToPianoNotes},
    {L"showExportedFilesInExplorer", &BrisantoGraphOptionsFields::showExportedFilesInExplorer},
    {L"insertSilenceLength", &BrisantoGraphOptionsFields::insertSilenceLength},
    {L"insertSilenceAfterTake", &BrisantoGraphOptionsFields::insertSilenceAfterTake},
    {L"clearRecordingTimeS", &BrisantoGraphOptionsFields::clearRecordingTimeS},
    {L"autoStartRecording", &BrisantoGraphOptionsFields::autoStartRecording},
    {L"closeFilesWithoutConfirmation", &BrisantoGraphOptionsFields::closeFilesWithoutConfirmation},
    {L"autoPasteWeblinks", &BrisantoGraphOptionsFields::autoPasteWeblinks},
    {L"defaultRecordingFolder", &BrisantoGraphOptionsFields::defaultRecordingFolder},
    {L"lameDllPath", &BrisantoGraphOptionsFields::lameDllPath},
    {L"vowelChartF1Min", &BrisantoGraphOptionsFields::vowelChartF1Min},
    {L"vowelChartF1Max", &BrisantoGraphOptionsFields::vowelChartF1Max},
    {L"vowelChartF2Min", &BrisantoGraphOptionsFields::vowelChartF2Min},
    {L"vowelChartF2Max", &BrisantoGraphOptionsFields::vowelChartF2Max},
    {L"vowelChartIsLog", &BrisantoGraphOptionsFields::vowelChartIsLog},
    {L"vowelChartControlRulers", &BrisantoGraphOptionsFields::vowelChartControlRulers},
    {L"vowelChartControlFilters", &BrisantoGraphOptionsFields::vowelChartControlFilters},
    {L"vowelChartShowResonanceMatrix", &BrisantoGraphOptionsFields::vowelChartShowResonanceMatrix},
    {L"vowelChartHarmonicVowels", &BrisantoGraphOptionsFields::vowelChartHarmonicVowels},
    {L"vowelChartShowNoteNames", &BrisantoGraphOptionsFields::vowelChartShowNoteNames},
    {L"vowelChartPlayVowels", &BrisantoGraphOptionsFields::vowelChartPlayVowels},
    {L"vowelChartShowControlPanel", &BrisantoGraphOptionsFields::vowelChartShowControlPanel},
    {L"vowelChartPlayFundamental", &BrisantoGraphOptionsFields::vowelChartPlayFundamental},
    {L"vowelChartProfile", &BrisantoGraphOptionsFields::vowelChartProfile},
    {L"syncRulersAcrossWindows", &BrisantoGraphOptionsFields::syncRulersAcrossWindows},
    {L"playSignalWhileRecording", &BrisantoGraphOptionsFields::playSignalWhileRecording},
    {L"signalFrequency", &BrisantoGraphOptionsFields::signalFrequency},
    {L"signalPhaseRatio", &BrisantoGraphOptionsFields::signalPhaseRatio},
};

// Describes an attribute whose number selects one of several choices. The lower end is not stored,
// because readFromNode passes 0 for it.
struct ChoiceRule
{
    uint32_t Fields::*member;
    const wchar_t* name;
    uint32_t high;
    // Kept apart from the value for an absent attribute so that the two cases can differ, although
    // the rows below give the same number for both.
    uint32_t outOfRange;
    uint32_t absent;
};

// Enumerated attributes: their range, the value for numbers outside it and for absent attributes.
const ChoiceRule ChoiceRules[] = {
    {&Fields::analyzerDisplayMode, L"analyzerDisplayMode", 3, 2, 2},
    {&Fields::snapMode, L"snapMode", 3, 2, 2},
    {&Fields::scrollType, L"scrollType", 1, 0, 0},
    {&Fields::logLevel, L"logLevel", 5, 3, 3},
    {&Fields::defaultFileFormat, L"defaultFileFormat", 4, 1, 1},
    {&Fields::mp3PresetMode, L"mp3PresetMode", 4, 3, 3},
    {&Fields::midiExport, L"midiExport", 1, 1, 1},
};

// Limits for a signed setting. Members without a row here are read by readInt, with no range
// applied in readPlain.
struct BoundRule
{
    int32_t Fields::*member;
    int32_t low;
    int32_t high;
};

// Counts that size lists and caches: their plausible range (at most 16 sliders are in use).
const BoundRule BoundRules[] = {
    {&Fields::initialNumSliders, 0, 16},
    {&Fields::numCachedConvertedFiles, 0, 1000},
    {&Fields::numUndoSteps, 0, 10000},
};

// Linear search by member pointer, not by name, so renaming an attribute cannot detach a setting
// from its limits. Null means that the member has no limits, and readPlain relies on that to
// choose the unbounded reader.
const BoundRule* boundRuleOf(int32_t Fields::*member)
{
    for (const BoundRule& rule : BoundRules) {
        if (rule.member == member)
            return &rule;
    }
    return nullptr;
}

// Tells readPlain which unsigned members to leave alone, because readFromNode reads those in a
// second pass with their ranges.
bool isChoice(uint32_t Fields::*member)
{
    return std::any_of(std::begin(ChoiceRules), std::end(ChoiceRules), [member](const ChoiceRule& r) { return r.member == member; });
}

// Reads one table row into its member. The generic lambda is instantiated once for each
// alternative of Member, and the constexpr branches leave just the call that fits the type, since
// the others would not compile for it.
void readPlain(AdvXMLParser::Element* node, Fields& fields, const FieldRef& ref)
{
    using namespace XmlFieldRules;
    std::visit(
        [&](auto member) {
            using T = std::remove_reference_t<decltype(fields.*member)>;
            if constexpr (std::is_same_v<T, bool>)
                readBool(node, ref.name, fields.*member);
            else if constexpr (std::is_same_v<T, int32_t>) {
                // The limits keep a damaged or hand-edited document from asking for a huge list:
                // numUndoSteps, for instance, has the range 0 to 10000.
                if (const BoundRule* rule = boundRuleOf(member))
                    readBoundedInt(node, ref.name, fields.*member, rule->low, rule->high);
                else
                    readInt(node, ref.name, fields.*member);
            } else if constexpr (std::is_same_v<T, uint32_t>) {
                // A choice is skipped here without touching the member. Its row still has to be in
                // FieldTable, because writePlain stores choices from there.
                if (!isChoice(member))
                    readUInt(node, ref.name, fields.*member);
            } else if constexpr (std::is_same_v<T, double>)
                readDouble(node, ref.name, fields.*member);
            else if constexpr (std::is_same_v<T, std::wstring>)
                readString(node, ref.name, fields.*member);
            else
                readQString(node, ref.name, fields.*member);
        },
        ref.member);
}

// Counterpart of readPlain, without exceptions for choices or bounded counts: the member's present
// value is written as it stands.
void writePlain(AdvXMLParser::Element* node, const Fields& fields, const FieldRef& ref)
{
    using namespace XmlFieldRules;
    std::visit(
        [&](auto member) {
            using T = std::remove_cv_t<std::remove_reference_t<decltype(fields.*member)>>;
            // The fields are const here, so the deduced type would be const bool and match none of
            // these tests if the cv-qualifier were not stripped first; each instantiation would
            // then end in the QString branch.
            if constexpr (std::is_same_v<T, bool>)
                writeBool(node, ref.name, fields.*member);
            else if constexpr (std::is_same_v<T, int32_t>)
                writeInt(node, ref.name, fields.*member);
            else if constexpr (std::is_same_v<T, uint32_t>)
                writeUInt(node, ref.name, fields.*member);
            else if constexpr (std::is_same_v<T, double>)
                writeDouble(node, ref.name, fields.*member);
            else if constexpr (std::is_same_v<T, std::wstring>)
                writeString(node, ref.name, fields.*member);
            else
                writeQString(node, ref.name, fields.*member);
        },
        ref.member);
}

// The nine cursor settings, in their order.
bool Fields::* const CursorFields[] = {
    &Fields::lockSelection2,     &Fields::enableHoverCursor, &Fields::enableHoverSpectrum,
    &Fields::syncLTASwithSelection, &Fields::showFrequencyCursor, &Fields::showPlaybackCursor,
    &Fields::showTimeCursor,     &Fields::showTimeRangeCrosshair, &Fields::showIntensityCursor,
};
// Runs parallel to CursorFields: index 0 is lockSelection2 in both arrays. An insertion or
// reordering has to be made in both, because the loops pair them by position and take their length
// from CursorFields.
const wchar_t* const CursorNames[] = {
    L"lockSelection2",      L"enableHoverCursor", L"enableHoverSpectrum",
    L"syncLTASwithSelection", L"showFrequencyCursor", L"showPlaybackCursor",
    L"showTimeCursor",      L"showTimeRangeCrosshair", L"showIntensityCursor",
};

// An element counts as given when it carries attributes or children.
bool hasContent(AdvXMLParser::Element* element)
{
    // The null test comes first so that attributes and children are not asked of a null element.
    // The pointer itself must be valid, which is why readFromNode passes nullElement() when it has
    // no node.
    return !element->isNull() && (!element->getAttributes().empty() || !element->isEmpty());
}

// The record that current() returns. The first record constructed with registration takes the slot
// and gives it up in its destructor; the pointer does not own anything.
std::atomic<BrisantoGraphOptions*> registeredRecord{nullptr};
// A plain pointer, unlike its two atomic neighbours, so it has to be installed before other
// threads start to ask for it.
EngineOptionsAccess* engineAccess = nullptr;
// Atomic with release and acquire ordering, so that a thread which sees the pointer also sees the
// provider as it was completed before install.
std::atomic<const DisplayModeProvider*> displayModes{nullptr};

// Removes the first occurrence; later entries move up.
template <typename T>
void removeFrom(std::vector<T*>& list, T* item)
{
    const auto it = std::find(list.begin(), list.end(), item);
    // An item that is not in the list is simply ignored, so removing twice, or removing something
    // never added, does no harm.
    if (it != list.end())
        list.erase(it);
}

// Null and repeated items are dropped. A listener therefore gets one call per notification however
// often it was added, and a single removal is enough to take it out.
template <typename T>
void addOnce(std::vector<T*>& list, T* item)
{
    if (item && std::find(list.begin(), list.end(), item) == list.end())
        list.push_back(item);
}

} // namespace MainOptionsXml

// ---- hooks

EngineOptionsAccess::~EngineOptionsAccess() = default;

// Returns null until install has been called, so callers have to test the result, as the listener
// constructor and destructor below do.
EngineOptionsAccess* EngineOptionsAccess::installed()
{
    return MainOptionsXml::engineAccess;
}

// Stores the bare pointer and takes no ownership. The object has to outlive its use here, or be
// replaced by null before it is destroyed.
void EngineOptionsAccess::install(EngineOptionsAccess* access)
{
    MainOptionsXml::engineAccess = access;
}

DisplayModeProvider::~DisplayModeProvider() = default;

// The acquire load pairs with the release store in install. Null means that no provider is
// present, a case displayMode() passes on to its caller.
const DisplayModeProvider* DisplayModeProvider::installed()
{
    return MainOptionsXml::displayModes.load(std::memory_order_acquire);
}

// Replaces the earlier provider without deleting it; passing null takes the provider out.
void DisplayModeProvider::install(const DisplayModeProvider* provider)
{
    MainOptionsXml::displayModes.store(provider, std::memory_order_release);
}

// ---- listeners

OptionsChangeListener::OptionsChangeListener()
{
    // Registers itself when the engine hook and its options both exist. If either is missing the
    // listener stays unregistered without any sign, and has to be added by hand later. At this
    // point the derived part is not yet constructed, so just the address may be stored and no
    // notification should run.
    if (EngineOptionsAccess* access = EngineOptionsAccess::installed())
        if (BrisantoGraphOptions* options = access->engineOptions())
            options->addOptionsChangeListener(this);
}

OptionsChangeListener::~OptionsChangeListener()
{
    // The record is looked up afresh, because the engine or its options may be gone by now. The
    // entry has to leave the list before the object disappears, or a later notification would call
    // a destroyed listener.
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
    // The sub-records are already allocated by the initializer list, so the other methods can
    // dereference them without null checks by the time another thread finds this record through
    // current().
    if (registerAsCurrent) {
        BrisantoGraphOptions* none = nullptr;
        // The exchange succeeds just when the slot is still empty. A second registering record
        // leaves the first one current and works as an ordinary, unregistered record.
        MainOptionsXml::registeredRecord.compare_exchange_strong(none, this);
    }
}

BrisantoGraphOptions::~BrisantoGraphOptions()
{
    // compare_exchange_strong overwrites its expected argument on failure, so it needs a local
    // variable and cannot be given this directly.
    BrisantoGraphOptions* self = this;
    // Empties the slot when this record holds it. Destroying a temporary record, or the fallback,
    // leaves the registered one in place.
    MainOptionsXml::registeredRecord.compare_exchange_strong(self, nullptr);
}

// Always yields a usable record. A caller should ask again rather than keep the reference, since a
// record registered later is not the fallback it may have received earlier.
BrisantoGraphOptions& BrisantoGraphOptions::current()
{
    if (BrisantoGraphOptions* registered = MainOptionsXml::registeredRecord.load())
        return *registered;
    // Built on first use and with registration off; otherwise it would occupy the slot and a real
    // record created afterwards could not become current.
    static BrisantoGraphOptions fallback(false);
    return fallback;
}

// Resets the plain fields, and on request the analysis settings as well. readFromNode passes
// false, so loading this element leaves analyzerData and the display type as they are.
void BrisantoGraphOptions::setDefaults(bool includingAnalysis)
{
    // The vowel chart profile and the LAME path survive a reset. They are moved out beforehand
    // because the assignment below replaces every plain field.
    std::wstring profile = std::move(vowelChartProfile);
    std::wstring lame = std::move(lameDllPath);
    // The cast limits the assignment to the base part, so the sub-records held by pointer and the
    // listener lists are not replaced.
    static_cast<BrisantoGraphOptionsFields&>(*this) = BrisantoGraphOptionsFields();
    // Has to be cleared before applySafeMode runs. With it still set, the old kept values would
    // stay in safeModeKept and be stored later in place of the fresh defaults.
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

// Forces four settings off and remembers what they were, so that writeToNode can still store the
// user's own values.
void BrisantoGraphOptions::applySafeMode()
{
    // The capture happens once. On a second call the four fields are already false, and copying
    // them again would lose the values that were set aside.
    if (!safeModeForced) {
        safeModeKept = {reopenLastSession, enableLevelMeter, autoCheckUpdates, autoStartRecording};
        safeModeForced = true;
    }
    reopenLastSession = false;
    enableLevelMeter = false;
    autoCheckUpdates = false;
    autoStartRecording = false;
}

// Switching on takes effect at once. Switching off clears just the flag: the four settings stay
// off, and their kept values stay in safeModeKept, until the next readFromNode or setDefaults.
void BrisantoGraphOptions::setSafeMode(bool on)
{
    safeModeFlag = on;
    if (on)
        applySafeMode();
}

// Prevents an empty spectrogram pane. If neither the spectrogram nor the pitch curve is drawn
// there, the spectrogram is turned on; an existing choice is left alone.
void BrisantoGraphOptions::ensureSpectrogramContent()
{
    AnalyzerDisplayType& type = *analyzerDisplayTypeRecord;
    if (!type.displaySpectrogram && !type.pitchOnSpectrogram())
        type.displaySpectrogram = true;
}

// Same idea for the spectrum pane, where any one of the spectrum, the average spectrum and the
// pitch display is enough content.
void BrisantoGraphOptions::ensureSpectrumContent()
{
    AnalyzerDisplayType& type = *analyzerDisplayTypeRecord;
    if (!type.displaySpectrum && !type.displayAverageSpectrum && !type.pitchOnSpectrum())
        type.displaySpectrum = true;
}

// Bit 2 of the mode stands for the spectrogram pane and bit 1 for the spectrum pane. If both are
// clear, as in 0 or 4, the mode becomes 2 and the pane is given something to draw; 1, 2 and 3 pass
// unchanged.
void BrisantoGraphOptions::applyDisplayModeRule()
{
    if ((analyzerDisplayMode & 3u) == 0) {
        analyzerDisplayMode = 2;
        ensureSpectrogramContent();
    }
}

// Loads the settings element. The order matters: safe mode values are put back, defaults are laid
// down, the document is read over them, and the corrections come last so that they see the final
// values.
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
    // An overlay document is laid over the present settings, so the reset must not wipe them
    // first.
    if (!XmlFieldRules::overlayActive())
        setDefaults(false);

    for (const MainOptionsXml::FieldRef& ref : MainOptionsXml::FieldTable)
        MainOptionsXml::readPlain(node, *this, ref);
    // The second pass handles the enumerated fields that readPlain skipped, each with its own
    // upper limit and replacement values.
    for (const MainOptionsXml::ChoiceRule& rule : MainOptionsXml::ChoiceRules)
        XmlFieldRules::readChoice(node, rule.name, this->*rule.member, 0, rule.high, rule.outOfRange, rule.absent);
    // Keeps the loaded frequency within 1 to 10, the same limits setLevelMeterUpdateFreq applies:
    // a stored 0 becomes 1 and a stored 25 becomes 10.
    levelMeterUpdateFreq = std::clamp(levelMeterUpdateFreq, 1, 10);
    if (initialTimeRangeSeconds < 1)
        initialTimeRangeSeconds = 1;

    // The factory node always holds the default settings document's node.
    AdvXMLParser::Element* formant = node ? node->findChildElement(L"DefaultFormantNode") : &AdvXMLParser::nullElement();
    // A missing or empty child leaves both formant nodes as they were.
    if (MainOptionsXml::hasContent(formant)) {
        if (XmlFieldRules::overlayActive()) {
            // An overlay changes just the node in use, so resetDefaultFormantNode can still go
            // back to the factory one.
            defaultFormantNodeRecord->readFromNode(formant);
        } else {
            factoryFormantNodeRecord->readFromNode(formant);
            *defaultFormantNodeRecord = *factoryFormantNodeRecord;
        }
    }

    // The document may have switched some of the four settings on again, so they are forced off
    // once more after the fields are read.
    if (safeModeFlag)
        applySafeMode();
    // Runs last because the document can hold a mode with neither pane bit, and the replacement
    // also adjusts the display type.
    applyDisplayModeRule();
}

void BrisantoGraphOptions::writeToNode(AdvXMLParser::Element* node)
{
    // Safe mode changes nothing that is stored: its forced values are not written.
    const bool keep = safeModeForced;
    // Exchanges the four live settings with the kept ones. Being a swap, it undoes itself when
    // called a second time, so the same lambda serves before and after writing.
    auto swapKept = [this] {
        std::swap(reopenLastSession, safeModeKept.reopenLastSession);
        std::swap(enableLevelMeter, safeModeKept.enableLevelMeter);
        std::swap(autoCheckUpdates, safeModeKept.autoCheckUpdates);
        std::swap(autoStartRecording, safeModeKept.autoStartRecording);
    };
    // The record holds the user's values from here until the second swap, so nothing that reads
    // these four settings should run in between.
    if (keep)
        swapKept();
    for (const MainOptionsXml::FieldRef& ref : MainOptionsXml::FieldTable)
        MainOptionsXml::writePlain(node, *this, ref);
    if (keep)
        swapKept();
    // Stores the node in use, not the factory one. The guard is needed because a null node has no
    // child to offer.
    if (node)
        defaultFormantNodeRecord->writeToNode(node->getOrAddElement(L"DefaultFormantNode"));
}

// Reads nine of the flags already listed in FieldTable, under the same attribute names, from
// another element. No defaults are laid down first and the rest of the record is untouched.
void BrisantoGraphOptions::readCursorSettings(AdvXMLParser::Element* node)
{
    for (std::size_t i = 0; i < std::size(MainOptionsXml::CursorFields); ++i)
        XmlFieldRules::readBool(node, MainOptionsXml::CursorNames[i], this->*MainOptionsXml::CursorFields[i]);
}

void BrisantoGraphOptions::writeCursorSettings(AdvXMLParser::Element* node)
{
    for (std::size_t i = 0; i < std::size(MainOptionsXml::CursorFields); ++i)
        XmlFieldRules::writeBool(node, MainOptionsXml::CursorNames[i], this->*MainOptionsXml::CursorFields[i]);
}

// Translates the mode number through the installed provider; the result is null when no provider
// is present, so callers must check it.
const AnalyzerDisplayMode* BrisantoGraphOptions::displayMode() const
{
    const DisplayModeProvider* provider = DisplayModeProvider::installed();
    return provider ? provider->displayModeFor(int(analyzerDisplayMode)) : nullptr;
}

// A mode without either pane bit is not kept: passing 0 ends as 2, with spectrogram content
// ensured.
void BrisantoGraphOptions::setAnalyzerDisplayMode(int mode)
{
    analyzerDisplayMode = uint32_t(mode);
    applyDisplayModeRule();
}

void BrisantoGraphOptions::toggleSpectrogramPane()
{
    // Flipping bit 2 turns mode 3 into 1 and mode 1 into 3. From 2 it gives 0, which would leave
    // no pane, so the spectrum pane takes over with mode 1.
    analyzerDisplayMode ^= 2u;
    if ((analyzerDisplayMode & 3u) == 0) {
        analyzerDisplayMode = 1;
        ensureSpectrumContent();
    }
}

void BrisantoGraphOptions::toggleSpectrumPane()
{
    // Mirror image of toggleSpectrogramPane: from mode 1 the flip gives 0, and the spectrogram
    // pane takes over with mode 2.
    analyzerDisplayMode ^= 1u;
    if ((analyzerDisplayMode & 3u) == 0) {
        analyzerDisplayMode = 2;
        ensureSpectrogramContent();
    }
}

void BrisantoGraphOptions::toggleDisplaySpectrogram()
{
    // A full copy, not a reference, taken before the flip; showPanesForDisplayChange needs both
    // states to see what was gained.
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
    // In displayPitch, bit 2 stands for the spectrogram and bit 1 for the spectrum, the same
    // layout as the panes in analyzerDisplayMode.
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
    analyzerDisplayTypeRecord->unfilteredSpectrum = !analyzerDisplayTypeRecord->unfilteredSpectrum;
    // The comparison does not look at unfilteredSpectrum, so this toggle never opens a pane by
    // itself.
    showPanesForDisplayChange(before);
}

// Opens the pane in which something new has just been switched on, so that the user sees the
// effect. It sets bits and clears none: with mode 1, turning the spectrogram on gives 3, and
// turning it off again leaves 3.
void BrisantoGraphOptions::showPanesForDisplayChange(const AnalyzerDisplayType& before)
{
    const AnalyzerDisplayType& now = *analyzerDisplayTypeRecord;
    const bool spectrogramGained = (!before.displaySpectrogram && now.displaySpectrogram)
                                   || (!(before.displayPitch & 2u) && (now.displayPitch & 2u));
    const bool spectrumGained = (!before.displaySpectrum && now.displaySpectrum)
                                || (!before.displayAverageSpectrum && now.displayAverageSpectrum)
                                || (!(before.displayPitch & 1u) && (now.displayPitch & 1u));
    if (spectrogramGained)
        analyzerDisplayMode |= 2u;
    if (spectrumGained)
        analyzerDisplayMode |= 1u;
}

void BrisantoGraphOptions::setLevelMeterUpdateFreq(int value)
{
    levelMeterUpdateFreq = std::clamp(value, 1, 10);
}

// Values from 2 upward are ignored and the old setting stays. A negative number converted to
// unsigned is large and is rejected in the same way.
void BrisantoGraphOptions::setMidiExport(unsigned value)
{
    if (value < 2)
        midiExport = value;
}

void BrisantoGraphOptions::setSyncRulersAcrossWindows(bool on)
{
    // Without this early return, setting the same value again would send a needless notification
    // to every listener.
    if (on == syncRulersAcrossWindows)
        return;
    syncRulersAcrossWindows = on;
    // No originator is named, so no listener is left out of the round.
    notifyOptionsChanged(nullptr);
}

void BrisantoGraphOptions::addOptionsChangeListener(OptionsChangeListener* listener)
{
    MainOptionsXml::addOnce(optionsChangeList, listener);
}

void BrisantoGraphOptions::removeOptionsChangeListener(OptionsChangeListener* listener)
{
    MainOptionsXml::removeFrom(optionsChangeList, listener);
}

// One registration covers three events: output zoom, frequency range and normalized spectrum
// range.
void BrisantoGraphOptions::addOutputZoomListener(OutputZoomListener* listener)
{
    MainOptionsXml::addOnce(outputZoomList, listener);
}

void BrisantoGraphOptions::removeOutputZoomListener(OutputZoomListener* listener)
{
    MainOptionsXml::removeFrom(outputZoomList, listener);
}

void BrisantoGraphOptions::addAmplitudeChangeListener(AmplitudeChangeListener* listener)
{
    MainOptionsXml::addOnce(amplitudeChangeList, listener);
}

void BrisantoGraphOptions::removeAmplitudeChangeListener(AmplitudeChangeListener* listener)
{
    MainOptionsXml::removeFrom(amplitudeChangeList, listener);
}

// The lists are walked by index against their live size, so that a listener that breaks the rule
// and changes a list from inside a notification cannot make the walk read freed memory.
void BrisantoGraphOptions::notifyOptionsChanged(OptionsChangeListener* originator)
{
    // The originator is skipped so that the listener that made the change is not told about it.
    // Listeners run in the order they were added.
    for (std::size_t i = 0; i < optionsChangeList.size(); ++i)
        if (OptionsChangeListener* listener = optionsChangeList[i]; listener && listener != originator)
            listener->onOptionsChanged();
}

void BrisantoGraphOptions::notifyOutputZoomChanged()
{
    for (std::size_t i = 0; i < outputZoomList.size(); ++i)
        outputZoomList[i]->onOutputZoomChanged();
}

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

// Gives the snap mode for one operation without storing it. Inverting flips bit 2, so 0 and 2
// trade places, as do 1 and 3; a stored value above 3 gives 0 when inverted.
uint32_t BrisantoGraphOptions::effectiveSnapMode(bool invert) const
{
    if (!invert)
        return snapMode;
    return snapMode <= 3 ? (snapMode ^ 2u) : 0u;
}

void BrisantoGraphOptions::toggleSnapBit()
{
    if (snapMode <= 3)
        snapMode ^= 2u;
}

// Copies the low bit into bit 2: modes 1 and 3 become 3, modes 0 and 2 become 0. Larger values are
// left as they are.
void BrisantoGraphOptions::copySnapLowBit()
{
    if (snapMode <= 3)
        snapMode = (snapMode & 1u) ? 3u : 0u;
}

// Brings the curves in line with the view: a visible vibrato view with neither curve would be
// empty, so the rate curve is turned on.
void BrisantoGraphOptions::syncVibratoFromView()
{
    if (windowLayout.isVisible(WindowLayout::VibratoViewBit) && !vibratoDisplay.showRate && !vibratoDisplay.showExtent)
        vibratoDisplay.showRate = true;
}

// Works in the opposite direction: the curves decide, and the view is shown as long as at least
// one of them is on.
void BrisantoGraphOptions::updateVibratoViewVisibility()
{
    windowLayout.setVibratoViewVisible(vibratoDisplay.showRate || vibratoDisplay.showExtent);
}

// Clears both curves when the view has been closed, so that a later updateVibratoViewVisibility
// does not open it again.
void BrisantoGraphOptions::hideVibratoCurvesIfViewHidden()
{
    if (!windowLayout.isVisible(WindowLayout::VibratoViewBit)) {
        vibratoDisplay.showRate = false;
        vibratoDisplay.showExtent = false;
    }
}

void BrisantoGraphOptions::resetDefaultFormantNode()
{
    *defaultFormantNodeRecord = *factoryFormantNodeRecord;
}

void BrisantoGraphOptions::setDefaultFormantNode(const ResonanceNode& node)
{
    *defaultFormantNodeRecord = node;
}

// The index is checked against the array, and anything beyond it gets entry 1, the same number
// readFromNode uses for an absent or out-of-range format.
std::wstring BrisantoGraphOptions::defaultFileFormatExtension() const
{
    return defaultFileFormat < std::size(audioFileExtensions) ? audioFileExtensions[defaultFileFormat] : audioFileExtensions[1];
}

// Maps a sample count to its place in the list, so 8 gives 4. A count that is not listed, such as
// 3 or 32, gives the last index, 5.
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
    // Index 1 gives 1 and index 4 gives 1 << 3 = 8, the inverse of the list above. The cap at 30
    // keeps the shift inside a positive 32-bit int.
    return 1 << std::min(index - 1, 30);
}

} // namespace Options
