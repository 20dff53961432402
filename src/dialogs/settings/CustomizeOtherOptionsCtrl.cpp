/*
 * Fills a property grid with the advanced settings and writes back only what the user changed. The
 * fill methods create the rows and store writer functions that put a grid value into the options
 * or device records. A change notice adds the row to the edited set; applyToSettings runs the
 * writers of that set and then handles the settings that need a comparison, a pair of values or a
 * restart notice. The writers hold references, so the engine's records must outlive them. Cache
 * commands bypass this path: they run at once, and the folder size is measured on a pool thread.
 */
#include "dialogs/settings/CustomizeOtherOptionsCtrl.h"

#include "dialogs/settings/SettingsPageHost.h"
#include "engine/store/database/CacheFileStore.h"
#include "engine/audio-io/devices/DeviceOptionsManager.h"
#include "engine/control/facade/AppEngine.h"
#include "foundation/CrossThreadCall.h"
#include "foundation/IO.h"
#include "foundation/Log.h"
#include "foundation/StoredSettings.h"
#include "foundation/StringTable.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "widgets/Prompter.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QScrollBar>
#include <QThreadPool>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <climits>
#include <cmath>

namespace CustomizeOtherDetail {

const char* const productName = "Quorindel";

// UI-string ids of the labels that the string table holds.
enum : unsigned
{
    DisplayId = 143,
    WaveformId = 144,
    WaveformDecibelId = 145,
    SymmetricWaveformId = 146,
    ScalesId = 147,
    VerticalScaleTextId = 148,
    ScaleUnitsId = 149,
    MarkersId = 150,
    TimelineMarkerHeadsId = 151,
    SpectrogramMarkersId = 152,
    InitialTimeRangeId = 153,
    FixedTimelineRangeId = 154,
    InitialSlidersId = 155,
    TimelineOnTopId = 156,
    DecibelLinesId = 157,
    NormalizedRangeId = 158,
    RecordingId = 159,
    SilenceAfterTakeId = 160,
    AutoStartRecordingId = 161,
    SignalGeneratorId = 163,
    PlaySignalId = 164,
    SignalFrequencyId = 166,
    SignalPhaseId = 167,
    CursorLinesId = 168,
    PlaybackCursorId = 170,
    VowelChartId = 174,
    F1MinId = 175,
    F1MaxId = 176,
    F2MinId = 177,
    F2MaxId = 178,
    AudioPerformanceId = 180,
    RecordingLatencyId = 182,
    PlaybackLatencyId = 183,
    FadeDurationId = 184,
    ToneGeneratorId = 185,
    ToneLatencyId = 186,
    SystemId = 187,
    ReopenSessionId = 188,
    CachedFilesId = 189,
    LevelMeterId = 191,
    LevelMeterEnableId = 192,
    LevelMeterRangeId = 193,
    LevelMeterUpdatesId = 194,
    LevelPeakHistoryId = 195,
};

// The position in this array is the list index of "MSAA Samples", so the order must match the item
// texts in fillGraphicsGroup. Index 3, for example, stands for 4 samples.
const int msaaCounts[] = {0, 1, 2, 4, 8, 16};

// The order of the language list: the system's language and English first, then the others by
// their English names.
const QList<LanguageKind> languageOrder = {
    LanguageKind::System, LanguageKind::English, LanguageKind::Chinese, LanguageKind::French,
    LanguageKind::German, LanguageKind::Japanese, LanguageKind::Korean, LanguageKind::Polish,
    LanguageKind::Portuguese, LanguageKind::Spanish};

// Turns a stored sample count into its list index: 4 gives 3. A count that is not in the array,
// such as 3, gives 5, the entry for 16.
int msaaIndex(int count)
{
    for (int i = 0; i < 6; ++i)
        if (msaaCounts[i] == count)
            return i;
    return 5;
}

QString tr(const char* text)
{
    return QCoreApplication::translate("CustomizeOtherOptionsCtrl", text);
}

// There is no null test here, so the global engine must exist before the list is filled, applied
// or refreshed.
AppEngine& engine()
{
    return *AppEngine::global();
}

} // namespace CustomizeOtherDetail

