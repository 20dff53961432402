/*
 * Runs one window of a sound document: it creates, opens, restores and saves the document and sets
 * up the analysers and models that draw it. Windows on the same file share one implementation
 * object with the sound, markers, sliders and caches, while each has its own view data with range,
 * cursor, models and update threads. Opening and restoring both end in finishOpen, which sets up
 * the analysers, fills the caches and tells the engine. The update threads read the analysers and
 * column stores, so they are stopped before these are sized again.
 */
#include "engine/control/session/FileSession.h"

#include "engine/signal/analysis/GaussFilter.h"
#include "engine/signal/analysis/SpectralPeakFinder.h"
#include "engine/control/commands/CommandHistory.h"
#include "engine/control/commands/FileSessionCommandTarget.h"
#include "engine/control/commands/MarkerCommands.h"
#include "engine/store/database/CacheMediaDecoder.h"
#include "engine/store/database/MarkerDB.h"
#include "engine/store/database/TempIdProvider.h"
#include "engine/audio-io/devices/DeviceOptionsManager.h"
#include "engine/control/facade/AppEngine.h"
#include "engine/control/facade/AppEngineImplementation.h"
#include "engine/control/facade/MainApp.h"
#include "engine/control/facade/MainView.h"
#include "engine/control/facade/UpdateLevels.h"
#include "engine/signal/formant/FormantEstimator.h"
#include "engine/audio-io/playback/PlayerBase.h"
#include "engine/control/session/Animation.h"
#include "engine/control/session/FileSessionImplementation.h"
#include "engine/control/session/FileSessionViewData.h"
#include "engine/control/session/SelectionLTASRequest.h"
#include "engine/control/session/SettingsDocument.h"
#include "engine/control/viewmodel/EggHistory.h"
#include "engine/control/viewmodel/ShortTermWaveViewModel.h"
#include "engine/control/viewmodel/StreamFilterCache.h"
#include "foundation/Log.h"
#include "foundation/XmlParser.h"
#include "options/AnalyzerDisplayMode.h"
#include "options/AnalyzerDisplayType.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/OvertoneSlider.h"
#include "options/ToneGeneratorOptions.h"

#include <QDateTime>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace FileSessionDetail {

// Can be null, so callers test it before use and go on without stored markers.
MarkerDB* markerDatabase(const FileSessionImplementation& impl)
{
    return impl.engineImpl->markerDB();
}

// Qt gives the thread's handle as an opaque type; it is turned into a number for the log line of
// openFile.
unsigned long long currentThreadNumber()
{
    return static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(QThread::currentThreadId()));
}

std::wstring fileNameOf(const QString& path)
{
    return QFileInfo(path).fileName().toStdWString();
}

// A list without an id source of its own draws on the shared provider, so the caller gets an id in
// either case.
std::int64_t newMarkerId(FileMarkerData& list)
{
    return list.idSource ? list.idSource->newTempMarkerId() : TempIdProvider::sharedDefault().newTempMarkerId();
}

// Markers read from a settings document carry no ids. Taken into the session, each one takes the
// id of an equal marker of the list it replaces (the database's copy, which is then updated and
// not duplicated; the description entry takes the old description's id) or a new temporary id,
// so that every marker of a session has its own id.
void takeMarkersWithIds(FileMarkerData& list, std::vector<FileMarker> taken)
{
    // One flag for each old marker: two equal markers in the taken list claim two different old
    // ids and never share one.
    std::vector<bool> used(list.markers.size(), false);
    const auto claim = [&](const auto& matches) -> std::int64_t {
        for (std::size_t i = 0; i < list.markers.size(); ++i) {
            if (!used[i] && list.markers[i].id != 0 && matches(list.markers[i])) {
                used[i] = true;
                return list.markers[i].id;
            }
        }
        return 0;
    };
    // Equal markers claim their ids through the whole list before the description falls back on a
    // match by colour alone, and new ids come last. In another order the looser match could use up
    // an id that an equal marker further down still needs.
    for (FileMarker& m : taken)
        m.id = claim([&](const FileMarker& old) { return old == m; });
    for (FileMarker& m : taken)
        if (m.id == 0 && m.color == kMarkerCodeDescription)
            m.id = claim([](const FileMarker& old) { return old.color == kMarkerCodeDescription; });
    for (FileMarker& m : taken)
        if (m.id == 0)
            m.id = newMarkerId(list);
    list.markers = std::move(taken);
}

// The settings a sound file carries, read from the text embedded in it: its markers with their
// envelope, and its sliders. Settings that cannot be read leave no markers and no envelope. True
// when the text holds sliders.
bool readEmbeddedSettings(const std::string& embedded, FileMarkerData& markers, FileMarkerDBXMLContent& envelope,
                          SliderData& sliders)
{
    if (embedded.empty())
        return false;
    SettingsDocument document;
    document.addPart(&markers);
    document.addPart(&sliders);
    try {
        document.fromText(QString::fromUtf8(embedded.data(), static_cast<int>(embedded.size())).toStdWString());
        return document.hasPart(&sliders);
    } catch (const std::exception& ex) {
        // The failure may come after some markers were already read. Emptying the list and the tag
        // makes openFile treat the sound file as one without markers, and the false return keeps
        // half-read sliders from being used.
        logPrintf(LogWarning, "Could not read the settings stored in the sound file: %s", ex.what());
        markers.clear();
        envelope.tag.clear();
        return false;
    }
}

enum class OpenedMarkers
{
    // The markers stored in the database stay.
    Stored,
    // The markers kept in the sound file replace them.
    FromFile,
    // The user cancelled the opening.
    Cancelled,
};

// Whose markers an opened file shows when the sound file carries markers of its own (its
// envelope has a tag): the file's when the database holds no envelope, or the same envelope with
// the same markers; otherwise the application asks the user, and without an application the
// opening is cancelled.
OpenedMarkers settleOpenedMarkers(const std::wstring& path, const FileMarkerData& stored,
                                  const FileMarkerDBXMLContent& databaseEnvelope, const FileMarkerData& inFile,
                                  const FileMarkerDBXMLContent& fileEnvelope, MainApp* app)
{
    if (databaseEnvelope.tag.empty())
        return OpenedMarkers::FromFile;
    if (databaseEnvelope.tag == fileEnvelope.tag && stored.equals(inFile))
        return OpenedMarkers::FromFile;
    MarkerConflictRequest request;
    request.path = QString::fromStdWString(path);
    request.fileTag = QString::fromStdWString(fileEnvelope.tag);
    request.fileSaveTime = QString::number(fileEnvelope.saveTime);
    request.databaseTag = QString::fromStdWString(databaseEnvelope.tag);
    request.databaseSaveTime = QString::number(databaseEnvelope.saveTime);
    request.fileMarkerCount = static_cast<int>(inFile.markers.size());
    request.databaseMarkerCount = static_cast<int>(stored.markers.size());
    // The answer comes back in the request itself, so keepFileVersion counts only after
    // confirmRequest has returned true.
    if (!app || !app->confirmRequest(request))
        return OpenedMarkers::Cancelled;
    return request.keepFileVersion ? OpenedMarkers::FromFile : OpenedMarkers::Stored;
}

// The EGG history's input takes the analyser's window as its hop and frame length and the
// session's rate.
void fitEggInputToAnalyzer(FreqViewModelInput& input, const EggHistoryAnalyzer& analyzer, unsigned rate)
{
    // The hop is as long as the frame, so the analysed windows lie end to end; a hop of 441 goes
    // in as the frame 441 with the half 220. Without a hop yet both stay as they are, and without
    // a rate one second per sample stands in, which keeps the value above zero.
    const int h = analyzer.hopSize();
    if (h > 0) {
        input.setHopSize(h);
        input.setFrameSize(h, h / 2);
    }
    input.secondsPerSample = rate > 0 ? 1.0 / rate : 1.0;
}

// The EGG history laid out for `height` columns and the wavegram sizes of the EGG display
// settings; unless forced, nothing happens when neither changed (a layout pass that keeps the
// pane keeps its columns).
void layOutEggHistory(FileSessionViewData& v, FileSessionImplementation& s, EggHistoryAnalyzer& analyzer, int height,
                      bool force)
{
    height = std::clamp(height, 0, SpectrogramColumnStore::kMaxColumns);
    const Options::EggDisplaySettings& display = s.options->eggDisplay;
    SpectrogramColumnStore& store = v.eggSpectrogramModel->columnStore();
    const SpectrogramStoreGeometry current = store.geometry();
    const int oldLength = analyzer.columnLength();
    const EggWindowModel& model = *analyzer.model();
    // The sizes the outputs ought to have: a disabled output and a negative height both count as
    // 0, so that they are compared in the same form as the analyser's own sizes.
    const int wanted[2] = {model.outputEnabled(0) ? std::max(0, display.eggWavegramHeight) : 0,
                           model.outputEnabled(1) ? std::max(0, display.dEggWavegramHeight) : 0};
    const bool sizesChanged = wanted[0] != model.outputSize(0) || wanted[1] != model.outputSize(1);
    if (!force && !sizesChanged && current.columnCount == height && current.fixedCount == oldLength &&
        v.eggInput->width == height)
        return;
    // Geometry goes to the store only while the window's threads are stopped; the EGG thread
    // also reads the analyser's outputs, which are sized again here.
    if (v.updateHub)
        v.updateHub->stopUpdateThreads();
    analyzer.setOutputSizes(display.eggWavegramHeight, display.dEggWavegramHeight);
    // Asked again only after the outputs were sized, since the length can now differ from
    // oldLength. Rows and fixed values of the store both follow it, so a column has room for
    // exactly what the analyser delivers.
    const int length = analyzer.columnLength();
    v.eggInput->setWidth(height);
    v.eggInput->invalidate(FreqViewChangeLevel::GridChanged);
    v.eggInput->setDisplayMode(2, 0);
    SpectrogramStoreGeometry geometry;
    geometry.frequencyVertical = false;
    geometry.columnCount = height;
    geometry.pixelRows = length;
    geometry.binCount = 256;
    geometry.sampleRate = s.samplingRate;
    // One value per row: the record, then the wavegrams; the record doubles as the column's peaks.
    geometry.fixedCount = length;
    geometry.peakCount = EggHistoryAnalyzer::kRecordValues;
    store.setGeometry(geometry);
    v.eggSpectrogramModel->invalidateAll();
}

