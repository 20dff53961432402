/*
 * Builds a property grid from a range profile and carries values between the two through bindings,
 * each of which ties one row to the address of a field in the private copy, working.
 * setAmbitusData copies the profile and creates the rows, updateFromData writes another profile of
 * equal shape into the rows already there, and getAmbitusData reads the rows back, derives the
 * dependent values and hands out the result. Since the bindings hold plain addresses, replacing or
 * resizing the range list calls for a new setAmbitusData before the rows are used again.
 */
#include "dialogs/settings/CustomizeAmbitusDataCtrl.h"

#include "foundation/StringTable.h"

#include <QCoreApplication>

namespace CustomizeAmbitusDetail {

// Keys passed to uiString for row titles; captions without a key here go through tr instead.
enum : unsigned
{
    CategoryId = 198,
    DisplayRangesId = 199,
    NoteLinesId = 200,
    CentRadiusId = 201,
    RepeatOctavesId = 202,
    CentDistanceId = 203,
    PeriodOctaveId = 205,
    OctaveId = 206,
    DescriptionId = 207,
    FrequencyId = 166,
};

QString tr(const char* text)
{
    return QCoreApplication::translate("CustomizeAmbitusDataCtrl", text);
}

// The range type is stored unsigned; the list shows it as an item index.
class DisplayModeBinding : public AbstractPropertyDataBinding<uint32_t>
{
public:
    using AbstractPropertyDataBinding::AbstractPropertyDataBinding;
    // A negative index becomes 0 before the unsigned cast, so -1 is stored as the first range type
    // and not as 4294967295.
    void dataFromProperty() override { *field = uint32_t(std::max(0, property->value().toInt())); }
    void propertyFromData() override { property->setValue(int(*field)); }
};

} // namespace CustomizeAmbitusDetail

CustomizeAmbitusDataCtrl::CustomizeAmbitusDataCtrl(QWidget* parent) : CustomizeUIPropertyCtrl(parent) {}

CustomizeAmbitusDataCtrl::~CustomizeAmbitusDataCtrl() = default;

void CustomizeAmbitusDataCtrl::setAmbitusData(const Options::AmbitusData& profile, const QString& profileName)
{
    using namespace CustomizeAmbitusDetail;
    // The earlier value is put back at the end, so a rebuild inside another update does not end
    // that update's guard.
    const bool wasUpdating = updating;
    updating = true;
    clear();
    manager->clear();
    clearBindings();
    clearPropertyIds();
    clearPropertyTags();
    rangeGroups.clear();
    nameProperties.clear();
    if (&profile != &working)
        working = profile;

    // This helper and the four after it make a row with the field's present value and bind it to
    // the field's address, so callers must pass a member of working, not of profile or of a local
    // copy.
    auto text = [this](QtProperty* parent, const QString& name, std::wstring& field) {
        QtVariantProperty* p = addVariantProperty(parent, name, QString::fromStdWString(field));
        addBinding(std::make_unique<StringPropertyDataBinding>(&field, p));
        return p;
    };
    auto flag = [this](QtProperty* parent, const QString& name, bool& field) {
        QtVariantProperty* p = addVariantProperty(parent, name, field);
        addBinding(std::make_unique<BoolPropertyDataBinding>(&field, p));
    };
    auto number = [this](QtProperty* parent, const QString& name, int32_t& field) {
        QtVariantProperty* p = addVariantProperty(parent, name, int(field));
        addBinding(std::make_unique<IntPropertyDataBinding>(&field, p));
    };
    auto real = [this](QtProperty* parent, const QString& name, double& field) {
        QtVariantProperty* p = addVariantProperty(parent, name, field);
        addBinding(std::make_unique<DoublePropertyDataBinding>(&field, p));
    };
    // The start and end colour rows of one range both carry that range's index in their tag.
    auto colour = [this](QtProperty* parent, const QString& name, int32_t& field, int index) {
        QtVariantProperty* p = addVariantProperty(parent, name, ColorPropertyDataBinding::colorFromInt(field));
        addBinding(std::make_unique<ColorPropertyDataBinding>(&field, p));
        setPropertyTag(p, ColorKind, int16_t(index));
    };

    QtProperty* group = addGroupProperty(nullptr, profileName);
    text(group, uiString(CategoryId), working.category);
    text(group, uiString(DescriptionId), working.description);
    QtVariantProperty* mode = addEnumProperty(
        group, tr("Range type"), {tr("Inner and outer end"), tr("Single frequency"), tr("Period plus octave")},
        int(working.displayMode));
    // The -1 stands for no range, as this row belongs to the whole profile.
    setPropertyTag(mode, StructureKind, -1);
    addBinding(std::make_unique<DisplayModeBinding>(&working.displayMode, mode));
    flag(group, uiString(DisplayRangesId), working.displayVoiceRanges);
    flag(group, uiString(NoteLinesId), working.displayNoteLines);
    number(group, tr("Number of Tracks"), working.numTracks);
    const uint32_t displayMode = working.displayMode;
    if (displayMode != 0) {
        real(group, uiString(CentRadiusId), working.centRadius);
        flag(group, uiString(RepeatOctavesId), working.repeatAllOctaves);
        flag(group, uiString(CentDistanceId), working.showCentDistOnLabels);
    }

    for (int i = 0; i < int(working.ranges.size()); ++i) {
        // A reference, because the bindings keep addresses inside this element and the colour type
        // corrected below has to stay in working.
        Options::AmbitusRange& range = working.ranges[size_t(i)];
        QtProperty* rangeGroup = addGroupProperty(group, QString::fromStdWString(range.name));
        // The whole tag is the range index.
        setPropertyTag(rangeGroup, int16_t(i & 0xffff), int16_t(i >> 16));
        // Filled once per range together with nameProperties, so a position in either list is also
        // the index in working.ranges.
        rangeGroups.append(rangeGroup);
        nameProperties.append(text(rangeGroup, tr("Name"), range.name));
        number(rangeGroup, tr("Track"), range.track);
        // The colour type serves as item index in a list of five entries, so it must lie in 0 to
        // 4. A stored 7 becomes 0 here, and sameStructure maps an incoming 7 to 0 likewise.
        if (range.color < 0 || range.color > 4)
            range.color = 0;
        if (displayMode == 0) {
            QtVariantProperty* type = addEnumProperty(rangeGroup, tr("Color Type"),
                                                      {tr("Overtone"), tr("Voice"), tr("Custom Color"),
                                                       tr("Start color to end color"), tr("Transparent")},
                                                      range.color);
            setPropertyTag(type, StructureKind, int16_t(i));
            addBinding(std::make_unique<IntPropertyDataBinding>(&range.color, type));
        }
        // Range types 1 and 2 have a colour row whatever the colour type. With range type 0,
        // colour type 1 gives no colour row, 2 gives one, and 3 gives two, start and end.
        if (displayMode != 0 || range.color == 2 || range.color == 3) {
            colour(rangeGroup, range.color == 3 ? tr("Start Color") : tr("Color"), range.customColor, i);
            if (range.color == 3)
                colour(rangeGroup, tr("End Color"), range.endColor, i);
        }
        if (displayMode == 0) {
            real(rangeGroup, tr("Outer End"), range.outerEnd);
            real(rangeGroup, tr("Inner End"), range.innerEnd);
            real(rangeGroup, tr("Inner Start"), range.innerStart);
            real(rangeGroup, tr("Outer Start"), range.outerStart);
        } else if (displayMode == 1) {
            real(rangeGroup, tr("Frequency (Hz)"), range.center);
        } else if (displayMode == 2) {
            // The sign of the octave picks the title of the period row: -1 takes the FrequencyId
            // text, 0 and above the PeriodOctaveId text.
            real(rangeGroup, uiString(range.octave < 0 ? FrequencyId : PeriodOctaveId), range.period);
            number(rangeGroup, uiString(OctaveId), range.octave);
        }
    }
    if (client)
        client->OnRebuildPropertyControl();
    updating = wasUpdating;
}

