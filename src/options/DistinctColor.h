#pragma once
// Colours of a sequence of well separated hues (golden-ratio steps around the colour circle), for
// resonance nodes and other numbered items. Any thread.

#include <cstdint>

// The index-th colour as 0x00BBGGRR. Kind 0: saturation 0.5, lightness 0.6; kind 1: 0.25, 0.5;
// kind 5: 0.5, 0.85; other kinds as kind 0.
uint32_t distinctColor(int index, int kind);
