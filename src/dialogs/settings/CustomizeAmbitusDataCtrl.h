#pragma once
// The grid of a voice-range profile: the profile's own settings and one group per range with its
// name, track, colours and bounds. Which rows a range has depends on the profile's range type and
// the range's colour type, so a change of either needs a rebuild. Rows are bound to a working copy
// of the profile. GUI thread only.

#include "options/VoiceRanges.h"
#include "widgets/propertygrid/CustomizeUIPropertyCtrl.h"

#include <QList>

class CustomizeAmbitusDataCtrl : public CustomizeUIPropertyCtrl
{
    Q_OBJECT

public:
    // Tag kinds: rows whose change alters which rows exist, and the colour rows.
    static constexpr int16_t StructureKind = 8;
    static constexpr int16_t ColorKind = 1;

    explicit CustomizeAmbitusDataCtrl(QWidget* parent = nullptr);
    ~CustomizeAmbitusDataCtrl() override;

    // Rebuilds the grid for a profile (which may be the working copy itself); reports nothing but
    // OnRebuildPropertyControl.
    void setAmbitusData(const Options::AmbitusData& profile, const QString& profileName);
    // Shows another profile of the same structure in the existing rows; false, and nothing
    // changes, for a profile of another structure (the caller rebuilds then).
    bool updateFromData(const Options::AmbitusData& profile);
    // Reads the rows back, lets the copy derive its values and copies it into out.
    void getAmbitusData(Options::AmbitusData& out);

    Options::AmbitusData& workingData() { return working; }
    const QList<QtProperty*>& rangeGroupProperties() const { return rangeGroups; }
    const QList<QtVariantProperty*>& rangeNameProperties() const { return nameProperties; }

private:
    bool sameStructure(const Options::AmbitusData& profile) const;

    Options::AmbitusData working;
    QList<QtProperty*> rangeGroups;
    QList<QtVariantProperty*> nameProperties;
};
