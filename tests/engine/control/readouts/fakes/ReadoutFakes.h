// Fakes of the read-outs' sources: a window with settable position, selection, spectrum and
// pitch answers, an engine with a settable long-term-average list, an export processor that keeps
// what it is given and a view that counts the documents it receives.
#pragma once

#include "engine/control/readouts/AnalysisSources.h"
#include "engine/control/readouts/AnalysisViewBase.h"
#include "foundation/FrameNumberFormatter.h"
#include "options-gui/BrisantoGraphOptions.h"

#include <map>
#include <string>
#include <vector>

namespace ReadoutFakes {

// Stands in for the window, its pitch track, the engine, the export processor and the view, with
// public fields that a test sets or reads. The engine hands out a session pointer it does not own,
// and the session hands out its own pitch fake. Answers about pitch, vibrato and EGG ignore the
// frame or range asked for, so several marker sections of one document show the same numbers.
// Calls that would change something outside are counted or stored.
class FakePitch : public AnalysisPitchSource
{
public:
    bool pitchAtFrame(int, double* p, double* m) override
    {
        *p = pitch;
        *m = mean;
        // Both outputs are written before a missing pitch is reported, so the mean stays available
        // when the pitch is 0.
        return pitch > 0.0;
    }
    double meanPitch(const FrameRange&) override { return rangeMean; }
    bool vibratoAt(int, double* r, double* e, bool) override
    {
        // Without cycles the outputs stay untouched. With cycles the answer is true even for a
        // rate of 0, which lets a test tell "no cycles" from "no value here".
        if (!hasCycles)
            return false;
        *r = rate;
        *e = extent;
        return true;
    }
    VibratoStatisticsValues vibratoStatistics(const FrameRange&) override { return statistics; }
    bool vibratoSegmentAt(int, FrameRange* s) override
    {
        *s = segment;
        return !segment.isEmpty();
    }

    double pitch = 0.0;
    double mean = 0.0;
    double rangeMean = 0.0;
    bool hasCycles = false;
    double rate = 0.0;
    double extent = 0.0;
    VibratoStatisticsValues statistics;
    FrameRange segment{0, 0};
};

// A window described by plain fields, with defaults for a 16 kHz file and the cursor at 1 s.
class FakeSession : public AnalysisSessionSource
{
public:
    QString title() const override { return name; }
    int windowSerialNumber() const override { return serial; }
    int cursorFrame() const override { return cursor; }
    int hoverFrame() const override { return hover; }
    void clearHoverPosition() override { hover = -1; }
    // Times follow from this: at 16000 frames a second, frame 24000 lies at 1.5 s.
    double frameDuration() const override { return 1.0 / rate; }
    const FrameNumberFormatter& timeFormat() const override { return formatter; }
    FrameRange selection() const override { return selected; }
    FrameRange ltasRange() const override { return ltas; }
    // Null stands for a window without a spectrum; otherwise the pointer refers to the fake's own
    // field and lives as long as the fake.
    const SpectrumResult* shortTermSpectrum() override { return hasSpectrum ? &spectrum : nullptr; }
    FFTPointsBase frequencyGrid() const override { return grid; }
    AnalysisPitchSource* pitchSource() override { return &pitchTrack; }
    bool hasShortTermWaveViewModel() const override { return hasEgg; }
    EggReadoutValues eggValues(int) override { return egg; }
    void repaintMainView() override { ++repaints; }

    QString name = QStringLiteral("take.wav");
    // An average entry counts as this window's own when it carries the same number.
    int serial = 7;
    int cursor = 16000;
    // -1 means that the pointer is not over the window, the same value that clearHoverPosition()
    // sets.
    int hover = -1;
    double rate = 16000.0;
    FrameNumberFormatter formatter;
    FrameRange selected{0, 0};
    FrameRange ltas{0, 0};
    bool hasSpectrum = false;
    SpectrumResult spectrum;
    FFTPointsBase grid;
    FakePitch pitchTrack;
    bool hasEgg = false;
    EggReadoutValues egg;
    int repaints = 0;
};

// An engine that answers from fields and records the requests made to it.
class FakeEngine : public AnalysisEngineSource
{
public:
    FakeEngine()
        : opts(false)
    {
    }
    AnalysisSessionSource* currentSession() override { return current; }
    int fileSessionCount() const override { return sessions; }
    Options::BrisantoGraphOptions& options() override { return opts; }
    const Options::AmbitusData* voiceRanges() const override { return ranges; }
    void copyAverageEntries(std::vector<AnalysisAverageEntry>& entries) override
    {
        ++copies;
        // Assignment replaces whatever the caller's list held before.
        entries = averages;
    }
    void updateViews() override { ++viewUpdates; }
    void requestUpdate(EngineUpdateLevel level) override { requestedLevels.push_back(level); }
    void setSelection(const FrameRange& range) override { selections.push_back(range); }

    // A marker entry averaging frames [start, end) at index j (the list grows as needed).
    AnalysisAverageEntry& addEntry(std::size_t j, bool marker, const std::wstring& name, FrameRange range)
    {
        // Growing the vector can move its elements, so a reference returned earlier must not be
        // used after a later call with a higher index.
        if (averages.size() <= j)
            averages.resize(j + 1);
        AnalysisAverageEntry& e = averages[j];
        // A reused slot gets these fields anew, but its window serial number stays as it was.
        e.valid = true;
        e.hasMarker = marker;
        e.markerName = name;
        e.hasResult = true;
        e.result.sampleRange = range;
        return e;
    }

    // Not owned; null means that no window is open.
    AnalysisSessionSource* current = nullptr;
    const Options::AmbitusData* ranges = nullptr;
    int sessions = 1;
    Options::BrisantoGraphOptions opts;
    // Slot 0 exists from the start and the tests leave it alone; their entries begin at index 1.
    std::vector<AnalysisAverageEntry> averages{1};
    int copies = 0;
    int viewUpdates = 0;
    std::vector<EngineUpdateLevel> requestedLevels;
    std::vector<FrameRange> selections;
};

// Keeps exported items by list index, so a test can see which indexes were opened and which were
// skipped.
class FakeProcessor : public AnalysisExportProcessor
{
public:
    struct Item
    {
        std::string name;
        double value;
        int kind;
    };
    void useItemList(int index) override
    {
        // Opening index 3 in an empty processor creates four lists but marks only the last as
        // used.
        if (static_cast<int>(lists.size()) <= index)
            lists.resize(static_cast<std::size_t>(index) + 1);
        lists[static_cast<std::size_t>(index)].used = true;
    }
    void addItem(int index, const QByteArray& name, double value, int kind) override
    {
        // at() throws for an index beyond the lists, so useItemList() has to come before the first
        // item of a list.
        lists.at(static_cast<std::size_t>(index)).items.push_back({name.toStdString(), value, kind});
    }
    struct List
    {
        bool used = false;
        std::vector<Item> items;
    };
    std::vector<List> lists;
};

// Keeps the latest document and counts how many arrived; it reports itself as showing unless a
// test says otherwise.
class FakeView : public AnalysisViewBase
{
public:
    bool isShowing() const override { return showing; }
    void setAnalysisText(const QString& html) override
    {
        ++texts;
        last = html;
    }
    bool showing = true;
    int texts = 0;
    QString last;
};

} // namespace ReadoutFakes
