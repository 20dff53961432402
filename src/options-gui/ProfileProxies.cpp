/*
 * Applies stored pieces of a settings profile to the live options and collects them again. The
 * layout and cursor adapters work straight on the options object. The two scheme adapters keep a
 * private copy as the target of the shared proxy, which fills it on reading and then calls
 * afterRead to push it into the process-wide tables.
 */
#include "options-gui/ProfileProxies.h"

#include "foundation/StringTable.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options-gui/ColorGradient.h"
#include "options/ColorTable.h"
#include "options-gui/FontTable.h"
#include "options/SearchHistoryData.h"

namespace ProfileProxies
{
std::wstring importedProfileName()
{
    constexpr unsigned importedProfileId = 71;
    QString text = uiString(importedProfileId);
    // Without a translated text the built-in source text serves, so the name used as the profile's
    // key comes from the same string id either way.
    if (text.isEmpty())
        text = QString::fromUtf8(StringTableQt::sourceText(importedProfileId));
    return text.toStdWString();
}

void InnerWindowLayout::readFromNode(AdvXMLParser::Element* node)
{
    AdvXMLParser::Element* layout = node->findChildElement(L"Layout");
    if (layout && !layout->isNull()) {
        options.windowLayout.readFromNode(layout);
    } else {
        // A missing layout is read from an empty element, so the record still runs its own reading
        // code rather than being skipped.
        AdvXMLParser::Document empty(L"Layout");
        options.windowLayout.readFromNode(empty.getRootElement());
    }
    // Starts from the live mode, so an absent or out-of-range value reapplies it: "3" is taken,
    // "4" is ignored.
    int mode = int(options.analyzerDisplayMode);
    std::wstring text;
    readStringAttribute(text, node->findAttribute(L"analyzerDisplayMode"));
    if (!text.empty()) {
        const int stored = AdvXMLParser::parseIntText(text);
        if (stored >= 0 && stored <= 3)
            mode = stored;
    }
    options.setAnalyzerDisplayMode(mode);
    text.clear();
    readStringAttribute(text, node->findAttribute(L"visibleMarkerTypes"));
    // An absent or empty mask leaves the live marker types as they are.
    if (!text.empty())
        options.searchHistory().types = parseUIntText(text);
}

void InnerWindowLayout::writeToNode(AdvXMLParser::Element* node)
{
    options.windowLayout.writeToNode(node->getOrAddElement(L"Layout"));
    setXmlInt(node->getOrAddAttribute(L"analyzerDisplayMode"), int32_t(options.analyzerDisplayMode));
    setXmlUInt(node->getOrAddAttribute(L"visibleMarkerTypes"), options.searchHistory().types);
}

void CursorSettings::readFromNode(AdvXMLParser::Element* node)
{
    options.readCursorSettings(node);
}

void CursorSettings::writeToNode(AdvXMLParser::Element* node)
{
    options.writeCursorSettings(node);
}

// The base is constructed before the scheme member, so it may only bind the reference; copying the
// current profile has to wait for the body.
FontAndColorSchemeProxy::FontAndColorSchemeProxy(Manager& manager, Options::BrisantoGraphOptions& options)
    : SchemaManagerProxy(manager, scheme), options(options)
{
    if (manager.currentSchema)
        scheme = *manager.currentSchema;
}

// Runs after both ways of reading. If a stored name leaves the manager without a current profile,
// the scheme keeps its earlier content and that is applied.
void FontAndColorSchemeProxy::afterRead()
{
    ColorTable::setCurrent(scheme.colors, options.colorGradient().linkedColors);
    fontTableInstance() = scheme.fonts;
}

ToolbarSchemeProxy::ToolbarSchemeProxy(Manager& manager) : SchemaManagerProxy(manager, scheme)
{
    if (manager.currentSchema)
        scheme = *manager.currentSchema;
}

void ToolbarSchemeProxy::afterRead()
{
    // Takes over the rows alone; anything else in the scheme stays out of the live table.
    ToolbarTable::instance().rows = scheme.toolbar.rows;
}
} // namespace ProfileProxies