CustomizeOtherOptionsCtrl::CustomizeOtherOptionsCtrl(QWidget* parent) : CustomizeUIPropertyCtrl(parent)
{
    connect(this, &CustomizeOtherOptionsCtrl::updatedCacheFolderSize, this,
            &CustomizeOtherOptionsCtrl::onUpdatedCacheFolderSize);
    m_cacheResetTimer = new QTimer(this);
    // Single shot: starting it again while it runs begins the wait anew, so a second cache command
    // postpones the reset.
    m_cacheResetTimer->setSingleShot(true);
    m_cacheResetTimer->setInterval(CacheEntryResetMs);
    connect(m_cacheResetTimer, &QTimer::timeout, this, &CustomizeOtherOptionsCtrl::resetCacheManagementEntry);
}

CustomizeOtherOptionsCtrl::~CustomizeOtherOptionsCtrl() = default;

QStringList CustomizeOtherOptionsCtrl::iconSizeNames()
{
    using CustomizeOtherDetail::tr;
    return {tr("Extra Small"), tr("Small"), tr("Normal"), tr("Large"), tr("Extra Large")};
}

// Finds an entry by its displayed, translated name. The writer test leaves out group headings,
// which may have the same name as an entry, and also the cache folder row, which has no writer.
QtVariantProperty* CustomizeOtherOptionsCtrl::entry(const QString& name) const
{
    for (QtProperty* property : manager->properties())
        if (property->propertyName() == name && writers.count(property))
            return static_cast<QtVariantProperty*>(property);
    return nullptr;
}

// Shows the field's present value and stores a writer that assigns to the field itself. The writer
// keeps a reference, so the field has to live until the list is filled again or destroyed.
QtVariantProperty* CustomizeOtherOptionsCtrl::boolEntry(QtProperty* group, const QString& name, bool& field)
{
    QtVariantProperty* property = addBoolProperty(group, name, field);
    writers[property] = [&field](const QVariant& v) { field = v.toBool(); };
    return property;
}

template <class Int>
QtVariantProperty* CustomizeOtherOptionsCtrl::intEntry(QtProperty* group, const QString& name, Int& field,
                                                       int minimum, int maximum)
{
    // The grid works with int, whatever integer type the field has. The value is cast on the way
    // in and cast back in the writer, so the limits passed here must also fit the field's type.
    QtVariantProperty* property = addIntProperty(group, name, int(field), minimum, maximum);
    writers[property] = [&field](const QVariant& v) { field = Int(v.toInt()); };
    return property;
}

QtVariantProperty* CustomizeOtherOptionsCtrl::doubleEntry(QtProperty* group, const QString& name, double& field)
{
    QtVariantProperty* property = addDoubleProperty(group, name, field);
    writers[property] = [&field](const QVariant& v) { field = v.toDouble(); };
    return property;
}

// Binds one bit of the shared visibility word to a check box. Only the given bit changes, so
// several of these entries can be applied in any order. With a word of 6 and a bit of 2, switching
// off gives 4 and switching on again gives 6.
QtVariantProperty* CustomizeOtherOptionsCtrl::visibilityEntry(QtProperty* group, const QString& name, uint32_t bit)
{
    uint32_t& visibility = CustomizeOtherDetail::engine().options().windowLayout.windowVisibility;
    QtVariantProperty* property = addBoolProperty(group, name, (visibility & bit) != 0);
    writers[property] = [&visibility, bit](const QVariant& v) {
        visibility = v.toBool() ? (visibility | bit) : (visibility & ~bit);
    };
    return property;
}

QtVariantProperty* CustomizeOtherOptionsCtrl::listEntry(QtProperty* group, const QString& name,
                                                        const QStringList& items, int value, Writer writer)
{
    // The value is an index into the items, not the stored setting; callers whose setting differs
    // from the index translate it both ways.
    QtVariantProperty* property = addEnumProperty(group, name, items, value);
    // Without a writer the row is not recorded as edited. A writer that does nothing is different:
    // it has the row recorded, and applyToSettings then deals with it by name.
    if (writer)
        writers[property] = std::move(writer);
    return property;
}

// What the groups of the list are filled from; the writers keep the options and device records.
struct CustomizeOtherOptionsCtrl::FillContext
{
    Options::BrisantoGraphOptions& options;
    DeviceOptionsManager& devices;
    SettingsPageHost* host;
};

