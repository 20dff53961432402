#include "options/ToneGeneratorProfileFiles.h"

#include "options/Profile.h"

#include <QObject>

QByteArray schemaContentHash(const Options::ToneGeneratorOptions& profile)
{
    Options::ToneGeneratorOptions copy = profile;
    return SchemaManagerDetail::contentDigest(copy);
}

QString exportToneGeneratorProfiles(ToneGeneratorSchemaManager& list, const std::vector<std::wstring>& names,
                                    const std::wstring& path)
{
    SaveSelectedSchemaItems<ToneGeneratorSchemaManager> part(list, names);
    Profile document(false);
    document.registerPart(&part);
    document.storeParts(true, true);
    document.saveToFile(path);
    const QString message =
        QObject::tr("The profiles were written to the file\n\"%1\".").arg(QString::fromStdWString(path));
    logMessage(message);
    return message;
}

ToneGeneratorProfileImport importToneGeneratorProfiles(ToneGeneratorSchemaManager& list, const std::wstring& path)
{
    SoundGeneratorProfileImporter importer(list);
    Profile document(true);
    document.registerPart(&importer);
    // An unreadable or empty file reads nothing; it is reported like any other failed read.
    if (!document.loadFromFile(path))
        throw IOException(L"ERROR: Could not read file: " + path);

    ToneGeneratorProfileImport result;
    result.importedNames = importer.importedNames;
    result.skippedNames = importer.skippedNames;
    const std::size_t imported = result.importedNames.size();
    if (imported == 1)
        result.message = QObject::tr("Imported the profile '%1'.").arg(QString::fromStdWString(result.importedNames[0]));
    else if (imported > 1)
        result.message = QObject::tr("Imported %1 profiles.").arg(imported);
    else
        result.message = QObject::tr("The file '%1' did not contain any new profiles to import.")
                             .arg(QString::fromStdWString(path));
    if (!result.skippedNames.empty()) {
        result.message += QStringLiteral("<br/><br/>");
        result.message +=
            QObject::tr("%1 items were skipped because they already exist.").arg(result.skippedNames.size());
    }
    return result;
}
