// Changes and questions that reach every open session. A visitor is made on the stack, run once
// over the engine's sessions (current first, then the others in list order) and dropped; a query
// stops at the first session that answers true. GUI thread.
#pragma once

#include <cstdint>
#include <string>

class FileMarkerData;
class FileSession;
class FreqViewRangeListener;
class LinLogConverter;
class RulerData;
class SliderData;

// One session of a run.
class FileSessionVisitor
{
public:
    virtual ~FileSessionVisitor() = default;
    // True: found (queries stop the run).
    virtual bool visit(FileSession& session) = 0;
};

class FileSessionOperation : public FileSessionVisitor
{
public:
    bool visit(FileSession& session) final
    {
        apply(session);
        return false;
    }
    virtual void apply(FileSession& session) = 0;
};

class FileSessionQueryOperation : public FileSessionVisitor
{
};

namespace FileSessionOperations {

class AddFreqViewRangeListener : public FileSessionOperation
{
public:
    explicit AddFreqViewRangeListener(FreqViewRangeListener* listener) : listener(listener) {}
    void apply(FileSession& session) override;
    FreqViewRangeListener* listener;
};

class RemoveFreqViewRangeListener : public FileSessionOperation
{
public:
    explicit RemoveFreqViewRangeListener(FreqViewRangeListener* listener) : listener(listener) {}
    void apply(FileSession& session) override;
    FreqViewRangeListener* listener;
};

class ApplyMarkerVisibility : public FileSessionOperation
{
public:
    void apply(FileSession& session) override;
};

// Resets the file manager under its lock (files closed, edit list and history cleared).
class CloseAllFiles : public FileSessionOperation
{
public:
    void apply(FileSession& session) override;
};

class CommitChangesAndUpdateViews : public FileSessionOperation
{
public:
    void apply(FileSession& session) override;
};

class CommitFrequencyRangeChange : public FileSessionOperation
{
public:
    explicit CommitFrequencyRangeChange(const LinLogConverter& converter) : converter(converter) {}
    void apply(FileSession& session) override;
    const LinLogConverter& converter;
};

class CommitScaleChange : public FileSessionOperation
{
public:
    explicit CommitScaleChange(const LinLogConverter& converter) : converter(converter) {}
    void apply(FileSession& session) override;
    const LinLogConverter& converter;
};

class CommitSliderChange : public FileSessionOperation
{
public:
    explicit CommitSliderChange(const SliderData& sliders) : sliders(sliders) {}
    void apply(FileSession& session) override;
    const SliderData& sliders;
};

class CommitTransparencyChange : public FileSessionOperation
{
public:
    CommitTransparencyChange(double a, double b) : a(a), b(b) {}
    void apply(FileSession& session) override;
    double a;
    double b;
};

class DeselectAllMarkers : public FileSessionOperation
{
public:
    void apply(FileSession& session) override;
};

class EnableSpectrum : public FileSessionOperation
{
public:
    explicit EnableSpectrum(bool enable) : enable(enable) {}
    void apply(FileSession& session) override;
    bool enable;
};

// Collects the markers of every open file into target (cleared first).
class GetFileMarkers : public FileSessionOperation
{
public:
    explicit GetFileMarkers(FileMarkerData& target);
    void apply(FileSession& session) override;
    FileMarkerData& target;
};

class InitializeAnalyzer : public FileSessionOperation
{
public:
    void apply(FileSession& session) override;
};

class InvalidateViewLayout : public FileSessionOperation
{
public:
    void apply(FileSession& session) override;
};

class LTASReadyCommand : public FileSessionOperation
{
public:
    void apply(FileSession& session) override;
};

// Whether a session's file manager has the path open; result: that window's serial number.
class MatchesFileName : public FileSessionQueryOperation
{
public:
    explicit MatchesFileName(const std::wstring& path) : path(path) {}
    bool visit(FileSession& session) override;
    std::wstring path;
    int windowSerialNumber = 0;
};

class ResetCopyCommand : public FileSessionOperation
{
public:
    void apply(FileSession& session) override;
};

class ResetUseHoverCursor : public FileSessionOperation
{
public:
    void apply(FileSession& session) override;
};

class SetUseHoverCursor : public FileSessionOperation
{
public:
    void apply(FileSession& session) override;
};

class SaveCacheFiles : public FileSessionOperation
{
public:
    void apply(FileSession& session) override;
};

// True when the window's view reports that closing must be aborted.
class SaveModifiedOrAbortClosing : public FileSessionQueryOperation
{
public:
    bool visit(FileSession& session) override;
};

class SaveTempMarkers : public FileSessionOperation
{
public:
    void apply(FileSession& session) override;
};

class SetIsRecording : public FileSessionOperation
{
public:
    explicit SetIsRecording(bool recording) : recording(recording) {}
    void apply(FileSession& session) override;
    bool recording;
};

// The window's sliders sound (or stop sounding) their selected frequencies.
class SetPlaySelectedFrequencies : public FileSessionOperation
{
public:
    explicit SetPlaySelectedFrequencies(bool on) : on(on) {}
    void apply(FileSession& session) override;
    bool on;
};

// The window's sliders forget their selected tones.
class DeselectAllTones : public FileSessionOperation
{
public:
    void apply(FileSession& session) override;
};

// At the end of the program: each window's update threads, within the devices' shutdown deadline.
class StopAllThreads : public FileSessionOperation
{
public:
    void apply(FileSession& session) override;
};

// The window's frequency rulers become a copy of the given ones (the rulers shared across
// windows).
class CommitRulerChange : public FileSessionOperation
{
public:
    explicit CommitRulerChange(const RulerData& rulers) : rulers(rulers) {}
    void apply(FileSession& session) override;
    const RulerData& rulers;
};

} // namespace FileSessionOperations