void CustomizeOtherOptionsCtrl::fillFromSettings()
{
    using namespace CustomizeOtherDetail;
    // The flag keeps values set during the fill from counting as edits. The former value is
    // restored, so a caller that had already set it stays protected.
    const bool wasUpdating = updating;
    updating = true;
    clear();
    manager->clear();
    clearPropertyIds();
    // The keys of both containers are properties that have just been deleted. Edits not yet
    // applied are dropped here.
    writers.clear();
    edited.clear();

    AppEngine& eng = engine();
    const FillContext context{eng.options(), eng.deviceOptions(), SettingsPageHost::installed()};

    // These two lists translate list indexes to settings and have to be set before the system
    // groups are filled from them.
    languageIds = languageOrder;
    mp3PresetValues = {4, 3, 2, 1};

    // The path is kept for the cache commands and the size task, which use this copy until the
    // next fill.
    cachePath = eng.cacheFiles().cacheFolder();
    // For a folder that does not exist no measurement starts, and the row keeps its plain name
    // without a size.
    if (!cachePath.isEmpty() && QDir(cachePath).exists())
        startCacheFolderSizeUpdate();

    // The order of these calls is the order of the groups on the page.
    fillSystemGroups(context);
    fillDisplayGroups(context);
    fillRecordingGroups(context);
    fillAudioGroups(context);
    fillGraphicsGroup();

    updating = wasUpdating;
}

void CustomizeOtherOptionsCtrl::fillSystemGroups(const FillContext& context)
{
    using namespace CustomizeOtherDetail;
    Options::BrisantoGraphOptions& o = context.options;
    SettingsPageHost* host = context.host;

    // System
    QtProperty* system = addGroupProperty(nullptr, SystemId);
    boolEntry(system, uiString(ReopenSessionId), o.reopenLastSession);
    intEntry(system, uiString(CachedFilesId), o.numCachedConvertedFiles, 0, 25);
    // This row is a menu of commands rather than a setting. Index 0 is the resting text, 1 clears
    // the folder and 2 shows it, as runCacheCommand expects. It has no writer, so it never enters
    // the edited set.
    m_cacheFolder = listEntry(system, tr("Cache Folder"),
                              {tr("Select command"), tr("Clear Cache Folder"), tr("Show in File Manager")}, 0, nullptr);
    m_loggingLevel = listEntry(system, tr("Logging Level"),
                               {tr("None"), tr("Errors"), tr("Warnings"), tr("Messages"), tr("Events"), tr("Debug")},
                               Logger::instance().level(), [&o](const QVariant& v) {
                                   // The level takes effect in the running logger and is also kept
                                   // in the options. The list shows the logger's level, not the
                                   // stored one.
                                   Logger::instance().setLevel(v.toInt());
                                   o.logLevel = uint32_t(v.toInt());
                               });
    {
        QString label = tr("Language");
        // In a translated interface the English words are added, so the entry can be recognised by
        // someone who cannot read the current language.
        if (label != QLatin1String("Language"))
            label += QStringLiteral(" / Switch language");
        QStringList names;
        for (LanguageKind id : languageIds)
            names << (host ? host->languageName(id) : QString::number(static_cast<int>(id)));
        const LanguageKind current = host ? host->currentLanguage() : LanguageKind::System;
        // A language missing from the list gives -1, which becomes 0, the system's language. The
        // same entry is selected when there is no host to ask.
        const int index = std::max(0, int(languageIds.indexOf(current)));
        // The empty writer only makes the row count as editable; the switch itself is made once,
        // through the host, in applyToSettings.
        m_language = listEntry(system, label, names, index, [](const QVariant&) {});
    }

    // Encoders
    QtProperty* encoders = addGroupProperty(nullptr, tr("Encoders"));
    listEntry(encoders, tr("Default File Type"),
              {tr("Wav - uncompressed (*.wav)"), tr("Flac - lossless compression (*.flac)"),
               tr("MP3 - lossy compression (*.mp3)"), tr("Ogg - lossy compression (*.ogg *.oga)")},
              int(o.defaultFileFormat), [&o](const QVariant& v) {
                  const int index = v.toInt();
                  // The stored value is the list index itself. An index outside 0 to 3 leaves the
                  // setting as it was.
                  if (index >= 0 && index <= 3)
                      o.defaultFileFormat = uint32_t(index);
              });
    {
        // The presets are stored as 4 to 1 but listed from index 0. A stored 3 is found at index
        // 1, "Extreme"; an unknown value gives -1 and shows index 2, "Standard". The unknown value
        // stays stored unless the user edits the row.
        const int index = int(mp3PresetValues.indexOf(int(o.mp3PresetMode)));
        // The writer takes its own copy of the list, so it does not depend on this object's
        // member.
        const QList<int> values = mp3PresetValues;
        listEntry(encoders, tr("MP3 Compression Quality"),
                  {tr("Insane (320kbps)"), tr("Extreme (200-240kbps)"), tr("Standard (170-210kbps)"),
                   tr("Medium (150-180kbps)")},
                  index < 0 ? 2 : index, [&o, values](const QVariant& v) {
                      const int i = v.toInt();
                      if (i >= 0 && i < values.size())
                          o.mp3PresetMode = uint32_t(values[i]);
                  });
    }
}

