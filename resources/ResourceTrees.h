#pragma once
// Registration of the program's embedded resource trees with the Qt resource system. Main
// thread, before and after the application runs; calls nest (each register needs one unregister),
// and the trees stay while the program image or any holder keeps them.

namespace ResourceTrees
{
void registerAll();
void unregisterAll();
}
