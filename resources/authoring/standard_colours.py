#!/usr/bin/env python3
"""Writes the colours of the "Standard" font-and-colour scheme into ../defaults/50-FontAndColorTable.xml.

"Standard" carries "isStandard": the program takes its colours as the defaults every other scheme
starts from. It names every colour and line of the program's factory colour table
(src/options/ColorTable.cpp) with the factory value, except the reference pitch line, the peaks
and smoothed-curve lines, the EGG-and-audio line and the image-export area, which keep the
factory default on their own. It also carries six names that are no colour of the table (older
entries); the reader skips them.
"""
import pathlib
import re

here = pathlib.Path(__file__).resolve().parent
source = (here / "../../src/options/ColorTable.cpp").read_text(encoding="utf-8")
entry = re.compile(r'\{L"([^"]+)", QT_TRANSLATE_NOOP\("ColorTable", "[^"]*"\), (\w+), (?:0x)?([0-9A-Fa-f]+), ([0-9.]+)f\}, // (\d+)')
entries = [(int(m[5]), m[1], m[2], int(m[3], 16), float(m[4])) for m in entry.finditer(source)]
assert [e[0] for e in entries] == list(range(108)), "the factory table has 108 entries"

left_out = {16, 20, 22, 78, 92, 107}
# Names of no entry, each with the value of the entry it stood beside.
skipped = {"Background": "MarkerViewBackground", "TemperedLine": "BackgroundLine",
           "WaveformBackground": "Aux Row Background", "OszillogramLine": "EGGandAudioLine",
           "SelectionLine": "ExportAreaFrameLine", "EmptyBackground": "WindowCornerBackground"}


def width_text(w):
    text = f"{w:.6f}".rstrip("0")
    return text + "0" if text.endswith(".") else text


lines = []
for index, name, kind, colour, width in entries:
    if kind == "Group" or index in left_out:
        continue
    if kind == "Switch":
        value = "010000" if colour & 0xFF else "000000"
    else:
        value = f"{colour & 0xFF:02X}{(colour >> 8) & 0xFF:02X}{(colour >> 16) & 0xFF:02X}"
    attrs = f'name="{name}" value="{value}"'
    if kind == "Line":
        attrs += f' width="{width_text(width)}"'
    lines.append(f"        <Color {attrs}/>")
    if name in skipped:
        extra = f'name="{skipped[name]}" value="{value}"'
        if kind == "Line":
            extra += f' width="{width_text(width)}"'
        lines.append(f"        <Color {extra}/>")

fragment = here / "../defaults/50-FontAndColorTable.xml"
text = fragment.read_text(encoding="utf-8")
start = text.index('<FontAndColorSchema name="Standard"')
colours_start = text.index("<Colors", start)
colours_end = text.index("</FontAndColorSchema>", start)
block = "<Colors>\n" + "\n".join(lines) + "\n      </Colors>\n    "
fragment.write_text(text[:colours_start] + block + text[colours_end:], encoding="utf-8")
