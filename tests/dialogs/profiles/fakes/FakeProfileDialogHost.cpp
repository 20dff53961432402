#include "FakeProfileDialogHost.h"

#include "foundation/XmlDocument.h"
#include "foundation/XmlWriter.h"

namespace ProfileFakes
{

void NumberPart::readFromNode(AdvXMLParser::Element* node)
{
    readIntAttribute(value, node->findAttribute(L"value"));
}

void NumberPart::writeToNode(AdvXMLParser::Element* node)
{
    setXmlInt(node->getOrAddAttribute(L"value"), value);
}

Host::Host(QString path) : userSettingsPath(std::move(path))
{
    // The element names of the application's parts, so that stored documents look alike.
    const std::map<int, const wchar_t*> elements = {
        {0, L"LinLog"},           {1, L"TimeZoom"},          {2, L"AnalyzerDisplayType"}, {3, L"InnerWindowLayout"},
        {4, L"ColorGradientTable"}, {5, L"ToolbarSchemaTable"}, {7, L"FontAndColorTable"},  {9, L"SliderSettings"},
        {10, L"SliderLayout"},    {11, L"RulerLayout"},      {12, L"AnalyzerData"},       {13, L"AmbitusDataTable"},
        {15, L"AuxWindowLayout"}, {16, L"EggOptions"},       {17, L"CursorSettings"}};
    for (const auto& [type, element] : elements)
        live[type] = std::make_unique<NumberPart>(element, 100 + type);
    hotkeyProfileList.defaultName = L"Standard";
}

Host::~Host() = default;

NumberPart* Host::part(int type)
{
    auto it = live.find(type);
    return it != live.end() ? it->second.get() : nullptr;
}

void Host::applySettingsSchema(const SettingsSchema& profile)
{
    appliedTags.push_back(profile.tag);
    Profile document(profile.profile, true);
    document.releaseParts();
    for (auto& [type, record] : live)
        profile.registerPartIn(type, record.get(), &document);
    document.loadParts(true);
}

void Host::writeSettingsToSchema(SettingsSchema& profile)
{
    std::wstring before;
    profile.saveToString(before, false);
    profile.clearProfile();
    for (auto& [type, record] : live)
        profile.recordPart(type, record.get());
    profile.refreshFromParts(&before);
    profile.profile.releaseParts();
}

void Host::saveUserSettings()
{
    ++userSettingsSaved;
    profiles.saveToFile(userSettingsPath.toStdWString());
}

std::vector<Shown> Prompts::boxes() const
{
    std::vector<Shown> result;
    for (const Shown& entry : shown)
        if (entry.kind == QStringLiteral("information") || entry.kind == QStringLiteral("warning"))
            result.push_back(entry);
    return result;
}

} // namespace ProfileFakes
