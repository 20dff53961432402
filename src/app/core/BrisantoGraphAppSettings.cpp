// The settings documents of the application object: the user-settings document with its
// registered parts (built-in defaults first, the user's file over them), the default slider
// layout, and writing the user's file back.
#include "app/core/BrisantoGraphApp.h"
#include "app/core/MainWindow.h"
#include "app/core/SettingsFiles.h"
#include "app/core/SettingsProfileBinding.h"
#include "app/window/WindowDocks.h"

#include "engine/audio-io/devices/DeviceOptionsManager.h"
#include "engine/control/facade/AppEngine.h"
#include "engine/control/facade/UpdateLevels.h"
#include "foundation/XmlWriter.h"
#include "options/AnalyzerDisplayType.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options-gui/ColorGradient.h"
#include "options/ExpansionState.h"
#include "options-gui/FontAndColorScheme.h"
#include "options/ExportOptions.h"
#include "options/FrequencyConverter.h"
#include "options-gui/HotkeyTable.h"
#include "options/LinLogConverter.h"
#include "options/RulerData.h"
#include "options-gui/ProgramObjects.h"
#include "options/SearchHistoryData.h"
#include "options/SettingsSchema.h"
#include "options/SliderData.h"
#include "options/ToneGeneratorOptions.h"

namespace BrisantoGraphAppSettingsDetail
{
// The parts of the user settings that a settings profile of all user settings holds: all but the
// slider and ruler data, the search history, the dialogs' expansion state and the settings
// profiles themselves.
void registerAllUserSettings(AppEngine& engine, Profile& document)
{
    // Parts go in by address, so the document works on the live engine and program objects. They
    // must outlive any document they are registered with. Both the user-settings document and the
    // settings-profile binding are filled from this list, so a part added here reaches both.
    Options::BrisantoGraphOptions& options = engine.options();
    document.registerPart(&options);
    document.registerPart(&options.windowLayout);
    document.registerPart(&options.eggDisplay);
    document.registerPart(&options.vibratoDisplay);
    document.registerPart(&options.analyzerData);
    document.registerPart(&options.eggOptions);
    // This is the live gradient; the list of stored gradients is a separate part, registered below
    // when the program objects exist. loadSettings() later copies the list's current entry over
    // this one.
    document.registerPart(&options.colorGradient());
    document.registerPart(&options.analyzerDisplayType());
    ProgramObjects* objects = ProgramObjects::instance();
    // Without program objects the profile lists are left out and the engine's own parts are still
    // registered.
    if (objects) {
        document.registerPart(&objects->colorGradientProfiles);
        document.registerPart(&objects->ambitusProfiles);
        document.registerPart(&objects->analyzerProfiles);
        document.registerPart(&objects->fontAndColorProfiles);
        document.registerPart(&objects->hotkeyProfiles);
        document.registerPart(&objects->toolbarProfiles);
    }
    document.registerPart(&FrequencyConverter::instance());
    document.registerPart(&engine.linLogConverter());
    document.registerPart(&engine.deviceOptions());
    // The engine's current generator profile, a "ToneGeneratorOptions" directly under the root.
    document.registerPart(&engine.toneGeneratorOptions());
    document.registerPart(&engine.exportDataOptions());
    document.registerPart(&engine.imageExportOptions());
    if (objects) {
        document.registerPart(&objects->toneGeneratorProfiles);
        document.registerPart(&objects->ipaChartProfiles);
    }
}
} // namespace BrisantoGraphAppSettingsDetail

// Adds to the shared list the parts that belong in the user's file but not in a settings profile.
// The settings profiles are among them, so a stored profile does not contain the list it is itself
// stored in. Without a working engine the document is left unchanged.
void CBrisantoGraphApp::registerProfileParts(Profile& document)
{
    if (!m_engine || !m_engine->hasImplementation())
        return;
    BrisantoGraphAppSettingsDetail::registerAllUserSettings(*m_engine, document);
    Options::BrisantoGraphOptions& options = m_engine->options();
    // The rulers shared by all windows, or those of the window that was current at the end.
    document.registerPart(&m_engine->globalRulerData());
    document.registerPart(&options.searchHistory());
    document.registerPart(&options.expansionState());
    if (ProgramObjects* objects = ProgramObjects::instance())
        document.registerPart(&objects->settingsProfiles);
}

SettingsProfileBinding* CBrisantoGraphApp::profileBinding()
{
    // The conditions are tested on every call, before the cached binding is considered, so callers
    // must be ready for null even after an earlier success.
    ProgramObjects* objects = ProgramObjects::instance();
    if (!m_engine || !m_engine->hasImplementation() || !objects)
        return nullptr;
    if (!m_profileBinding) {
        AppEngine& engine = *m_engine;
        // The binding keeps references into the engine, hence it has to be destroyed first. The
        // main window is fetched through a callback instead, so a binding made before
        // setMainWindow() still finds the window later.
        m_profileBinding = std::make_unique<SettingsProfileBinding>(SettingsProfileBinding::Live{
            engine.options(), engine.linLogConverter(), *objects,
            [&engine](Profile& document) { BrisantoGraphAppSettingsDetail::registerAllUserSettings(engine, document); },
            [this]() -> QMainWindow* { return m_mainWindow; }, &engine});
    }
    return m_profileBinding.get();
}