void CustomizeOtherOptionsCtrl::fillDisplayGroups(const FillContext& context)
{
    using namespace CustomizeOtherDetail;
    Options::BrisantoGraphOptions& o = context.options;
    Options::WindowLayout& windowLayout = context.options.windowLayout;

    // Display
    QtProperty* display = addGroupProperty(nullptr, DisplayId);
    QtProperty* waveform = addGroupProperty(display, WaveformId);
    boolEntry(waveform, uiString(WaveformDecibelId), windowLayout.waveformUseDB);
    boolEntry(waveform, uiString(SymmetricWaveformId), windowLayout.symmetricWaveform);
    QtProperty* scales = addGroupProperty(display, ScalesId);
    boolEntry(scales, uiString(VerticalScaleTextId), windowLayout.useVerticalScaleText);
    boolEntry(scales, uiString(ScaleUnitsId), windowLayout.hideScaleLabels);
    visibilityEntry(scales, tr("Show all secondary time scales (for Waveform, EGG, Vibrato)"),
                    Options::WindowLayout::AllSecondaryTimeScalesBit);
    visibilityEntry(scales, tr("Show Timeline Amplitude Scale"), Options::WindowLayout::TimelineAmplitudeScaleBit);
    QtProperty* markers = addGroupProperty(display, MarkersId);
    visibilityEntry(markers, uiString(TimelineMarkerHeadsId), Options::WindowLayout::TimelineMarkersBit);
    visibilityEntry(markers, uiString(SpectrogramMarkersId), Options::WindowLayout::SpectrogramMarkersBit);
    intEntry(display, uiString(InitialTimeRangeId), o.initialTimeRangeSeconds, 1, 60);
    {
        // The option is in seconds and the row in minutes: 90 is shown as 1.5, and the writer
        // turns 1.5 back into 90. A plain doubleEntry could not convert.
        QtVariantProperty* p = addDoubleProperty(display, FixedTimelineRangeId, o.fixedTimelineRangeSeconds / 60.0);
        writers[p] = [&o](const QVariant& v) { o.fixedTimelineRangeSeconds = v.toDouble() * 60.0; };
    }
    intEntry(display, uiString(InitialSlidersId), o.initialNumSliders, 0, 12);
    boolEntry(display, uiString(TimelineOnTopId), windowLayout.timeRulerOnTop);
    listEntry(display, tr("Spectrogram Scroll Mode"), {tr("Scrolling"), tr("Paging")}, int(o.scrollType),
              [&o](const QVariant& v) { o.scrollType = uint32_t(v.toInt()); });
    doubleEntry(display, uiString(DecibelLinesId), o.drawDecibelLines);
    {
        // Reading uses the field, but writing has to go through the setter, so this row is not
        // bound with doubleEntry.
        QtVariantProperty* p = addDoubleProperty(display, NormalizedRangeId, o.analyzerData.normalizedSpectrumRange);
        writers[p] = [&o](const QVariant& v) { o.analyzerData.setNormalizedSpectrumRange(v.toDouble()); };
    }
    m_floatable = boolEntry(display, tr("Toolbars are floatable"), o.toolbarsFloatable);
    m_iconSize = listEntry(display, tr("Toolbar Icon Size"), iconSizeNames(), o.toolbarIconSize,
                           [&o](const QVariant& v) { o.toolbarIconSize = v.toInt(); });
    m_menuTitles = boolEntry(display, tr("Show context menu titles"), o.showContextMenuTitles);

    // Statistics Panel
    QtProperty* statistics = addGroupProperty(nullptr, tr("Statistics Panel"));
    m_statisticsRate = intEntry(statistics, tr("Statistics Panel updates/second"), o.analysisViewUpdatesPerSecond, 1, 100);
    // The option is a number, not a bool, so any nonzero value shows as on and the writer stores
    // just 1 or 0.
    m_fullRange = addBoolProperty(statistics, tr("Show full spectrum time range"), o.analysisViewShowFullSpectrumRange != 0);
    writers[m_fullRange] = [&o](const QVariant& v) { o.analysisViewShowFullSpectrumRange = v.toBool() ? 1 : 0; };
}

