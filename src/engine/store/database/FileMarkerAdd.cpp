// Adding a marker by time, with the automatic colours of the colour table.
#include "engine/store/database/FileMarker.h"

#include "options/ColorTable.h"

#include <cmath>
#include <cstdlib>

namespace filemarker_add {

std::int32_t framesOf(double seconds, double secondsPerFrame)
{
    // Written as a negated comparison so that a NaN frame length is caught along with zero and
    // negative ones; every time then becomes frame 0.
    if (!(secondsPerFrame > 0.0))
        return 0;
    const double f = seconds / secondsPerFrame;
    return static_cast<std::int32_t>(f < 0 ? -std::floor(-f + 0.5) : std::floor(f + 0.5));
}

// Colour-table entries of the automatic colours and the switch that asks for generated ones.
constexpr int kGeneratedColorsSwitch = 56;
constexpr int kTakeColorEntry = 57;
constexpr int kPointColorEntry = 59;
constexpr int kRangeColorEntry = 61;

} // namespace filemarker_add

std::int64_t FileMarkerData::addMarker(double t0, double t1, double secondsPerFrame, const std::wstring& text,
                                       std::int32_t code, std::int64_t file, bool* added)
{
    using namespace filemarker_add;
    const FrameRange range(framesOf(t0, secondsPerFrame), framesOf(t1, secondsPerFrame));
    if (added)
        *added = false;
    // Index 0 is the file description's place and is not compared. Ranges are compared in whole
    // frames, after rounding: at 0.01 s per frame, 1.000 and 1.004 s are both frame 100.
    if (markers.size() > 1) {
        for (std::size_t i = 1; i < markers.size(); ++i)
            if (markers[i].range == range)
                return markers[i].id;
    }
    // Comes after the search for an equal range, so that an add that finds one leaves the
    // selection as it was.
    deselectAll();
    const std::int64_t markerId = newTempId();

    const bool take = code == kMarkerCodeAutoTake;
    std::int32_t color = code;
    if (take || code == kMarkerCodeAuto) {
        if (ColorTable::isSwitchOn(kGeneratedColorsSwitch)) {
            // The sign of the id does not matter: -3 and 3 both give n = 2.
            const int n = static_cast<int>(std::llabs(markerId) - 1);
            color = static_cast<std::int32_t>(generatedMarkerColor(n, take ? MarkerKindTake : MarkerKindRange));
        } else {
            const int entry = take ? kTakeColorEntry : (t0 >= t1 ? kPointColorEntry : kRangeColorEntry);
            color = static_cast<std::int32_t>(ColorTable::color(entry) & 0xFFFFFFu);
        }
    }

    FileMarker m;
    m.fileId = file;
    m.id = markerId;
    m.range = range;
    // Kind 1 goes into the bits above the RGB value: 0x0000FF becomes 0x010000FF.
    if (take)
        m.color = static_cast<std::int32_t>((1u << 24) | (static_cast<std::uint32_t>(color) & 0xFFFFFFu));
    else if (color >= 0)
        m.color = static_cast<std::int32_t>(static_cast<std::uint32_t>(color) & 0xFFFFFFu);
    else
        m.color = color;
    m.setText(text);
    markers.push_back(std::move(m));
    // Kept from before the sort, so that adding a file description does not count as a change of
    // the list.
    const bool wasUnchanged = unchanged;
    sort();
    if (code == kMarkerCodeDescription)
        unchanged = wasUnchanged;
    // The marker is remembered by id, since sorting may have moved it from the end.
    currentId = markerId;
    selectionKnown = true;
    anySelected = false;
    if (added)
        *added = true;
    return markerId;
}
