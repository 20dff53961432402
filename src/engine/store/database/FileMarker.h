// File markers: a described point or stretch of a recording with a colour code that also carries
// the marker's kind, the marker list of one file (or of search results over several files), and
// the "FileMarkers" XML envelope stored with a file in the marker database. GUI thread only.
#pragma once

#include "engine/store/database/TimeRulerMarker.h"
#include "options/ColourValues.h"
#include "engine/signal/dsp/FrameRange.h"
#include "foundation/LoadableFromXML.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class TempIdProvider;
class FileMarkerDBXMLContent;

// Marker kinds, decoded from the colour code.
enum FileMarkerKind : int
{
    MarkerKindRange = 0,
    MarkerKindTake = 1,
    MarkerKindDescription = 2,
    MarkerKindFixed3 = 3,
    MarkerKindFixed4 = 4,
    MarkerKindPoint = 5,
};

// Colour codes with a meaning of their own.
inline constexpr std::int32_t kMarkerCodeDescription = -2;
inline constexpr std::int32_t kMarkerCodeFixed3 = -3;
inline constexpr std::int32_t kMarkerCodeFixed4 = -4;
// Asked of FileMarkerData::addMarker: an automatic colour for a take or an ordinary marker.
inline constexpr std::int32_t kMarkerCodeAutoTake = -5;
inline constexpr std::int32_t kMarkerCodeAuto = -1;
// Asked of SessionEditor::addMarker: an automatic colour over five seconds on either side of the cursor.
inline constexpr std::int32_t kMarkerCodeAutoAroundCursor = -6;

// (kind, RGB) of a colour code; RGB with red in the lowest byte.
std::pair<int, std::uint32_t> decodeMarkerColor(std::int32_t code, bool isPoint);
bool isSpecialKind(int kind);
// 0, 1, 2 for the special kinds 2, 3, 4; -1 for every other kind.
int specialKindIndex(int kind);
// Golden-ratio hues for automatically coloured markers; the RGB value is the HSL colour converted
// and rounded as QColor converts it, so that stored colour codes stay what they were.
std::uint32_t generatedMarkerColor(int n, int kind);
HslaF generatedMarkerHsl(int n, int kind);
std::uint32_t highlightMarkerColor(std::uint32_t rgb, bool selected, double lightnessFactor,
                                   double saturationFactor);
// Whether the "types" mask of the marker search settings shows a marker kind: kind 0 needs bit 1,
// kind 5 bit 2, kind 1 bit 4; every other kind passes.
bool markerTypeMaskShows(int typesMask, int kind);

// The editable copy of a marker that commands, the marker editor and the database exchange.
struct FileMarkerProperties
{
    std::int64_t id = 0;
    std::int64_t fileId = 0;
    std::wstring text;
    FrameRange range;
    std::int32_t color = 0;
    bool selected = false;
    bool compare = false;
    std::int32_t traceIndex = -1;
    std::int32_t peakPos = -1;
    float peakDistance = -1.0f;
    float peakFreq = 0.0f;
    float peakInt = 0.0f;

    // Same text, RGB and kind (a point giving kind 5).
    bool matchesLook(const std::wstring& otherText, std::uint32_t rgb, int kind) const;
    void setStoredIds(std::int64_t newId, std::int64_t newFileId);
};

using FileMarkerSnapshot = std::vector<FileMarkerProperties>;

class FileMarker : public TimeRulerMarker
{
public:
    FileMarker();
    explicit FileMarker(const FileMarkerProperties& properties);
    // The colour and kind applied by setColorAndKind; the text through setText.
    FileMarker(const FrameRange& range, std::int64_t fileId, std::int64_t id, const std::wstring& text,
               std::int32_t rgb, int kind, bool selected);
    // A copy of other under another file id.
    FileMarker(const FileMarker& other, std::int64_t newFileId);
    FileMarker(const FileMarker& other) = default;
    FileMarker& operator=(const FileMarker& other) = default;
    ~FileMarker() override = default;

    // With the colour code stored as it is.
    static FileMarker withRawColor(const FrameRange& range, std::int64_t fileId, std::int64_t id,
                                   const std::wstring& text, std::int32_t code, bool selected);

    // TimeRulerMarker
    int setRange(const FrameRange& newRange, bool notify) override;
    void changed() override {}
    FrameRange getRange() const override { return range; }
    FrameRange secondRange() const override { return FrameRange(); }
    void centerOn(std::int32_t, std::int32_t) override {}