void CustomizeOtherOptionsCtrl::fillRecordingGroups(const FillContext& context)
{
    using namespace CustomizeOtherDetail;
    Options::BrisantoGraphOptions& o = context.options;
    DeviceOptionsManager& devices = context.devices;

    // Recording
    QtProperty* recording = addGroupProperty(nullptr, RecordingId);
    doubleEntry(recording, uiString(SilenceAfterTakeId), o.insertSilenceAfterTake);
    boolEntry(recording, uiString(AutoStartRecordingId), o.autoStartRecording);
    // The full int range is offered, so negative values and zero can be entered as well.
    intEntry(recording, tr("Clear recording after this many seconds"), o.clearRecordingTimeS, INT_MIN, INT_MAX);
    boolEntry(recording, tr("Close unsaved files without confirmation"), o.closeFilesWithoutConfirmation);

    QtProperty* web = addGroupProperty(nullptr, tr("Open Web Links"));
    boolEntry(web, tr("Auto paste weblinks when opening web link dialog"), o.autoPasteWeblinks);

    QtProperty* fileExport = addGroupProperty(nullptr, tr("File Export"));
    boolEntry(fileExport, tr("Show exported files in File Manager"), o.showExportedFilesInExplorer);

    // Signal Generator
    QtProperty* generator = addGroupProperty(nullptr, SignalGeneratorId);
    boolEntry(generator, uiString(PlaySignalId), o.playSignalWhileRecording);
    {
        QStringList outputs;
        devices.outputDeviceNames(outputs);
        // The writer uses the number of devices found at fill time. With none, the list is empty
        // and has no index to pass on, so the selection is left alone.
        const int count = int(outputs.size());
        listEntry(generator, tr("Wave Output Device"), outputs, devices.selectedSignalOutIndex(),
                  [&devices, count](const QVariant& v) {
                      if (count > 0)
                          devices.selectSignalOutDevice(v.toInt());
                  });
    }
    doubleEntry(generator, uiString(SignalFrequencyId), o.signalFrequency);
    doubleEntry(generator, uiString(SignalPhaseId), o.signalPhaseRatio);

    QtProperty* cursorLines = addGroupProperty(nullptr, CursorLinesId);
    boolEntry(cursorLines, uiString(PlaybackCursorId), o.showPlaybackCursor);

    // Vowel Chart
    m_vowelChartGroup = addGroupProperty(nullptr, VowelChartId);
    boolEntry(m_vowelChartGroup, tr("Show Vowel Chart Toolbar"), o.vowelChartShowControlPanel);
    boolEntry(m_vowelChartGroup, tr("Show Harmonic Matrix"), o.vowelChartShowResonanceMatrix);
    boolEntry(m_vowelChartGroup, tr("Show Harmonic Vowels"), o.vowelChartHarmonicVowels);
    boolEntry(m_vowelChartGroup, tr("Show note names for f1/f2"), o.vowelChartShowNoteNames);
    // The option is a bool shown as a list: index 0 is linear, 1 is logarithmic.
    listEntry(m_vowelChartGroup, tr("Scale Mode"), {tr("linear"), tr("logarithmic")}, o.vowelChartIsLog ? 1 : 0,
              [&o](const QVariant& v) { o.vowelChartIsLog = v.toInt() == 1; });
    boolEntry(m_vowelChartGroup, tr("Play Vowels"), o.vowelChartPlayVowels);
    // The four limits are written together, each pair in order (see applyToSettings).
    m_f1Min = addIntProperty(m_vowelChartGroup, F1MinId, int(o.vowelChartF1Min), 1, 10000);
    m_f1Max = addIntProperty(m_vowelChartGroup, F1MaxId, int(o.vowelChartF1Max), 1, 10000);
    m_f2Min = addIntProperty(m_vowelChartGroup, F2MinId, int(o.vowelChartF2Min), 1, 10000);
    m_f2Max = addIntProperty(m_vowelChartGroup, F2MaxId, int(o.vowelChartF2Max), 1, 10000);
    // The writers do nothing but have to be present: a change to a row without one would not be
    // recorded, and applyToSettings would miss it.
    for (QtVariantProperty* p : {m_f1Min, m_f1Max, m_f2Min, m_f2Max})
        writers[p] = [](const QVariant&) {};
}

