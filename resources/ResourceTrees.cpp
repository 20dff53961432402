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
void registerAll()
{
    registerResourceTreesNow();
}

void unregisterAll()
{
    unregisterResourceTreesNow();
}
} // namespace ResourceTrees