// True when the profile would get the same rows under the same titles. Range names are not
// compared, because updateFromData renames the group rows itself.
bool CustomizeAmbitusDataCtrl::sameStructure(const Options::AmbitusData& profile) const
{
    if (profile.displayMode != working.displayMode || profile.ranges.size() != working.ranges.size())
        return false;
    for (size_t i = 0; i < profile.ranges.size(); ++i) {
        const int shown = working.ranges[i].color;
        const int other = profile.ranges[i].color < 0 || profile.ranges[i].color > 4 ? 0 : profile.ranges[i].color;
        if (shown != other)
            return false;
        // The period row's title depends on this sign and is set only in a rebuild, so going from
        // octave -1 to 0 counts as another structure.
        if (working.displayMode == 2 && (working.ranges[i].octave < 0) != (profile.ranges[i].octave < 0))
            return false;
    }
    return true;
}

bool CustomizeAmbitusDataCtrl::updateFromData(const Options::AmbitusData& profile)
{
    // The bindings point into the working copy's ranges: only a profile of the same shape may
    // be copied over them.
    if (!sameStructure(profile))
        return false;
    if (&profile != &working)
        working = profile;
    const bool wasUpdating = updating;
    updating = true;
    // Runs after the copy, since the bindings take their values from working.
    for (const auto& binding : dataBindings())
        binding->propertyFromData();
    // Group titles have no binding and are set by hand.
    for (int i = 0; i < rangeGroups.size() && i < int(working.ranges.size()); ++i)
        rangeGroups[i]->setPropertyName(QString::fromStdWString(working.ranges[size_t(i)].name));
    updating = wasUpdating;
    return true;
}

void CustomizeAmbitusDataCtrl::getAmbitusData(Options::AmbitusData& out)
{
    // The bindings overwrite the names in place, so the old ones are kept for the comparison
    // below.
    std::vector<std::wstring> before;
    for (const Options::AmbitusRange& range : working.ranges)
        before.push_back(range.name);
    for (const auto& binding : dataBindings())
        binding->dataFromProperty();
    // An edited name is shown as typed, untranslated.
    for (size_t i = 0; i < working.ranges.size() && i < before.size(); ++i)
        if (working.ranges[i].name != before[i])
            working.ranges[i].displayName = working.ranges[i].name;
    // Comes after all rows are read and before the copy, so that out receives values derived from
    // the new input.
    working.recompute(false);
    out = working;
    for (QtVariantProperty* name : nameProperties)
        if (QtProperty* group = parentProperty(name))
            group->setPropertyName(name->value().toString());
}
