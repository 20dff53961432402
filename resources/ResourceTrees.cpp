#include "ResourceTrees.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void registerResourceTreesNow()
{
    Q_INIT_RESOURCE(qd_res);
    Q_INIT_RESOURCE(qd_about);
    Q_INIT_RESOURCE(qd_images);
}

static void unregisterResourceTreesNow()
{
    Q_CLEANUP_RESOURCE(qd_images);
    Q_CLEANUP_RESOURCE(qd_about);
    Q_CLEANUP_RESOURCE(qd_res);
}

namespace ResourceTrees
{
namespace
{
// Qt keeps one registration per tree however often it is registered, and the first cleanup
// removes it, so the holders are counted here. The program image is the first holder: the
// compiled trees register themselves when it is loaded and Qt releases them at exit.
int registrations = 1;
} // namespace

void registerAll()
{
    if (registrations++ == 0)
        registerResourceTreesNow();
}

void unregisterAll()
{
    if (registrations > 0 && --registrations == 0)
        unregisterResourceTreesNow();
}
} // namespace ResourceTrees
