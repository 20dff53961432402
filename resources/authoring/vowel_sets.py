def fmt(v): return f'{float(v):.1f}'
def chart(name, cat, desc, vowels):
    s=[f'    <IPAChart name="{name}" category="{cat}" description="{desc}" readOnly="true" isDefault="true">']
    for c,f1,f2 in vowels: s.append(f'      <Vowel c="{c}" f1="{fmt(f1)}" f2="{fmt(f2)}"/>')
    s.append('    </IPAChart>'); return '\n'.join(s)
# "ja - female" as listed for the vowel chart.
jafemale=[("i",315,2943),("e",603,2321),("a",790,1377),("o",614,976),("u",360,1448)]
demale=[("iː",263,2171),("yː",302,1722),("uː",310,854),("ɪ",369,1902),("ʏ",373,1543),("ʊ",391,1010),("eː",348,2126),("øː",371,1501),("oː",383,841),("ə",517,1447),("ɛ",489,1817),("ɛː",482,1902),("œ",474,1477),("ɔ",537,1074),("a",694,1372),("aː",737,1275)]
sym=["i","ɪ","e","ɛ","æ","ɑ","ɔ","o","ʊ","u","ʌ","ɝ"]
# The American sets list their vowels in the order, and with the symbols, of the vowel chart's
# listing of "us - male" (U for the vowel of "hood", ɜ for the one of "heard").
usorder=["i","u","ʊ","ɪ","e","o","ɛ","ɝ","ʌ","ɔ","æ","ɑ"]
ussym={"ʊ":"U","ɝ":"ɜ"}
def us(values):
    by=dict(zip(sym,values))
    return [(ussym.get(s,s),)+by[s] for s in usorder]
hm=[(342,2322),(427,2034),(476,2089),(580,1799),(588,1952),(768,1333),(652,997),(497,910),(469,1122),(378,997),(623,1200),(474,1379)]
hw=[(437,2761),(483,2365),(536,2530),(731,2058),(669,2349),(936,1551),(781,1136),(555,1035),(519,1225),(459,1105),(753,1426),(523,1588)]
hc=[(452,3081),(511,2552),(564,2656),(749,2267),(717,2501),(1002,1688),(803,1210),(597,1137),(568,1490),(494,1345),(749,1546),(586,1719)]
# Peterson and Barney (1952), men: the seven vowels that span the vowel space (the front series,
# the open and the close back vowels); the central vowels and ʊ are left to the Hillenbrand sets.
pbs=["i","ɪ","ɛ","æ","ɑ","ɔ","u"]
pbm=[(270,2290),(390,1990),(530,1840),(660,1720),(730,1090),(570,840),(300,870)]
# Ferrero, Magno Caldognetto, Vagges and Lavagnoli (1978), the stressed vowels of ten Florentine
# speakers: mean F1 and F2 as reprinted in table 3.1 of Salvadalena's thesis (University of Pavia).
itf=[("i",290,2310),("e",350,2050),("ɛ",490,1950),("a",780,1430),("ɔ",550,970),("o",390,870),("u",320,800)]
# "de - female": "de - male" scaled by the mean women-to-men ratios of F1 and of F2 over the
# twelve vowels of Hillenbrand et al. (1995), rounded to whole hertz.
ratio1=sum(w[0]/m[0] for w,m in zip(hw,hm))/len(hm)
ratio2=sum(w[1]/m[1] for w,m in zip(hw,hm))/len(hm)
defemale=[(s,round(a*ratio1),round(b*ratio2)) for s,a,b in demale]
# The 28 symbols of the IPA vowel chart on an even grid: seven heights give F1 250..850 Hz,
# front/central/back give F2 2400/1550/700 Hz, and the rounded member of each pair sits 150 Hz lower.
rows=[["i","y","ɨ","ʉ","ɯ","u"],["ɪ","ʏ","","","","ʊ"],["e","ø","ɘ","ɵ","ɤ","o"],["","","ə","","",""],["ɛ","œ","ɜ","ɞ","ʌ","ɔ"],["æ","","ɐ","","",""],["a","ɶ","","","ɑ","ɒ"]]
exp=[]
for h,row in enumerate(rows):
    f1=250+100*h
    for col,s in enumerate(row):
        if not s: continue
        base=[2400,1550,700][col//2]; f2=base-(150 if col%2 else 0)
        if s in ("ɪ","ʏ"): f2-=150
        if s=="ʊ": f2+=150
        exp.append((s,f1,f2))
assert len(exp)==28, len(exp)
print('''  <!-- Vowel sets. "de - male" and "ja - female" as listed for the vowel chart. Designed sets,
       with their sources:
       - "de - female": "de - male" scaled by the mean women-to-men ratios of Hillenbrand et al.
         (1995) over their twelve vowels (F1 x 1.175, F2 x 1.158), rounded to whole hertz.
       - "us - male", "us - female", "us - children": Hillenbrand, Getty, Clark and Wheeler,
         "Acoustic characteristics of American English vowels", JASA 97:3099 (1995), mean F1 and F2
         of the men, women and children (their table V).
       - "us - Peterson & Barney": Peterson and Barney, "Control methods used in a study of the
         vowels", JASA 24:175 (1952), mean F1 and F2 of the men (their table II), for the seven
         vowels that span the vowel space.
       - "it - Ferrero et al.": Ferrero, Magno Caldognetto, Vagges and Lavagnoli, "Some acoustic
         characteristics of the Italian vowels", Journal of Italian Linguistics 3:87 (1978), mean F1
         and F2 of the seven stressed vowels of ten Florentine speakers (as reprinted in table 3.1
         of Salvadalena's thesis on the vowels of Todi, University of Pavia).
       - "experimental": the 28 symbols of the IPA vowel chart on an even grid (our own mapping:
         height to F1 250..850 Hz, backness to F2 2400..700 Hz). -->
  <IPAChartTable current="it - Ferrero et al." categoryAtEnd="Special">
    <CategoryOrder w0="German vowels" w1="American vowels" w2="Italian vowels" w3="Japanese vowels" w4="Special"/>''')
print(chart("de - male","German vowels","",demale))
print(chart("de - female","German vowels","scaled from de - male after Hillenbrand et al. (1995)",defemale))
print(chart("us - male","American vowels","",us(hm)))
print(chart("us - female","American vowels","",us(hw)))
print(chart("us - children","American vowels","",us(hc)))
print(chart("us - Peterson & Barney","American vowels","after Peterson and Barney (1952)",[(s,a,b) for s,(a,b) in zip(pbs,pbm)]).replace("&","&amp;"))
print(chart("it - Ferrero et al.","Italian vowels","after Ferrero, Magno Caldognetto, Vagges and Lavagnoli (1978)",itf))
print(chart("ja - female","Japanese vowels","",jafemale))
print(chart("no vowels","Special","Empty vowel chart",[]))
print(chart("experimental","Special","evenly spaced articulatory IPA symbols",exp))
print('  </IPAChartTable>')