    FileMarkerProperties getProperties() const;
    void setProperties(const FileMarkerProperties& properties);
    // Kind 2 gives code -2; a non-negative RGB gives kind << 24 | RGB; a negative code stays.
    void setColorAndKind(std::int32_t rgb, int kind);
    void setText(const std::wstring& newText);

    bool isPoint() const { return range.start == range.end; }
    int kind() const { return decodeMarkerColor(color, isPoint()).first; }
    std::uint32_t rgbColor() const { return decodeMarkerColor(color, isPoint()).second; }
    bool isEmptyDescription() const { return color == kMarkerCodeDescription && text.empty(); }
    bool hasPeak() const { return peakPos >= 0; }

    // Absorbs other: the union of both ranges, other's text on a new line, other's peak when it
    // has one and this has none or a weaker one.
    void merge(const FileMarker& other);

    // Element "Marker": text content and attributes.
    void readFromNode(AdvXMLParser::Element* element);
    void writeToNode(AdvXMLParser::Element* element) const;

    // Same range, text, peak values, kind and RGB.
    bool operator==(const FileMarker& other) const;
    // Start ascending, then the longer first, then the larger kind first.
    bool sortsBefore(const FileMarker& other) const;

    std::int64_t fileId = 0;
    std::int64_t id = 0;
    std::wstring text;
    std::wstring title;
    std::wstring number;
    FrameRange range;
    std::int32_t color = 0;
    bool selected = false;
    bool compare = false;
    bool visible = true;
    std::int32_t traceIndex = -1;
    std::int32_t peakPos = -1;
    float peakDistance = -1.0f;
    float peakFreq = 0.0f;
    float peakInt = 0.0f;
};

// Results of FileMarkerData::hitTest.
enum MarkerHit : int
{
    MarkerHitNone = 0,
    MarkerHitInside = 1,
    MarkerHitStart = 2,
    MarkerHitEnd = 3,
    MarkerHitPoint = 5,
    MarkerHitTakeMiddle = 6,
};

// Frame to pixel: x = round((frame - origin) * pixelsPerFrame + offset).
struct MarkerPixelMapping
{
    double origin = 0.0;
    double pixelsPerFrame = 1.0;
    double offset = 0.0;
};

class FileMarkerData : public LoadableFromXML
{
public:
    struct FileInfo
    {
        std::wstring fullPath;
        std::wstring name;
        double secondsPerFrame = 0.0;
        std::int64_t frameCount = 0;
        // Display type of the duration: 0 seconds, 1 minutes, 2 hours.
        int timeFormat = 0;
        // The file is open in a session: its group starts expanded in the marker list, and
        // comparing one of its markers needs no opening.
        bool isOpen = false;
    };

    explicit FileMarkerData(TempIdProvider* idSource = nullptr);
    FileMarkerData(const FileMarkerData& other);
    FileMarkerData& operator=(const FileMarkerData& other);
    ~FileMarkerData() override;

    // Adds a marker over [t0, t1] seconds and answers its id. Codes -5 (take) and -1 (ordinary)
    // take an automatic colour. When a marker (index 1 or later) has exactly that range, nothing
    // is added: its id is answered and *added (when given) is false.
    std::int64_t addMarker(double t0, double t1, double secondsPerFrame, const std::wstring& text,
                           std::int32_t code, std::int64_t fileId, bool* added = nullptr);
    void addFromProperties(const FileMarkerProperties& properties);
    // A stored marker: the kind follows from the code and, for ordinary ranges, from the text.
    void addFromDatabase(std::int64_t fileId, std::int64_t id, const FrameRange& range, const std::wstring& text,
                         std::int32_t code);
    void appendFromList(const FileMarkerData& other, std::int64_t fileId);
    void mergeFrom(const FileMarkerData& other, bool append);
    void restore(const FileMarkerSnapshot& snapshot, std::int64_t fileId);
    FileMarkerSnapshot takeSnapshot() const;

    FileMarker* findMarker(std::int64_t id);
    const FileMarker* findMarker(std::int64_t id) const;
    bool removeMarker(std::int64_t id);
    bool removeSelected();
    bool mergeSelected();
    void clear();

    void selectOnly(std::int64_t id);
    void setSelected(std::int64_t id, bool selected);
    void setCompare(std::int64_t id, bool compare);
    void deselectAll();
    void selectNext(std::int32_t frame);
    void selectPrevious(std::int32_t frame);
    bool hasSelection(bool moreThanOne);

