#include "foundation/AppUiHooks.h"

#include <atomic>

namespace AppUiHooksState
{
std::atomic<AppUiHooks*> registered{nullptr};
}

AppUiHooks* appUiHooks()
{
    return AppUiHooksState::registered.load(std::memory_order_acquire);
}

void setAppUiHooks(AppUiHooks* hooks)
{
    AppUiHooksState::registered.store(hooks, std::memory_order_release);
}
