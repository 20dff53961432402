# Writes the SVG sources of the icon strips (../icons/*.svg): one row of square tiles of 100
# units each, drawn from a few flat two-tone shapes on a transparent ground with a 12 % margin.
# Run by hand; the build renders the committed SVGs to PNG strips at their pixel sizes.
import os

FG = "#d8dde6"      # light glyph, readable on dark and light toolbars
ACCENT = "#3c8de0"
RED = "#e04a3c"
GREEN = "#3cb86a"
OUT = os.path.join(os.path.dirname(__file__), "..", "icons")

def tri(pts, c=FG): return f'<polygon points="{" ".join(f"{x},{y}" for x,y in pts)}" fill="{c}"/>'
def rect(x, y, w, h, c=FG, r=0): return f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="{r}" fill="{c}"/>'
def circ(x, y, r, c=FG): return f'<circle cx="{x}" cy="{y}" r="{r}" fill="{c}"/>'
def ring(x, y, r, c=FG, w=8): return f'<circle cx="{x}" cy="{y}" r="{r}" fill="none" stroke="{c}" stroke-width="{w}"/>'
def line(x1, y1, x2, y2, c=FG, w=8): return f'<line x1="{x1}" y1="{y1}" x2="{x2}" y2="{y2}" stroke="{c}" stroke-width="{w}" stroke-linecap="round"/>'
def path(d, c=FG, w=8, fill="none"): return f'<path d="{d}" fill="{fill}" stroke="{c}" stroke-width="{w}" stroke-linecap="round" stroke-linejoin="round"/>'

def play(c=GREEN): return tri([(30, 18), (30, 82), (82, 50)], c)
def stop(): return rect(24, 24, 52, 52, FG, 4)
def record(): return circ(50, 50, 28, RED)
def rewind(): return rect(18, 22, 8, 56) + tri([(80, 22), (80, 78), (28, 50)])
def forward(): return rect(74, 22, 8, 56) + tri([(20, 22), (20, 78), (72, 50)])
def video(): return rect(14, 30, 50, 40, FG, 6) + tri([(66, 50), (88, 32), (88, 68)])
def plus(c=FG): return line(50, 24, 50, 76, c, 10) + line(24, 50, 76, 50, c, 10)
def minus(c=FG): return line(24, 50, 76, 50, c, 10)
def cross(c=RED): return line(26, 26, 74, 74, c, 10) + line(74, 26, 26, 74, c, 10)
def magnifier(inner=""): return ring(42, 42, 24) + line(60, 60, 84, 84, FG, 10) + inner
def zoom_in(): return magnifier(line(42, 30, 42, 54, ACCENT, 6) + line(30, 42, 54, 42, ACCENT, 6))
def zoom_out(): return magnifier(line(30, 42, 54, 42, ACCENT, 6))
def zoom_sel(): return magnifier(rect(32, 34, 20, 16, ACCENT))
def zoom_full(): return magnifier(line(28, 42, 56, 42, ACCENT, 5) + tri([(24, 42), (32, 36), (32, 48)], ACCENT) + tri([(60, 42), (52, 36), (52, 48)], ACCENT))
def document(extra=""): return path("M28 14 H60 L74 28 V86 H28 Z", FG, 6) + extra
def new(): return document(plus(ACCENT).replace('stroke-width="10"', 'stroke-width="6"'))
def folder(): return path("M14 30 H40 L46 38 H86 V80 H14 Z", FG, 6) + rect(20, 44, 60, 30, ACCENT, 3)
def save(): return rect(18, 18, 64, 64, FG, 6) + rect(30, 18, 40, 22, ACCENT) + rect(30, 54, 40, 28, "#ffffff")
def save_all(): return rect(26, 26, 56, 56, FG, 6) + rect(16, 16, 56, 56, FG, 6) + rect(26, 16, 36, 18, ACCENT)
def cut(): return ring(32, 72, 11, FG, 6) + ring(68, 72, 11, FG, 6) + line(38, 62, 70, 16, FG, 6) + line(62, 62, 30, 16, FG, 6)
def copy(): return path("M22 22 H58 V70 H22 Z", FG, 6) + path("M42 34 H78 V82 H42 Z", ACCENT, 6)
def paste(): return rect(24, 20, 52, 66, FG, 6) + rect(38, 14, 24, 12, ACCENT, 3) + rect(34, 40, 32, 34, "#ffffff")
def undo(): return path("M30 44 C44 24 76 28 78 58", FG, 9) + tri([(16, 40), (40, 28), (38, 56)])
def redo(): return path("M70 44 C56 24 24 28 22 58", FG, 9) + tri([(84, 40), (60, 28), (62, 56)])
def bars(heights, c=FG, x0=18, w=12, gap=4): return "".join(rect(x0 + i * (w + gap), 84 - h, w, h, c) for i, h in enumerate(heights))
def arrow_down(x=80, c=ACCENT): return line(x, 18, x, 78, c, 6) + tri([(x - 9, 70), (x + 9, 70), (x, 84)], c)
def arrow_up(x=80, c=ACCENT): return line(x, 22, x, 82, c, 6) + tri([(x - 9, 30), (x + 9, 30), (x, 16)], c)
def spectrogram(vertical=False):
    s = rect(14, 14, 72, 72, "#2a3140", 6)
    for i, c in enumerate(["#3c8de0", "#3cb86a", "#e0c03c", "#e04a3c"]):
        s += rect(22 + i * 14, 24, 10, 52, c, 2) if not vertical else rect(24, 22 + i * 14, 52, 10, c, 2)
    return s
