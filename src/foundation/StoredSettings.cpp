#include "foundation/StoredSettings.h"

namespace StoredSettings {

const Key<QString> ReleaseServiceAddress("ReleaseServiceAddress");
const Key<QString> ToolInfoServiceAddress("ToolInfoServiceAddress");
const Key<QString> ToolInfoToken("ToolInfoToken");
const Key<QString> SupportServiceAddress("SupportServiceAddress");
const Key<QString> SupportServicePassword("SupportServicePassword");
const Key<QString> UpdateServiceAddress("UpdateServiceAddress");

const Key<QString> OpenGLCheckKey("OpenGLCheck/Key");
const Key<QString> OpenGLCheckRenderer("OpenGLCheck/Renderer");
const Key<bool> OpenGLCheckAvailable("OpenGLCheck/Available", false);

const Key<QString> SoundFontLastPath("SoundFont/LastPath");
const Key<qlonglong> SoundFontLastFileSize("SoundFont/LastFileSize", -1);
const Key<qlonglong> SoundFontLastModifiedTime("SoundFont/LastModifiedTime", -1);

const Key<QString> ToneGeneratorProfileFolder("Settings/ProfilePath");

const Key<bool> DebugCrash("debugCrash", false);

} // namespace StoredSettings