// The Gaussian kernel that smooths displayed spectra: radius Hz over the spectrum's bins, kept
// only while smoothed curves are shown.
void refreshSmoothingKernel(FileSessionImplementation& s, bool wanted, double radiusHz, double binsPerHz)
{
    if (!wanted) {
        s.smoothingKernel.reset();
        return;
    }
    if (!s.smoothingKernel)
        s.smoothingKernel = std::make_unique<SpectrumSmoothingKernel>();
    // The radius in bins, with three times that on either side of the middle tap: 10 Hz at 0.25
    // bins per Hz gives w = 2.5, ceil(7.5) = 8 and n = 17.
    const double w = radiusHz * binsPerHz;
    int n = 2 * static_cast<int>(std::ceil(3.0 * w)) + 1;
    if (n % 2 == 0)
        ++n;
    std::vector<float>& taps = s.smoothingKernel->taps;
    // Without a width the taps go but the kernel object stays, whereas an unwanted kernel is
    // destroyed above and smoothingKernel then gives null.
    if (!(w > 0.0)) {
        taps.clear();
        return;
    }
    GaussFilter gauss;
    gauss.setSigma(w, n);
    taps.assign(gauss.kernelF().begin(), gauss.kernelF().end());
}

// Pane geometries already laid out take the analysers' bin counts and rates (and the spectrogram
// its peak count) at once: a map built for more bins than the analyser now gives would read past
// its spectrum before the next layout comes.
void followAnalyzers(FileSessionViewData& v, int peakCount)
{
    SpectrogramColumnStore& store = v.spectrogramModel.columnStore();
    SpectrogramStoreGeometry columns = store.geometry();
    // No columns means that the pane has not been laid out yet; setViewGeometry then brings the
    // first geometry with the right counts.
    if (columns.columnCount > 0
        && (columns.binCount != v.spectrogramAnalyzer->binCount
            || columns.sampleRate != v.spectrogramAnalyzer->sampleRate() || columns.peakCount != peakCount)) {
        columns.binCount = v.spectrogramAnalyzer->binCount;
        columns.sampleRate = v.spectrogramAnalyzer->sampleRate();
        columns.peakCount = peakCount;
        store.setGeometry(columns);
        v.spectrogramModel.invalidateAll();
    }
    FreqViewModelSpectrum& spectrum = v.spectrumModel;
    if (spectrum.rows > 0
        && (spectrum.binCount != v.spectrumAnalyzer.binCount || spectrum.sampleRate != v.spectrumAnalyzer.sampleRate())) {
        // The new geometry repeats the model's own extent, rows, scale and counts and changes just
        // the bins and the rate, so the pane looks the same size until the next layout.
        SpectrumGeometry g;
        g.paneExtent = spectrum.paneExtent;
        g.rows = spectrum.rows;
        g.binCount = v.spectrumAnalyzer.binCount;
        g.sampleRate = v.spectrumAnalyzer.sampleRate();
        g.scale = spectrum.scale;
        g.fixedCount = spectrum.fixedCount;
        g.peakCount = spectrum.peakCount;
        spectrum.setGeometry(g);
        // The tables of other rates were made for the old bins.
        v.drawTables.clear();
    }
}

} // namespace FileSessionDetail

using FileSessionDetail::markerDatabase;

// A further window of a file shares the implementation object of the first, so that edits show in
// both, and starts on the other window's selection and cursor.
FileSession::FileSession(AppEngine* engine, FileSession* shareWith)
{
    if (shareWith)
        impl = shareWith->impl;
    else
        impl = std::make_shared<FileSessionImplementation>(engine);
    // The view data must exist before this window joins the list, because renumberWindows reads
    // the serial number of every listed window from it.
    view = std::make_unique<FileSessionViewData>(this);
    view->attachToneDispatcher(&impl->engineImpl->toneDispatcher(), impl.get());
    view->animation = std::make_unique<Animation>(engine, this);
    const LinLogConverter& defaultScale = impl->engineImpl->linLogConverter();
    view->frequencyScales[0] = defaultScale;
    view->frequencyScales[1] = defaultScale;
    view->createUpdateHub();
    view->spectrogramModel.setSource(analysisDataSource());
    if (std::find(impl->windows.begin(), impl->windows.end(), this) == impl->windows.end())
        impl->windows.push_back(this);
    impl->giveJoinsTo(*this);
    renumberWindows();

    if (shareWith) {
        // Puts the cursor at 0 and the range at the start, so it has to come before the other
        // window's position is taken over.
        resetVisibleRange();
        const FreqViewModelInput& other = shareWith->freqViewModelInput();
        FrameRange r = other.selection;
        if (r.isEmpty())
            r = FrameRange(other.hopSize * other.shownColumns.start, other.hopSize * other.shownColumns.end);
        // The range becomes both the visible range asked for and the selection. Without a
        // selection in the other window it is what that one shows: shown columns 50 to 450 at a
        // hop of 128 give samples 6400 to 57600.
        view->analysisInput.requestSampleRange(r);
        setSelection(r);
        setCursor(shareWith->cursor());
    }
}

FileSession::~FileSession()
{
    if (impl->commandTargetWindow == this && impl->windows.size() > 1) {
        // The file's commands refer to their target, which speaks through this window: they
        // cannot outlive it. The file stays open in its other windows without undo steps.
        if (impl->commandHistory)
            impl->commandHistory->reset();
        impl->commandTarget.reset();
        impl->commandTargetWindow = nullptr;
    }
    auto& windows = impl->windows;
    // This window leaves the list before the others are renumbered, so that a single one left over
    // gets index 0 and loses the number in its title.
    windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
    if (impl->lastActivatedWindow == this)
        impl->lastActivatedWindow = windows.empty() ? nullptr : windows.front();
    if (!windows.empty())
        windows.front()->renumberWindows();
    // The models in the view data hold plain pointers to the shared caches and file manager, so
    // they go first; the last window's release of the shared object then destroys what they
    // pointed to.
    view.reset();
    impl.reset();
}

// The target is made on the first call and bound to the window that asked; later calls from other
// windows of the file get the same one. commandTargetWindow records the binding, so that the
// destructor knows when the target and the undo steps have to go.
FileManagerCommands::EditingSession& FileSession::editingSession()
{
    if (!impl->commandTarget) {
        impl->commandTarget = std::make_unique<FileManagerCommands::FileSessionCommandTarget>(*this);
        impl->commandTargetWindow = this;
    }
    return *impl->commandTarget;
}

// ---- FileSessionHandle

int FileSession::windowSerialNumber() const
{
    return view->windowSerialNumber;
}

QString FileSession::title() const
{
    const std::wstring& path = impl->fileManager->path();
    const QString text = QString::fromStdWString(path.empty() ? impl->displayName : path);
    // Index 0 stands for a file with a single window: song.wav is shown as it is, while the second
    // of two windows reads song.wav:2.
    if (view->windowIndex > 0)
        return QStringLiteral("%1:%2").arg(text).arg(view->windowIndex);
    return text;
}

QString FileSession::filePathText() const
{
    return QString::fromStdWString(impl->fileManager->path());
}

const QRect& FileSession::layoutRect() const
{
    return view->layoutRect;
}

MainView* FileSession::mainView() const
{
    return view->mainView;
}

bool FileSession::layoutFlag() const
{
    return view->layoutFlag;
}

bool FileSession::layoutFlagB() const
{
    return view->layoutFlagB;
}

int FileSession::layoutValue() const
{
    return view->layoutValue;
}

// The values are stored in every case, but the views are updated only when notify is set,
// something differs and a main view is attached. As notify is itself one of the compared values,
// switching it on with an unchanged rectangle also updates the views.
void FileSession::setLayoutRect(const QRect& rect, bool notify, bool flagB, int value)
{
    const bool changed =
        rect != view->layoutRect || notify != view->layoutFlag || flagB != view->layoutFlagB || value != view->layoutValue;
    view->layoutRect = rect;
    view->layoutFlag = notify;
    view->layoutFlagB = flagB;
    view->layoutValue = value;
    if (notify && changed && view->mainView)
        view->mainView->commitChangesAndUpdateViews(true);
}

void FileSession::activate()
{
    MarkerDB* db = markerDatabase(*impl);
    if (db)
        db->activateFile(impl->fileId);
    const std::wstring& path = impl->fileManager->path();
    logPrintf(LogMessage, L"activating file '%s' (id: %lli / %i)", (path.empty() ? impl->displayName : path).c_str(),
              static_cast<long long>(impl->fileId), windowSerialNumber());
    // A plain pointer to this window; the destructor moves it on to another window of the file or
    // clears it.
    impl->lastActivatedWindow = this;
    view->inactive = false;
    if (impl->engineImpl)
        impl->takeToneSelection(impl->engineImpl->toneDispatcher());
}

// ---- LTASParamSource

const Options::AnalyzerData& FileSession::analyzerData()
{
    return impl->options->analyzerData;
}

const Options::AnalyzerDisplayType& FileSession::displayType()
{
    return impl->options->analyzerDisplayType();
}

WaveViewModelDataSource* FileSession::dataSource()
{
    return impl->fileManager.get();
}

const SegmentBoundaries& FileSession::segmentBoundaries()
{
    return impl->markerRanges;
}