void CustomizeOtherOptionsCtrl::fillAudioGroups(const FillContext& context)
{
    using namespace CustomizeOtherDetail;
    Options::BrisantoGraphOptions& o = context.options;
    DeviceOptionsManager& devices = context.devices;

    // Audio Performance. DirectSound and loopback switches have no effect on this system and are
    // not offered; their stored values stay as they are.
    QtProperty* audio = addGroupProperty(nullptr, AudioPerformanceId);
    m_asio = addBoolProperty(audio, tr("Enable ASIO driver"), devices.asioEnabled());
    // Switching the driver also needs a device change, so applyToSettings does both and the writer
    // stays empty.
    writers[m_asio] = [](const QVariant&) {};
    {
        QtVariantProperty* p = addIntProperty(audio, RecordingLatencyId, devices.inputLatencyMs(), 1, 400);
        writers[p] = [&devices](const QVariant& v) { devices.setInputLatencyMs(v.toInt()); };
        // The variable is reused for the second row. The first writer is not affected, because the
        // map was keyed with the earlier pointer.
        p = addIntProperty(audio, PlaybackLatencyId, devices.outputLatencyMs(), 1, 400);
        writers[p] = [&devices](const QVariant& v) { devices.setOutputLatencyMs(v.toInt()); };
    }
    intEntry(audio, uiString(FadeDurationId), o.fadeInOutTimeMs2, 0, 500);
    boolEntry(audio, tr("Disable sleep for recording and playback"), o.disableSleepWhileRecording);

    // Tone Generator
    QtProperty* tone = addGroupProperty(nullptr, ToneGeneratorId);
    {
        QStringList rates;
        for (int rate : DeviceOptionsManager::standardSamplingRates())
            rates << QString::number(rate);
        // The rates are listed in the order of standardSamplingRates, and the index is passed on
        // unchanged. A negative index, meaning no match in the list, shows the first rate.
        m_samplingRate = listEntry(tone, tr("Sampling Rate"), rates, std::max(0, devices.waveGeneratorRateIndex()),
                                   [&devices](const QVariant& v) { devices.setWaveGeneratorRateByIndex(v.toInt()); });
        QtVariantProperty* p = addIntProperty(tone, ToneLatencyId, devices.waveGeneratorLatencyMs(), 1, 400);
        writers[p] = [&devices](const QVariant& v) { devices.setWaveGeneratorLatencyMs(v.toInt()); };
    }

    // Input Level Meter
    QtProperty* meter = addGroupProperty(nullptr, LevelMeterId);
    boolEntry(meter, uiString(LevelMeterEnableId), o.enableLevelMeter);
    intEntry(meter, uiString(LevelMeterRangeId), o.levelMeterRange, 1, 100);
    intEntry(meter, uiString(LevelMeterUpdatesId), o.levelMeterUpdateFreq, 1, 10);
    intEntry(meter, uiString(LevelPeakHistoryId), o.levelPeakHistorySecs, 1, 60);
}

void CustomizeOtherOptionsCtrl::fillGraphicsGroup()
{
    using namespace CustomizeOtherDetail;

    // Graphics Performance
    graphicsCompatibilityAtFill = StoredSettings::UseAngle.read();
    // The same default as at start-up.
    msaaAtFill = StoredSettings::MsaaSamples.read();
    QtProperty* graphics = addGroupProperty(nullptr, tr("Graphics Performance"));
    // The row shows the value just read, which is also the one applyToSettings later compares with
    // to decide whether a restart notice is due.
    m_graphicsCompatibility = addBoolProperty(graphics, tr("Use graphics compatibility mode"), graphicsCompatibilityAtFill);
    writers[m_graphicsCompatibility] = [](const QVariant&) {};
    // The rows hold list indexes while msaaAtFill holds a sample count; msaaIndex converts here
    // and msaaCounts converts back on applying.
    m_msaa = listEntry(graphics, QStringLiteral("MSAA Samples"),
                       {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("4"),
                        QStringLiteral("8"), QStringLiteral("16")},
                       msaaIndex(msaaAtFill), [](const QVariant&) {});
}

bool CustomizeOtherOptionsCtrl::changed(QtProperty* property) const
{
    // A null property counts as unchanged, so callers may pass a member that has not been filled
    // yet.
    return property && edited.count(property) != 0;
}

