#pragma once
// The objects that exist once for the whole process: the profile managers of the record types,
// the voice-range record in force, the embedded resource trees, the constant texts and tables,
// and the process-wide slots that their owners fill later. The process entry creates one
// ProgramObjects before the application runs and destroys it after it returns; members go in
// the reverse order of their construction. Constants are read from any thread; everything else
// on the GUI thread.

#include "options/AnalyzerData.h"
#include "options-gui/ColorGradient.h"
#include "options-gui/FontAndColorScheme.h"
#include "options-gui/HotkeyTable.h"
#include "options/SettingsSchema.h"
#include "options/ToneGeneratorOptions.h"
#include "options/ToolbarTable.h"
#include "options/VoiceRanges.h"
#include "options/VowelChartData.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRegularExpression>
#include <QString>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ProgramConstants
{
// The save formats' extensions are Options::audioFileExtensions (with the main options record).
inline constexpr const wchar_t* htmlSeparator = L"<hr align=\"center\" width=\"95%\">";
inline constexpr const wchar_t* oneBlank = L" ";
inline constexpr const wchar_t* twoBlanks = L"  ";
inline constexpr const wchar_t* signText = L"\u00B1";
inline constexpr const wchar_t* spreadsheetSuffix = L"xlsx";
// "." + spreadsheetSuffix.
const std::wstring& spreadsheetExtension();
const QString& spreadsheetSuffixQt();
const QString& spreadsheetExtensionQt();

// Put before the names of devices of those host interfaces.
inline constexpr const wchar_t* directSoundPrefix = L"DirectSound: ";
inline constexpr const wchar_t* wasapiPrefix = L"WASAPI: ";
// The second audio back end: prefixes by host-interface number, and the interfaces it probes.
const std::map<int, std::wstring>& secondBackendPrefixes();
inline constexpr std::array<int, 2> secondBackendProbedInterfaces = {7, 6};

// A tool fetched from a public release service.
struct ExternalToolInfo
{
    QString owner;
    QString repository;
    QString projectKey;
    QRegularExpression windowsAsset;
    QRegularExpression macAsset;
    QString windowsProgram;
    QString macProgram;
};
const ExternalToolInfo& videoDownloaderTool();

// 10 / ln 10 (ln taken in single precision): the natural logarithm of a power to decibels.
double decibelFactor();
inline constexpr double nanosecondFactor = 1e-9;

// Texts set in the music font by the staff display, and the sharp and flat labels.
inline constexpr const wchar_t* noteHead = L"\u00DF";
inline constexpr const wchar_t* sharpNoteHead = L"#\u00DF";
inline constexpr const wchar_t* flatNoteHead = L"b\u00DF";
inline constexpr const wchar_t* trebleSharpNoteHead = L"&#\u00DF";
inline constexpr const wchar_t* trebleClef = L"&";
inline constexpr const wchar_t* bassClef = L"?";
inline constexpr const wchar_t* upperOctaveMark = L"\u00C3";
inline constexpr const wchar_t* lowerOctaveMark = L"\u00D7";
inline constexpr const wchar_t* dottedExtension = L". ";
inline constexpr const wchar_t* sharpLabel = L"#";
inline constexpr const wchar_t* flatLabel = L"b";

// Messages of the spreadsheet writer's error codes 0 .. 18.
extern const std::array<const char*, 19> spreadsheetErrorMessages;
// The message of any code; codes beyond the table get a generic text with the number.
std::string spreadsheetErrorMessage(int code);
} // namespace ProgramConstants

class ProgramObjects
{
public:
    // Registers the resource trees and fills the voice-range record with its factory ranges.
    ProgramObjects();
    ~ProgramObjects();
    ProgramObjects(const ProgramObjects&) = delete;
    ProgramObjects& operator=(const ProgramObjects&) = delete;

    // The live instance, null before it is made and after it is gone.
    static ProgramObjects* instance();

    // Reads every manager's table from the default settings document (":/res/DefaultSettings.hx").
    // False when the document cannot be read. Parse errors propagate.
    bool loadDefaultSettings();
    static QString defaultSettingsPath() { return QStringLiteral(":/res/DefaultSettings.hx"); }

    // Open modeless dialogs: registering one already listed moves it to the end; raising goes
    // through the list in order (the objects are widgets, reached by their "raise" slot).
    void registerModelessDialog(QObject* dialog);
    void unregisterModelessDialog(QObject* dialog);
    void raiseModelessDialogs() const;
    QList<QObject*> modelessDialogs() const;

private:
    struct ResourceGuard
    {
        ResourceGuard();
        ~ResourceGuard();
    };
    ResourceGuard resources;

public:
    SchemaManager<Options::AmbitusData, IsCategorized, TranslateNames> ambitusProfiles;
    SchemaManager<Options::AnalyzerData, IsCategorized, TranslateNames> analyzerProfiles;
    SchemaManager<ColorGradientModel, IsNotCategorized, TranslateNames> colorGradientProfiles;
    SchemaManager<FontAndColorSchema, IsNotCategorized, TranslateNames> fontAndColorProfiles;
    SchemaManager<HotkeySchema, IsNotCategorized, TranslateNames> hotkeyProfiles;
    SchemaManager<IPAChartData, IsCategorized, TranslateNames> ipaChartProfiles;
    SettingsSchemaManager settingsProfiles;
    SchemaManager<ToolbarSchema, IsNotCategorized, TranslateNames> toolbarProfiles;
    ToneGeneratorSchemaManager toneGeneratorProfiles;

    Options::AmbitusData voiceRanges;

    QString executablePath;
    QString programFolder;
    QString programFolderForRecordings;
    QString programFolderForTools;
    QString forceUpdateUrl;
    QString soundFontPath;
    std::vector<int32_t> offeredSampleRates;
    std::array<QString, 4> latestDownloaderRelease;
    std::array<std::array<QString, 16>, 6> axisTitles;
    std::vector<float> sliderPositionScratch;
    const QString emptyQString;
    const std::wstring emptyWString;

private:
    QList<QPointer<QObject>> dialogs;
};
