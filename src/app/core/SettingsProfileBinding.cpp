#include "app/core/SettingsProfileBinding.h"
#include "app/core/SessionProfileProxies.h"

#include "foundation/XmlDocument.h"
#include "foundation/XmlWriter.h"
#include "options/AnalyzerDisplayType.h"
#include "options/AuxWindowLayout.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/LinLogConverter.h"
#include "options-gui/ProfileProxies.h"
#include "options-gui/ProgramObjects.h"
#include "options/SettingsSchema.h"

#include <QByteArray>
#include <QMainWindow>

#include <array>

namespace SettingsProfileBindingDetail
{
// The categories in the order their parts are bound (the order their elements are written).
constexpr std::array<int, 15> bindingOrder = {0, 1, 3, 2, 10, 9, 11, 4, 7, 5, 12, 13, 16, 15, 17};
constexpr int allUserSettings = 6;
// The outer window layout: the main window's docks and toolbars as the Base64 text of its saved
// state (version 0) in the child "AuxWindowLayout2"; the geometry stays empty.
class AuxWindowLayoutProxy : public LoadableFromXML
{
public:
    explicit AuxWindowLayoutProxy(std::function<QMainWindow*()> window) : window(std::move(window)) {}
    std::wstring elementName() const override { return L"AuxWindowLayout"; }

    void readFromNode(AdvXMLParser::Element* node) override
    {
        Options::AuxWindowLayout layout;
        AdvXMLParser::Element* child = node->findChildElement(layout.elementName());
        if (child && !child->isNull()) {
            layout.readFromNode(child);
        } else {
            AdvXMLParser::Document empty(layout.elementName());
            layout.readFromNode(empty.getRootElement());
        }
        if (QMainWindow* main = window ? window() : nullptr)
            main->restoreState(QByteArray::fromBase64(layout.stateData.toLatin1()), 0);
    }

    void writeToNode(AdvXMLParser::Element* node) override
    {
        QMainWindow* main = window ? window() : nullptr;
        if (!main)
            return;
        Options::AuxWindowLayout layout;
        layout.stateData = QString::fromLatin1(main->saveState(0).toBase64());
        layout.writeToNode(node->getOrAddElement(layout.elementName()));
    }

private:
    std::function<QMainWindow*()> window;
};
} // namespace SettingsProfileBindingDetail

struct SettingsProfileBinding::Proxies
{
    using ColorMapProxy =
        ProfileProxies::SchemaManagerProxy<SchemaManager<ColorGradientModel, IsNotCategorized, TranslateNames>>;
    using RangesProxy =
        ProfileProxies::SchemaManagerProxy<SchemaManager<Options::AmbitusData, IsCategorized, TranslateNames>>;

    std::unique_ptr<ProfileProxies::InnerWindowLayout> innerWindowLayout;
    std::unique_ptr<ColorMapProxy> colorMap;
    std::unique_ptr<ProfileProxies::ToolbarSchemeProxy> toolbarScheme;
    std::unique_ptr<RangesProxy> fundamentalRanges;
    std::unique_ptr<ProfileProxies::FontAndColorSchemeProxy> fontAndColorScheme;
    std::unique_ptr<ProfileProxies::CursorSettings> cursorSettings;
    std::unique_ptr<SettingsProfileBindingDetail::AuxWindowLayoutProxy> auxWindowLayout;
    // Made once over the engine: they hold nothing of a profile.
    std::unique_ptr<ProfileProxies::TimeZoom> timeZoom;
    std::unique_ptr<ProfileProxies::SliderSettings> sliderSettings;
    std::unique_ptr<ProfileProxies::SliderLayout> sliderLayout;
    std::unique_ptr<ProfileProxies::RulerLayout> rulerLayout;
};

