/*
 * Builds and tears down the process-wide objects and supplies the constant tables that need
 * run-time construction. A single file-local pointer, set by the constructor and cleared by the
 * destructor, gives other code access to the instance. The resource trees are registered before
 * any profile manager exists, and loadDefaultSettings can then fill the managers from the embedded
 * document. Modeless dialogs are tracked by guarded pointers, so a destroyed dialog leaves a null
 * entry instead of a dangling one.
 */
#include "options-gui/ProgramObjects.h"

#include "resources/ResourceTrees.h"

#include <QMetaObject>

#include <cmath>

namespace ProgramConstants
{
const std::wstring& spreadsheetExtension()
{
    // Built on the first call and kept for the rest of the process, so callers may hold the
    // reference.
    static const std::wstring text = std::wstring(L".") + spreadsheetSuffix;
    return text;
}

const QString& spreadsheetSuffixQt()
{
    static const QString text = QString::fromWCharArray(spreadsheetSuffix);
    return text;
}

const QString& spreadsheetExtensionQt()
{
    static const QString text = QString::fromStdWString(spreadsheetExtension());
    return text;
}

const std::map<int, std::wstring>& secondBackendPrefixes()
{
    // Interfaces 1 and 7 are listed with an empty prefix, which keeps them distinguishable from
    // numbers that have no entry.
    static const std::map<int, std::wstring> prefixes = {{1, L""}, {6, L"ASIO: "}, {7, L""}};
    return prefixes;
}

const ExternalToolInfo& videoDownloaderTool()
{
    // The asset patterns are anchored at the end only: "yt-dlp.exe" matches the first, while
    // "yt-dlp_x86.exe" does not, and "yt-dlp_macos.zip" fails the second.
    static const ExternalToolInfo info{
        QStringLiteral("yt-dlp"),
        QStringLiteral("yt-dlp"),
        QStringLiteral("YTDLP"),
        QRegularExpression(QStringLiteral("yt-dlp\\.exe$")),
        QRegularExpression(QStringLiteral("yt-dlp_macos$")),
        QStringLiteral("yt-dlp.exe"),
        QStringLiteral("yt-dlp_macos"),
    };
    return info;
}

double decibelFactor()
{
    // About 4.3429; a power of 100 has the natural logarithm 4.6052, which gives 20 dB.
    static const double factor = 10.0 / double(std::log(10.0f));
    return factor;
}

// The position is the error code, so entries must keep their order: code 9 is the message about 31
// characters.
const std::array<const char*, 19> spreadsheetErrorMessages = {
    "No error",
    "Malloc failed.",
    "Error creating Xlsx file.",
    "Error creating temporary file.",
    "Zlib error while creating Xlsx file.",
    "Zlib error while adding worksheet.",
    "Zlib error while closing file.",
    "Ignored null parameter.",
    "Error during parameter validation.",
    "Worksheet name exceeds 31 characters.",
    "Worksheet name contains '[]:*?/\\'.",
    "Worksheet name already exists.",
    "Parameter exceeds 128 character limit.",
    "Parameter exceeds 255 character limit.",
    "String exceeds max length limit.",
    "Error finding internal string index.",
    "Worksheet row or column out of range.",
    "Maximim number of URLs exceeded.",
    "Could not read image dimensions or DPI.",
};

std::string spreadsheetErrorMessage(int code)
{
    // The sign is tested before the cast to an index; code 19 is the first one past the table and
    // gets the generic text.
    if (code >= 0 && code < int(spreadsheetErrorMessages.size()))
        return spreadsheetErrorMessages[std::size_t(code)];
    return "Unknown spreadsheet writer error " + std::to_string(code) + ".";
}
} // namespace ProgramConstants

namespace
{
ProgramObjects* liveProgramObjects = nullptr;
}

// The guard is the first data member, so registration precedes the construction of the managers
// and unregistration follows their destruction.
ProgramObjects::ResourceGuard::ResourceGuard()
{
    ResourceTrees::registerAll();
}

ProgramObjects::ResourceGuard::~ResourceGuard()
{
    ResourceTrees::unregisterAll();
}

ProgramObjects::ProgramObjects()
{
    voiceRanges.setDefaults();
    // Set last, once all members are built and the voice ranges are filled.
    liveProgramObjects = this;
}

ProgramObjects::~ProgramObjects()
{
    // Clears the pointer only if it still names this object, so a newer instance would stay
    // reachable.
    if (liveProgramObjects == this)
        liveProgramObjects = nullptr;
    // The body runs before the members are destroyed, so the global manager pointer is reset while
    // the settings profiles still exist.
    if (settingsProfileManager == &settingsProfiles)
        settingsProfileManager = nullptr;
}

ProgramObjects* ProgramObjects::instance()
{
    return liveProgramObjects;
}

bool ProgramObjects::loadDefaultSettings()
{
    const std::wstring path = defaultSettingsPath().toStdWString();
    bool all = true;
    // The load call stands left of the && so that it runs even after an earlier failure; with the
    // operands swapped, one false result would skip the remaining managers. An exception does end
    // the sequence, leaving the later managers unread.
    all = ambitusProfiles.loadFromFile(path.c_str(), ambitusProfiles.elementName().c_str()) && all;
    all = analyzerProfiles.loadFromFile(path.c_str(), analyzerProfiles.elementName().c_str()) && all;
    all = colorGradientProfiles.loadFromFile(path.c_str(), colorGradientProfiles.elementName().c_str()) && all;
    all = fontAndColorProfiles.loadFromFile(path.c_str(), fontAndColorProfiles.elementName().c_str()) && all;
    all = hotkeyProfiles.loadFromFile(path.c_str(), hotkeyProfiles.elementName().c_str()) && all;
    all = ipaChartProfiles.loadFromFile(path.c_str(), ipaChartProfiles.elementName().c_str()) && all;
    all = settingsProfiles.loadFromFile(path.c_str(), settingsProfiles.elementName().c_str()) && all;
    all = toolbarProfiles.loadFromFile(path.c_str(), toolbarProfiles.elementName().c_str()) && all;
    all = toneGeneratorProfiles.loadFromFile(path.c_str(), toneGeneratorProfiles.elementName().c_str()) && all;
    return all;
}

void ProgramObjects::registerModelessDialog(QObject* dialog)
{
    if (!dialog)
        return;
    // Removing the entry first prevents duplicates and lets the append move the dialog to the end.
    unregisterModelessDialog(dialog);
    dialogs.append(QPointer<QObject>(dialog));
}

void ProgramObjects::unregisterModelessDialog(QObject* dialog)
{
    // Entries whose dialog has been destroyed are dropped on the same pass, so the list does not
    // collect dead pointers.
    dialogs.removeIf([dialog](const QPointer<QObject>& entry) { return entry.isNull() || entry.data() == dialog; });
}

void ProgramObjects::raiseModelessDialogs() const
{
    for (const QPointer<QObject>& dialog : dialogs) {
        // Called by name because the entries are plain QObjects; the dialog registered last is
        // raised last.
        if (dialog)
            QMetaObject::invokeMethod(dialog.data(), "raise");
    }
}

// The result holds plain pointers, valid only as long as the dialogs live, so use it at once
// rather than storing it.
QList<QObject*> ProgramObjects::modelessDialogs() const
{
    QList<QObject*> list;
    for (const QPointer<QObject>& dialog : dialogs) {
        if (dialog)
            list.append(dialog.data());
    }
    return list;
}
