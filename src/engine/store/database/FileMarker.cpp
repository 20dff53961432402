// File markers and the marker list (everything but the XML form and automatic colours).
#include "engine/store/database/FileMarker.h"

#include "engine/store/database/TempIdProvider.h"
#include "foundation/Log.h"
#include "foundation/ScreenScale.h"

#include <algorithm>
#include <cmath>

namespace filemarker_detail {

// Halves move away from zero on both sides: 2.5 gives 3 and -2.5 gives -3, where a plain floor(v +
// 0.5) would give -2. The result must fit in 32 bits.
std::int32_t roundHalfAway(double v)
{
    return static_cast<std::int32_t>(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5));
}

} // namespace filemarker_detail

// ---- Colour codes ------------------------------------------------------------------------------

std::pair<int, std::uint32_t> decodeMarkerColor(std::int32_t code, bool isPoint)
{
    // The top byte holds the kind and the lower three the colour: 0x01FF8000 on a range is kind 1
    // with colour 0xFF8000. The two fixed codes are compared as a whole first, so they are not
    // split up this way.
    const auto bits = static_cast<std::uint32_t>(code);
    const std::uint32_t top = bits >> 24;
    if (code == kMarkerCodeFixed4)
        return {MarkerKindFixed4, 0x1818CCu};
    if (code == kMarkerCodeFixed3)
        return {MarkerKindFixed3, 0x61AB83u};
    if (top == 0xFF)
        return {MarkerKindDescription, bits & 0xFFFFFFu};
    // A point gets the point kind whatever its top byte says; just the colour is taken from the
    // code.
    if (isPoint)
        return {MarkerKindPoint, bits & 0xFFFFFFu};
    return {static_cast<int>(top), bits & 0xFFFFFFu};
}

// Relies on the special kinds having consecutive values from MarkerKindDescription to
// MarkerKindFixed4; specialKindIndex counts from the first of them.
bool isSpecialKind(int kind)
{
    return kind >= MarkerKindDescription && kind <= MarkerKindFixed4;
}

int specialKindIndex(int kind)
{
    return isSpecialKind(kind) ? kind - MarkerKindDescription : -1;
}

// Steps the hue by the golden ratio and keeps the fraction, so neighbouring numbers get clearly
// different hues: 1 gives 0.618, 2 gives 0.236, 3 gives 0.854. The kind sets saturation and
// lightness; takes are duller and points lighter.
HslaF generatedMarkerHsl(int n, int kind)
{
    double integral = 0.0;
    const double hue = std::modf(static_cast<double>(n) * 0.618033988749895, &integral);
    const double saturation = kind == MarkerKindTake ? 0.25 : 0.5;
    const double lightness = kind == MarkerKindTake ? 0.5 : (kind == MarkerKindPoint ? 0.85 : 0.6);
    // A negative n gives a negative fraction; fabs brings it back into the range 0 to 1.
    return HslaF{static_cast<float>(std::fabs(hue)), static_cast<float>(saturation), static_cast<float>(lightness),
                 1.0f};
}

std::uint32_t generatedMarkerColor(int n, int kind)
{
    return packedColour(generatedMarkerHsl(n, kind));
}

// A selected marker is scaled by the factors, others are darkened to 80 percent. With factor 1.5,
// lightness 0.6 becomes 0.9, while 0.85 would be 1.275 and stops at 0.98, just short of white.
// Unselected, 0.6 becomes 0.48.
std::uint32_t highlightMarkerColor(std::uint32_t rgb, bool selected, double lightnessFactor, double saturationFactor)
{
    const HslaF hsl = hslOfPacked(rgb);
    const float h = hsl.hue;
    float s = hsl.saturation;
    float l = hsl.lightness;
    if (selected) {
        l = static_cast<float>(std::min(0.98, l * lightnessFactor));
        if (saturationFactor != 1.0)
            s = static_cast<float>(std::min(1.0, s * saturationFactor));
    } else {
        l = static_cast<float>(l * 0.8);
    }
    return packedColour(HslaF{std::max(h, 0.0f), s, l, 1.0f});
}

// The mask has one bit each for ranges (1), points (2) and takes (4): 5 shows ranges and takes and
// hides points. Other kinds cannot be hidden.
bool markerTypeMaskShows(int typesMask, int kind)
{
    switch (kind) {
    case MarkerKindRange:
        return (typesMask & 1) != 0;
    case MarkerKindPoint:
        return (typesMask & 2) != 0;
    case MarkerKindTake:
        return (typesMask & 4) != 0;
    default:
        return true;
    }
}

