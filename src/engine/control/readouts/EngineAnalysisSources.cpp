/*
 * Gives the statistics code its view of the engine: one wrapper per session answers for cursor,
 * spectrum, EGG and pitch, and the engine-wide object hands out the wrappers and copies the
 * long-term averages. A wrapper is made on first request and stays the same object until
 * forgetSession(). It holds a bare session pointer, so it must be forgotten before the session is
 * deleted. Average jobs are read under the job mutex and leave here as copies.
 */
#include "engine/control/readouts/EngineAnalysisSources.h"

#include "engine/control/facade/AppEngine.h"
#include "engine/control/facade/MainView.h"
#include "engine/signal/ltas/LTASManager.h"
#include "engine/signal/pitch/PitchCache.h"
#include "engine/control/session/FileSession.h"
#include "engine/control/viewmodel/FreqViewModelInput.h"
#include "engine/control/viewmodel/ShortTermWaveViewModel.h"
#include "engine/control/viewmodel/TimeRangeModel.h"

#include <QMutexLocker>

// ---- FileSessionAnalysisSource

FileSessionAnalysisSource::FileSessionAnalysisSource(FileSession* s)
    : session(s)
{
}

QString FileSessionAnalysisSource::title() const
{
    return session->title();
}

int FileSessionAnalysisSource::windowSerialNumber() const
{
    return session->windowSerialNumber();
}

int FileSessionAnalysisSource::cursorFrame() const
{
    return session->cursor();
}

int FileSessionAnalysisSource::hoverFrame() const
{
    return session->freqViewModelInput().hoverSample;
}

void FileSessionAnalysisSource::clearHoverPosition()
{
    // -1 stands for no hover position; refresh() takes the hover frame only from 0 up.
    session->freqViewModelInput().setHoverSample(-1);
}

double FileSessionAnalysisSource::frameDuration() const
{
    return session->frameDuration();
}

const FrameNumberFormatter& FileSessionAnalysisSource::timeFormat() const
{
    return session->timeFormat();
}

FrameRange FileSessionAnalysisSource::selection() const
{
    return session->selection();
}

FrameRange FileSessionAnalysisSource::ltasRange() const
{
    LTASManager& ltas = session->appEngine()->ltasManager();
    QMutexLocker lock(&ltas.jobMutex());
    // The range is copied out while the mutex is held, so no job pointer leaves this method. A
    // missing or removed job gives an empty range, which refresh() reads as no average.
    const LTASJob* job = ltas.findJob(session->fileId(), 0, session->windowSerialNumber());
    return job && !job->removed ? job->range : FrameRange{0, 0};
}

const SpectrumResult* FileSessionAnalysisSource::shortTermSpectrum()
{
    return session->spectrumModel().frontBuffer();
}

FFTPointsBase FileSessionAnalysisSource::frequencyGrid() const
{
    FreqViewModelSpectrum& model = session->spectrumModel();
    // Until the model knows its bin count, the size of the front buffer's spectrum is used; the
    // sample rate falls back to the session's in the same way.
    int bins = model.binCount;
    if (bins <= 0)
        bins = static_cast<int>(model.frontBuffer()->spectrum.size());
    const double rate = model.sampleRate > 0.0 ? model.sampleRate : static_cast<double>(session->samplingRate());
    FFTPointsBase grid;
    // The size is passed as twice the number of bins, so 1024 bins give 2048. If bins or rate are
    // still not positive, the grid is returned as constructed.
    if (bins > 0 && rate > 0.0)
        grid.setSize(rate, 2 * bins);
    return grid;
}

AnalysisPitchSource* FileSessionAnalysisSource::pitchSource()
{
    // The wrapper is its own pitch source. The pitch and vibrato methods below use the cache
    // without testing it, so a caller must get a non-null result here first.
    return session->pitchCache() ? this : nullptr;
}

bool FileSessionAnalysisSource::hasShortTermWaveViewModel() const
{
    return session->hasShortTermWaveViewModel();
}

EggReadoutValues FileSessionAnalysisSource::eggValues(int position)
{
    (void)position;
    EggReadoutValues values;
    ShortTermWaveViewModel2* model = session->shortTermWaveViewModel();
    if (!model)
        return values;
    // The model is brought up to date before anything is read from it. With no cycle the quotient
    // and slopes are not filled in, and cycleLength tells the caller so.
    model->update();
    values.cycleLength = model->cycleLength();
    if (values.cycleLength > 0) {
        // A cycle without a contact quotient reports 0.0, which the read-out shows as 0.00.
        values.contactQuotient = model->hasContactQuotient() ? model->contactQuotient() : 0.0;
        values.deggMaximum = model->closingSlope();
        values.deggMinimum = model->openingSlope();
    }
    return values;
}

void FileSessionAnalysisSource::repaintMainView()
{
    if (MainView* view = session->mainView())
        view->commitChangesAndUpdateViews(false);
}