// Null unless the last analyser setup found smoothed curves switched on, so the pointer should not
// be kept across a call of initializeAnalyzer.
SpectrumSmoothingKernel* FileSession::smoothingKernel()
{
    return impl->smoothingKernel.get();
}

int FileSession::frameLength()
{
    return view->analysisInput.frameLength;
}

// ---- Accessors

AppEngine* FileSession::appEngine() const { return impl->engine; }
Options::BrisantoGraphOptions& FileSession::options() const { return *impl->options; }
FileManager* FileSession::fileManager() const { return impl->fileManager.get(); }
CommandHistory* FileSession::commandHistory() const { return impl->commandHistory.get(); }
Command* FileSession::copyCommand() const { return impl->copyCommand.get(); }
PitchCache* FileSession::pitchCache() const { return impl->pitchCache.get(); }
WaveViewData* FileSession::waveViewData() const { return impl->waveSummary.get(); }
RecordingDestCache* FileSession::recordingCache() const { return impl->recordingCache.get(); }
SliderData& FileSession::sliderData() const { return impl->sliders; }
FileMarkerData& FileSession::fileMarkers() const { return impl->markers; }
const SegmentBoundaries& FileSession::markerRanges() const { return impl->markerRanges; }
FrameNumberFormatter& FileSession::timeFormat() const { return impl->timeFormatter; }
double FileSession::frameDuration() const { return impl->secondsPerFrame; }
unsigned FileSession::samplingRate() const { return impl->samplingRate; }
std::int64_t FileSession::fileId() const { return impl->fileId; }
std::int64_t FileSession::sessionRecordId() const { return impl->sessionRecordId; }
const std::vector<FileSession*>& FileSession::sessionsOfFile() const { return impl->windows; }
int FileSession::sessionCountOfFile() const { return static_cast<int>(impl->windows.size()); }
ToneSelectionOwner* FileSession::toneSelectionOwner() const { return impl.get(); }
// Index 0 is the spectrogram pane's scale and any other index the spectrum pane's.
LinLogConverter& FileSession::linLogConverter(int index) const { return view->frequencyScales[index == 0 ? 0 : 1]; }

// One layout is remembered for each pane and worked out again only when size, orientation or unit
// differ from the last call. The returned reference stays in place, but its content changes with
// the next differing call for the same index. A unit of 0 or less takes the slider's handle size.
const FilterControlLayout& FileSession::overlayGeometry(int index, int size, bool vertical, int unit) const
{
    FileSessionViewData::StaffLayout& staff = view->staffLayouts[index == 0 ? 0 : 1];
    const int u = unit > 0 ? unit : SliderMetrics::get().oddHandleSize;
    if (staff.size != size || staff.vertical != vertical || staff.unit != u) {
        layoutFilterControls(staff.layout, size, vertical, u);
        staff.size = size;
        staff.vertical = vertical;
        staff.unit = u;
    }
    return staff.layout;
}
// Maps spectrum bins to rows for a spectrum of the given rate. The model's own rate uses the
// model's map; another rate gets a table that is kept until the bins, the pane or the scale
// change. The tables are then cleared, so a returned reference must not be held beyond a layout.
const BinToRowMap& FileSession::drawTable(int samplingRate)
{
    const FreqViewModelSpectrum& spectrum = view->spectrumModel;
    if (samplingRate == static_cast<int>(spectrum.sampleRate))
        return spectrum.binMap;
    // Enters an empty table for an unknown rate and reports whether it did, so the table is filled
    // once per rate.
    auto [table, made] = view->drawTables.try_emplace(samplingRate);
    if (made)
        table->second.init(spectrum.rows, spectrum.binCount, samplingRate, spectrum.scale, spectrum.fixedCount, 0);
    return table->second;
}

FreqViewModelInput& FileSession::freqViewModelInput() const { return view->analysisInput; }
FreqViewModelSpectrogram& FileSession::spectrogramModel() const { return view->spectrogramModel; }
FreqViewModelSpectrum& FileSession::spectrumModel() const { return view->spectrumModel; }
TimeRangeModel& FileSession::timeRangeModel() const { return view->timeRange; }
ShortTermWaveViewModel2* FileSession::shortTermWaveViewModel() const { return view->shortTermModel.get(); }
bool FileSession::hasShortTermWaveViewModel() const { return view->shortTermModel != nullptr; }
FreqViewModelInput* FileSession::eggHistoryModel() const { return view->eggInput.get(); }
FreqViewModelSpectrogram* FileSession::eggSpectrogramModel() const { return view->eggSpectrogramModel.get(); }
ViewUpdateHub* FileSession::timeRulerEventManager() const { return view->updateHub.get(); }
bool FileSession::isLayoutInitialised() const { return impl->layoutInitialised; }
int FileSession::windowIndex() const { return view->windowIndex; }
int FileSession::takeCounter() const { return impl->takeCounter; }

// ---- Derived queries

std::wstring FileSession::fileName() const
{
    const std::wstring& path = impl->fileManager->path();
    return path.empty() ? impl->displayName : path;
}

// The reverse preference of fileName: the display name comes first and the path only stands in for
// a missing one.
std::wstring FileSession::displayName() const
{
    return impl->displayName.empty() ? fileName() : impl->displayName;
}

PlaybackDataSource* FileSession::playbackSource() const
{
    // The preview delivers the analysed channel (or both of a stereo file); a playback format
    // with another channel count plays the file as it is.
    StreamFilterCache* preview = impl->previewCache.get();
    if (preview && preview->channelCount() == impl->fileManager->playbackFormat().channels)
        return preview;
    return impl->fileManager.get();
}

// The preview when there is one, else the recording cache. The models keep the pointer they were
// given, so a change of source reaches them with the next initializeAnalyzer.
WaveViewModelDataSource* FileSession::analysisDataSource() const
{
    if (impl->previewCache)
        return impl->previewCache.get();
    return impl->recordingCache.get();
}

FrameRange FileSession::selectionOrWholeFile() const
{
    const FrameRange s = selection();
    if (!s.isEmpty())
        return s;
    return FrameRange(0, impl->fileManager->frameCount());
}

FrameRange FileSession::selection() const
{
    return view->analysisInput.selection;
}

// A negative frame in the time range is given out as 0, so callers can use the result as a sample
// position.
int FileSession::cursor() const
{
    return std::max(0, view->timeRange.cursorFrame);
}

void FileSession::setSelection(const FrameRange& range)
{
    view->analysisInput.setSelection(range);
}

void FileSession::setCursor(int frame)
{
    view->timeRange.setCursor(frame);
}

// ---- Long-term average of the selection

bool FileSession::requestLtas(bool clearIfUnchanged)
{
    AppEngineImplementation* engine = impl->engineImpl;
    SelectionLTASRequest* request = view->ltasRequester(engine ? &engine->ltasManager() : nullptr);
    // The average is switched on only after the request has taken the selection; if it is refused,
    // the display options stay as they were.
    if (!request || !request->update(selection(), true, clearIfUnchanged))
        return false;
    impl->options->analyzerDisplayType().setDisplayAverageSpectrum(true);
    return true;
}

void FileSession::cancelLtasRequest()
{
    if (view->ltasRequest)
        view->ltasRequest->cancel();
}

FrameRange FileSession::ltasRange() const
{
    return view->ltasRequest ? view->ltasRequest->queuedRange() : FrameRange();
}

FormantEstimator* FileSession::formantEstimator() const
{
    return view->formantEstimator.get();
}

// ---- Setters and clean state

void FileSession::setMainView(MainView* mainView)
{
    view->mainView = mainView;
}

void FileSession::setDiscardWithoutSaving(bool discard)
{
    impl->discardWithoutSaving = discard;
}

bool FileSession::discardWithoutSaving() const
{
    return impl->discardWithoutSaving;
}

// A session marked for discarding counts as clean whatever has changed. Otherwise sound and
// markers both have to be unchanged: markClean settles the sound alone, so edited markers still
// keep the session unclean.
bool FileSession::isClean() const
{
    return impl->discardWithoutSaving || (impl->soundClean && impl->markers.unchanged);
}

void FileSession::markClean()
{
    impl->soundClean = true;
}

// Clearing filesSynced as well makes the next prepareForPlayback sync the files before anything is
// played.
void FileSession::markChanged()
{
    impl->filesSynced = false;
    impl->soundClean = false;
}

bool FileSession::filesSynced() const
{
    return impl->filesSynced;
}

void FileSession::setInactive()
{
    view->inactive = true;
}

bool FileSession::isInactive() const
{
    return view->inactive;
}

void FileSession::notifySliderChange()
{
    if (view->mainView)
        view->mainView->sliderChangeCommitted(true);
}

// ---- Life cycle