// ---- Properties --------------------------------------------------------------------------------

bool FileMarkerProperties::matchesLook(const std::wstring& otherText, std::uint32_t rgb, int kind) const
{
    // The code is decoded with the marker's own shape, since a point reports the point kind
    // whatever its top byte holds.
    const auto decoded = decodeMarkerColor(color, range.start == range.end);
    return text == otherText && decoded.second == rgb && decoded.first == kind;
}

void FileMarkerProperties::setStoredIds(std::int64_t newId, std::int64_t newFileId)
{
    id = newId;
    fileId = newFileId;
}

// ---- FileMarker --------------------------------------------------------------------------------

FileMarker::FileMarker() = default;

FileMarker::FileMarker(const FileMarkerProperties& properties)
{
    setProperties(properties);
}

FileMarker::FileMarker(const FrameRange& r, std::int64_t file, std::int64_t markerId, const std::wstring& t,
                       std::int32_t rgb, int k, bool sel)
    : fileId(file)
    , id(markerId)
    , range(r)
    , selected(sel)
{
    // Colour and range must be set before the text, because setText reads both to decide whether
    // the title carries a number.
    setColorAndKind(rgb, k);
    setText(t);
}

// The copy keeps the marker id of the original; just the file changes.
FileMarker::FileMarker(const FileMarker& other, std::int64_t newFileId)
    : FileMarker(other)
{
    fileId = newFileId;
}

// Stores the code unchanged instead of packing it from colour and kind as setColorAndKind does.
FileMarker FileMarker::withRawColor(const FrameRange& r, std::int64_t file, std::int64_t markerId,
                                    const std::wstring& t, std::int32_t code, bool sel)
{
    FileMarker m;
    m.fileId = file;
    m.id = markerId;
    m.range = r;
    m.color = code;
    m.selected = sel;
    m.setText(t);
    return m;
}

// Takes the range unchecked; a reversed one stays until FileMarkerData::fitToLength turns it
// round.
int FileMarker::setRange(const FrameRange& newRange, bool)
{
    range = newRange;
    return 0;
}

// Title and number are left out because setProperties derives them again from the text. The
// visible flag is not carried over either, so a marker made from properties starts with its
// default.
FileMarkerProperties FileMarker::getProperties() const
{
    FileMarkerProperties p;
    p.id = id;
    p.fileId = fileId;
    p.text = text;
    p.range = range;
    p.color = color;
    p.selected = selected;
    p.compare = compare;
    p.traceIndex = traceIndex;
    p.peakPos = peakPos;
    p.peakDistance = peakDistance;
    p.peakFreq = peakFreq;
    p.peakInt = peakInt;
    return p;
}

void FileMarker::setProperties(const FileMarkerProperties& p)
{
    id = p.id;
    fileId = p.fileId;
    range = p.range;
    color = p.color;
    selected = p.selected;
    compare = p.compare;
    traceIndex = p.traceIndex;
    peakPos = p.peakPos;
    peakDistance = p.peakDistance;
    peakFreq = p.peakFreq;
    peakInt = p.peakInt;
    // Last, because the number depends on the colour and range set above.
    setText(p.text);
}

// The description kind ignores rgb and gets its fixed code. Otherwise a non-negative rgb is packed
// below the kind: kind 1 with 0x00FF00 becomes 0x0100FF00. A negative rgb is taken as a complete
// code, and k is then ignored.
void FileMarker::setColorAndKind(std::int32_t rgb, int k)
{
    if (k == MarkerKindDescription)
        color = kMarkerCodeDescription;
    else if (rgb >= 0)
        color = static_cast<std::int32_t>((static_cast<std::uint32_t>(k) << 24) |
                                          (static_cast<std::uint32_t>(rgb) & 0xFFFFFFu));
    else
        color = rgb;
}

// Derives title and number along with the text, so text should be changed through here. The title
// ends at the first line break or tab.
void FileMarker::setText(const std::wstring& newText)
{
    text = newText;
    const std::size_t cut = text.find_first_of(L"\r\n\t");
    title = cut == std::wstring::npos ? text : text.substr(0, cut);
    number.clear();
    // Just a range with top byte 1 gets a number, the first run of digits in the title: "Part 12b"
    // gives "12". Changing the colour or range later does not update it.
    if (((static_cast<std::uint32_t>(color) >> 24) == 1) && !isPoint() && !title.empty()) {
        const std::size_t first = title.find_first_of(L"0123456789");
        if (first != std::wstring::npos) {
            const std::size_t last = title.find_first_not_of(L"0123456789", first);
            number = title.substr(first, last == std::wstring::npos ? std::wstring::npos : last - first);
        }
    }
}