bool FileSessionAnalysisSource::pitchAtFrame(int frame, double* pitch, double* meanPitch)
{
    return session->pitchCache()->pitchAtFrame(frame, pitch, meanPitch);
}

double FileSessionAnalysisSource::meanPitch(const FrameRange& frames)
{
    return session->pitchCache()->meanPitch(frames);
}

bool FileSessionAnalysisSource::vibratoAt(int frame, double* rate, double* extent, bool remember)
{
    return session->pitchCache()->vibratoAtFrame(frame, rate, extent, remember);
}

VibratoStatisticsValues FileSessionAnalysisSource::vibratoStatistics(const FrameRange& frames)
{
    PitchCache* cache = session->pitchCache();
    // The analysis must come first: its results are read from the curve processor's members, not
    // from a return value. They are copied into v, so a later analysis of another range does not
    // change them.
    cache->analyseVibrato(frames);
    const PitchCurveProcessor& p = cache->curveProcessor();
    VibratoStatisticsValues v;
    v.rate = p.meanRate;
    v.extent = p.meanExtent;
    v.jitter = p.periodVariation;
    v.shimmer = p.extentVariation;
    return v;
}

bool FileSessionAnalysisSource::vibratoSegmentAt(int frame, FrameRange* segment)
{
    // The track converts between frames and its slices itself (half a frame and the hop).
    int range[2] = {0, 0};
    // On failure the caller's segment is left untouched.
    if (!session->pitchCache()->segmentAtFrame(frame, range))
        return false;
    *segment = FrameRange{range[0], range[1]};
    return true;
}

// ---- EngineAnalysisSources

EngineAnalysisSources::EngineAnalysisSources(AppEngine* e)
    : engine(e)
{
}

EngineAnalysisSources::~EngineAnalysisSources() = default;

AnalysisSessionSource* EngineAnalysisSources::currentSession()
{
    return sessionSourceFor(engine->currentFileSession());
}

int EngineAnalysisSources::fileSessionCount() const
{
    return engine->fileSessionCount();
}

AnalysisSessionSource* EngineAnalysisSources::sessionSourceFor(FileSession* session)
{
    if (!session)
        return nullptr;
    // The lookup adds an empty slot for a new session, filled just below. The null test above
    // keeps a null key out of the map.
    auto& slot = sources[session];
    if (!slot)
        slot = std::make_unique<FileSessionAnalysisSource>(session);
    return slot.get();
}

AnalysisSessionSource* EngineAnalysisSources::existingSessionSourceFor(FileSession* session)
{
    // Uses find() so that asking about a session does not create a wrapper for it.
    const auto it = sources.find(session);
    return it == sources.end() ? nullptr : it->second.get();
}

void EngineAnalysisSources::forgetSession(FileSession* session)
{
    // Deletes the wrapper, so pointers handed out for this session end here.
    sources.erase(session);
}

Options::BrisantoGraphOptions& EngineAnalysisSources::options()
{
    return engine->options();
}

void EngineAnalysisSources::copyAverageEntries(std::vector<AnalysisAverageEntry>& entries)
{
    LTASManager& ltas = engine->ltasManager();
    // Held to the end of the method, as the jobs and their front buffers are read throughout the
    // loop.
    QMutexLocker lock(&ltas.jobMutex());
    const int count = ltas.readyJobCount();
    entries.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        AnalysisAverageEntry& e = entries[static_cast<std::size_t>(i)];
        const LTASJobPtr& job = ltas.readyJob(i);
        // The caller's vector is reused between refreshes, so each entry is reset first; otherwise
        // the flags and spectrum of an earlier job could remain. A null job keeps its place as a
        // default entry, and entry i goes on matching ready job i.
        e = AnalysisAverageEntry();
        if (!job)
            continue;
        e.valid = !job->removed;
        e.hasMarker = job->markerId != 0;
        e.windowSerialNumber = job->windowSerial;
        e.markerName = job->name;
        if (job->model) {
            const SpectrumResult* front = job->model->acquireFrontBuffer();
            // An empty front buffer leaves hasResult unset, and writeRangeSection() then uses the
            // empty spectrum.
            if (front && !front->spectrum.empty()) {
                e.result = *front;
                e.hasResult = true;
            }
        }
    }
}

void EngineAnalysisSources::updateViews()
{
    engine->updateViews();
}

void EngineAnalysisSources::requestUpdate(EngineUpdateLevel level)
{
    engine->requestUpdate(level, false);
}

void EngineAnalysisSources::setSelection(const FrameRange& range)
{
    // Without a current session the request is dropped. The views are updated after the selection
    // is stored, so they can show the new range.
    if (FileSession* session = engine->currentFileSession()) {
        session->setSelection(range);
        engine->updateViews();
    }
}
