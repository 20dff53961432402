#pragma once
// One tone-generator profile: the waveform, the movement of the fundamental, the overtones and their
// amplitudes, breathiness, level normalisation, the modifiers of pitch and volume and the path of
// resonance (formant) filters, stored as the element "ToneGeneratorOptions". Profiles are value
// copies: the engine's live profile (edited in place by the generator window on the GUI thread),
// each entry of the profile list, and the copy every synthesiser takes before it renders.

#include "foundation/LoadableFromXML.h"
#include "foundation/SchemaManager.h"
#include "options/ModifierParam.h"
#include "options/ResonanceNode.h"
#include "options/SliderData.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace Options {

class ToneGeneratorOptions : public SchemaBase
{
public:
    // Formant model kinds of the resonance filters.
    enum FormantModel { FantModel = 0, BiQuadModel = 1, CosModel = 2, LorentzModel = 3 };
    enum Waveform { SineWaveform = 0, WhiteNoiseWaveform = 1 };
    enum FundamentalType {
        ConstantPitch = 0, SingleStep = 1, MajorScale = 2, MinorScale = 3, MajorTriad = 4, MinorTriad = 5,
        LinearSweep = 6, LogSweep = 7, FifthFourth = 8, Intervals = 9, SemitoneSteps = 10,
        OvertoneSliderSteps = 11, ClickTrack = 12,
    };
    enum OvertoneNumber { SpecifiedCount = 0, AllBelowNyquist = 1, UpToFrequency = 2 };
    enum OvertoneSpacing { HarmonicSpacing = 0, OctaveSpacing = 1, MultiplySpacing = 2, FactorSpacing = 3 };
    enum OvertoneAmplitude { TiltPerOctave = 0, DbPerOvertone = 1, HalfPerOctave = 2, FlatAmplitude = 3, CustomAmplitude = 4 };
    enum Magnitude { NormaliseAfterFilters = 0, NormaliseBeforeFilters = 1, NoNormalisation = 2 };

    static constexpr int kMaxCustomAmplitudes = 100;
    // Profiles come from files: a node path longer than any editor makes is cut (and so is a
    // node's filter list, ResonanceNode::kMaxFilters).
    static constexpr std::size_t kMaxNodes = 256;
    static constexpr double kMaxDuration = 60.0;

    // A profile's "formantModelType": missing, 0 or negative reads as the biquad model.
    static int formantModelTypeFromStored(bool present, int stored)
    {
        return present && stored > 0 ? stored : BiQuadModel;
    }

    ToneGeneratorOptions();
    ToneGeneratorOptions(const ToneGeneratorOptions& other);
    ToneGeneratorOptions& operator=(const ToneGeneratorOptions& other);
    ~ToneGeneratorOptions() override;

    void readFromNode(AdvXMLParser::Element* element) override;
    void writeToNode(AdvXMLParser::Element* element) override;
    std::wstring elementName() const override { return L"ToneGeneratorOptions"; }

    // All fields, names and flags included, become those of a new record.
    void resetToDefaults();
    // The profile list's "Standard" profile of an empty default table.
    void setDefaults() { resetToDefaults(); }
    // This record becomes other, keeping its resonance path unless other.overwriteAll or
    // replaceResonances, and its frequency range unless other.overwriteAll or replaceFrequencies.
    void applyProfile(const ToneGeneratorOptions& other, bool replaceResonances, bool replaceFrequencies);

    bool hasPitch() const { return waveformType == SineWaveform && fundamentalType != ClickTrack; }
    bool isConstantPitch() const { return fundamentalType == ConstantPitch; }
    bool isStepwiseFundamental() const;
    // Steps of the fundamental's sequence (positions - 1, at least 0); 0 for other types.
    int32_t fundamentalStepCount(int32_t maxSteps) const;
    // Type 11: fewer than two sliders make the pitch constant; the first slider gives the start.
    void normalizeCustomSteps();

    // Setters that refuse values outside their choices.
    void setWaveformType(int32_t v);
    void setFundamentalType(int32_t v);
    void setOvertoneNumberType(int32_t v);
    void setOvertoneSpacingType(int32_t v);
    void setOvertoneAmplitudeType(int32_t v);
    void setFormantModelType(int32_t v);
    void setFundamentalFrom(double hz) { fundamentalFrom = hz; }
    void setFundamentalTo(double hz) { fundamentalTo = hz; }

    void setCustomAmplitude(int index, double value);
    void setCustomAmplitudes(const std::vector<double>& values);

    // ---- Modifiers (ids are modifier target ids 0..22)
    // For every gradient entry of the target table, an entry in gradientParams with its target.
    void ensureGradientParams();
    // The modifier of an id, created with the map defaults when missing; null for the roots and
    // folders.
    ModifierParam* modifier(int id);
    // The same without creating: the entry, else the shared default of its kind and group.
    const ModifierParam& modifierOrDefault(int id) const;
    GradientParam& gradientParam(int group);
    const GradientParam& gradientParamOrDefault(int group) const;
    SineWaveParam& sineWaveParam(int group);
    const SineWaveParam& sineWaveParamOrDefault(int group) const;
    NoiseParam& noiseParam(int group);
    const NoiseParam& noiseParamOrDefault(int group) const;
    bool isModifierEnabled(int id) const;
    void setModifierEnabled(int id, bool on);
    bool hasEnabledChildModifier(int id) const;
    bool isSineFrequencyModulated(int sineId) const { return hasEnabledChildModifier(sineId + 1); }
    bool isSineAmplitudeModulated(int sineId) const { return hasEnabledChildModifier(sineId + 5); }
    void disableAllModifiers();
    void visitModifier(int id, ModifierParam::Client& client) const;
    // The gradient's stored values as factors (frequencies in Hz on a frequency target) and the
    // value they apply to.
    void gradientFactors(const GradientParam& gradient, int id, double& from, double& to, double& reference) const;
    // A copy of the gradient of id's group in the renderer's units: cents, factors or radians
    // per sample.
    GradientParam gradientForRendering(int id, double samplingRate) const;
    // changedField: 0 from, 1 to, 2 number of steps, 3 step size.
    void setSelectedGradientSteps(int changedField, double from, double to, int32_t stepCount, double stepSize);