// The range grows to cover both markers and any gap between them: 100 to 200 and 300 to 400 become
// 100 to 400. This marker keeps its id, file and colour.
void FileMarker::merge(const FileMarker& other)
{
    range.start = std::min(range.start, other.range.start);
    range.end = std::max(range.end, other.range.end);
    setText(text + L"\r\n" + other.text);
    // The five peak fields move together, so they still describe one peak. The stronger peak wins;
    // on a tie this marker keeps its own.
    if (other.hasPeak() && (!hasPeak() || other.peakInt > peakInt)) {
        traceIndex = other.traceIndex;
        peakPos = other.peakPos;
        peakDistance = other.peakDistance;
        peakFreq = other.peakFreq;
        peakInt = other.peakInt;
    }
}

// Compares content and look. Ids, file, selection, compare flag and visibility are left out, so a
// copy with new ids still counts as equal.
bool FileMarker::operator==(const FileMarker& o) const
{
    return range.start == o.range.start && range.end == o.range.end && text == o.text &&
           traceIndex == o.traceIndex && peakPos == o.peakPos && peakDistance == o.peakDistance &&
           peakFreq == o.peakFreq && peakInt == o.peakInt && kind() == o.kind() && rgbColor() == o.rgbColor();
}

// Earlier start first; with the same start the longer range first, so 0 to 500 comes before 0 to
// 100 and an enclosing range precedes what it contains. Then the higher kind value goes first.
bool FileMarker::sortsBefore(const FileMarker& o) const
{
    if (range.start != o.range.start)
        return range.start < o.range.start;
    if (range.end != o.range.end)
        return range.end > o.range.end;
    return kind() > o.kind();
}

// ---- FileMarkerData ----------------------------------------------------------------------------

FileMarkerData::FileMarkerData(TempIdProvider* source)
    : idSource(source)
{
}

// The copy starts without an envelope, so destroying it cannot cut the link between the original
// and its envelope.
FileMarkerData::FileMarkerData(const FileMarkerData& other)
    : LoadableFromXML(other)
    , markers(other.markers)
    , idSource(other.idSource)
    , envelope(nullptr)
    , unchanged(other.unchanged)
    , selectionKnown(other.selectionKnown)
    , anySelected(other.anySelected)
    , idMap(other.idMap)
    , storedIds(other.storedIds)
    , storedIdsKnown(other.storedIdsKnown)
    , copiesOfStored(other.copiesOfStored)
    , fileInfoMap(other.fileInfoMap)
    , currentId(other.currentId)
    , filterEnabled(other.filterEnabled)
    , typeFilter(other.typeFilter)
{
}

FileMarkerData& FileMarkerData::operator=(const FileMarkerData& other)
{
    if (this == &other)
        return *this;
    // The envelope link belongs to this list and stays.
    markers = other.markers;
    idSource = other.idSource;
    unchanged = other.unchanged;
    selectionKnown = other.selectionKnown;
    anySelected = other.anySelected;
    idMap = other.idMap;
    storedIds = other.storedIds;
    storedIdsKnown = other.storedIdsKnown;
    copiesOfStored = other.copiesOfStored;
    fileInfoMap = other.fileInfoMap;
    currentId = other.currentId;
    filterEnabled = other.filterEnabled;
    typeFilter = other.typeFilter;
    return *this;
}

// The envelope is not owned. Its back pointer is cleared just when it still points here, so a list
// attached later is left alone.
FileMarkerData::~FileMarkerData()
{
    if (envelope && envelope->list == this)
        envelope->list = nullptr;
}

// Without a source of its own the list draws from the shared default provider.
std::int64_t FileMarkerData::newTempId()
{
    TempIdProvider& source = idSource ? *idSource : TempIdProvider::sharedDefault();
    return source.newTempMarkerId();
}

// Needs both the switch and a mask of 0 or more; a negative mask means no filter. It keeps markers
// from being added, while applyTypeFilter hides those already in the list.
bool FileMarkerData::hiddenByFilter(int k) const
{
    return filterEnabled && typeFilter >= 0 && !markerTypeMaskShows(typeFilter, k);
}