    void setTypeFilter(int typesMask) { typeFilter = typesMask; }
    void applyTypeFilter();
    // Sorts indices 1 and up; the file-description entry stays first.
    void sort();
    // Markers read from a sound file or a restore record may not fit the sound (a damaged file,
    // another program's writing): a reversed range is turned round, ranges are cut to [0, frames],
    // a marker with nothing inside the sound is dropped (the file description is only cut), and
    // one log line names what was done and where the markers came from. Answers the number of
    // markers changed or dropped.
    int fitToLength(std::int32_t frames, const std::wstring& origin);
    bool equals(const FileMarkerData& other) const;

    // Marker strips: what the pointer at x (snapped in place) hits within the frame window.
    int hitTest(const FrameRange& window, const MarkerPixelMapping& mapping, int& x, FileMarker** hit);
    int hitTest(const FrameRange& window, const MarkerPixelMapping& mapping, int& x, FileMarker** hit,
                double pixelScale);

    // Start frames of the takes and the last take's end (when above 0) into a boundary list
    // (clear, add, finish).
    template <typename Receiver>
    void takeBoundaries(Receiver& receiver) const
    {
        receiver.clear();
        std::int32_t lastEnd = 0;
        for (const FileMarker& m : markers) {
            if (m.kind() == MarkerKindTake) {
                receiver.add(m.range.start);
                lastEnd = m.range.end;
            }
        }
        if (lastEnd > 0)
            receiver.add(lastEnd);
        receiver.finish();
    }

    const FileInfo& fileInfo(std::int64_t fileId) const;
    void recordIdChange(std::int64_t oldId, std::int64_t newId) { idMap[oldId] = newId; }

    // LoadableFromXML: element "FileMarkers" with the envelope's attributes and one "Marker" each.
    void readFromNode(AdvXMLParser::Element* element) override;
    void writeToNode(AdvXMLParser::Element* element) override;
    std::wstring elementName() const override { return L"FileMarkers"; }
    void readMarkers(AdvXMLParser::Element* element);
    void writeMarkers(AdvXMLParser::Element* element) const;

    std::vector<FileMarker> markers;
    TempIdProvider* idSource = nullptr;
    FileMarkerDBXMLContent* envelope = nullptr;
    bool unchanged = true;
    bool selectionKnown = true;
    bool anySelected = false;
    std::map<std::int64_t, std::int64_t> idMap;
    // Ids of the stored markers of the list's file as the last load or save left them (sorted): a
    // save deletes only those of them that are no longer in the list. storedIdsKnown is false
    // after a failed load, and a save then deletes nothing.
    std::vector<std::int64_t> storedIds;
    bool storedIdsKnown = true;
    // While the stored ids are not known: the markers as the list got them (from the sound file or
    // a session record). The next save matches them with the stored markers, so that a marker
    // changed since then updates its stored original instead of joining it.
    std::vector<FileMarker> copiesOfStored;
    std::map<std::int64_t, FileInfo> fileInfoMap;
    std::int64_t currentId = 0;
    bool filterEnabled = false;
    // The "types" mask of the marker search settings; -1 when there is no filter.
    int typeFilter = -1;

private:
    std::int64_t newTempId();
    bool hiddenByFilter(int kind) const;
    int indexOf(std::int64_t id) const;
};

class FileMarkerDBXMLContent : public LoadableFromXML
{
public:
    // Links itself to list (which points back). With stamp: a new tag, this computer and now.
    explicit FileMarkerDBXMLContent(FileMarkerData* list = nullptr, bool stamp = false);
    ~FileMarkerDBXMLContent() override;
    FileMarkerDBXMLContent(const FileMarkerDBXMLContent&) = delete;
    FileMarkerDBXMLContent& operator=(const FileMarkerDBXMLContent&) = delete;

    // The attributes and, with a linked list, its markers.
    void readFromNode(AdvXMLParser::Element* element) override;
    void writeToNode(AdvXMLParser::Element* element) override;
    std::wstring elementName() const override { return L"FileMarkers"; }
    void readAttributes(AdvXMLParser::Element* element);
    void writeAttributes(AdvXMLParser::Element* element) const;

    FileMarkerData* list = nullptr;
    std::wstring tag;
    std::wstring computer;
    std::wstring user;
    std::int64_t saveTime = 0;
};
