#include "foundation/StoredSettings.h"

namespace StoredSettings {

const Key<QString> ReleaseServiceAddress("ReleaseServiceAddress");
const Key<QString> ToolInfoServiceAddress("ToolInfoServiceAddress");
const Key<QString> ToolInfoToken("ToolInfoToken");
const Key<QString> SupportServiceAddress("SupportServiceAddress");
const Key<QString> SupportServicePassword("SupportServicePassword");
const Key<QString> UpdateServiceAddress("UpdateServiceAddress");

const Key<QDateTime> VideoDownloaderLastUpdateCheck("VideoDownloader/LastUpdateCheck");

} // namespace StoredSettings