// A linear search that returns the first match. The index holds only until the list is next sorted
// or changed in length.
int FileMarkerData::indexOf(std::int64_t markerId) const
{
    for (std::size_t i = 0; i < markers.size(); ++i)
        if (markers[i].id == markerId)
            return static_cast<int>(i);
    return -1;
}

void FileMarkerData::addFromProperties(const FileMarkerProperties& properties)
{
    // A marker whose id is already listed is ignored, and the current marker stays as it was.
    if (indexOf(properties.id) >= 0)
        return;
    markers.emplace_back(properties);
    selectionKnown = false;
    // sort marks the list as changed. For the description marker the earlier state is put back, so
    // adding it does not count as an edit.
    const bool wasUnchanged = unchanged;
    sort();
    if (properties.color == kMarkerCodeDescription)
        unchanged = wasUnchanged;
    currentId = properties.id;
}

// Appends without checking for a duplicate id, without sorting and without touching unchanged, so
// loading does not look like an edit.
void FileMarkerData::addFromDatabase(std::int64_t file, std::int64_t markerId, const FrameRange& r,
                                     const std::wstring& t, std::int32_t code)
{
    const bool point = r.start == r.end;
    auto [k, rgb] = decodeMarkerColor(code, point);
    // A plain range whose text starts with "take" or "Aufnahme" is treated as a take: "take 3"
    // matches, "Take 3" does not, as case counts. Shorter texts are handled by compare.
    if (k == MarkerKindRange) {
        if (point)
            k = MarkerKindPoint;
        else if (t.compare(0, 4, L"take") == 0 || t.compare(0, 8, L"Aufnahme") == 0)
            k = MarkerKindTake;
    }
    if (hiddenByFilter(k))
        return;
    FileMarker m;
    m.fileId = file;
    m.id = markerId;
    m.range = r;
    // The description keeps its code as it is. For other kinds the kind found above is written
    // into the top byte, so a take recognised by its text carries that kind in its code from here
    // on.
    if (k == MarkerKindDescription)
        m.color = code;
    else
        m.color = static_cast<std::int32_t>((static_cast<std::uint32_t>(k) << 24) | rgb);
    m.setText(t);
    markers.push_back(std::move(m));
    selectionKnown = false;
}

// Copies keep their marker ids and get the given file; nothing is sorted. The other list must not
// be this one, because appending can move the markers being read.
void FileMarkerData::appendFromList(const FileMarkerData& other, std::int64_t file)
{
    for (const FileMarker& m : other.markers) {
        if (hiddenByFilter(m.kind()))
            continue;
        markers.emplace_back(m, file);
    }
    selectionKnown = false;
}

void FileMarkerData::mergeFrom(const FileMarkerData& other, bool append)
{
    if (append) {
        // Starts at 1 because the first place is reserved, as in sort: this list keeps its own
        // first marker. The copies get new temporary ids, so they cannot be confused with the
        // markers they came from.
        for (std::size_t i = 1; i < other.markers.size(); ++i) {
            FileMarker m = other.markers[i];
            m.selected = false;
            m.id = newTempId();
            markers.push_back(std::move(m));
        }
    } else {
        markers = other.markers;
        for (FileMarker& m : markers) {
            m.selected = false;
            m.id = newTempId();
        }
    }
    selectionKnown = false;
    sort();
}

// Replaces the markers in snapshot order without sorting and puts them into the given file. Their
// ids come back too, so references by id work again.
void FileMarkerData::restore(const FileMarkerSnapshot& snapshot, std::int64_t file)
{
    markers.clear();
    markers.reserve(snapshot.size());
    for (const FileMarkerProperties& p : snapshot) {
        markers.emplace_back(p);
        markers.back().fileId = file;
    }
    currentId = 0;
    unchanged = false;
    selectionKnown = false;
}

FileMarkerSnapshot FileMarkerData::takeSnapshot() const
{
    FileMarkerSnapshot snapshot;
    snapshot.reserve(markers.size());
    for (const FileMarker& m : markers)
        snapshot.push_back(m.getProperties());
    return snapshot;
}

// The pointer goes into the marker vector; adding, removing or sorting markers can make it invalid
// or point to another marker.
FileMarker* FileMarkerData::findMarker(std::int64_t markerId)
{
    const int i = indexOf(markerId);
    return i < 0 ? nullptr : &markers[static_cast<std::size_t>(i)];
}

