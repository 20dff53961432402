#pragma once
// Adapters that let a settings profile store a slice of the live settings as one element and
// bring it back: writing reads the live state into the element, reading applies the element to
// the live state at once. Each holds references to the objects it adapts and must not outlive
// them. The application makes them when it binds a settings profile. GUI thread only.

#include "foundation/LoadableFromXML.h"
#include "foundation/SchemaManager.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlWriter.h"
#include "options-gui/FontAndColorScheme.h"
#include "options/ToolbarTable.h"

#include <string>

namespace Options
{
class BrisantoGraphOptions;
}

namespace ProfileProxies
{
// The translated name under which an embedded profile is imported ("Imported Profile").
std::wstring importedProfileName();

// The inner window layout: the window-layout record (child "Layout"), the analyzer display mode
// and the mask of visible marker types.
class InnerWindowLayout : public LoadableFromXML
{
public:
    explicit InnerWindowLayout(Options::BrisantoGraphOptions& options) : options(options) {}
    void readFromNode(AdvXMLParser::Element* node) override;
    void writeToNode(AdvXMLParser::Element* node) override;
    std::wstring elementName() const override { return L"InnerWindowLayout"; }

private:
    Options::BrisantoGraphOptions& options;
};

// The pointer and selection settings of the main options.
class CursorSettings : public LoadableFromXML
{
public:
    explicit CursorSettings(Options::BrisantoGraphOptions& options) : options(options) {}
    void readFromNode(AdvXMLParser::Element* node) override;
    void writeToNode(AdvXMLParser::Element* node) override;
    std::wstring elementName() const override { return L"CursorSettings"; }

private:
    Options::BrisantoGraphOptions& options;
};

// The current profile of a profile manager: by name when it is a factory profile, else with the
// profile itself embedded. Reading an embedded profile imports it into the manager under
// "Imported Profile" and makes it current; the target is the live record of the manager's type.
template <class Manager>
class SchemaManagerProxy : public LoadableFromXML
{
public:
    using Record = typename Manager::RecordType;

    SchemaManagerProxy(Manager& manager, Record& target) : manager(manager), target(target) {}

    std::wstring elementName() const override { return manager.elementName(); }
    std::wstring contentDescription() const override { return manager.currentName; }

    void writeToNode(AdvXMLParser::Element* node) override
    {
        setAttributeString(node->getOrAddAttribute(L"current"), manager.currentName);
        Record& embedded = manager.currentSchema ? *manager.currentSchema : target;
        if (!embedded.isDefault)
            embedded.writeToNode(node->addElement(Manager::profileElement()));
    }

    void readFromNode(AdvXMLParser::Element* node) override
    {
        std::wstring current;
        readStringAttribute(current, node->findAttribute(L"current"));
        AdvXMLParser::Element* embedded = node->findChildElement(Manager::profileElement());
        if (!embedded || embedded->isNull()) {
            manager.selectSchema(current);
            if (manager.currentSchema)
                target = *manager.currentSchema;
        } else {
            target.readFromNode(embedded);
            std::wstring name = importedProfileName();
            auto existing = manager.profiles.find(name);
            if (existing != manager.profiles.end() && existing->second.readOnly)
                name = manager.makeUniqueName(name);
            manager.profiles[name] = target;
            manager.displayNames[name] = name;
            manager.selectSchema(name);
        }
        afterRead();
    }

protected:
    // What the live state needs beyond the target once the element is read.
    virtual void afterRead() {}

    Manager& manager;
    Record& target;
};

// The fonts and colours: after reading, the scheme's colours (with the current colour map's
// linked colours over them) and fonts become the current ones.
class FontAndColorSchemeProxy
    : public SchemaManagerProxy<SchemaManager<FontAndColorSchema, IsNotCategorized, TranslateNames>>
{
public:
    using Manager = SchemaManager<FontAndColorSchema, IsNotCategorized, TranslateNames>;
    FontAndColorSchemeProxy(Manager& manager, Options::BrisantoGraphOptions& options);

protected:
    void afterRead() override;

private:
    FontAndColorSchema scheme;
    Options::BrisantoGraphOptions& options;
};

// The toolbar layout: after reading, the current toolbar layout takes the scheme's rows.
class ToolbarSchemeProxy : public SchemaManagerProxy<SchemaManager<ToolbarSchema, IsNotCategorized, TranslateNames>>
{
public:
    using Manager = SchemaManager<ToolbarSchema, IsNotCategorized, TranslateNames>;
    explicit ToolbarSchemeProxy(Manager& manager);

protected:
    void afterRead() override;

private:
    ToolbarSchema scheme;
};
} // namespace ProfileProxies
