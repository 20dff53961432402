// What the read-outs need of the program around them, as small interfaces: the engine (current
// window, the number of windows, the options, a copy of the long-term-average results), one
// window's session (position, selection, short-term spectrum, time format, EGG values) and its
// pitch track. EngineAnalysisSources implements them over the real engine; tests give fakes.
// All operations are for the GUI thread.
#pragma once

#include "engine/signal/analysis/Analyzer.h"
#include "engine/signal/dsp/FrameRange.h"
#include "engine/control/facade/UpdateLevels.h"
#include "engine/signal/frames/FreqViewModelSpectrum.h"

#include <QString>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class FileSession;
class FrameNumberFormatter;
namespace Options {
class AmbitusData;
class BrisantoGraphOptions;
}

// The vibrato statistics of a range: rate (Hz), extent (cents), jitter and shimmer (percent).
// Jitter and shimmer are -1 when they could not be computed.
struct VibratoStatisticsValues
{
    double rate = 0.0;
    double extent = 0.0;
    double jitter = -1.0;
    double shimmer = -1.0;
};

// The queries the read-outs make of a window's pitch track.
class AnalysisPitchSource
{
public:
    virtual ~AnalysisPitchSource() = default;
    // Pitch and mean pitch (Hz) at a frame; false without writing when the frame lies beyond the
    // track, else whether the pitch is above 0.
    virtual bool pitchAtFrame(int frame, double* pitch, double* meanPitch) = 0;
    // The mean pitch over the valid slices of the range; 0 when there are none.
    virtual double meanPitch(const FrameRange& frames) = 0;
    // False when the track has no vibrato cycles; else rate (Hz) and extent (cents) of the cycle
    // at the frame, 0 and 0 between cycles. remember makes it the highlighted cycle.
    virtual bool vibratoAt(int frame, double* rate, double* extent, bool remember) = 0;
    // The statistics of a range; with a mean pitch of 0 rate and extent 0, jitter and shimmer -1.
    virtual VibratoStatisticsValues vibratoStatistics(const FrameRange& frames) = 0;
    // The largest continuous vibrato segment that contains the frame, as frames.
    virtual bool vibratoSegmentAt(int frame, FrameRange* segment) = 0;
};

// The EGG measures of the glottal cycle at a position.
struct EggReadoutValues
{
    int cycleLength = 0; // samples; 0 when there is no valid cycle
    double contactQuotient = 0.0;
    double deggMaximum = 0.0; // slopes (tangents)
    double deggMinimum = 0.0;
};

// One window's session as the read-outs see it.
class AnalysisSessionSource
{
public:
    virtual ~AnalysisSessionSource() = default;
    // The title of the window (file name, with the window number when the file has several).
    virtual QString title() const = 0;
    virtual int windowSerialNumber() const = 0;
    virtual int cursorFrame() const = 0;
    // The hover position of the frequency view; below 0 when none.
    virtual int hoverFrame() const = 0;
    virtual void clearHoverPosition() = 0;
    virtual double frameDuration() const = 0;
    virtual const FrameNumberFormatter& timeFormat() const = 0;
    virtual FrameRange selection() const = 0;
    // The range of the window's own long-term-average request; empty when none.
    virtual FrameRange ltasRange() const = 0;
    // The current short-term spectrum, or null when there is none. Read as it stands.
    virtual const SpectrumResult* shortTermSpectrum() = 0;
    // The frequency grid of the window's spectrum analyser.
    virtual FFTPointsBase frequencyGrid() const = 0;
    // Null when the window has no pitch track.
    virtual AnalysisPitchSource* pitchSource() = 0;
    virtual bool hasShortTermWaveViewModel() const = 0;
    // Brings the short-term waveform model to the position and reads its EGG measures.
    virtual EggReadoutValues eggValues(int position) = 0;
    // Asks the window's document view, when it has one, to repaint.
    virtual void repaintMainView() = 0;
};