void FileSession::newFile()
{
    // Turns the session into an empty, clean document. The old file's markers and id go first,
    // then a temporary id is taken, and only then is the description marker made, because it
    // carries the file id and would otherwise belong to no file.
    FileSessionImplementation& s = *impl;
    AppEngineImplementation* e = s.engineImpl;
    MarkerDB* db = markerDatabase(s);

    s.cacheFileRecord->reset(QString::fromStdWString(s.displayName));
    s.copyCommand.reset();
    {
        std::lock_guard<std::recursive_mutex> lock(s.fileManager->fileLock());
        s.fileManager->reset(false);
    }
    s.fileManager->setChannelFormat(s.deviceOptions->inputChannelFormat());

    view->analysisInput.resetFileLength();
    s.waveSummary->clear();
    s.recordingCache->reset();
    setSelection(FrameRange(0, 0));
    setCursor(0);
    // Before the first layout there is no pane width to fit a range to; setViewGeometry makes up
    // for this reset when the sizes arrive.
    if (s.layoutInitialised)
        resetVisibleRange();

    s.soundClean = true;
    s.sliders = e->defaultSliderData();
    s.sliders.setNumSliders(s.options->initialNumSliders, true);

    if (db && s.sessionRecordId != 0)
        db->updateFileSession(s.sessionRecordId, false, &s.displayName, nullptr, 0, 0, 0);

    s.markers.clear();
    s.markers.unchanged = true;
    // Listeners are told twice: here with the id already 0, so that the old file's markers
    // disappear, and at the end with the new id and its description marker.
    if (s.fileId != 0) {
        if (db)
            db->deactivateFile(s.fileId);
        s.fileId = 0;
        e->notifyMarkersChanged();
    }
    // The database is itself a source of temporary ids, and without one the shared provider
    // serves, so a new document has an id in either case. finishOpen and setDisplayName treat ids
    // below 0 as temporary.
    TempIdProvider* ids = db ? static_cast<TempIdProvider*>(db) : &TempIdProvider::sharedDefault();
    s.fileId = ids->newTempFileId();
    e->setFileNumberForKey(windowSerialNumber(), s.fileId);
    if (db) {
        db->activateFile(s.fileId);
        if (!s.displayName.empty())
            db->updateTempFilePath(s.fileId, s.displayName);
    }
    ensureFileDescriptionMarker();
    // The description marker was put in by the session and not by an edit, so a new document still
    // counts as clean.
    s.markers.unchanged = true;
    s.embeddedStamp = {};
    s.refreshMarkerRanges();
    s.mirrorMarkers();
    if (s.fileId != 0)
        e->notifyMarkersChanged();
    logPrintf(LogMessage, "Created new file %i: [0,0]-0", windowSerialNumber());
}

// Opens the sound, settles whose markers count and leaves the rest to finishOpen. The old markers
// and file id are given up only once the new sound is open. A false return still does not bring
// the old document back: the wave summary and the cache record are reset before the file is even
// tried, and after a cancelled question the marker list is already that of the new file.
bool FileSession::openFile(const std::wstring& path, WaveViewLoadListener* progress)
{
    using namespace FileSessionDetail;
    FileSessionImplementation& s = *impl;
    AppEngineImplementation* e = s.engineImpl;
    MarkerDB* db = markerDatabase(s);

    logPrintf(LogMessage, L"Opening file '%s' on thread %llx", path.c_str(), currentThreadNumber());
    s.filesSynced = false;
    s.soundClean = true;
    s.waveSummary->clear();
    s.cacheFileRecord->reset(QString::fromStdWString(path));
    s.cacheFileRecord->ensureNames();
    // Looking up the cache files enters a file the database does not know yet; a file that then
    // fails to open must not stay behind in the database (nor in the marker list).
    const std::int64_t enteredNow = s.cacheFileRecord->enteredNow ? s.cacheFileRecord->fileId : 0;
    // Called on each failing return below. For a file the database knew before, enteredNow is 0
    // and nothing is done, so its stored markers outlive a failed opening.
    const auto forgetNewEntry = [&]() {
        if (db && enteredNow > 0) {
            db->deactivateFile(enteredNow);
            db->deleteFileEntries(enteredNow);
        }
    };

    // The settings embedded in the sound file: markers with their envelope and sliders.
    FileMarkerData fileMarkers(s.markers.idSource);
    FileMarkerDBXMLContent fileEnvelope(&fileMarkers);
    SliderData fileSliders;
    std::string embedded;
    // FLAC, Ogg and MP3 are not edited in place: they are decoded once into an uncompressed copy
    // in the cache folder, which the file manager then opens as the session's source.
    CacheMediaDecoder decoder(e->cacheFiles(), *s.cacheFileRecord);
    if (!s.fileManager->openForReading(path, true, &decoder, progress, &embedded)) {
        forgetNewEntry();
        return false;
    }
    const bool fileHasSliders = readEmbeddedSettings(embedded, fileMarkers, fileEnvelope, fileSliders);

    if (s.fileId != 0 && db)
        db->deactivateFile(s.fileId);
    s.fileId = 0;
    s.markers.clear();
    // takeStoredMarkers fits the stored markers in the same way. If only one side were fitted,
    // equal lists could differ at the end of the sound and the user would be asked without need.
    fileMarkers.fitToLength(s.fileManager->frameCount(), L"the sound file '" + path + L"'");
    bool slidersLoaded = false;
    FileMarkerDBXMLContent databaseEnvelope;
    takeStoredMarkers(path, databaseEnvelope, slidersLoaded);

    // Without a tag the sound file brings no markers of its own, and what takeStoredMarkers put in
    // the list stands.
    if (!fileEnvelope.tag.empty()) {
        const OpenedMarkers opened =
            settleOpenedMarkers(path, s.markers, databaseEnvelope, fileMarkers, fileEnvelope, e->mainApp());
        if (opened == OpenedMarkers::Cancelled) {
            forgetNewEntry();
            return false;
        }
        if (opened == OpenedMarkers::FromFile) {
            takeMarkersWithIds(s.markers, fileMarkers.markers);
            // The sliders go with the markers: those in the sound file count only when its markers
            // do. The flag then stops finishOpen from replacing them with the defaults.
            if (fileHasSliders) {
                s.sliders = fileSliders;
                slidersLoaded = true;
            }
            s.markers.unchanged = true;
        }
        // Remembered even when the stored markers stay, since it describes the sound file as it is
        // on disk. A later save that does not write the sound puts this stamp on the database's
        // copy.
        s.embeddedStamp = {fileEnvelope.tag, fileEnvelope.computer, fileEnvelope.user, fileEnvelope.saveTime};
    } else {
        s.embeddedStamp = {};
    }

    normaliseFileDescriptionMarker();
    for (FileMarker& m : s.markers.markers)
        m.fileId = s.fileId;
    if (!s.markers.storedIdsKnown)
        s.markers.copiesOfStored = s.markers.markers;
    s.markers.unchanged = true;
    s.refreshMarkerRanges();
    s.mirrorMarkers();
    // A file opened from disk can take its wave summary and pitch track from cache files and
    // starts unmodified; restoreSession passes the opposite for the caches and the recorded state
    // for the rest.
    if (!finishOpen(slidersLoaded, true, false, progress)) {
        forgetNewEntry();
        return false;
    }
    return true;
}

// Fills markers, sliders and file id from the database. An id above 0 means that it took the file.
// If it is open but gives no such id, the session runs under a temporary one. Without an open
// database the id stays at the 0 set by openFile and the list stays empty until the description
// marker is added.
void FileSession::takeStoredMarkers(const std::wstring& path, FileMarkerDBXMLContent& databaseEnvelope,
                                    bool& slidersLoaded)
{
    FileSessionImplementation& s = *impl;
    AppEngineImplementation* e = s.engineImpl;
    MarkerDB* db = markerDatabase(s);
    const int rate = s.fileManager->sampleRate();
    const int frames = s.fileManager->frameCount();
    std::wstring storedXml;
    std::int64_t id = db ? db->openFile(path, rate, frames, &storedXml, false) : -1;

    bool databaseUnreadable = false;
    if (id > 0) {
        s.fileId = id;
        e->setFileNumberForKey(windowSerialNumber(), id);
        db->activateFile(id, &path);
        // A rate below 1 gives 0 and not a division by zero; initializeAnalyzer works the value
        // out again later.
        s.secondsPerFrame = rate >= 1 ? 1.0 / rate : 0.0;
        db->getFileMarkers(id, s.markers);
        // Stored from a sound file before its markers were fitted: the same fit keeps the two
        // copies comparable.
        s.markers.fitToLength(frames, L"the marker database for '" + path + L"'");
        databaseUnreadable = !s.markers.storedIdsKnown;
        if (s.markers.markers.empty())
            ensureFileDescriptionMarker();
        if (!storedXml.empty()) {
            // The text is read into a copy, so that one which fails half-way leaves the session's
            // sliders untouched and slidersLoaded false.
            SliderData storedSliders = s.sliders;
            SettingsDocument stored;
            stored.addPart(&storedSliders);
            stored.addPart(&databaseEnvelope);
            try {
                stored.fromText(storedXml);
                s.sliders = storedSliders;
                slidersLoaded = true;
            } catch (const AdvXMLParser::ParsingException& ex) {
                showWarning(QString::fromWCharArray(ex.getErrorMessage()), true);
            } catch (const std::exception& ex) {
                showWarning(QString::fromUtf8(ex.what()), true);
            }
        }
    } else if (db && db->isOpen()) {
        // The database would not take the file (another instance held it longer than the wait):
        // the session goes on under a temporary id, and its list does not know what is stored,
        // so that no later save replaces the file's stored markers.
        databaseUnreadable = true;
        s.fileId = db->newTempFileId();
        e->setFileNumberForKey(windowSerialNumber(), s.fileId);
        db->activateFile(s.fileId, &path);
        s.secondsPerFrame = rate >= 1 ? 1.0 / rate : 0.0;
        s.markers.storedIdsKnown = false;
    }
    // The flag is raised only on the two branches that have already used db, so db is not null
    // here.
    if (databaseUnreadable)
        showWarning(QStringLiteral("The marker database \"%1\" could not be used for \"%2\" (%3): its stored markers "
                                   "could not be read, and the markers shown, those kept in the sound file, are not "
                                   "stored yet. Nothing stored is lost; saving the file stores its markers.")
                        .arg(QString::fromStdWString(db->filePath()), QString::fromStdWString(path),
                             db->lastStatementProblem()),
                    true);
}

