import matplotlib
from matplotlib import colormaps as cm
N=16
def packed(r,g,b): return int(round(r*255))|(int(round(g*255))<<8)|(int(round(b*255))<<16)
def hexrgb(h): return int(h[0:2],16)/255,int(h[2:4],16)/255,int(h[4:6],16)/255
def stops_from_map(name, reverse=False):
    m=cm[name]
    out=[]
    for i in range(N+1):
        x=i/N; r,g,b,_=m(1-x if reverse else x); out.append((x,packed(r,g,b)))
    return out
def stops_hex(pairs): return [(p,packed(*hexrgb(h))) for p,h in pairs]
def linked(d):
    if not d: return ''
    return '\n      <LinkedColors>\n'+''.join(f'        <Color name="{k}" value="{v}"/>\n' for k,v in d.items())+'      </LinkedColors>'
def grad(name, stops, interp="true", extra='', link=None):
    s=f'    <ColorGradient name="{name}" readOnly="true" isDefault="true" interpolateColors="{interp}"{extra}>\n      <Sliders>\n'
    s+=''.join(f'        <Slider pos="{p:g}" color="{c}"/>\n' for p,c in stops)
    s+='      </Sliders>'+linked(link)+'\n    </ColorGradient>'
    return s
white_bg={"Background":"FFFFFF","TimeRulerBackground":"FFFFFF","WaveformBackground":"FFFFFF","AverageSpectrumLine":"000000","TemperedLine":"909090","TimeRulerMinMax":"303030","TimeRulerRMS":"707070","WaveViewMinMax":"303030","WaveViewRMS":"707070","ScaleBackground":"FFFFFF","ScaleFont":"000000","ScaleTicks":"000000"}
timeline={"TimeRulerMinMax":"F08030","TimeRulerRMS":"FFC080","WaveViewMinMax":"F08030","WaveViewRMS":"FFC080","RangeMarker":"3070D0"}
speech={"AverageSpectrumLine":"FFFF00","Background":"000000","WaveViewMinMax":"80C0FF","WaveViewRMS":"C0E0FF","NormalLine":"606060","TemperedLine":"404040"}
maps=[
 ("Black and White", stops_hex([(0,"000000"),(1,"FFFFFF")]), None, "our own"),
 ("Black on White Background", stops_hex([(0,"FFFFFF"),(1,"000000")]), white_bg, "our own"),
 ("Black on White Background 2", stops_hex([(0,"FFFFFF"),(0.5,"7080A0"),(1,"000018")]), white_bg, "our own"),
 ("Blue-Dark Orange", stops_hex([(0,"000020"),(0.3,"203C8C"),(0.6,"B45A14"),(1,"FFD28C")]), timeline, "our own"),
 ("Dark Orange", stops_hex([(0,"000000"),(0.5,"8C3C00"),(1,"FFB450")]), None, "our own"),
 ("Blue-Green", stops_from_map("GnBu", True), None, "ColorBrewer GnBu, reversed"),
 ("Blue-Orange", stops_from_map("PuOr", True), None, "ColorBrewer PuOr, reversed"),
 ("Brown-Blue", stops_from_map("BrBG"), None, "ColorBrewer BrBG"),
 ("Cherry", stops_hex([(0,"000000"),(0.4,"5A0014"),(0.75,"D2285A"),(1,"FFDCE6")]), None, "our own"),
 ("Speech", stops_hex([(0,"000000"),(0.5,"506478"),(1,"FFFFFF")]), speech, "our own"),
 ("Fire", stops_from_map("hot"), None, "matplotlib hot"),
 ("Grey-Blue", stops_hex([(0,"101010"),(0.5,"6E7890"),(1,"C8DCFF")]), None, "our own"),
 ("Lumina", stops_from_map("cubehelix"), None, "matplotlib cubehelix (Green 2011)"),
 ("Jet", stops_from_map("jet"), None, "matplotlib jet"),
 ("CMRMap", stops_from_map("CMRmap"), None, "matplotlib CMRmap (C. Rappaport)"),
 ("Inferno", stops_from_map("inferno"), None, "matplotlib inferno (van der Walt and Smith, CC0)"),
 ("Viridis", stops_from_map("viridis"), None, "matplotlib viridis (van der Walt and Smith, CC0)"),
 ("Plasma", stops_from_map("plasma"), None, "matplotlib plasma (van der Walt and Smith, CC0)"),
 ("Magma", stops_from_map("magma"), None, "matplotlib magma (van der Walt and Smith, CC0)"),
 ("Rainbow", stops_from_map("rainbow"), None, "matplotlib rainbow"),
 ("Rainbow2", stops_from_map("turbo"), None, "Turbo (Mikhailov 2019, Apache-2.0)"),
 ("Lumina2", stops_from_map("cividis"), None, "matplotlib cividis (Nunez, Anderton and Renslow 2018)"),
 ("Spectral", stops_from_map("Spectral", True), timeline, "ColorBrewer Spectral, reversed"),
 ("Spectral2", stops_from_map("nipy_spectral"), None, "matplotlib nipy_spectral"),
 ("Temperature", stops_from_map("coolwarm"), None, "matplotlib coolwarm (Moreland 2009)"),
 ("Temperature2", stops_from_map("RdYlBu", True), None, "ColorBrewer RdYlBu, reversed"),
 ("Temperature3", stops_from_map("bwr"), None, "matplotlib bwr"),
 ("Temperature4", stops_from_map("seismic"), None, "matplotlib seismic"),
 ("Tarmelin", stops_hex([(0,"000010"),(0.25,"0040A0"),(0.5,"00C8C8"),(0.75,"F0E040"),(1,"FF3020")]), None, "our own"),
]
print('''  <!-- Colour maps. "Standard", "Tarmelin Video" and "Sinebow" are the program's own given maps.
       The others are sampled at 17 evenly spaced stops (colour packed red-low) from their
       published definitions, or are our own designs; the source of each is in the comment
       before it. ColorBrewer schemes: Cynthia Brewer, Apache-2.0. -->
  <ColorGradientTable current="Tarmelin Video">''')
for name,stops,link,src in maps:
    print(f'    <!-- {src} -->'); print(grad(name,stops,link=link))
print('    <!-- given -->')
print(grad("Standard", stops_hex([(0,"060606"),(0.25,"00FF00"),(0.5,"FFFF00"),(0.75,"FF8000"),(1,"FF0000")])))
print('    <ColorGradient name="Sinebow" readOnly="true" isDefault="true" interpolateColors="true" useGenerator="true" generator="0" offset="0.92" range="1.0"/>')
print(grad("Tarmelin Video", stops_hex([(0,"0000C8"),(0.25,"00C8F0"),(0.5,"FFFF67"),(0.75,"D2735F"),(1,"BC2E5C")]), interp="2"))
print('  </ColorGradientTable>')