void CustomizeOtherOptionsCtrl::applyToSettings()
{
    using namespace CustomizeOtherDetail;
    // With nothing edited the method ends before it touches the engine or the host.
    if (edited.empty())
        return;
    AppEngine& eng = engine();
    Options::BrisantoGraphOptions& o = eng.options();
    DeviceOptionsManager& devices = eng.deviceOptions();
    SettingsPageHost* host = SettingsPageHost::installed();

    // These values are taken before the writers run, because the writers overwrite the options in
    // place. The comparison afterwards shows whether toolbars, menus or the update rate really
    // changed; an edit that was set back causes no rebuild.
    const bool floatableBefore = o.toolbarsFloatable;
    const int iconSizeBefore = o.toolbarIconSize;
    const bool menuTitlesBefore = o.showContextMenuTitles;
    const int rateBefore = o.analysisViewUpdatesPerSecond;
    const bool fullRangeBefore = o.analysisViewShowFullSpectrumRange != 0;

    // The set's order is not the page's order, so no writer may rely on another one having run
    // first.
    for (QtProperty* property : edited) {
        const auto it = writers.find(property);
        if (it != writers.end())
            it->second(manager->value(property));
    }

    // One rebuild covers both toolbar settings. Without a host the options are still written, but
    // nothing is rebuilt.
    if (host && (o.toolbarsFloatable != floatableBefore || o.toolbarIconSize != iconSizeBefore))
        host->rebuildToolbars();
    if (host && o.showContextMenuTitles != menuTitlesBefore)
        host->rebuildMenus();
    if (host && (o.analysisViewUpdatesPerSecond != rateBefore || (o.analysisViewShowFullSpectrumRange != 0) != fullRangeBefore))
        host->applyAnalysisUpdateRate();

    // A change to one limit rewrites all four, because a new minimum can lie above the old
    // maximum.
    if (m_f1Min && m_f1Max && m_f2Min && m_f2Max &&
        (changed(m_f1Min) || changed(m_f1Max) || changed(m_f2Min) || changed(m_f2Max))) {
        const double f1a = manager->value(m_f1Min).toInt(), f1b = manager->value(m_f1Max).toInt();
        const double f2a = manager->value(m_f2Min).toInt(), f2b = manager->value(m_f2Max).toInt();
        // Each pair is stored in ascending order whichever way it was entered: a minimum of 900
        // with a maximum of 300 is stored as 300 and 900.
        o.vowelChartF1Min = std::min(f1a, f1b);
        o.vowelChartF1Max = std::max(f1a, f1b);
        o.vowelChartF2Min = std::min(f2a, f2b);
        o.vowelChartF2Max = std::max(f2a, f2b);
    }

    if (host && changed(m_language)) {
        const int index = manager->value(m_language).toInt();
        // An index outside the list falls back to the system's language.
        const LanguageKind id = index >= 0 && index < languageIds.size() ? languageIds[index] : LanguageKind::System;
        if (id != host->currentLanguage())
            host->setLanguage(id);
    }

    // The comparison with the present state spares the device change when the switch was flipped
    // and then flipped back.
    if (changed(m_asio) && manager->value(m_asio).toBool() != devices.asioEnabled()) {
        devices.setAsioEnabled(manager->value(m_asio).toBool());
        eng.handleDeviceChange(true);
    }

    // Both graphics settings share one notice, so changing them together shows a single message.
    bool restartNotice = false;
    if (changed(m_graphicsCompatibility)) {
        const bool on = manager->value(m_graphicsCompatibility).toBool();
        if (on != graphicsCompatibilityAtFill) {
            StoredSettings::UseAngle.write(on);
            // The new value becomes the one to compare with, so applying it again neither writes
            // nor notifies. Returning to the earlier value later counts as a change again.
            graphicsCompatibilityAtFill = on;
            restartNotice = true;
        }
    }
    if (changed(m_msaa)) {
        // The index is clamped before the lookup, so it cannot leave the array of six counts.
        // Index 4 writes 8.
        const int count = msaaCounts[std::clamp(manager->value(m_msaa).toInt(), 0, 5)];
        if (count != msaaAtFill) {
            StoredSettings::MsaaSamples.write(count);
            msaaAtFill = count;
            restartNotice = true;
        }
    }
    // The set is emptied before the message appears, so an apply that starts while the message is
    // open finds nothing left to do.
    edited.clear();
    if (restartNotice)
        prompter().information(this, QString::fromLatin1(productName),
                               tr("Please restart the application for this change to take effect."));
}

void CustomizeOtherOptionsCtrl::refreshExternalValues()
{
    // Before the first fill the row members are null; this one stands for all the rows set below,
    // which are created in the same fill.
    if (!m_asio)
        return;
    AppEngine& eng = CustomizeOtherDetail::engine();
    const bool wasBlocked = blockSignals(true);
    m_asio->setValue(eng.deviceOptions().asioEnabled());
    m_floatable->setValue(eng.options().toolbarsFloatable);
    m_iconSize->setValue(eng.options().toolbarIconSize);
    // The fallback is the same as in the fill: a negative index shows the first rate.
    m_samplingRate->setValue(std::max(0, eng.deviceOptions().waveGeneratorRateIndex()));
    blockSignals(wasBlocked);
}