// The common end of openFile and restoreSession, run once markers and sliders are settled. The
// analysers come before the caches, and the caches before the range, the cursor and the notices to
// the engine. A failed or cancelled cache step returns before those notices, so listeners never
// hear of a half-opened file.
bool FileSession::finishOpen(bool slidersLoaded, bool loadCachesFromFiles, bool wasModified, WaveViewLoadListener* progress)
{
    FileSessionImplementation& s = *impl;
    AppEngineImplementation* e = s.engineImpl;
    MarkerDB* db = markerDatabase(s);

    writeSessionRecord();
    // Updated here and again at the end, so the record already names the new file while the caches
    // are being built, which can take long.
    if (db && s.sessionRecordId != 0) {
        const std::wstring path = s.fileManager->path();
        db->updateFileSession(s.sessionRecordId, wasModified, &path, nullptr, 0, 0, 0);
    }
    if (!slidersLoaded) {
        s.sliders = e->defaultSliderData();
        s.sliders.setNumSliders(s.options->initialNumSliders, true);
    }
    s.sliders.markAllChanged();

    initializeAnalyzer();
    s.pitchCache->applySettings(s.options->analyzerData, s.options->vibratoDisplay, false);
    bool ok = true;
    if (loadCachesFromFiles) {
        // The pitch track is loaded or built only after the wave summary has succeeded, so a
        // failure or cancellation in the first step is not followed by the longer second one.
        ok = e->cacheFiles().loadOrBuild(*s.cacheFileRecord, *s.waveSummary, progress);
        if (ok)
            ok = e->cacheFiles().loadOrBuild(*s.cacheFileRecord, *s.pitchCache, progress);
    } else {
        bool deferred = false;
        ok = s.waveSummary->generate(&deferred, progress);
        if (ok)
            s.pitchCache->recalculateAll(false);
    }
    // The listener can be null. Both tests are needed, since a cancellation may arrive while the
    // last step still ends well.
    if (!ok || (progress && progress->isCancelled()))
        return false;

    // Runs the analyser setup again and fits the range to the pane; before the first layout this
    // is left to setViewGeometry.
    if (s.layoutInitialised)
        resetVisibleRange();
    const int frames = s.fileManager->frameCount();
    view->timeRange.setSampleRate(s.fileManager->sampleRate());
    view->timeRange.setRange(FrameRange(0, frames));
    view->analysisInput.setFileLength(frames);
    updateTimeFormat(frames);
    setCursor(0);
    view->analysisInput.setCursorSample(0);

    s.soundClean = !wasModified;
    if (wasModified)
        s.filesSynced = false;
    e->notifyMarkersChanged();
    e->notifyFileSessionLoaded(this);

    // From here on displayName gives the bare file name, while fileName and the title still give
    // the whole path.
    s.displayName = FileSessionDetail::fileNameOf(s.cacheFileRecord->path);
    if (db) {
        if (s.sessionRecordId != 0) {
            const std::wstring path = s.fileManager->path();
            db->updateFileSession(s.sessionRecordId, !s.soundClean, &path, nullptr, 0, 0, 0);
        }
        // Only a file under a temporary id has its name handed over; one with a stored id is
        // already known by its path.
        if (s.fileId < 0)
            db->updateTempFilePath(s.fileId, s.displayName);
    }
    return true;
}

// Rebuilds a session from the record that writeSessionRecord left in the database. It starts from
// newFile, so the markers come under a fresh temporary file id. The record is closed only at the
// very end: each failing return before that leaves it in the database.
bool FileSession::restoreSession(std::int64_t sessionRow, WaveViewLoadListener* progress)
{
    newFile();
    FileSessionImplementation& s = *impl;
    MarkerDB* db = markerDatabase(s);
    if (!db)
        return false;
    bool isModified = false;
    std::wstring path;
    std::wstring xml;
    std::vector<MarkerDB::SessionFile> files;
    std::int32_t loaded = 0, recorded = 0, recordedSize = 0;
    if (!db->getFileSessionData(sessionRow, isModified, path, xml, files, loaded, recorded, recordedSize))
        return false;
    // One missing file ends the attempt before the record's text is read or any of the files is
    // opened.
    for (const MarkerDB::SessionFile& f : files)
        if (!QFileInfo::exists(QString::fromStdWString(f.path)))
            return false;
    s.fileManager->dataManager().clear();
    if (!xml.empty()) {
        // The root name and the three parts have to match those written by writeSessionRecord,
        // otherwise the record cannot be read back.
        SettingsDocument document(L"SessionData");
        document.addPart(&s.fileManager->dataManager());
        document.addPart(&s.sliders);
        document.addPart(&s.markers);
        try {
            document.fromText(xml);
        } catch (const std::exception& ex) {
            logPrintf(LogWarning, L"Could not parse xml content of session: '%s'", QString::fromUtf8(ex.what()).toStdWString().c_str());
            return false;
        }
        // The record's markers carry no ids, and nothing tells which of them the database holds:
        // a save adds and updates but deletes no stored marker.
        std::vector<FileMarker> restored = s.markers.markers;
        // The list is emptied first because takeMarkersWithIds looks for ids among the markers
        // already in it; the restored markers would otherwise be matched against themselves. With
        // nothing to match, each one gets a new temporary id.
        s.markers.markers.clear();
        FileSessionDetail::takeMarkersWithIds(s.markers, std::move(restored));
        for (FileMarker& m : s.markers.markers)
            m.fileId = s.fileId;
        s.markers.storedIdsKnown = false;
        s.markers.copiesOfStored = s.markers.markers;
    }
    std::vector<FileManager::RestoreFile> list;
    list.reserve(files.size());
    for (const MarkerDB::SessionFile& f : files)
        list.push_back({f.fileNumber, f.path, f.isTemp});
    bool modified = isModified;
    if (!s.fileManager->restore(path, list, loaded, recorded, recordedSize, !xml.empty(), modified))
        return false;
    // The length is known only after the file manager has restored the sound, so the markers
    // cannot be fitted any earlier.
    s.markers.fitToLength(s.fileManager->frameCount(), L"the restored session of '" + path + L"'");
    // The sliders are in place already, from the record or else the defaults set by newFile, so
    // finishOpen must not replace them. The caches are computed from the restored sound and not
    // read from cache files.
    if (!finishOpen(true, false, modified, progress)) {
        // The crashed session's row and files stay for another attempt.
        s.fileManager->keepFilesOnDisk();
        return false;
    }
    // The track was started before the restored markers' takes were known.
    if (const std::int32_t changed = s.refreshMarkerRanges(); changed >= 0 && s.pitchCache)
        s.pitchCache->recalculateFrom(changed);
    s.mirrorMarkers();
    db->closeFileSession(sessionRow);
    return true;
}

// The pitch track comes last: it extends itself to the length its source has by then, so the new
// samples must have been appended before.
void FileSession::addRecordedSamples(const float* samples, int frames, std::int32_t endFrame)
{
    FileSessionImplementation& s = *impl;
    s.recordingCache->append(samples, frames, endFrame);
    s.waveSummary->feed(samples, frames, true);
    s.pitchCache->extendToSourceLength();
}

bool FileSession::prepareRecordingTempFile()
{
    FileSessionImplementation& s = *impl;
    // The record file's format sets the channel count the window's EGG thread reads unlocked.
    stopUpdateThreads();
    s.fileManager->formatFromOpenFile();
    view->analysisInput.setReticuleSyncMode(0);
    s.fileManager->ensureRecordFile();
    // ensureRecordFile gives no result of its own; a failure shows in the record file still
    // missing.
    if (!s.fileManager->hasRecordFile()) {
        logError("Cannot create temp file for recording.");
        return false;
    }
    return true;
}

void FileSession::prepareForPlayback()
{
    FileSessionImplementation& s = *impl;
    // The files are synced once and the flag then holds until a change, an opening or a save
    // clears it, so playing an unchanged sound again costs no further sync.
    if (!s.filesSynced) {
        s.fileManager->syncFiles(true, false);
        s.filesSynced = true;
    }
    s.fileManager->formatFromOpenFile();
    view->analysisInput.setCursorSample(cursor());
}