SettingsProfileBinding::SettingsProfileBinding(Live liveObjects)
    : live(std::move(liveObjects)), proxies(std::make_unique<Proxies>())
{
    proxies->auxWindowLayout = std::make_unique<SettingsProfileBindingDetail::AuxWindowLayoutProxy>(live.mainWindow);
    if (live.engine) {
        proxies->timeZoom = std::make_unique<ProfileProxies::TimeZoom>(*live.engine);
        proxies->sliderSettings = std::make_unique<ProfileProxies::SliderSettings>(*live.engine);
        proxies->sliderLayout = std::make_unique<ProfileProxies::SliderLayout>(*live.engine);
        proxies->rulerLayout = std::make_unique<ProfileProxies::RulerLayout>(*live.engine);
    }
}

SettingsProfileBinding::~SettingsProfileBinding() = default;

bool SettingsProfileBinding::isBound(int category)
{
    // The keyboard shortcuts and the analysis view are not bound; all user settings are bound as
    // the parts of the user settings, not as one object.
    return category >= 0 && category < Profile::CategoryCount && category != 6 && category != 8 && category != 14;
}

void SettingsProfileBinding::makeProxies()
{
    ProgramObjects& objects = live.objects;
    Options::BrisantoGraphOptions& options = live.options;
    proxies->colorMap = std::make_unique<Proxies::ColorMapProxy>(objects.colorGradientProfiles, options.colorGradient());
    proxies->fundamentalRanges = std::make_unique<Proxies::RangesProxy>(objects.ambitusProfiles, objects.voiceRanges);
    proxies->innerWindowLayout = std::make_unique<ProfileProxies::InnerWindowLayout>(options);
    proxies->fontAndColorScheme =
        std::make_unique<ProfileProxies::FontAndColorSchemeProxy>(objects.fontAndColorProfiles, options);
    proxies->toolbarScheme = std::make_unique<ProfileProxies::ToolbarSchemeProxy>(objects.toolbarProfiles);
    proxies->cursorSettings = std::make_unique<ProfileProxies::CursorSettings>(options);
}

LoadableFromXML* SettingsProfileBinding::partFor(int category) const
{
    Options::BrisantoGraphOptions& options = live.options;
    switch (category) {
    case 0: return &live.linLog;
    case 1: return proxies->timeZoom.get();
    case 2: return &options.analyzerDisplayType();
    case 3: return proxies->innerWindowLayout.get();
    case 4: return proxies->colorMap.get();
    case 5: return proxies->toolbarScheme.get();
    case 7: return proxies->fontAndColorScheme.get();
    case 12: return &options.analyzerData;
    case 13: return proxies->fundamentalRanges.get();
    case 16: return &options.eggOptions;
    case 15: return proxies->auxWindowLayout.get();
    case 17: return proxies->cursorSettings.get();
    case 9: return proxies->sliderSettings.get();
    case 10: return proxies->sliderLayout.get();
    case 11: return proxies->rulerLayout.get();
    default: return nullptr;
    }
}

void SettingsProfileBinding::bindForApply(const SettingsSchema& profile, Profile* document)
{
    if (profile.includes(SettingsProfileBindingDetail::allUserSettings)) {
        if (document && live.registerAllUserSettings)
            live.registerAllUserSettings(*document);
        return;
    }
    makeProxies();
    for (int category : SettingsProfileBindingDetail::bindingOrder)
        profile.registerPartIn(category, partFor(category), document);
}

void SettingsProfileBinding::bindForCapture(SettingsSchema& profile, Profile* document)
{
    if (profile.includes(SettingsProfileBindingDetail::allUserSettings)) {
        if (live.registerAllUserSettings)
            live.registerAllUserSettings(profile.targetProfile(document));
        return;
    }
    makeProxies();
    for (int category : SettingsProfileBindingDetail::bindingOrder)
        profile.recordPart(category, partFor(category));
}

void SettingsProfileBinding::applyStoredSettings(const SettingsSchema& profile)
{
    Profile document(profile.profile, true);
    document.releaseParts();
    bindForApply(profile, &document);
    document.loadParts(true);
}

void SettingsProfileBinding::capture(SettingsSchema& profile)
{
    std::wstring before;
    profile.saveToString(before, false);
    profile.clearProfile();
    bindForCapture(profile, nullptr);
    profile.refreshFromParts(&before);
    // The adapters go with the next binding; the stored profile keeps only the document.
    profile.profile.releaseParts();
}