void CustomizeOtherOptionsCtrl::OnPropertyChanged(QtProperty* property, const QVariant& value)
{
    // A cache command is carried out at once and does not reach the base class, so choosing one
    // does not pass through the usual change handling. The flag separates a user's choice from a
    // value set by the program.
    if (property == m_cacheFolder) {
        if (!updating)
            runCacheCommand(value.toInt());
        return;
    }
    // Only rows with a writer are recorded. A second change to the same row adds nothing, since
    // applying reads the latest value from the manager.
    if (!updating && writers.count(property))
        edited.insert(property);
    CustomizeUIPropertyCtrl::OnPropertyChanged(property, value);
}

// Carries out item 1 or 2; item 0, the resting text, does nothing but start the reset timer.
void CustomizeOtherOptionsCtrl::runCacheCommand(int item)
{
    using CustomizeOtherDetail::tr;
    if (item == 1) {
        CustomizeOtherDetail::engine().clearCacheFiles();
        // The size in the row's name is out of date after clearing, so it is measured again.
        startCacheFolderSizeUpdate();
        prompter().information(this, QString::fromLatin1(CustomizeOtherDetail::productName),
                               tr("Cache folder was emptied (some files that are in use may remain)."));
    } else if (item == 2) {
        // The folder itself is shown; nothing is created inside it for the purpose.
        IO::makePath(cachePath);
        if (SettingsPageHost* host = SettingsPageHost::installed())
            host->showFolder(cachePath);
    }
    // The reset waits for the timer instead of happening inside the row's own change notice.
    m_cacheResetTimer->start();
}

void CustomizeOtherOptionsCtrl::resetCacheManagementEntry()
{
    if (!m_cacheFolder)
        return;
    // With the flag set, OnPropertyChanged does not take the return to item 0 as another command,
    // which would start the timer again.
    updating = true;
    m_cacheFolder->setValue(0);
    updating = false;
}

// Measures the cache folder on a pool thread, since walking a large folder would hold up the GUI.
// The result comes back through updatedCacheFolderSize. Each call starts its own task, and the row
// shows the result that arrives last.
void CustomizeOtherOptionsCtrl::startCacheFolderSizeUpdate()
{
    QThreadPool* pool = QThreadPool::globalInstance();
    if (!pool || cachePath.isEmpty())
        return;
    // The task has its own copy of the path, and its result reaches the list on the GUI thread
    // only if the list still exists then.
    const QString path = cachePath;
    // The guarded pointer becomes null when the list is destroyed. The pool task only passes it
    // on; it is tested in the posted call, on the thread that also destroys the list.
    QPointer<CustomizeOtherOptionsCtrl> list(this);
    CrossThreadCall::start(*pool, [path, list]() {
        const qlonglong size = IO::folderSize(path);
        CrossThreadCall::post(QCoreApplication::instance(), [list, size]() {
            if (list)
                emit list->updatedCacheFolderSize(size);
        });
    });
}

void CustomizeOtherOptionsCtrl::onUpdatedCacheFolderSize(qlonglong folderSize)
{
    using CustomizeOtherDetail::tr;
    if (!m_cacheFolder)
        return;
    // Any size below 1 is shown as the word for empty, so an empty folder reads "Cache Folder
    // (empty)".
    const QString size = folderSize < 1 ? tr("empty") : IO::formatFileSize(folderSize);
    // The size goes into the row's name, not its value, so no command is triggered. The name is
    // built anew from the base text each time, so sizes do not pile up.
    m_cacheFolder->setPropertyName(tr("Cache Folder (%1)").arg(size));
}

void CustomizeOtherOptionsCtrl::onScrollToVowelChartOptions()
{
    if (!m_vowelChartGroup)
        return;
    // This lookup works because the vowel chart group is created without a parent group; a nested
    // group would give null and end the method.
    QtBrowserItem* item = topLevelItem(m_vowelChartGroup);
    if (!item)
        return;
    QTreeWidget* view = treeWidget();
    // Making the item current in the browser also moves the tree's current row, which is how the
    // matching tree row is found on the next line.
    setCurrentItem(item);
    QTreeWidgetItem* row = view->currentItem();
    // The heading is placed at the top so that the options below it come into view as well.
    view->scrollToItem(row, QAbstractItemView::PositionAtTop);
    row->setSelected(true);
    view->setFocus();
}
