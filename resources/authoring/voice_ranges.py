import math
out=[]
def rng(name, a,b,c,d, color, custom=0, center=0.0, period=0.0, octave=0):
    return f'      <Range name="{name}" center="{center}" period="{period}" octave="{octave}" customColor="{custom}" endColor="0" outerStart="{a}" innerStart="{b}" innerEnd="{c}" outerEnd="{d}" color="{color}" track="-1"/>'
def prof(name, cat, desc, ranges, planetary=False):
    mode = 'displayMode="2" centRadius="25.0" repeatAllOctaves="true"' if planetary else 'displayMode="0" centRadius="20.0" repeatAllOctaves="false"'
    s=[f'    <AmbitusData name="{name}" category="{cat}" description="{desc}" rangeBorder="3" readOnly="true" isDefault="true" isVisible="true" displayVoiceRanges="true" displayNoteLines="true" showCentDistOnLabels="true" {mode} numTracks="-1">']
    s+=ranges; s.append('    </AmbitusData>'); return '\n'.join(s)
satb=[rng("Bass",73,87,294,330,1),rng("Tenor",124,131,494,587,1),rng("Alto",147,165,784,880,1),rng("Soprano",220,260,1047,1319,1)]
overt=[rng("Singable Overtones",330,392,2349,3520,0)]
res=[rng("1.Resonance Frequency",250,300,800,1050,0),rng("2.Resonance Frequency",800,900,2300,2800,0),rng("3.Resonance Frequency",1650,1900,3000,3350,0)]
sf=[rng("Singer's Formant",2400,2500,3000,3200,0)]
tech=[rng("L/R/J-Technique",400,500,1400,1800,0),rng("NG-Techn.",1200,1500,3000,3520,0)]
speak=[rng("Male",85,100,155,180,1),rng("Female",165,180,255,300,1)]
DAY=86400.0; YEAR=365.25636*DAY
def tone(name, period):
    # octave count that brings 2^n/period into 130..260 Hz, the middle of the voice range
    n=0
    while 2**n/period < 130: n+=1
    return rng(name,0,0,0,0,2,period=repr(round(period,4)),octave=n)
planets=[("Mercury",87.969),("Venus",224.701),("Earth",365.256),("Mars",686.980),("Jupiter",4332.589),("Saturn",10759.22),("Uranus",30685.4),("Neptune",60189.0),("Pluto",90560.0)]
P=[tone(n,d*DAY) for n,d in planets]
sun=[tone("Sun",25.38*DAY)]
E=[tone("Earth: Sideric Day",86164.0905),tone("Earth: Synodic Day",DAY),tone("Earth: Tropical Year",365.24219*DAY),tone("Earth: Sideric Year (OM)",YEAR),tone("Earth: Platonic Year",25772*365.25*DAY)]
M=[tone("Moon: Synodic Month",29.530589*DAY),tone("Moon: Sideric Month",27.321662*DAY),tone("Moon: Saros Period",6585.32*DAY),tone("Moon: Metonic Cycle",6939.60*DAY),tone("Moon Knot",18.61*365.25*DAY),tone("Moon: Apsides Rotation",8.85*365.25*DAY),tone("Moon: Culmination Period",24.8412*3600)]
X=[tone("Chiron",50.42*365.25*DAY),tone("Eros",643.22*DAY),rng("Schumann Resonance",0,0,0,0,2,period="250.56",octave=0)]
print('''  <!-- Voice ranges. The four voice types and the singable overtones of "Standard" are the
       factory ranges with whole-hertz bounds. Designed values, with their sources:
       - SATB choral ranges: Sundberg, "The Science of the Singing Voice" (1987), and McKinney,
         "The Diagnosis and Correction of Vocal Faults" (1994).
       - Resonance bands: the spread of F1, F2 and F3 of men, women and children in Peterson and
         Barney, JASA 24:175 (1952); singer's formant 2.4-3.2 kHz, Sundberg, JASA 55:838 (1974).
       - Overtone-singing techniques: the reinforced harmonics reported by Bloothooft et al.,
         JASA 92:1827 (1992).
       - Speaking fundamental frequencies: Baken and Orlikoff, "Clinical Measurement of Speech
         and Voice" (2000).
       - Planetary and lunar periods: NASA Planetary Fact Sheet (sidereal orbital periods),
         IERS day lengths, lunar cycles (synodic 29.530589 d, sidereal 27.321662 d, Saros
         6585.32 d, Metonic 6939.60 d, nodal 18.61 a, apsidal 8.85 a, mean lunar day 24.8412 h),
         precession 25772 a; each period in seconds with the octave count that lifts 2^n/period
         into 130-260 Hz. Schumann resonance 7.83 Hz x 32. -->
  <AmbitusDataTable current="Standard">
    <Hidden h0="Planetary Tones"/>
    <CategoryOrder w0="Speaking Voice Ranges" w1="Singing Voice Ranges" w2="Planetary Tones"/>''')
S="Singing Voice Ranges"
print(prof("SATB+Overtones by Technique",S,"SATB vocal ranges and singable overtones by technique",satb+tech))
print(prof("SATB",S,"SATB vocal ranges",satb))
print(prof("SATB+Resonances",S,"SATB vocal ranges, resonance frequencies and singer's formant",satb+res+sf))
print(prof("SATB+Resonances+Overtones",S,"SATB vocal ranges, resonance frequencies and singable overtones",satb+res+overt))
print(prof("Standard",S,"SATB vocal ranges and singable overtones",satb+overt))
print(prof("Speaking Voice Ranges","Speaking Voice Ranges","Speaking Voice Ranges",speak))
T="Planetary Tones"
print(prof("Planetary Tones",T,"Planetary Tones",P,True))
print(prof("Earth Tones",T,"Just the earth tones",E,True))
print(prof("Moon Tones",T,"Just the moon tones",M,True))
print(prof("All Planetary Tones",T,"Planetary Tones",sun+P+E+M,True))
print(prof("Planetary Tones (extended)",T,"Planetary Tones",sun+P+X,True))
print('  </AmbitusDataTable>')
