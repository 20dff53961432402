#pragma once
// The symbol of a marker kind, drawn where a marker's colour is shown (marker lists, colour
// swatches). GUI thread.

#include <cstdint>

class QPainter;

// Rectangle (range), circle (take) or triangle (point) in the marker's colour at (x, y); nothing
// for the other kinds. RGB with red in the lowest byte.
void paintMarkerSymbol(std::uint32_t rgb, int kind, bool selected, QPainter& painter, double x, double y);