def spectrum(vertical=False):
    return path("M14 80 L30 40 L42 64 L56 24 L70 60 L86 52" if not vertical else "M20 14 L60 30 L36 42 L76 56 L40 70 L48 86", ACCENT, 7)
def gear(): return ring(50, 50, 20, FG, 12) + "".join(rect(46, 10, 8, 14, FG).replace('/>', f' transform="rotate({a} 50 50)"/>') for a in range(0, 360, 45))
def tile_h(): return rect(14, 14, 72, 32, FG, 4) + rect(14, 54, 72, 32, ACCENT, 4)
def tile_v(): return rect(14, 14, 32, 72, FG, 4) + rect(54, 14, 32, 72, ACCENT, 4)
def tile_off(): return rect(14, 14, 72, 72, FG, 4) + rect(24, 24, 52, 52, ACCENT, 2)
def new_window(): return rect(12, 24, 56, 48, FG, 4) + rect(36, 40, 52, 44, ACCENT, 4)
def lock(): return path("M34 46 V34 C34 18 66 18 66 34 V46", FG, 8) + rect(26, 46, 48, 38, ACCENT, 6)
def avg_spectrum(vertical=False): return spectrum(vertical) + (line(14, 70, 86, 40, RED, 5) if not vertical else line(30, 14, 60, 86, RED, 5))
def web_link(): return ring(50, 50, 34, FG, 6) + path("M16 50 H84 M50 16 C30 36 30 64 50 84 M50 16 C70 36 70 64 50 84", FG, 5)
def thumb(up=True):
    g = rect(22, 46, 14, 36, FG, 3) + path("M40 82 H70 C78 82 80 74 80 68 L82 52 C82 46 78 44 72 44 H58 L62 26 C62 16 50 14 48 24 L40 46 Z", ACCENT, 0, ACCENT)
    return g if up else f'<g transform="rotate(180 50 50)">{g}</g>'