    // ---- Resonances
    ResonanceNode& currentNode() { return selectedNode() ? *selectedNode() : defaultNode; }
    const ResonanceNode& currentNode() const { return selectedNode() ? *selectedNode() : defaultNode; }
    FilterSet& currentFilters() { return currentNode().filterSet; }
    const FilterSet& currentFilters() const { return currentNode().filterSet; }
    ResonanceNode* selectedNode()
    {
        return validIndex() ? &nodes[static_cast<std::size_t>(selectedNodeIndex)] : nullptr;
    }
    const ResonanceNode* selectedNode() const
    {
        return validIndex() ? &nodes[static_cast<std::size_t>(selectedNodeIndex)] : nullptr;
    }
    void syncVisibleFilterCount(const ResonanceNode& node);
    void syncNodeFilters();
    void createNodes(const std::vector<double>& timeFractions, double smoothness, double duration);

    // ---- Fields, in declaration order
    bool overwriteAll = false;
    double samplingRate = 44100.0; // not persisted
    int32_t rngSeedValue = 0;
    int32_t waveformType = SineWaveform;
    int32_t fundamentalType = ConstantPitch;
    double duration = 3.0;
    bool addToEndOfFile = true;
    double fundamentalFrom = 110.0;
    double fundamentalTo = 220.0;
    bool returnToStart = false;
    bool limitToOneOctave = true;
    double transitionFraction = 20.0;
    SliderData customSteps;
    bool addSliderPerNote = false;
    double clickTempo = 120.0;
    int32_t beatsPerMeasure = 4;
    int32_t clickDuration = 10;
    double breathiness = 0.0;
    int32_t overtoneNumberType = SpecifiedCount;
    int32_t numHarmonics = 12;
    int32_t maxHarmonicFrequency = 24000;
    int32_t overtoneSpacingType = HarmonicSpacing;
    double addFactor = 1.0;
    double lacunarity = 2.0;
    int32_t overtoneAmplitudeType = HalfPerOctave;
    double harmonicAmplitudeDelta = -6.02;
    std::vector<double> customAmplitudes;
    bool applyFormantFilter = false;
    int32_t formantModelType = BiQuadModel;
    int32_t magnitudeType = NormaliseAfterFilters;
    double fromMagnitude = 0.0;
    double toMagnitude = -100.0;
    double normalizationInterval = 0.25;
    bool compressDynamicRange = false;
    double blockDuration = 0.05; // not persisted
    int32_t selectedModifier = 0;
    std::map<int, NoiseParam> noiseParams;
    std::map<int, SineWaveParam> sineWaveParams;
    std::map<int, GradientParam> gradientParams;
    ResonanceNode defaultNode;
    std::vector<ResonanceNode> nodes; // "Nodes", ordered by time fraction
    int32_t selectedNodeIndex = -1;   // not persisted; -1: the default node
    // The formant filter of the current node whose handle is dragged in the frequency view
    // (-1: none); not persisted.
    int32_t selectedFilterIndex = -1;
    int32_t numVisibleFilterParams = 6;

private:
    bool validIndex() const
    {
        return selectedNodeIndex >= 0 && static_cast<std::size_t>(selectedNodeIndex) < nodes.size();
    }
    void readModifierMaps(AdvXMLParser::Element* element);
    void writeModifierMaps(AdvXMLParser::Element* element);
};

// The partial amplitudes of a profile, before normalising: how many partials a fundamental of f0 Hz
// gets at sampleRate (at most maxPartials) and the amplitude law of each. The sound generator and
// the harmonic amplitude editor share it. Answers the partial count (the size of amplitudes).
int32_t partialAmplitudes(const ToneGeneratorOptions& profile, double sampleRate, double f0, int32_t maxPartials,
                          std::vector<double>& amplitudes);
// The number of partials (the fundamental is partial 1) strictly below limit Hz for a fundamental
// of f0 Hz under the profile's spacing.
int32_t partialCountBelow(int32_t spacingType, double addFactor, double lacunarity, double f0, double limit);
// The frequency ratio of partial k (0 = the fundamental) under the profile's spacing.
double partialRatio(const ToneGeneratorOptions& profile, int32_t k);

// The tone generator's profile list ("ToneGeneratorOptionsTable", default profile "Standard").
using ToneGeneratorSchemaManager = SchemaManager<ToneGeneratorOptions, IsCategorized, TranslateNames>;

} // namespace Options

using ToneGeneratorSchemaManager = Options::ToneGeneratorSchemaManager;