// Saves the sound where needed, and the markers and sliders in the database. A failed write of the
// sound returns false before the stamp, the stored ids or the cache record change. A failed write
// of the markers only warns: the save still succeeds, and markers.unchanged stays as it was, so
// edited markers keep the session unclean and the next save tries them again.
bool FileSession::saveAs(const std::wstring& path, WaveViewLoadListener* progress, bool updateCacheRecord)
{
    FileSessionImplementation& s = *impl;
    AppEngineImplementation* e = s.engineImpl;
    MarkerDB* db = markerDatabase(s);
    e->stopAll(true);
    // The player may still be reading the file that is about to be replaced, so the save waits
    // until it has really stopped.
    if (PlayerBase* player = e->filePlayer())
        player->waitUntilStopped();
    // Set before the documents below are turned into text, so that the database and the sound file
    // both carry the present channel type.
    s.sliders.fileFormat.setChannelType(static_cast<int>(s.fileManager->channelFormat()));
    normaliseFileDescriptionMarker();

    // The database keeps the sliders with an envelope of the markers; the sound file embeds the
    // sliders and the markers under that envelope. Written again, the sound file gets a fresh
    // stamp; otherwise the database's copy keeps the sound file's, so that the next open finds
    // both in step.
    const bool otherPath = s.fileManager->isOtherPath(path);
    // Saving a clean document under its own path leaves the sound file alone. A changed document
    // is written, and so is a clean one that goes to another path.
    const bool writeSound = !(isClean() && !otherPath);
    FileMarkerDBXMLContent stamped(&s.markers, writeSound);
    if (!writeSound) {
        stamped.tag = s.embeddedStamp.tag;
        stamped.computer = s.embeddedStamp.computer;
        stamped.user = s.embeddedStamp.user;
        stamped.saveTime = s.embeddedStamp.saveTime;
    }
    SettingsDocument databaseDocument;
    databaseDocument.addPart(&s.sliders);
    databaseDocument.addPart(&stamped);
    const std::wstring databaseXml = databaseDocument.toText();
    SettingsDocument fileDocument;
    fileDocument.addPart(&s.sliders);
    fileDocument.addPart(&s.markers);
    const std::string embedded = QString::fromStdWString(fileDocument.toText()).toStdString();
    // The record for the new path is needed by the save itself, but it becomes the session's own
    // only at the end and only if the caller asked for that; until then the session keeps the old
    // one.
    auto newRecord = std::make_unique<CacheFileRecord>(QString::fromStdWString(path), &e->cacheFiles(), db);

    if (writeSound) {
        FileManager::SourceLoss loss;
        if (s.fileManager->sourceLostFrames(loss)) {
            // At least 1, as the seconds in the message are divided by it. At 44100 Hz, 1000000
            // frames read and 600000 still held give 13.61 s kept and 9.07 s gone.
            const double rate = std::max(1, s.fileManager->sampleRate());
            showWarning(QStringLiteral("The file \"%1\" was shortened on disk by another program since it was opened. "
                                       "It still holds its first %2 s (%3 of the %4 frames this document reads from "
                                       "it), and they are kept; the %5 s after them are gone: they are silent here "
                                       "and are saved as silence.")
                            .arg(QString::fromStdWString(s.fileManager->path()))
                            .arg(static_cast<double>(loss.framesHeld) / rate, 0, 'f', 2)
                            .arg(loss.framesHeld)
                            .arg(loss.framesRead)
                            .arg(static_cast<double>(loss.framesRead - loss.framesHeld) / rate, 0, 'f', 2),
                        true);
        }
        if (!s.fileManager->save(path, newRecord.get(), progress, embedded))
            return false;
        s.embeddedStamp = {stamped.tag, stamped.computer, stamped.user, stamped.saveTime};
    }

    // Taken from the file manager and not from the argument, so the database entries name the path
    // the session really works on.
    const std::wstring savedPath = s.fileManager->path();
    if (db && s.sessionRecordId != 0)
        db->updateFileSession(s.sessionRecordId, false, &savedPath, nullptr, 0, 0, 0);
    const std::int64_t oldId = s.fileId;
    if (db && db->isOpen()) {
        // Under another name the list is the whole of the new file's markers.
        if (otherPath) {
            // An empty set marked as known also ends any doubt left by a restored session or an
            // unreadable database, which concerned the old file's markers and not those of the new
            // one.
            s.markers.storedIds.clear();
            s.markers.storedIdsKnown = true;
        }
        // A copy is passed, since storing can replace a temporary id with a permanent one, say -3
        // with 42. The session takes the id over only when the markers were stored.
        std::int64_t id = s.fileId;
        if (db->updateFileInfo(id, savedPath, s.fileManager->sampleRate(), s.fileManager->frameCount(), databaseXml,
                               s.markers)) {
            s.fileId = id;
            s.markers.unchanged = true;
            e->setFileNumberForKey(windowSerialNumber(), id);
        } else {
            logPrintf(LogError, L"The markers of '%s' could not be stored", savedPath.c_str());
            showWarning(QStringLiteral("The markers of \"%1\" could not be stored in the marker database \"%2\" (%3). "
                                       "Save again to store them.")
                            .arg(QString::fromStdWString(savedPath), QString::fromStdWString(db->filePath()),
                                 db->lastStatementProblem()),
                        true);
        }
    }
    // The markers carry the file id too and have to follow it when it changes.
    if (s.fileId != oldId) {
        for (FileMarker& m : s.markers.markers)
            m.fileId = s.fileId;
    }
    // Undo steps remember markers by id, and storing may have given temporary ones new ids.
    // Without this pass, undoing a step made before the save would look for ids that no marker has
    // any more.
    if (s.commandHistory) {
        FileMarkerCommands::AdjustIDsVisitor adjust(s.markers.idMap, s.fileId);
        s.commandHistory->visitAll(adjust);
    }
    // Average jobs are known by file id as well, so those queued under the old id are moved to the
    // new one.
    s.engine->remapLtasJobs(oldId, s.fileId);
    s.refreshMarkerRanges();
    s.mirrorMarkers();
    e->notifyMarkersChanged();
    logPrintf(LogMessage, L"Saved file %s (%i, %i)", path.c_str(), static_cast<int>(oldId), static_cast<int>(s.fileId));
    // Replaced only after everything above has used the old state; saveCacheFiles stores the
    // caches under this record from now on.
    if (updateCacheRecord)
        s.cacheFileRecord = std::move(newRecord);
    s.filesSynced = false;
    s.soundClean = true;
    e->notifyFileSessionSaved(this);
    return true;
}

QString FileSession::lastSaveProblem() const
{
    return impl->fileManager->lastSaveProblem();
}

void FileSession::saveCacheFiles(bool withWaveSummary, bool withPitchCache)
{
    FileSessionImplementation& s = *impl;
    if (!withWaveSummary && !withPitchCache)
        return;
    // Cache files have to describe the sound as it is on disk. A sound that was never saved or has
    // changed since is therefore left out, or the next opening would load a summary that does not
    // fit.
    if (s.fileManager->path().empty() || !s.soundClean)
        return;
    AppEngineImplementation* e = s.engineImpl;
    if (!e)
        return;
    logPrintf(LogMessage, L"Saving cached files for '%s'", s.fileManager->path().c_str());
    if (withWaveSummary)
        e->cacheFiles().saveCache(*s.cacheFileRecord, *s.waveSummary);
    if (withPitchCache)
        e->cacheFiles().saveCache(*s.cacheFileRecord, *s.pitchCache);
}

// The name also goes to the database. A session with a path keeps that path in its record and the
// name stands in only for an unsaved sound, while a file under a temporary id is listed by the new
// name.
void FileSession::setDisplayName(const std::wstring& name)
{
    FileSessionImplementation& s = *impl;
    s.displayName = name;
    MarkerDB* db = markerDatabase(s);
    if (!db)
        return;
    if (s.sessionRecordId != 0) {
        const std::wstring path = s.fileManager->path().empty() ? name : s.fileManager->path();
        db->updateFileSession(s.sessionRecordId, !s.soundClean, &path, nullptr, 0, 0, 0);
    }
    if (s.fileId < 0)
        db->updateTempFilePath(s.fileId, name);
}

// Gives false when the format is already set, so callers can skip an update. A real change also
// marks the sound as changed, which makes the session unclean and lets the next playback sync the
// files.
bool FileSession::setChannelMode(int mode)
{
    FileSessionImplementation& s = *impl;
    const ChannelFormat format = static_cast<ChannelFormat>(mode);
    if (s.fileManager->channelFormat() == format)
        return false;
    s.fileManager->setChannelFormat(format);
    // Another channel is analysed (or is the EGG) now: every window computes its columns again.
    for (FileSession* window : s.windows) {
        window->view->analysisInput.invalidate(FreqViewChangeLevel::GridChanged);
        if (window->view->eggInput)
            window->view->eggInput->invalidate(FreqViewChangeLevel::GridChanged);
    }
    markChanged();
    return true;
}

// Writes down what restoreSession needs: the sound's layout, the sliders and the markers as text,
// and the numbers of the source and record files. The path is not part of this call; finishOpen,
// saveAs and setDisplayName update it on their own.
void FileSession::writeSessionRecord()
{
    FileSessionImplementation& s = *impl;
    MarkerDB* db = markerDatabase(s);
    if (!db || s.sessionRecordId == 0)
        return;
    // Synced before the text and the frame count are taken, so that the record does not run ahead
    // of the files.
    s.fileManager->syncFiles(false, false);
    SettingsDocument document(L"SessionData");
    document.addPart(&s.fileManager->dataManager());
    document.addPart(&s.sliders);
    document.addPart(&s.markers);
    const std::wstring xml = document.toText();
    db->updateFileSession(s.sessionRecordId, !isClean(), nullptr, &xml, s.fileManager->sourceFileNumber(),
                          s.fileManager->recordFileNumber(), s.fileManager->fileFrameCount(s.fileManager->recordFileNumber()));
}

// Gives a session that has no record yet one in a database that has since been opened. Further
// calls do nothing once sessionRecordId is set, and if no record can be opened the session goes on
// as before.
void FileSession::adoptMarkerDatabase()
{
    FileSessionImplementation& s = *impl;
    MarkerDB* db = markerDatabase(s);
    if (!db || !db->isOpen() || s.sessionRecordId != 0 || s.engineImpl->appInstanceId() <= 0)
        return;
    s.sessionRecordId = db->openFileSession(s.engineImpl->appInstanceId());
    if (s.sessionRecordId == 0)
        return;
    // The listener has to be in place before the files are announced, as the session's files are
    // already open and would otherwise not reach the new record.
    s.fileManager->setFileListener(&s);
    s.fileManager->announceOpenFiles();
    const std::wstring path = s.fileManager->path().empty() ? s.displayName : s.fileManager->path();
    db->updateFileSession(s.sessionRecordId, !isClean(), &path, nullptr, 0, 0, 0);
    writeSessionRecord();
}

// Looks for the description only at the front of the list, as normaliseFileDescriptionMarker does
// too. Without an id source the new marker gets the id 0, which takeMarkersWithIds treats as
// having none.
void FileSession::ensureFileDescriptionMarker()
{
    FileMarkerData& markers = impl->markers;
    if (!markers.markers.empty() && markers.markers.front().color == kMarkerCodeDescription)
        return;
    const FileMarker description =
        FileMarker::withRawColor(FrameRange(0, impl->fileManager->frameCount()), impl->fileId,
                                 markers.idSource ? markers.idSource->newTempMarkerId() : 0, std::wstring(),
                                 kMarkerCodeDescription, false);
    markers.markers.insert(markers.markers.begin(), description);
    markers.sort();
}

// Runs on opening and before each save, since the sound may have become longer or shorter after
// the marker was made. Its end moves to the present last frame, and the text File Description is
// emptied.
void FileSession::normaliseFileDescriptionMarker()
{
    FileMarkerData& markers = impl->markers;
    if (!markers.markers.empty() && markers.markers.front().color == kMarkerCodeDescription) {
        FileMarker& m = markers.markers.front();
        m.range.end = impl->fileManager->frameCount();
        if (m.text == L"File Description")
            m.text.clear();
        return;
    }
    ensureFileDescriptionMarker();
}

