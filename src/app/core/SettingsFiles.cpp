#include "app/core/SettingsFiles.h"
#include "app/core/DataFolderPrivacy.h"

#include "foundation/IO.h"
#include "foundation/Log.h"
#include "foundation/NMException.h"
#include "foundation/ResourceFolder.h"
#include "foundation/XmlParser.h"
#include "foundation/XmlWriter.h"
#include "options/Profile.h"
#include "widgets/Prompter.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace SettingsFiles {

namespace {

void reportOpenError(const QString& path, const QString& reason, const QString& extra = QString())
{
    prompter().warning(nullptr, QCoreApplication::translate("CBrisantoGraphApp", "ERROR"),
                       QCoreApplication::translate("CBrisantoGraphApp", "Error opening") +
                           QStringLiteral(" '%1':\n%2").arg(path, reason) + extra);
}

// Runs a read; its failure is reported and answers false.
template <class Read>
bool tryRead(const QString& path, Read read, const QString& extra = QString())
{
    try {
        read();
        return true;
    } catch (const NMException& error) {
        reportOpenError(path, QString::fromStdWString(error.getMessage()), extra);
    } catch (const AdvXMLParser::ParsingException& error) {
        reportOpenError(path, QString::fromWCharArray(error.getErrorMessage()), extra);
    } catch (const std::exception& error) {
        reportOpenError(path, QString::fromUtf8(error.what()), extra);
    }
    return false;
}

} // namespace

bool loadResourceSettings(const QString& path, LoadableFromXML& part)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const std::wstring text = QString::fromUtf8(file.readAll()).toStdWString();
    return tryRead(path, [&]() { part.loadFromString(text.c_str(), nullptr, static_cast<int>(text.size())); });
}

bool loadProfileFile(const QString& dataFolder, const QString& fileName, QString& path, LoadableFromXML& part,
                     bool fallback, bool tryDataFolder)
{
    QString candidate;
    if (tryDataFolder) {
        path = dataFolder + fileName;
        if (QFileInfo::exists(path))
            candidate = path;
    }
    if (candidate.isEmpty()) {
        if (!fallback)
            return false;
        candidate = resourceFilePath(fileName);
        if (!QFileInfo::exists(candidate))
            return false;
    }
    return tryRead(candidate, [&]() { part.loadFromFile(candidate.toStdWString()); });
}

UserSettingsLoad loadUserSettings(const QString& path, Profile& document)
{
    UserSettingsLoad result;
    if (!QFileInfo::exists(path)) {
        result.savePath = path;
        return result;
    }
    // The overlay flag makes the profile managers keep their factory profiles.
    userSettingsOverlay.store(true);
    const bool read = tryRead(
        path, [&]() { document.loadFromFile(path.toStdWString()); },
        QCoreApplication::translate("CBrisantoGraphApp",
                                    "\n\nThe file is kept as it is; settings changed in this run are not saved."));
    userSettingsOverlay.store(false);
    if (read) {
        result.loaded = true;
        result.savePath = path;
    } else {
        logError(QStringLiteral("The user settings file %1 could not be read; it is kept and not written.").arg(path));
    }
    return result;
}

bool saveUserSettings(const QString& path, Profile& document, std::wstring& tag)
{
    if (path.isEmpty())
        return false;
    try {
        ScopedCLocale cLocale;
        if (tag.empty())
            tag = IO::newUuidString();
        // A copy takes the live state of every registered part, so the document itself keeps
        // what was read.
        Profile copy(document, true);
        copy.tag = tag;
        copy.storeParts(true, false);
        copy.saveToFile(path.toStdWString());
        // A new file gets everyone's read permission from the file-creation mask; later saves
        // keep the permissions of the file they replace.
        DataFolderPrivacy::restrictToOwner(path);
        return true;
    } catch (const NMException& error) {
        prompter().critical(nullptr, QStringLiteral("Unhandled Exception"), QString::fromStdWString(error.getMessage()));
    } catch (const std::exception& error) {
        prompter().critical(nullptr, QStringLiteral("Unhandled Exception"), QString::fromUtf8(error.what()));
    }
    return false;
}

} // namespace SettingsFiles
