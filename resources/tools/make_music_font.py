#!/usr/bin/python3
"""Build-time tool: makes the program's small music font "Fughetta" from the freely licensed
Noto Music font (SIL Open Font License 1.1, Debian package fonts-noto-core).

The staff drawing addresses a handful of glyphs through plain code points and places them by
their baselines, so each glyph is copied, scaled to the staff proportions the drawing assumes
and moved onto its reference line:

    "&" G clef        baseline on the G line
    "?" F clef        baseline on the F line (between its two dots)
    U+00DF note head  one staff space high, centred on the baseline
    "#" sharp, "b" flat, centred on the baseline like the head they precede
    U+00C3, U+00D7    octave marks above and below the staves, resting on the baseline
    "." and space     the dotted extension of the octave marks

The drawing sets the font's pixel size to about 3.797 staff spaces (8.4286 / 2.22 of its glyph
size base, which is two staff steps), so one staff space is 1000 / 3.797 units of the em.

    make_music_font.py SOURCE.ttf OUTPUT.ttf
"""

import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.transformPen import TransformPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont

UNITS_PER_EM = 1000
STAFF_SPACE = UNITS_PER_EM * 2.22 / 8.428571428571429  # our staff space in font units
SOURCE_SPACE = 250.0  # the source font's staff space (its five-line staff runs 0 .. 1000)
SCALE = STAFF_SPACE / SOURCE_SPACE

# Output glyph name, code point, source code point, the source's y that goes onto the baseline,
# and the size relative to the staff.
GLYPHS = [
    ("ampersand", 0x26, 0x1D11E, 250.0, 1.0),     # G clef: its curl round the second line
    ("question", 0x3F, 0x1D122, 644.0, 1.0),      # F clef: midway between its dots
    ("germandbls", 0xDF, 0x1D15D, 134.0, 1.0),    # whole note head, centred
    ("numbersign", 0x23, 0x266F, 178.5, 1.0),     # sharp, centred
    ("b", 0x62, 0x266D, 125.0, 1.0),              # flat, its bowl centred
    ("Atilde", 0xC3, 0x1D136, 319.0, 1.0),        # octave above
    ("multiply", 0xD7, 0x1D137, 319.0, 1.0),      # octave below
]


def copy_glyph(source, glyph_set, name, baseline, size):
    pen = TTGlyphPen(None)
    scale = SCALE * size
    glyph_set[name].draw(TransformPen(pen, (scale, 0, 0, scale, 0, -baseline * scale)))
    return pen.glyph()


def dot_glyph(source):
    """A dot from the F clef's upper dot, resting on the baseline."""
    glyf = source["glyf"]
    clef = glyf[source.getBestCmap()[0x1D122]]
    coords, ends, flags = clef.getCoordinates(glyf)
    # The clef's last contour is one of its dots.
    start = ends[-2] + 1
    points = list(coords[start : ends[-1] + 1])
    on_curve = list(flags[start : ends[-1] + 1])
    x0 = min(p[0] for p in points)
    y0 = min(p[1] for p in points)
    scale = SCALE * 0.6
    pen = TTGlyphPen(None)
    shifted = [((x - x0) * scale + 30, (y - y0) * scale) for x, y in points]
    # Rebuild the contour from its on- and off-curve points.
    n = len(shifted)
    first_on = next(i for i in range(n) if on_curve[i] & 1)
    order = [shifted[(first_on + i) % n] for i in range(n)]
    kinds = [on_curve[(first_on + i) % n] & 1 for i in range(n)]
    pen.moveTo(order[0])
    pending = []
    for point, on in zip(order[1:] + [order[0]], kinds[1:] + [1]):
        if on:
            if pending:
                pen.qCurveTo(*pending, point)
                pending = []
            else:
                pen.lineTo(point)
        else:
            pending.append(point)
    pen.closePath()
    width = int(max(p[0] for p in shifted) + 30)
    return pen.glyph(), width


def main():
    if len(sys.argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    source = TTFont(sys.argv[1])
    cmap = source.getBestCmap()
    glyph_set = source.getGlyphSet()
    hmtx = source["hmtx"]

    order = [".notdef", "space", "period"] + [g[0] for g in GLYPHS]
    glyphs = {".notdef": TTGlyphPen(None).glyph(), "space": TTGlyphPen(None).glyph()}
    metrics = {".notdef": (500, 0), "space": (int(260 * SCALE), 0)}
    dot, dot_width = dot_glyph(source)
    glyphs["period"] = dot
    metrics["period"] = (dot_width, 30)
    char_map = {0x20: "space", 0x2E: "period"}
    for name, code, source_code, baseline, size in GLYPHS:
        source_name = cmap[source_code]
        glyphs[name] = copy_glyph(source, glyph_set, source_name, baseline, size)
        advance, lsb = hmtx[source_name]
        metrics[name] = (int(round(advance * SCALE * size)), int(round(lsb * SCALE * size)))
        char_map[code] = name

    builder = FontBuilder(UNITS_PER_EM, isTTF=True)
    builder.setupGlyphOrder(order)
    builder.setupCharacterMap(char_map)
    builder.setupGlyf(glyphs)
    # Recompute left side bearings from the outlines.
    glyf = builder.font["glyf"]
    for name in order:
        glyph = glyf[name]
        glyph.recalcBounds(glyf)
        lsb = getattr(glyph, "xMin", 0) if glyph.numberOfContours else 0
        metrics[name] = (metrics[name][0], lsb)
    builder.setupHorizontalMetrics(metrics)
    ascent, descent = 1200, -760
    builder.setupHorizontalHeader(ascent=ascent, descent=descent)
    source_names = source["name"]
    builder.setupNameTable(
        {
            "copyright": source_names.getDebugName(0) or "",
            "familyName": "Fughetta",
            "styleName": "Regular",
            "uniqueFontIdentifier": "Fughetta Regular (glyphs of Noto Music)",
            "fullName": "Fughetta",
            "psName": "Fughetta-Regular",
            "version": "Version 1.000",
            "licenseDescription": source_names.getDebugName(13) or "SIL Open Font License 1.1",
            "licenseInfoURL": source_names.getDebugName(14) or "https://openfontlicense.org",
        }
    )
    builder.setupOS2(
        sTypoAscender=ascent,
        sTypoDescender=descent,
        sTypoLineGap=0,
        usWinAscent=ascent,
        usWinDescent=-descent,
        fsType=0,
    )
    builder.setupPost()
    builder.save(sys.argv[2])
    return 0


if __name__ == "__main__":
    sys.exit(main())