def prev(): return tri([(70, 20), (70, 80), (26, 50)], ACCENT)
def nxt(): return tri([(30, 20), (30, 80), (74, 50)], ACCENT)
def marker_range(): return rect(20, 30, 60, 40, ACCENT, 4) + line(20, 18, 20, 82, FG, 6) + line(80, 18, 80, 82, FG, 6)
def marker_point(): return line(50, 14, 50, 86, FG, 6) + tri([(36, 14), (64, 14), (50, 34)], ACCENT)
def marker_auto(): return marker_point() + circ(72, 72, 12, GREEN)
def image_export(): return rect(14, 22, 72, 56, FG, 6) + tri([(22, 70), (42, 42), (58, 62)], ACCENT) + circ(66, 38, 7, "#e0c03c")
def data_export(): return rect(18, 14, 64, 72, FG, 6) + "".join(line(30, 30 + i * 14, 70, 30 + i * 14, ACCENT, 5) for i in range(4))
def separator(): return line(50, 14, 50, 86, FG, 6)
def spacer(): return line(18, 50, 82, 50, FG, 5) + tri([(14, 50), (26, 42), (26, 58)]) + tri([(86, 50), (74, 42), (74, 58)])
def planets(): return ring(50, 50, 30, FG, 4) + circ(50, 50, 12, "#e0c03c") + circ(80, 50, 7, ACCENT)
def help_(): return ring(50, 50, 34, ACCENT, 7) + path("M38 40 C38 26 62 26 62 40 C62 50 50 50 50 60", FG, 8) + circ(50, 74, 5)
def staff(): return "".join(line(14, 26 + i * 12, 86, 26 + i * 12, FG, 3) for i in range(5)) + circ(58, 56, 9, ACCENT)
def pen(): return path("M22 78 L30 58 L66 22 L78 34 L42 70 Z", FG, 6) + line(22, 78, 34, 74, ACCENT, 6)
def loop(): return path("M26 58 C14 30 78 24 74 50", FG, 8) + tri([(66, 44), (84, 46), (74, 62)]) + path("M74 42 C86 70 22 76 26 50", ACCENT, 8)
def microphone(): return rect(38, 14, 24, 44, FG, 12) + path("M26 46 C26 74 74 74 74 46", FG, 6) + line(50, 70, 50, 86, FG, 6) + line(34, 86, 66, 86, FG, 6)
def scale_lin(): return "".join(line(20 + i * 15, 20, 20 + i * 15, 80, FG, 4) for i in range(5))
def scale_log(): return "".join(line(x, 20, x, 80, FG, 4) for x in (20, 50, 66, 76, 82))
def orient_v(): return rect(30, 14, 40, 72, FG, 6) + arrow_up(50, ACCENT)
def orient_h(): return rect(14, 30, 72, 40, FG, 6) + line(22, 50, 76, 50, ACCENT, 6) + tri([(70, 41), (70, 59), (84, 50)], ACCENT)
def slider_lines(): return "".join(line(14, 24 + i * 18, 86, 24 + i * 18, FG, 5) for i in range(4))
def pin(): return slider_lines() + circ(50, 50, 12, ACCENT)
def note_name(): return rect(20, 20, 60, 60, FG, 8) + path("M36 70 L50 30 L64 70 M42 56 H58", "#2a3140", 7)
def frequency(): return path("M14 50 C22 20 30 20 38 50 C46 80 54 80 62 50 C70 20 78 20 86 50", ACCENT, 7)
def sharp(): return line(40, 18, 36, 82, FG, 6) + line(62, 18, 58, 82, FG, 6) + line(24, 40, 78, 34, FG, 7) + line(22, 64, 76, 58, FG, 7)
def transparent(): return rect(18, 18, 44, 44, FG, 4) + rect(38, 38, 44, 44, ACCENT, 4).replace('fill', 'fill-opacity="0.5" fill')
def tempered(): return "".join(line(14, 20 + i * 12, 86, 20 + i * 12, ACCENT if i % 3 == 0 else FG, 3) for i in range(6))
def snap(): return tempered() + circ(50, 44, 9, RED)
def intensity(): return bars([20, 36, 52, 68], ACCENT, 16, 14, 4)
def vibrato_segment(): return path("M14 50 C20 36 26 36 32 50 C38 64 44 64 50 50 C56 36 62 36 68 50 C74 64 80 64 86 50", FG, 6) + rect(30, 24, 40, 52, ACCENT, 4).replace('fill', 'fill-opacity="0.4" fill')
def nodes_add(): return path("M14 70 L38 40 L62 58 L86 30", FG, 5) + circ(38, 40, 7, ACCENT) + circ(62, 58, 7, ACCENT) + plus(GREEN).replace('stroke-width="10"', 'stroke-width="6"').replace('50', '72', 2).replace('24', '58', 1)
def node_delete(selected): return path("M14 70 L50 40 L86 60", FG, 5) + circ(50, 40, 10, ACCENT if selected else FG) + cross(RED).replace('stroke-width="10"', 'stroke-width="6"')
def rulers_delete(): return "".join(line(14, 30 + i * 20, 86, 30 + i * 20, FG, 4) for i in range(3)) + cross()
def matrix(): return "".join(rect(18 + (i % 3) * 22, 18 + (i // 3) * 22, 18, 18, ACCENT if (i % 4 == 0) else FG, 3) for i in range(9))
def tone_window(): return rect(14, 18, 72, 64, FG, 6) + path("M22 52 C30 30 38 30 46 52 C54 74 62 74 70 52", ACCENT, 6)
def brightness(): return circ(50, 50, 16, "#e0c03c") + "".join(rect(47, 12, 6, 14, FG).replace('/>', f' transform="rotate({a} 50 50)"/>') for a in range(0, 360, 45))
def contrast(): return ring(50, 50, 30, FG, 6) + path("M50 20 A30 30 0 0 1 50 80 Z", FG, 0, FG)
def volume(): return tri([(16, 40), (34, 40), (56, 20), (56, 80), (34, 60), (16, 60)]) + path("M66 36 C74 44 74 56 66 64 M74 26 C88 40 88 60 74 74", ACCENT, 6)
def empty(): return ""

STRIPS = {
    "analysisView": [bars([60, 44, 30, 16], FG) + arrow_down(), bars([16, 30, 44, 60], FG) + arrow_down(), bars([16, 30, 44, 60], FG) + arrow_up(), bars([60, 44, 30, 16], FG) + arrow_up()],
    "hiresCalibration": [empty(), brightness(), contrast()],
    "hiresEdit": [new(), folder(), save(), cut(), copy(), paste(), cross(), undo(), redo()],
    "exportIcons": [image_export(), data_export(), separator(), spacer(), planets()],
    "hiresMainframe": [spectrogram(True), spectrum(True), gear(), zoom_in(), zoom_out(), zoom_sel(), zoom_full(), tile_h(), tile_v(), tile_off(), new_window(), lock(), empty(), empty(), spectrogram(False), spectrum(False), empty(), empty(), avg_spectrum(False), avg_spectrum(True), web_link()],
    "hiresMarkersWide": [plus(GREEN), thumb(True), thumb(False), cross(), prev(), nxt()],
    "hiresMarkerTypeFilter": [marker_range(), marker_point(), marker_auto()],
    "hiresMenuImages": [empty(), help_(), empty(), empty(), save_all(), empty(), staff(), empty(), pen(), loop()],
    "microphone": [microphone()],
    "hiresScale": [scale_lin(), scale_log(), orient_v(), orient_h()],
    "hiresSliders": [play(), stop(), pin(), empty(), note_name(), frequency(), sharp(), transparent(), tempered(), snap(), empty(), empty(), intensity(), vibrato_segment(), empty(), empty()],
    "hiresTransportVowelChart": [play(), stop(), record(), nodes_add(), node_delete(False), node_delete(True), empty(), rulers_delete(), matrix(), tone_window()],
    "hiresTransportVideo": [rewind(), play(), stop(), record(), forward(), video()],
}

import colorsys, math

def wheel_colours(saturation):
    return ["#%02x%02x%02x" % tuple(round(v * 255) for v in colorsys.hls_to_rgb(a / 12, 0.55, saturation)) for a in range(12)]

def wheel(saturation=0.8):
    # Twelve hue sectors around the centre.
    parts = []
    for a, colour in enumerate(wheel_colours(saturation)):
        x0, y0 = 50 + 38 * math.cos(a * math.pi / 6), 50 + 38 * math.sin(a * math.pi / 6)
        x1, y1 = 50 + 38 * math.cos((a + 1) * math.pi / 6), 50 + 38 * math.sin((a + 1) * math.pi / 6)
        parts.append(f'<path d="M50 50 L{x0:.2f} {y0:.2f} A38 38 0 0 1 {x1:.2f} {y1:.2f} Z" fill="{colour}"/>')
    return "".join(parts)

SINGLES = {
    "icohd_previewPlayback": play(), "swap": path("M20 36 H76", FG, 7) + tri([(70, 26), (70, 46), (86, 36)]) + path("M80 64 H24", ACCENT, 7) + tri([(30, 54), (30, 74), (14, 64)], ACCENT),
    "spectrum_outline_no_fill": path("M12 84 L28 44 L40 66 L54 24 L70 60 L88 50", FG, 6),
    "spectrum_outline_and_monochrome_fill": path("M12 84 L28 44 L40 66 L54 24 L70 60 L88 50 V84 Z", FG, 6, "#808890"),
    "spectrum_outline_and_fill": '<defs><linearGradient id="g" x1="0" y1="1" x2="0" y2="0"><stop offset="0" stop-color="#3c8de0"/><stop offset="0.5" stop-color="#e0c03c"/><stop offset="1" stop-color="#e04a3c"/></linearGradient></defs>' + path("M12 84 L28 44 L40 66 L54 24 L70 60 L88 50 V84 Z", FG, 6, "url(#g)"),
    "custom-color": None,
}

SINGLES["custom-color"] = wheel()

def keyboard(): return "".join(rect(14 + i * 18, 20, 16, 60, FG, 2) for i in range(4)) + "".join(rect(26 + i * 18, 20, 10, 36, "#2a3140", 1) for i in (0, 1, 2))
def letters(): return path("M18 80 L36 22 L54 80 M24 62 H48", FG, 7) + path("M62 80 V46 M62 52 C66 44 82 44 82 56 V80", ACCENT, 7)

# Settings-page selectors: a light glyph, and a white one for the highlighted state.
SELECTORS = {
    "record_opt": record(), "playback_opt": play(), "analyzer_opt": gear(), "analyzer_view": spectrogram(False),
    "colorscheme": SINGLES["custom-color"], "scale": scale_log(), "notes": sharp(), "ambitus": staff(),
    "navigation": zoom_full(), "keyboard": keyboard(), "fonts": letters(), "advanced_settings": slider_lines(),
}

def svg(tiles):
    body = "".join(f'<g transform="translate({i * 100} 0)"><g transform="translate(12 12) scale(0.76)">{t}</g></g>' for i, t in enumerate(tiles))
    return f'<svg xmlns="http://www.w3.org/2000/svg" width="{len(tiles) * 100}" height="100" viewBox="0 0 {len(tiles) * 100} 100">{body}</svg>\n'

os.makedirs(OUT, exist_ok=True)
for name, tiles in STRIPS.items():
    open(os.path.join(OUT, name + ".svg"), "w").write(svg(tiles))
for name, glyph in SINGLES.items():
    open(os.path.join(OUT, name + ".svg"), "w").write(svg([glyph]))
def muted(glyph):
    # The normal form: light grey, colours toned down; the highlighted form keeps full colour.
    for colour, grey in ((FG, "#aab1bc"), (ACCENT, "#7a8ca3"), (RED, "#a3807a"), (GREEN, "#7aa38a")):
        glyph = glyph.replace(colour, grey)
    for bright, dull in zip(wheel_colours(0.8), wheel_colours(0.2)):
        glyph = glyph.replace(bright, dull)
    return glyph

for name, glyph in SELECTORS.items():
    open(os.path.join(OUT, f"icohd_{name}_512.svg"), "w").write(svg([muted(glyph)]))
    open(os.path.join(OUT, f"icohd_{name}_512_h.svg"), "w").write(svg([glyph.replace(FG, "#ffffff")]))
print(sum(len(t) for t in STRIPS.values()), "tiles in", len(STRIPS), "strips;", len(SINGLES), "single icons")
