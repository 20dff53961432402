#pragma once
// The music font of the staves ("Fughetta", embedded as ":/res/FUGHETTA.TTF"): clefs "&" and
// "?", the note head U+00DF, sharp "#", flat "b", the octave marks U+00C3 and U+00D7, and "." for
// dotted lines. GUI thread.

#include <QString>

// Registers the embedded font with the application once; true when the family is available.
bool registerMusicFont();
QString musicFontFamily();