const FileMarker* FileMarkerData::findMarker(std::int64_t markerId) const
{
    const int i = indexOf(markerId);
    return i < 0 ? nullptr : &markers[static_cast<std::size_t>(i)];
}

// currentId may still name the removed marker. indexOf then finds nothing, and selectNext and
// selectPrevious act as if there were no current marker.
bool FileMarkerData::removeMarker(std::int64_t markerId)
{
    const int i = indexOf(markerId);
    if (i < 0)
        return false;
    markers.erase(markers.begin() + i);
    unchanged = false;
    selectionKnown = false;
    return true;
}

bool FileMarkerData::removeSelected()
{
    const std::size_t before = markers.size();
    markers.erase(std::remove_if(markers.begin(), markers.end(), [](const FileMarker& m) { return m.selected; }),
                  markers.end());
    if (markers.size() == before)
        return false;
    unchanged = false;
    // Everything selected has just been removed, so the answer is known without another search.
    selectionKnown = true;
    anySelected = false;
    return true;
}

// Joins the selected markers into the first of them, which keeps its id and place and becomes
// current. With fewer than two selected nothing changes and false is returned.
bool FileMarkerData::mergeSelected()
{
    int first = -1;
    int count = 0;
    for (std::size_t i = 0; i < markers.size(); ++i) {
        if (markers[i].selected) {
            if (first < 0)
                first = static_cast<int>(i);
            ++count;
        }
    }
    if (count < 2)
        return false;
    FileMarker merged = markers[static_cast<std::size_t>(first)];
    // The others are merged in list order, so their texts follow one another as the markers do.
    for (std::size_t i = static_cast<std::size_t>(first) + 1; i < markers.size(); ++i)
        if (markers[i].selected)
            merged.merge(markers[i]);
    // The merged marker becomes an ordinary range or point with the first one's colour, so two
    // takes give a range. Negative codes, with a top byte of 0x80 or more, stay as they are.
    if (merged.color >= 0) {
        const std::uint32_t rgb = static_cast<std::uint32_t>(merged.color) & 0xFFFFFFu;
        merged.color = static_cast<std::int32_t>(
            (static_cast<std::uint32_t>(merged.isPoint() ? MarkerKindPoint : MarkerKindRange) << 24) | rgb);
        // The text is the same, but the number depends on the colour code that has just changed.
        merged.setText(merged.text);
    }
    merged.selected = true;
    std::vector<FileMarker> kept;
    // Room for the unselected markers and the merged one: 5 markers with 3 selected leave 3.
    kept.reserve(markers.size() - static_cast<std::size_t>(count) + 1);
    for (std::size_t i = 0; i < markers.size(); ++i) {
        if (static_cast<int>(i) == first)
            kept.push_back(merged);
        else if (!markers[i].selected)
            kept.push_back(std::move(markers[i]));
    }
    markers = std::move(kept);
    currentId = merged.id;
    unchanged = false;
    selectionKnown = true;
    anySelected = true;
    return true;
}

// Empties the markers and what is known of stored ones. The id source, the filter, the file infos
// and the envelope link stay.
void FileMarkerData::clear()
{
    markers.clear();
    idMap.clear();
    // An empty list of a new file: nothing of it is stored.
    storedIds.clear();
    storedIdsKnown = true;
    copiesOfStored.clear();
    unchanged = true;
    selectionKnown = true;
    anySelected = false;
}

// An unknown id deselects all markers but still becomes the current id.
void FileMarkerData::selectOnly(std::int64_t markerId)
{
    for (FileMarker& m : markers)
        m.selected = m.id == markerId;
    currentId = markerId;
    selectionKnown = false;
}

void FileMarkerData::setSelected(std::int64_t markerId, bool selected)
{
    FileMarker* m = findMarker(markerId);
    // The description marker cannot be selected here, which keeps it out of removeSelected and
    // mergeSelected. The current marker does not change.
    if (!m || m->color == kMarkerCodeDescription)
        return;
    m->selected = selected;
    selectionKnown = false;
}

void FileMarkerData::setCompare(std::int64_t markerId, bool compare)
{
    if (FileMarker* m = findMarker(markerId))
        m->compare = compare;
}

void FileMarkerData::deselectAll()
{
    for (FileMarker& m : markers)
        m.selected = false;
    selectionKnown = true;
    anySelected = false;
}

