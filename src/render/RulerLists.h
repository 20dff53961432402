#pragma once
// The names under which the panes know a document's frequency rulers: its own ruler record
// (numbered rulers of the tone generator's resonances, then free rulers). Declarations only.

struct Ruler;
class RulerData;

namespace render {
using Ruler = ::Ruler;
using RulerLists = ::RulerData;
}