// Works on a sorted copy, so the shared list keeps its own order. Windows with the serial numbers
// 3, 7 and 9 get the indexes 1, 2 and 3; when 7 closes, 9 becomes 2. A window on its own gets 0,
// which the title shows as no number.
void FileSession::renumberWindows()
{
    std::vector<FileSession*> windows = impl->windows;
    std::sort(windows.begin(), windows.end(),
              [](const FileSession* a, const FileSession* b) { return a->windowSerialNumber() < b->windowSerialNumber(); });
    if (windows.size() < 2) {
        for (FileSession* w : windows)
            w->view->windowIndex = 0;
        return;
    }
    int index = 1;
    for (FileSession* w : windows)
        w->view->windowIndex = index++;
}

// ---- View data

void FileSession::initializeAnalyzer()
{
    // Brings this window's analysers, models and shared caches into line with the options and the
    // sound's rate. It runs on opening and with each reset of the visible range, so it has to give
    // the same state when repeated. The order matters: rate, analysers, pane geometries, then the
    // models that are handed pointers to them.
    FileSessionImplementation& s = *impl;
    FileSessionViewData& v = *view;
    const Options::AnalyzerData& analysis = s.options->analyzerData;
    const Options::AnalyzerDisplayType& display = s.options->analyzerDisplayType();
    if (v.updateHub)
        v.updateHub->stopUpdateThreads();
    s.fileManager->formatFromOpenFile();
    const int rate = s.fileManager->sampleRate();
    // A missing rate is kept as 0, which setViewGeometry, eggAnalyzer and refreshRateModels take
    // as a sign that there is nothing to set up yet.
    s.samplingRate = rate > 0 ? static_cast<unsigned>(rate) : 0u;
    s.frameDuration = rate > 0 ? 1.0 / rate : 0.0;
    if (rate > 0)
        v.timeRange.setSampleRate(rate);
    s.secondsPerFrame = s.frameDuration;
    s.recordingCache->reset();

    // Without a rate there is nothing to analyse; the analysers keep no transform, so the models
    // compute nothing until a sound with a rate arrives.
    if (rate > 0) {
        v.spectrogramAnalyzer->initFromOptions(rate, analysis, false);
        // The flag asks for the larger transform only where it really has more points: 2048
        // against 8192 sets it, equal sizes do not.
        v.spectrumAnalyzer.initFromOptions(rate, analysis,
                                           analysis.numPointsPerTransform < analysis.numPointsPerHDTransform);
    }
    // Two values are kept for each peak, so 5 peaks need 10. setViewGeometry counts in the same
    // way; if the two differed, each setup would take the columns for outdated and drop them all.
    FileSessionDetail::followAnalyzers(v, display.displaySpectrogramPeaks ? 2 * analysis.numSpectrogramPeaks : 0);
    const bool averaged = display.displayAverageSpectrum || display.displaySmoothedAverageSpectra;
    v.analysisInput.setLtasDuration(averaged ? static_cast<float>(analysis.ltasDuration) : 0.0f);
    // View updates follow the selection with its long-term average while the spectrum pane shows
    // averages or the statistics panel needs the spectrum; otherwise the average is withdrawn.
    {
        const AnalyzerDisplayMode* mode = s.options->displayMode();
        const bool spectrumShown = mode && mode->showsSpectrumPane();
        const bool statistics = s.engineImpl && s.engineImpl->analysisNeedsSpectrum();
        v.linkLtasRequest((averaged && spectrumShown) || statistics,
                          s.engineImpl ? &s.engineImpl->ltasManager() : nullptr);
    }
    if (rate > 0)
        v.analysisInput.setFrameSize(analysis.transformSize(rate), analysis.numPointsPerTransform / 2);
    v.analysisInput.setScrollType(s.options->scrollType);
    v.timeRange.fixedTimelineLength = s.options->fixedTimelineRangeSeconds;
    v.analysisInput.setColorMap(analysis.colorMapTop, analysis.colorMapRange);
    v.spectrogramAnalyzer->setDisplayRange(analysis.colorMapTop, analysis.colorMapRange);
    v.spectrumAnalyzer.setDisplayRange(analysis.colorMapTop, analysis.colorMapRange);

    WaveViewModelDataSource* source = analysisDataSource();
    // This can make or destroy the kernel. The spectrum model is given the current pointer right
    // afterwards, while this window's threads are still stopped, so it does not go on with the old
    // one.
    FileSessionDetail::refreshSmoothingKernel(s, display.showsSmoothedCurves(), analysis.smoothedCurveRadius(),
                                              v.spectrumAnalyzer.binsPerHz);
    v.spectrumModel.init(source, &v.spectrumAnalyzer, s.pitchCache.get(), display.normalizeSpectrum,
                         analysis.ltasDuration, 60, s.smoothingKernel.get());
    // Without a rate the chain has nothing to analyse; the spectrum then takes the pitch track's.
    if (rate > 0 && source) {
        v.pitchChain.init(source, analysis);
        v.spectrumModel.frameCache.setPitchChain(&v.pitchChain);
    } else {
        v.spectrumModel.frameCache.setPitchChain(nullptr);
    }
    v.spectrogramModel.setSource(source);
    v.spectrogramModel.setAnalyzer(v.spectrogramAnalyzer.get());
    s.pitchCache->applySettings(analysis, s.options->vibratoDisplay, false);

    if (display.displaySpectrogramPeaks && analysis.numSpectrogramPeaks >= 1) {
        if (!v.peakFinder)
            v.peakFinder = std::make_unique<SpectralPeakFinder>(v.spectrogramAnalyzer->fftPoints(),
                                                                v.spectrogramAnalyzer->intensityConverter(),
                                                                s.pitchCache.get());
        v.peakFinder->applySettings(analysis);
    } else {
        v.peakFinder.reset();
    }
    // Set on every pass, also to null, because the finder may just have been made or destroyed and
    // the store keeps a plain pointer to it.
    v.spectrogramModel.columnStore().setPeakFinder(v.peakFinder.get(), s.pitchCache.get());
    refreshRateModels();
    if (v.mainView)
        v.mainView->applyDisplayOptions();
}

void FileSession::setViewGeometry(bool spectrogramOrientation, int spectrogramWidth, int spectrogramHeight,
                                  bool spectrumOrientation, int spectrumWidth, int spectrumHeight)
{
    // A spectrogram pane without area leaves everything as it was. The spectrum pane may be
    // hidden: its sizes are raised to at least 0 further down.
    if (spectrogramWidth < 1 || spectrogramHeight < 1)
        return;
    FileSessionViewData& v = *view;
    Options::BrisantoGraphOptions& options = *impl->options;
    v.frequencyScales[0].setViewExtent(spectrogramHeight);
    v.frequencyScales[0].setFlipped(spectrogramOrientation);
    v.frequencyScales[1].setViewExtent(spectrumHeight);
    v.frequencyScales[1].setFlipped(spectrumOrientation);
    // The column store, the short-term model and the EGG models are all exchanged below; updates
    // are enabled again as the last step, when everything fits together.
    if (v.updateHub)
        v.updateHub->stopUpdateThreads();
    v.analysisInput.invalidate(FreqViewChangeLevel::GridChanged);
    v.analysisInput.setCursorSample(cursor());
    v.analysisInput.setWidth(spectrogramWidth);
    // The input follows the window's display mode: its strategy decides how columns and hop fit
    // the visible range.
    v.analysisInput.setDisplayMode(static_cast<int>(options.analyzerDisplayMode), cursor());
    // The spectrogram pane's band controls are laid out with the pane.
    overlayGeometry(0, spectrogramWidth, spectrogramOrientation);
    // The range can be fitted only now that the input has its width. The flag belongs to the file
    // and not to the window, so a second window does not pass here; its constructor has already
    // made the reset.
    if (!impl->layoutInitialised) {
        resetVisibleRange();
        impl->layoutInitialised = true;
    }

    const Options::AnalyzerDisplayType& display = options.analyzerDisplayType();
    // Filled after the first reset, because that runs initializeAnalyzer, which can change the bin
    // count and the rate read here.
    SpectrogramStoreGeometry columns;
    columns.frequencyVertical = spectrogramOrientation;
    columns.columnCount = spectrogramWidth;
    columns.pixelRows = spectrogramHeight;
    columns.binCount = v.spectrogramAnalyzer->binCount;
    columns.sampleRate = v.spectrogramAnalyzer->sampleRate();
    columns.scale = v.frequencyScales[0];
    columns.peakCount = display.displaySpectrogramPeaks ? 2 * options.analyzerData.numSpectrogramPeaks : 0;
    v.spectrogramModel.columnStore().setGeometry(columns);
    v.spectrogramModel.invalidateAll();

    SpectrumGeometry spectrum;
    spectrum.paneExtent = std::max(spectrumWidth, 0);
    spectrum.rows = std::max(spectrumHeight, 0);
    spectrum.binCount = v.spectrumAnalyzer.binCount;
    spectrum.sampleRate = v.spectrumAnalyzer.sampleRate();
    spectrum.scale = v.frequencyScales[1];
    v.spectrumModel.setGeometry(spectrum);
    // The tables of other rates were made for the old height, bins or scale.
    v.drawTables.clear();

    v.analysisInput.setFileLength(impl->fileManager->frameCount());
    v.analysisInput.invalidate(FreqViewChangeLevel::RangeChanged);

    // Any one of the three bits needs the short-term model. The last of them, 0x10000, also
    // decides alone on the EGG history further down.
    const bool shortTermShown = (options.windowLayout.windowVisibility & (0x2000u | 0x4000u | 0x10000u)) != 0;
    if (!shortTermShown) {
        // The hub lets go of the model before it is destroyed.
        if (v.shortTermModel) {
            if (v.updateHub)
                v.updateHub->setShortTermModel(nullptr);
            v.shortTermModel.reset();
        }
    } else {
        if (!v.shortTermModel)
            v.shortTermModel =
                std::make_unique<ShortTermWaveViewModel2>(impl->fileManager.get(), impl->pitchCache.get());
        if (impl->samplingRate > 0)
            v.shortTermModel->initialise(static_cast<int>(impl->samplingRate), options.analyzerData,
                                         options.eggOptions, options.eggDisplay);
        v.shortTermModel->setDelayMs(options.eggDisplay.eggAudioDelay);
        if (v.updateHub)
            v.updateHub->setShortTermModel(v.shortTermModel.get());
    }

    if ((options.windowLayout.windowVisibility & 0x10000u) == 0) {
        // The hub's EGG thread works on these models: it goes before them.
        if (v.updateHub)
            v.updateHub->setEggModels(nullptr, nullptr);
        v.eggSpectrogramModel.reset();
        v.eggInput.reset();
    } else if (!v.eggSpectrogramModel || !v.eggInput) {
        // The analyser may have been made for settings of an earlier EGG history.
        EggHistoryAnalyzer* analyzer = eggAnalyzer();
        if (impl->samplingRate > 0)
            analyzer->initialize(static_cast<int>(impl->samplingRate), options.analyzerData, options.eggOptions,
                                 options.eggDisplay);
        v.eggInput = std::make_unique<FreqViewModelInput>();
        v.eggSpectrogramModel = std::make_unique<FreqViewModelSpectrogram>();
        v.eggSpectrogramModel->name = QStringLiteral("EGG");
        v.eggSpectrogramModel->recordPeaks = true;
        v.eggSpectrogramModel->setSource(impl->eggSource.get());
        v.eggSpectrogramModel->setAnalyzer(analyzer);
        v.eggInput->setCursorSample(0);
        FileSessionDetail::fitEggInputToAnalyzer(*v.eggInput, *analyzer, impl->samplingRate);
        // The hub gets the pair only when source, analyser, hop and rate are set. The number of
        // columns is still missing then and comes with setEggViewHeight.
        if (v.updateHub)
            v.updateHub->setEggModels(v.eggInput.get(), v.eggSpectrogramModel.get());
    }
    if (v.updateHub)
        v.updateHub->setUpdatesEnabled(true);
}

