#pragma once
// Tone-generator profile files (".qmwp"): settings documents whose only part is a profile table
// holding the exported profiles. Export writes the chosen profiles in the order chosen; import reads
// the profiles of any settings document and adds those whose content the list does not hold yet
// (two profiles are the same when their XML text without the name is the same). The dialogs around
// them ask for the files and show the messages. GUI thread.

#include "foundation/LoadableFromXML.h"
#include "foundation/Log.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlWriter.h"
#include "options/ToneGeneratorOptions.h"

#include <QByteArray>
#include <QString>

#include <string>
#include <utility>
#include <vector>

// The export part: writes the named profiles of a list (names it no longer holds are skipped).
template <class ListT>
class SaveSelectedSchemaItems : public LoadableFromXML
{
public:
    SaveSelectedSchemaItems(ListT& list, std::vector<std::wstring> names) : list(list), names(std::move(names)) {}

    void readFromNode(AdvXMLParser::Element*) override {}
    void writeToNode(AdvXMLParser::Element* table) override
    {
        const std::wstring element = ListT::profileElement();
        for (const std::wstring& name : names) {
            auto it = list.profiles.find(name);
            if (it == list.profiles.end())
                continue;
            AdvXMLParser::Element* node = table->addElement(element);
            setAttributeString(node->getOrAddAttribute(L"name"), name);
            it->second.writeToNode(node);
        }
    }
    bool isUserDefined() const override { return true; }
    std::wstring elementName() const override { return list.elementName(); }

private:
    ListT& list;
    std::vector<std::wstring> names;
};

// The import part: reads a profile table, adding every profile whose content the list lacks.
template <class ListT>
class ImportSchemaItems : public LoadableFromXML
{
public:
    explicit ImportSchemaItems(ListT& list) : list(list) {}

    void readFromNode(AdvXMLParser::Element* table) override
    {
        // Texts are taken as written (no translation) while an imported table is read.
        struct OverlayScope
        {
            bool previous = userSettingsOverlay.exchange(true);
            ~OverlayScope() { userSettingsOverlay.store(previous); }
        } overlay;
        list.rebuildContentHashes();
        importedNames.clear();
        skippedNames.clear();
        const std::wstring element = ListT::profileElement();
        for (const auto& child : table->getChildren()) {
            if (!child->isNodeType(AdvXMLParser::ElementNode) || child->getName() != element)
                continue;
            auto* node = static_cast<AdvXMLParser::Element*>(child.get());
            std::wstring name;
            readBoundedAttribute(name, node, L"name");
            if (name.empty()) {
                logPrintf(LogWarning, "Profile import: a profile without a name is skipped");
                continue;
            }
            typename ListT::RecordType record;
            record.readFromNode(node);
            const QByteArray digest = SchemaManagerDetail::contentDigest(record);
            if (list.contentHashes.count(digest)) {
                skippedNames.push_back(name);
                continue;
            }
            if (list.addSchema(name, record, false))
                importedNames.push_back(name);
        }
    }
    void writeToNode(AdvXMLParser::Element*) override {}
    bool isUserDefined() const override { return true; }
    std::wstring elementName() const override { return list.elementName(); }

    std::vector<std::wstring> importedNames;
    std::vector<std::wstring> skippedNames;

private:
    ListT& list;
};

class SoundGeneratorProfileImporter : public ImportSchemaItems<ToneGeneratorSchemaManager>
{
public:
    using ImportSchemaItems<ToneGeneratorSchemaManager>::ImportSchemaItems;
};

// The content digest of a profile (32 bytes): its XML text without the name, flags included.
QByteArray schemaContentHash(const Options::ToneGeneratorOptions& profile);

// Writes the named profiles, in that order, to a profile file (replaced as a whole). Answers the
// success message, which is also logged. Throws the NMException family (IOException when the
// file cannot be written).
QString exportToneGeneratorProfiles(ToneGeneratorSchemaManager& list, const std::vector<std::wstring>& names,
                                    const std::wstring& path);

struct ToneGeneratorProfileImport
{
    std::vector<std::wstring> importedNames;
    std::vector<std::wstring> skippedNames;
    // The report ("<br/>" separates the skipped count).
    QString message;
};

// Adds the new profiles of a settings document to the list (each added one becomes current).
// Throws the NMException family for a file that cannot be read, is not well formed, is of a newer
// release or has another root; profiles added before such an error stay.
ToneGeneratorProfileImport importToneGeneratorProfiles(ToneGeneratorSchemaManager& list, const std::wstring& path);