// A negative frame steps from the current marker and stops at the last: index 2 of 5 goes to 3,
// index 4 stays. Otherwise the first marker starting after the frame is taken, which relies on the
// sorted order. Just the current marker is deselected; other selected ones stay.
void FileMarkerData::selectNext(std::int32_t frame)
{
    const int current = indexOf(currentId);
    if (current >= 0)
        markers[static_cast<std::size_t>(current)].selected = false;
    int found = -1;
    if (frame < 0) {
        if (markers.empty())
            found = -1;
        else if (current < 0)
            found = 0;
        else
            found = std::min(current + 1, static_cast<int>(markers.size()) - 1);
    } else {
        for (std::size_t i = 0; i < markers.size(); ++i) {
            if (markers[i].range.start > frame) {
                found = static_cast<int>(i);
                break;
            }
        }
    }
    selectionKnown = false;
    // With nothing found, currentId is kept, so a later step still starts from the same place.
    if (found >= 0) {
        markers[static_cast<std::size_t>(found)].selected = true;
        currentId = markers[static_cast<std::size_t>(found)].id;
    }
}

// Mirrors selectNext with two differences: a negative frame without a current marker selects
// nothing, and if no marker starts before the frame the current one is selected again.
void FileMarkerData::selectPrevious(std::int32_t frame)
{
    const int current = indexOf(currentId);
    if (current >= 0)
        markers[static_cast<std::size_t>(current)].selected = false;
    int found = -1;
    if (frame < 0) {
        if (current >= 0)
            found = std::max(current - 1, 0);
    } else {
        for (std::size_t i = markers.size(); i-- > 0;) {
            // A marker starting exactly at the frame does not match, so calling again with the
            // start of the marker just found moves on.
            if (markers[i].range.start < frame) {
                found = static_cast<int>(i);
                break;
            }
        }
        if (found < 0)
            found = current;
    }
    selectionKnown = false;
    if (found >= 0) {
        markers[static_cast<std::size_t>(found)].selected = true;
        currentId = markers[static_cast<std::size_t>(found)].id;
    }
}

// Counting two or more looks at the markers each time, but the plain question is answered from a
// stored value. Code that changes a selected flag must therefore reset selectionKnown or set both
// fields.
bool FileMarkerData::hasSelection(bool moreThanOne)
{
    if (moreThanOne) {
        int n = 0;
        for (const FileMarker& m : markers)
            if (m.selected && ++n >= 2)
                return true;
        return false;
    }
    if (!selectionKnown) {
        anySelected = std::any_of(markers.begin(), markers.end(), [](const FileMarker& m) { return m.selected; });
        selectionKnown = true;
    }
    return anySelected;
}

// Works from the mask alone, whether or not filterEnabled is set. Markers stay in the list;
// hitTest passes over the invisible ones.
void FileMarkerData::applyTypeFilter()
{
    for (FileMarker& m : markers)
        m.visible = typeFilter < 0 || markerTypeMaskShows(typeFilter, m.kind());
}

// The first marker keeps its place, so with two or fewer there is nothing to order. The sort is
// stable, so equal markers keep their sequence. The list counts as changed even if nothing moved.
void FileMarkerData::sort()
{
    if (markers.size() > 2)
        std::stable_sort(markers.begin() + 1, markers.end(),
                         [](const FileMarker& a, const FileMarker& b) { return a.sortsBefore(b); });
    unchanged = false;
}

// With 1000 frames, a range 900 to 1200 is cut to 900 to 1000, a range 1000 to 1100 is dropped and
// a point at 1000 stays. The result adds up the corrections, so a marker both turned and cut
// counts twice.
int FileMarkerData::fitToLength(std::int32_t frames, const std::wstring& origin)
{
    frames = std::max(frames, 0);
    int turned = 0;
    int cut = 0;
    int dropped = 0;
    std::vector<FileMarker> kept;
    kept.reserve(markers.size());
    for (FileMarker& m : markers) {
        FrameRange& r = m.range;
        if (r.start > r.end) {
            std::swap(r.start, r.end);
            ++turned;
        }
        const bool description = m.color == kMarkerCodeDescription;
        // A range needs a frame of the sound inside it, a point a place from 0 to the end.
        const bool inside = r.start == r.end ? r.start >= 0 && r.start <= frames : r.end > 0 && r.start < frames;
        // The description is not dropped wherever it lies; its range is just clamped.
        if (!inside && !description) {
            ++dropped;
            continue;
        }
        const FrameRange fitted(std::clamp(r.start, 0, frames), std::clamp(r.end, 0, frames));
        if (!(fitted == r)) {
            r = fitted;
            ++cut;
        }
        kept.push_back(std::move(m));
    }
    markers = std::move(kept);
    // When all markers fit, this returns before sort, so the list is not marked as changed.
    if (turned == 0 && cut == 0 && dropped == 0)
        return 0;
    sort();
    logPrintf(LogWarning, L"Markers of %s did not fit the sound's %i frames: %i reversed range(s) turned round, %i cut "
                          L"to the sound, %i outside it dropped.",
              origin.c_str(), static_cast<int>(frames), turned, cut, dropped);
    return turned + cut + dropped;
}