void CBrisantoGraphApp::applySettingsSchema(const SettingsSchema& profile)
{
    // Leaving here comes before updates are deferred, so the early return cannot leave deferral
    // switched on.
    SettingsProfileBinding* binding = profileBinding();
    if (!binding)
        return;
    m_engine->setDeferUpdates(true);
    // The reset has to precede the stored settings, or it would wipe what the profile just
    // applied. Options the profile does not hold thus end at their defaults.
    if (profile.type == SettingsSchema::ResetType)
        m_engine->options().setDefaults(true);
    {
        // The inner braces end the C locale once the stored values are applied, so the toolbar,
        // dock and ruler steps below run in the normal locale.
        ScopedCLocale cLocale;
        binding->applyStoredSettings(profile);
    }
    if (profile.includes(5) && m_mainWindow)
        m_mainWindow->createToolBars();
    // Runs after the stored settings are applied, so docks or rulers these brought up are removed
    // as well.
    if (profile.type == SettingsSchema::LayoutType && m_mainWindow) {
        WindowDocks::closeAllDocks(m_mainWindow);
        m_mainWindow->OnFreqscaleDeleteallrulers();
    }
    // One full update is requested while deferral is still on, and deferral is lifted last, so the
    // changes above are covered together.
    m_engine->requestUpdate(EngineUpdateLevel::All, false);
    m_engine->setDeferUpdates(false);
}

// Without a binding the profile is returned exactly as it was passed in.
void CBrisantoGraphApp::captureSettingsSchema(SettingsSchema& profile)
{
    SettingsProfileBinding* binding = profileBinding();
    if (!binding)
        return;
    ScopedCLocale cLocale;
    binding->capture(profile);
}

// Works in a fixed order: default names, built-in settings, the user's file, current profiles into
// live records, slider layout. The parts must already be registered with the user-settings
// document, since both files are read into it.
void CBrisantoGraphApp::loadSettings()
{
    if (!m_engine || !m_engine->hasImplementation())
        return;
    ScopedCLocale cLocale;
    ProgramObjects* objects = ProgramObjects::instance();
    if (objects) {
        objects->ambitusProfiles.defaultName = L"Standard";
        objects->analyzerProfiles.defaultName = L"Standard";
        objects->colorGradientProfiles.defaultName = L"Standard";
        objects->fontAndColorProfiles.defaultName = L"Standard";
        objects->hotkeyProfiles.defaultName = L"Standard";
        objects->ipaChartProfiles.defaultName = L"Standard";
        objects->toolbarProfiles.defaultName = L"Standard";
        objects->toneGeneratorProfiles.defaultName = L"Standard";
        objects->settingsProfiles.defaultName = L"Standard";
    }
    userContentTranslationsFile = QStringLiteral("usercontentTranslations.queried.csv");

    // Both loads fill the same document, so the later one wins. A value found in both files ends
    // as the user's; one missing from the user's file keeps its built-in default.
    SettingsFiles::loadResourceSettings(QStringLiteral(":/res/DefaultSettings.hx"), m_userSettings);
    const SettingsFiles::UserSettingsLoad load =
        SettingsFiles::loadUserSettings(dataFolder + QStringLiteral("UserSettings.hx"), m_userSettings);
    userSettingsLoaded = load.loaded;
    // Saving depends on this path, not on the loaded flag: if it is empty, saveUserSettings()
    // writes nothing.
    userSettingsLoadedPath = load.savePath;
    settingsTag = m_userSettings.tag;

    // The managers' current profiles become the live records.
    if (objects) {
        // The callback below captures nothing and reads this global pointer when called. A null
        // manager and an unknown name both give false; a stored name gives a count of 1 and so
        // true.
        settingsProfileManager = &objects->settingsProfiles;
        HotkeyTable::settingsProfileExists() = [](const std::wstring& name) {
            return settingsProfileManager && settingsProfileManager->profiles.count(name) > 0;
        };
        // These are copies, so later changes to a live record do not alter the stored profile. A
        // list without a current profile leaves its live record as it is. The gradient has to be
        // copied before the font and colour scheme is applied, because that step reads the
        // gradient's linked colours.
        if (objects->colorGradientProfiles.currentSchema)
            m_engine->options().colorGradient() = *objects->colorGradientProfiles.currentSchema;
        if (objects->ambitusProfiles.currentSchema)
            objects->voiceRanges = *objects->ambitusProfiles.currentSchema;
        if (objects->hotkeyProfiles.currentSchema)
            HotkeyTable::instance() = objects->hotkeyProfiles.currentSchema->table;
        if (objects->ipaChartProfiles.currentSchema)
            m_engine->ipaChartData() = *objects->ipaChartProfiles.currentSchema;
        // The views draw from the current colour table: it takes the stored scheme with the
        // colour map's linked colours over it, as the Fonts and Colors page does on a change.
        if (objects->fontAndColorProfiles.currentSchema)
            applyFontAndColorSchema(*objects->fontAndColorProfiles.currentSchema,
                                    m_engine->options().colorGradient().linkedColors);
    }

    // The default slider layout: the user's own, else the one beside the program.
    Profile sliderLayout;
    // A temporary document with a single part: it goes away on return, while the values read stay
    // in the engine. Slider data is not registered with the user settings, so saveUserSettings()
    // does not write it.
    sliderLayout.registerPart(&m_engine->defaultSliderData());
    QString unused;
    SettingsFiles::loadProfileFile(dataFolder, QStringLiteral("DefaultSliderLayout.hx"), unused, sliderLayout, true,
                                   true);
}

void CBrisantoGraphApp::saveUserSettings()
{
    // The target is the path reported by loading, so nothing is written before loadSettings() has
    // supplied one.
    if (userSettingsLoadedPath.isEmpty() || !m_engine || !m_engine->hasImplementation())
        return;
    // Must come before the write, because the document takes its values from the live parts.
    m_engine->syncOptions();
    SettingsFiles::saveUserSettings(userSettingsLoadedPath, m_userSettings, settingsTag);
}
