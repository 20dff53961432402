#pragma once
// The EGG history reuses the spectrogram machinery: its model is a spectrogram model whose
// analyser hands each sample window to a short-term wavegram model and copies that model's
// results into the column.
// - EggFileManagerProxy: a data source in front of the file manager that always delivers every
//   channel of a frame, so the analyser sees sound and EGG together (a mono file's one channel is
//   both).
// - EggHistoryAnalyzer: the analyser of the EGG history model.
// Both run on the EGG history update thread; the proxy's reads take the file manager's lock.

#include "engine/signal/analysis/Analyzer.h"
#include "engine/store/audio/WaveViewModelDataSource.h"

#include <algorithm>
#include <memory>

namespace Options {
class AnalyzerData;
class QMOptions;
class EggDisplaySettings;
} // namespace Options

class EggFileManagerProxy : public WaveViewModelDataSource
{
public:
    explicit EggFileManagerProxy(WaveViewModelDataSource* fileManager) : source_(fileManager) {}

    int frameCount() override { return source_->frameCount(); }
    int mapFrame(int frame) override { return source_->mapFrame(frame); }
    int channelCount() override { return source_->channelCount(); }
    // The values per frame that readFrames delivers: a mono file has only one to give, and a
    // reader that stepped by two would take its windows from the wrong frames.
    int secondChannelCount() override { return std::clamp(source_->channelCount(), 1, 2); }
    ChannelFormat channelFormat() override { return source_->channelFormat(); }
    // Every channel of each frame, interleaved, whatever the caller asked.
    void readFrames(float* buffer, int start, int count, bool oneValuePerFrame, bool otherChannel) override
    {
        (void)oneValuePerFrame;
        (void)otherChannel;
        source_->readFrames(buffer, start, count, false, false);
    }
    int sampleRate() override { return source_->sampleRate(); }
    bool isValid() override { return true; }
    bool tailFlag() override { return true; }
    bool isRecording() const { return false; }

private:
    WaveViewModelDataSource* source_;
};

// What the EGG history analyser needs of the short-term wavegram model. Called on the EGG history
// update thread only.
class EggWindowModel
{
public:
    virtual ~EggWindowModel() = default;
    // Sizes everything for the rate and the analysis, EGG and EGG display settings.
    virtual void initialise(int sampleRate, const Options::AnalyzerData& analyzer, const Options::QMOptions& egg,
                            const Options::EggDisplaySettings& display) = 0;
    // Frames of the window the model analyses (0 before initialise).
    virtual int windowLength() const = 0;
    // Takes a window of frames (two interleaved channels, or one).
    virtual void loadWindow(const float* samples, int frames, int channels) = 0;
    // The frame the cycle is analysed at.
    virtual void setAnalysisPosition(int frame) = 0;
    // True when a cycle was found.
    virtual bool analyse() = 0;
    // The main measurement and three further results of the last analysis: the contact quotient
    // (0 without an opening instant), then the closing and opening instants as positions in the
    // cycle, -1 at its start and 1 at its end (0 for an instant not found).
    virtual double mainMeasurement() const = 0;
    virtual void results(float out[3]) const = 0;
    // The two outputs (EGG and dEGG wavegram columns): enabled flag, values.
    virtual bool outputEnabled(int which) const = 0;
    virtual int outputSize(int which) const = 0;
    virtual const float* output(int which) const = 0;
    virtual void setOutputSizes(int first, int second) = 0;
};

class EggHistoryAnalyzer : public Analyzer
{
public:
    static constexpr int kRecordValues = 4;

    explicit EggHistoryAnalyzer(std::unique_ptr<EggWindowModel> model) : model_(std::move(model)) {}

    // One column: the result record (main measurement, contact quotient, dEGG maximum and
    // minimum) in out[0..4), then the values of the model's enabled outputs; all zero when the
    // window holds no cycle. The request's range is the window's frames.
    void analyze(const float* samples, float* out, SpectrogramColumnRequest& request) override;
    // The model's initialise, with the arguments unchanged (GUI thread, update threads stopped).
    void initialize(int sampleRate, const Options::AnalyzerData& analyzer, const Options::QMOptions& egg,
                    const Options::EggDisplaySettings& display);
    // Frames per analysed window: the hop the EGG history's input starts with and its frame length.
    int hopSize() const { return model_->windowLength(); }
    // Sizes the model's outputs (0 for an output that is not enabled).
    void setOutputSizes(int first, int second);
    // Values per column: the record and both outputs.
    int columnLength() const;

    EggWindowModel* model() { return model_.get(); }

private:
    std::unique_ptr<EggWindowModel> model_;
};