// Made on first use and kept when the EGG history is hidden, since setViewGeometry drops only the
// input and the model. Without a rate it is left uninitialised; refreshRateModels or the next
// showing of the history makes up for that.
EggHistoryAnalyzer* FileSession::eggAnalyzer()
{
    FileSessionImplementation& s = *impl;
    if (!view->eggAnalyzer) {
        view->eggAnalyzer = std::make_unique<EggHistoryAnalyzer>(
            std::make_unique<ShortTermWavegramModel>(s.eggSource.get(), s.pitchCache.get()));
        if (s.samplingRate > 0)
            view->eggAnalyzer->initialize(static_cast<int>(s.samplingRate), s.options->analyzerData,
                                          s.options->eggOptions, s.options->eggDisplay);
    }
    return view->eggAnalyzer.get();
}

// Sizes the short-term and EGG models again for the present rate and options. Models that are not
// shown are skipped, as setViewGeometry initialises them when it makes them, and without a rate
// nothing is touched.
void FileSession::refreshRateModels()
{
    FileSessionImplementation& s = *impl;
    FileSessionViewData& v = *view;
    if (s.samplingRate == 0)
        return;
    if (v.shortTermModel)
        v.shortTermModel->initialise(static_cast<int>(s.samplingRate), s.options->analyzerData,
                                     s.options->eggOptions, s.options->eggDisplay);
    if (v.eggSpectrogramModel && v.eggInput) {
        // The EGG thread reads the analyser; it is stopped before the analyser is sized again.
        if (v.updateHub)
            v.updateHub->stopUpdateThreads();
        EggHistoryAnalyzer* analyzer = eggAnalyzer();
        analyzer->initialize(static_cast<int>(s.samplingRate), s.options->analyzerData, s.options->eggOptions,
                             s.options->eggDisplay);
        // A new rate or pitch window changes the analysed window: the input's frames follow it,
        // and the columns laid out for the old sizes are laid out again.
        FileSessionDetail::fitEggInputToAnalyzer(*v.eggInput, *analyzer, s.samplingRate);
        // Forced, because width and row count can be the same as before although the analysed
        // window is another, and the old columns would then stay.
        FileSessionDetail::layOutEggHistory(v, s, *analyzer, v.eggInput->width, true);
    }
}

// The pane's height sets the number of EGG columns. Not forced, so a layout pass with the same
// height keeps the columns already computed; while the history is hidden nothing happens.
void FileSession::setEggViewHeight(int height)
{
    FileSessionViewData& v = *view;
    if (v.eggInput && v.eggSpectrogramModel)
        FileSessionDetail::layOutEggHistory(v, *impl, *eggAnalyzer(), height, false);
}

// Puts the window back to the start of the sound with the initial time span. The analysers are set
// up first, since that also gives the time range the rate needed to turn seconds into frames.
void FileSession::resetVisibleRange()
{
    initializeAnalyzer();
    FileSessionImplementation& s = *impl;
    view->analysisInput.setCursorSample(0);
    setCursor(0);
    // The 1.0 keeps the division below defined before a rate is known. With a rate of 44100 Hz, 5
    // s become 220500 frames.
    const double spf = view->timeRange.secondsPerFrame > 0.0 ? view->timeRange.secondsPerFrame : 1.0;
    const int n = static_cast<int>(std::lround(s.options->initialTimeRangeSeconds / spf));
    const int frames = s.fileManager->frameCount();
    FrameRange visible(0, n);
    // An opened file shows at most its own length, and its timeline is the whole file. Without a
    // source file the initial span serves as both, so an empty document still has a timeline.
    if (s.fileManager->hasSourceFile()) {
        visible = FrameRange(0, std::min(n, frames));
        view->timeRange.setRange(FrameRange(0, frames));
    } else {
        view->timeRange.setRange(visible);
    }
    // The display mode fits the hop to the range over the view's columns.
    view->analysisInput.setVisibleRange(visible);
}

void FileSession::setFrequencyScale(const LinLogConverter& converter)
{
    // The range and mode are shared; each pane keeps its extent and orientation. The spectrum
    // thread maps through the model's bins, which follow the new scale.
    stopUpdateThreads();
    view->frequencyScales[0].assignKeepingView(converter);
    view->frequencyScales[1].assignKeepingView(converter);
    view->spectrumModel.setScale(view->frequencyScales[1]);
    // These tables were made with the old scale; drawTable makes new ones when asked.
    view->drawTables.clear();
    view->analysisInput.invalidate(FreqViewChangeLevel::ScaleChanged);
}

// The format depends on the whole duration: 441000 frames at 44100 Hz are chosen for as 10 s.
void FileSession::updateTimeFormat(int frames)
{
    impl->timeFormatter.chooseType(frames * view->timeRange.secondsPerFrame, true);
}

void FileSession::updateViews()
{
    if (view->updateHub)
        view->updateHub->updateViews();
}

void FileSession::stopUpdateThreads()
{
    if (view->updateHub)
        view->updateHub->stopUpdateThreads();
}

void FileSession::stopUpdateThreadsAtExit()
{
    if (view->updateHub)
        view->updateHub->stopUpdateThreadsAtExit();
}

// The window with the lowest serial number leads. The others take its selection, or what it shows
// if nothing is selected, both as visible range and as selection, and then its cursor. This is the
// rule by which the constructor starts a further window.
void FileSession::syncWindows()
{
    const auto& windows = impl->windows;
    if (windows.size() < 2)
        return;
    FileSession* first = *std::min_element(windows.begin(), windows.end(), [](const FileSession* a, const FileSession* b) {
        return a->windowSerialNumber() < b->windowSerialNumber();
    });
    const FreqViewModelInput& input = first->freqViewModelInput();
    FrameRange r = input.selection;
    if (r.isEmpty())
        r = FrameRange(input.hopSize * input.shownColumns.start, input.hopSize * input.shownColumns.end);
    for (FileSession* w : windows) {
        if (w == first)
            continue;
        w->view->analysisInput.requestSampleRange(r);
        w->setSelection(r);
        w->setCursor(first->cursor());
    }
}

// Sets the tone generator's filters from the formants found in the spectrum on display. An empty
// spectrum, a missing rate or no formant found leaves the filters as they are, though the smoothed
// curve may have been switched on by then.
void FileSession::matchSmoothedSpectrum(int flag)
{
    (void)flag;
    AppEngine* engine = appEngine();
    if (!engine)
        return;
    Options::AnalyzerDisplayType& display = engine->options().analyzerDisplayType();
    if (!display.displaySmoothedCurve) {
        display.displaySmoothedCurve = true;
        engine->requestUpdate(EngineUpdateLevel::None, false);
    }
    const SpectrumResult* front = spectrumModel().frontBuffer();
    const int bins = static_cast<int>(front->display.size());
    const double rate = static_cast<double>(samplingRate());
    if (bins <= 0 || rate <= 0.0)
        return;
    Options::ToneGeneratorOptions& record = engine->toneGeneratorOptions();
    FormantEstimator estimator;
    estimator.setModelType(record);
    // The length is twice the number of bins: 1024 bins are passed as 2048.
    estimator.prepare(rate, 2 * bins);
    estimator.estimate(front->display, false, 16);
    // Checked before writing, so that a spectrum without formants does not replace the filters of
    // the current node.
    if (estimator.formantList().empty())
        return;
    estimator.writeFilters(record.currentNode().filterSet);
}