// Same markers in the same order, by the marker comparison that ignores ids and selection.
bool FileMarkerData::equals(const FileMarkerData& other) const
{
    return markers == other.markers;
}

int FileMarkerData::hitTest(const FrameRange& window, const MarkerPixelMapping& mapping, int& x, FileMarker** hit)
{
    return hitTest(window, mapping, x, hit, ScreenScale::pixelScale());
}

// x goes in as the pointer position and comes back snapped to the edge, point or take middle that
// was hit. It is unchanged for a hit inside a range or no hit. hit may be null and is written on a
// hit only.
int FileMarkerData::hitTest(const FrameRange& window, const MarkerPixelMapping& mapping, int& x, FileMarker** hit,
                            double pixelScale)
{
    using filemarker_detail::roundHalfAway;
    // A list with just its first marker has nothing to hit.
    if (markers.size() <= 1)
        return MarkerHitNone;
    // The cast rounds down: 3 pixels at scale 1 and 7 at scale 2.
    const int tolerance = static_cast<int>(3.5 * pixelScale);
    // With origin 1000, 0.01 pixels per frame and offset 10, frame 3000 lies at pixel 30.
    auto pixelOf = [&](double frame) {
        return roundHalfAway((frame - mapping.origin) * mapping.pixelsPerFrame + mapping.offset);
    };
    auto setHit = [&](FileMarker& m) {
        if (hit)
            *hit = &m;
    };
    // Points are tried before ranges; otherwise a range around a point would take the hit. The
    // window's end is exclusive, so a point exactly there is not hit.
    for (FileMarker& m : markers) {
        if (!m.visible || m.color == kMarkerCodeDescription || !m.isPoint())
            continue;
        if (m.range.start < window.start || m.range.start >= window.end)
            continue;
        const int px = pixelOf(m.range.start);
        if (std::abs(px - x) <= tolerance) {
            x = px;
            setHit(m);
            return MarkerHitPoint;
        }
    }
    // The first match in list order wins. Within one range the start is tested before the end, so
    // a range narrower than the tolerance reports its start.
    for (FileMarker& m : markers) {
        if (!m.visible || m.color == kMarkerCodeDescription || m.isPoint())
            continue;
        if (m.range.end <= window.start || m.range.start >= window.end)
            continue;
        // A take is caught just near its middle, with double the tolerance. Anywhere else the
        // search goes on, so markers listed after it can still be hit.
        if (m.kind() == MarkerKindTake) {
            const int middle = pixelOf(m.range.start + (m.range.end - m.range.start) * 0.5);
            if (std::abs(middle - x) <= 2 * tolerance) {
                x = middle;
                setHit(m);
                return MarkerHitTakeMiddle;
            }
            continue;
        }
        const int startPx = pixelOf(m.range.start);
        const int endPx = pixelOf(m.range.end);
        if (std::abs(startPx - x) <= tolerance) {
            x = startPx;
            setHit(m);
            return MarkerHitStart;
        }
        if (std::abs(endPx - x) <= tolerance) {
            x = endPx;
            setHit(m);
            return MarkerHitEnd;
        }
        if (x > startPx && x < endPx) {
            setHit(m);
            return MarkerHitInside;
        }
    }
    return MarkerHitNone;
}

// An unknown file gets a shared empty object, and no entry is added to the map.
const FileMarkerData::FileInfo& FileMarkerData::fileInfo(std::int64_t file) const
{
    static const FileInfo empty;
    const auto it = fileInfoMap.find(file);
    return it == fileInfoMap.end() ? empty : it->second;
}
