#include "options/ProfileExchange.h"

#include "foundation/NMException.h"

#include <QFileInfo>
#include <QString>

namespace ProfileExchange
{

const std::vector<int>& managerTypes()
{
    static const std::vector<int> types = {1, 3, 12, 2, 4, 0, 11, 9, 10, 13, 14, 7, 5, 15, 17};
    return types;
}

const std::vector<int>& saveDialogTypes()
{
    static const std::vector<int> types = {1, 3, 12, 2, 4, 0, 11, 9, 10, 13, 14, 7};
    return types;
}

bool exportCurrent(const SettingsSchemaManager& list, const std::wstring& path)
{
    const SettingsSchema* current = list.currentSchema;
    if (!current)
        return false;
    Profile file(current->profile, true);
    file.name = list.currentName;
    file.description = current->description;
    file.category = current->category;
    file.included = current->included;
    file.contentDescriptions = current->contentDescriptions;
    file.tag = current->tag;
    file.saveExchangeFile(path);
    return true;
}

ImportResult importInto(const std::wstring& path, SettingsSchemaManager& list, const std::wstring& unnamedName)
{
    const QFileInfo info(QString::fromStdWString(path));
    if (!info.isFile() || !info.isReadable())
        throw IOException(L"ERROR: Could not open file: " + path + L" for reading.");
    if (info.size() > maxFileBytes)
        throw IOException(L"The file " + path + L" is larger than 16 MB and is not a profile file.");

    ImportResult result;
    Profile imported(false);
    // An empty file holds no profile: it is as unusable as a broken one and is reported so.
    if (!imported.loadFromFile(path))
        throw IOException(L"The file is empty and holds no profile.");
    result.read = true;

    SettingsSchema schema(imported);
    // The identity holds only where there is one: an untagged file is never taken for an
    // unrelated untagged profile.
    if (!schema.tag.empty()) {
        for (const auto& [name, profile] : list.profiles) {
            if (profile.tag == schema.tag) {
                list.selectSchema(name);
                result.name = name;
                return result;
            }
        }
    }

    const std::wstring name = imported.name.empty() ? unnamedName : imported.name;
    list.addSchema(list.makeUniqueName(name), schema, false);
    // Storing clears the flag; a profile from someone else stays read-only until the user
    // decides otherwise.
    if (list.currentSchema)
        list.currentSchema->readOnly = true;
    result.added = true;
    result.name = list.currentName;
    return result;
}

} // namespace ProfileExchange