// A copy of one entry of the long-term-average result list, taken under the worker's mutex.
struct AnalysisAverageEntry
{
    bool valid = false;
    bool hasMarker = false;
    int windowSerialNumber = -1;
    std::wstring markerName;
    bool hasResult = false;
    SpectrumResult result;
};

// The engine as the read-outs and the panel see it.
class AnalysisEngineSource
{
public:
    virtual ~AnalysisEngineSource() = default;
    // The current window, or null. The same window answers the same object while it is open.
    virtual AnalysisSessionSource* currentSession() = 0;
    virtual int fileSessionCount() const = 0;
    // The object that stands for an engine session (made on first use), or null for none.
    virtual AnalysisSessionSource* sessionSourceFor(FileSession* session) { (void)session; return nullptr; }
    // The same, but never made: null when the session has none yet.
    virtual AnalysisSessionSource* existingSessionSourceFor(FileSession* session) { (void)session; return nullptr; }
    // The session is closing: its object goes after this call.
    virtual void forgetSession(FileSession* session) { (void)session; }
    virtual Options::BrisantoGraphOptions& options() = 0;
    // The voice-range profile in use, or null.
    virtual const Options::AmbitusData* voiceRanges() const = 0;
    // Copies the long-term-average result list (entry 0 the file's own average) under the
    // worker's mutex into entries; nothing else is done while the mutex is held.
    virtual void copyAverageEntries(std::vector<AnalysisAverageEntry>& entries) = 0;
    // Brings the views up to date.
    virtual void updateViews() = 0;
    // An update request of a level to every window.
    virtual void requestUpdate(EngineUpdateLevel level) = 0;
    // Makes the range the current window's selection and brings it into view.
    virtual void setSelection(const FrameRange& range) = 0;
};

// The data export's processor as the read-outs hand it their values: per range section one list
// of items (name, value, number-format kind).
class AnalysisExportProcessor
{
public:
    virtual ~AnalysisExportProcessor() = default;
    // Makes sure item list index exists (growing the lists) and marks it used.
    virtual void useItemList(int index) = 0;
    virtual void addItem(int index, const QByteArray& name, double value, int formatKind) = 0;
};

// The workbook the data export writes, as the read-outs that add sheets of their own see it.
// Sheets and formats are small handles the workbook hands out; -1 stands for none (a sheet the
// workbook refused, a cell without a format). Texts are UTF-8; colours are 0xRRGGBB. GUI thread.
struct AnalysisExportCellStyle
{
    bool bold = false;
    bool italic = false;
    bool subscript = false;
    bool alignRight = false;
    std::int32_t background = -1; // -1: none
    std::int32_t fontColour = -1;  // -1: automatic
    std::string numberFormat;     // empty: General
};

class AnalysisExportWorkbook
{
public:
    virtual ~AnalysisExportWorkbook() = default;
    virtual int addWorksheet(const QString& name) = 0;
    virtual int addFormat(const AnalysisExportCellStyle& style) = 0;
    // The export's shared formats: bold, a value-format kind (0-7), a number-format text.
    virtual int boldFormat() = 0;
    virtual int valueFormat(int kind) = 0;
    virtual int formatFor(const std::string& numberFormat) = 0;
    // The export's header block of a sheet; answers the first free row.
    virtual int writeHeader(int sheet, const QString& title, bool includeEmpty) = 0;
    virtual void writeString(int sheet, int row, int column, const std::string& text, int format) = 0;
    virtual void writeNumber(int sheet, int row, int column, double value, int format) = 0;
    // Fragments of (text, format); the cell itself takes cellFormat.
    virtual void writeRichString(int sheet, int row, int column,
                                 const std::vector<std::pair<std::string, int>>& fragments, int cellFormat) = 0;
    virtual void mergeRange(int sheet, int firstRow, int firstColumn, int lastRow, int lastColumn,
                            const std::string& text, int format) = 0;
    virtual void setColumn(int sheet, int firstColumn, int lastColumn, double width, int format) = 0;
};
