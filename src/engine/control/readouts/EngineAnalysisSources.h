// The read-outs' view of the real engine: the current document window, its pitch track and
// spectrum, and a copy of the long-term-average results taken under the worker's mutex.
// GUI thread only.
#pragma once

#include "engine/control/readouts/AnalysisSources.h"

#include <map>
#include <memory>

class AppEngine;
class FileSession;

class FileSessionAnalysisSource : public AnalysisSessionSource, public AnalysisPitchSource
{
public:
    explicit FileSessionAnalysisSource(FileSession* session);

    // AnalysisSessionSource
    QString title() const override;
    int windowSerialNumber() const override;
    int cursorFrame() const override;
    int hoverFrame() const override;
    void clearHoverPosition() override;
    double frameDuration() const override;
    const FrameNumberFormatter& timeFormat() const override;
    FrameRange selection() const override;
    FrameRange ltasRange() const override;
    const SpectrumResult* shortTermSpectrum() override;
    FFTPointsBase frequencyGrid() const override;
    AnalysisPitchSource* pitchSource() override;
    // The window's short-term waveform model, while its layout shows the short-term panes (an
    // EGG recording); the read-out writes nothing without one.
    bool hasShortTermWaveViewModel() const override;
    // The model brought up to date at its own position (the cursor, which the window's update
    // hub gives it): the current cycle's length, contact quotient and dEGG slopes.
    EggReadoutValues eggValues(int position) override;
    void repaintMainView() override;

    // AnalysisPitchSource
    bool pitchAtFrame(int frame, double* pitch, double* meanPitch) override;
    double meanPitch(const FrameRange& frames) override;
    bool vibratoAt(int frame, double* rate, double* extent, bool remember) override;
    VibratoStatisticsValues vibratoStatistics(const FrameRange& frames) override;
    bool vibratoSegmentAt(int frame, FrameRange* segment) override;

    FileSession* session;
};

class EngineAnalysisSources : public AnalysisEngineSource
{
public:
    // Not owned; outlives this object.
    explicit EngineAnalysisSources(AppEngine* engine);
    ~EngineAnalysisSources() override;

    AnalysisSessionSource* currentSession() override;
    int fileSessionCount() const override;
    AnalysisSessionSource* sessionSourceFor(FileSession* session) override;
    AnalysisSessionSource* existingSessionSourceFor(FileSession* session) override;
    Options::BrisantoGraphOptions& options() override;
    const Options::AmbitusData* voiceRanges() const override { return ranges; }
    void copyAverageEntries(std::vector<AnalysisAverageEntry>& entries) override;
    void updateViews() override;
    void requestUpdate(EngineUpdateLevel level) override;
    void setSelection(const FrameRange& range) override;

    // The voice-range profile the planetary tones use; not owned, may be null.
    void setVoiceRanges(const Options::AmbitusData* profile) { ranges = profile; }
    // Forgets the object of a session that is going away.
    void forgetSession(FileSession* session) override;

private:
    AppEngine* engine;
    const Options::AmbitusData* ranges = nullptr;
    std::map<FileSession*, std::unique_ptr<FileSessionAnalysisSource>> sources;
};
