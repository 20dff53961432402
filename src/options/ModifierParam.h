#pragma once
// The modifiers of a tone-generator profile and the fixed table of what they modify. A modifier
// changes the pitch or the volume over time (coherent-noise irregularity, a sine wave, a gradient);
// the sine waves of the pitch and of the volume may themselves have modifiers on their frequency
// and amplitude. Each modifier belongs to a group (0 pitch, 1 volume, 2/3 frequency/amplitude of
// the pitch's sine wave, 4/5 those of the volume's sine wave); the table's 23 target ids tie a tree
// entry of the modulation page to a kind and a group. Records are used on one thread at a time;
// the shared defaults are made once, thread-safely, and only read afterwards.

#include "foundation/LoadableFromXML.h"

#include <cstdint>

namespace Options {

// One entry of the modifier target table.
struct ModifierTarget
{
    int32_t parent = 0;
    int32_t id = 0;
    int32_t kind = 0;
    int32_t group = 0;
};

enum ModifierKind : int32_t {
    PitchRootKind = 0,
    VolumeRootKind = 1,
    IrregularityKind = 2,
    SineWaveKind = 3,
    SineOnSineKind = 4,
    FrequencyFolderKind = 5,
    AmplitudeFolderKind = 6,
    GradientKind = 7,
};

inline constexpr int kModifierTargetCount = 23;
inline constexpr int kModifierGroupCount = 6;
// The group of the entries without a modifier, and the parent of the two roots.
inline constexpr int kNoModifierGroup = 7;
inline constexpr int kModifierRootParent = 24;
// Target ids the generator and the pages name.
inline constexpr int kPitchSineTarget = 2;
inline constexpr int kVolumeGradientTarget = 12;
inline constexpr int kVolumeSineTarget = 14;

// The table entry of an id (0..22); ids outside the table answer an entry of group 7 and kind -1.
const ModifierTarget& modifierTarget(int id);
int modifierGroup(int id);
// Groups 0, 2 and 4 modify a frequency (values in cents).
bool isFrequencyGroup(int group);
// Groups 0 and 1 (the pitch and the volume themselves).
bool isBaseGroup(int group);

// Units of gradient values.
enum GradientUnit : int32_t { PercentUnit = 0, DecibelUnit = 1, CentsUnit = 2 };
double convertGradientValue(double x, int fromUnit, int toUnit);

class ModifierParam : public LoadableFromXML
{
public:
    // What the modulation page shows for a modifier; each operation fetches the parameter itself.
    class Client
    {
    public:
        virtual ~Client();
        virtual void showNoiseParam(int group) = 0;
        virtual void showSineWaveParam(int group) = 0;
        virtual void showGradientParam(int group) = 0;
    };

    ModifierParam();
    ModifierParam(const ModifierParam& other);
    ModifierParam& operator=(const ModifierParam& other);
    ~ModifierParam() override;

    void readFromNode(AdvXMLParser::Element* element) override;
    void writeToNode(AdvXMLParser::Element* element) override;
    std::wstring elementName() const override { return L"ModifierParam"; }
    // Calls the client's operation for this kind; the plain parameter (a target without a
    // modifier) calls nothing.
    virtual void accept(Client& client, int group) const;

    bool enabled = false;
};

// An irregularity: coherent noise of `numOvertones` octaves.
class NoiseParam : public ModifierParam
{
public:
    void readFromNode(AdvXMLParser::Element* element) override;
    void writeToNode(AdvXMLParser::Element* element) override;
    std::wstring elementName() const override { return L"NoiseParam"; }
    void accept(Client& client, int group) const override;

    double frequency = 5.0;
    double amplitude = 1.0; // cents for frequency groups, percent otherwise
    int32_t numOvertones = 1;
    double lacunarity = 2.0;
    double dbDelta = -6.0;
};

class SineWaveParam : public ModifierParam
{
public:
    void readFromNode(AdvXMLParser::Element* element) override;
    void writeToNode(AdvXMLParser::Element* element) override;
    std::wstring elementName() const override { return L"SineWaveParam"; }
    void accept(Client& client, int group) const override;

    double frequency = 5.0;
    double amplitude = 50.0;
};

class GradientParam : public ModifierParam
{
public:
    enum Type : int32_t { StraightLine = 0, BellCurve = 1, Steps = 2 };

    void readFromNode(AdvXMLParser::Element* element) override;
    void writeToNode(AdvXMLParser::Element* element) override;
    std::wstring elementName() const override { return L"GradientParam"; }
    void accept(Client& client, int group) const override;

    // Percent unless logarithmic; logarithmic values are decibels on the volume (target 12) and
    // cents on a frequency target.
    int unit() const;
    // Within the unit's range: dB -150..0, cents -2400..2400, percent 0..1000.
    double clampToUnit(double x) const;
    // After isLog or target changed: the stored values move from oldUnit into unit().
    void convertFromUnit(int oldUnit);
    void setRange(double fromValue, double toValue);
    // Steps between from and to (at least 1).
    int32_t stepCount() const;

    int32_t target = -1;
    int32_t type = StraightLine;
    bool returnToStart = false;
    bool isLog = false;
    double from = 0.1;
    double to = 100.0;
    double stepSize = 10.0;
};

} // namespace Options
