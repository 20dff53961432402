#!/usr/bin/env python3
"""Writes the tone generator's factory presets: ../defaults/85-ToneGeneratorOptionsTable.xml.

Every preset is written in full, attribute by attribute in the profile's writing order, starting
from the record's defaults. The formant bandwidths of the path nodes follow the program's default
bandwidth of a formant (f/61 + 42 + f^2/240000 Hz). Most presets carry no "version": like the
presets of earlier releases, their node times are rescaled when read (n nodes: t * (n-1)/n).
"""
import pathlib

DEFAULTS = dict(rngSeedValue=0, waveformType=0, fundamentalType=0, duration=3.0, addToEndOfFile=True,
                fundamentalFrom=110.0, fundamentalTo=220.0, returnToStart=False, limitToOneOctave=True,
                transitionFraction=20.0, breathiness=0.0, overtoneNumberType=0, numHarmonics=12,
                maxHarmonicFrequency=24000, overtoneSpacingType=0, addFactor=1.0, lacunarity=2.0,
                overtoneAmplitudeType=2, harmonicAmplitudeDelta=-6.02, applyFormantFilter=False,
                formantModelType=1, magnitudeType=0, fromMagnitude=0.0, toMagnitude=-100.0,
                normalizationInterval=0.25, compressDynamicRange=False, numVisibleFilterParams=6,
                selectedModifier=0)
ORDER = ["rngSeedValue", "waveformType", "fundamentalType", "duration", "addToEndOfFile", "fundamentalFrom",
         "fundamentalTo", "returnToStart", "limitToOneOctave", "transitionFraction", "breathiness",
         "overtoneNumberType", "numHarmonics", "maxHarmonicFrequency", "overtoneSpacingType", "addFactor",
         "lacunarity", "overtoneAmplitudeType", "harmonicAmplitudeDelta", "applyFormantFilter", "formantModelType",
         "magnitudeType", "fromMagnitude", "toMagnitude", "normalizationInterval", "compressDynamicRange",
         "numVisibleFilterParams", "selectedModifier"]
NODE_COLOURS = [4291585638, 4284908748, 4288859238, 4291585728, 4284927163]
ALL_PARTIALS = 1       # overtone number: up to the maximum
UP_TO_FREQUENCY = 2    # overtone number: up to a frequency
TILT_PER_OCTAVE, DB_PER_OVERTONE, HALF_PER_OCTAVE = 0, 1, 2
MAJOR_SCALE, MAJOR_TRIAD, MINOR_TRIAD = 2, 4, 5
PITCH, VOLUME, PITCH_SINE_FREQUENCY, PITCH_SINE_AMPLITUDE = 0, 1, 2, 3


def text(v):
    if isinstance(v, bool):
        return "true" if v else "false"
    if isinstance(v, int):
        return str(v)
    s = f"{v:.15f}".rstrip("0")
    return s + "0" if s.endswith(".") else s


def bandwidth(f):
    return round(f / 61 + 42 + f * f / 240000)


def filters(pairs, off_from):
    """(frequency, bandwidth) pairs; the filters from index off_from on are off."""
    return [(i < off_from, f, b) for i, (f, b) in enumerate(pairs)]


def filter_xml(indent, fs):
    lines = [f"{indent}<Filters>"]
    for on, f, b in fs:
        lines.append(f'{indent}  <Filter enabled="{text(on)}" frequency="{text(float(f))}" '
                     f'bandwidth="{text(float(b))}" gain="1.0"/>')
    lines.append(f"{indent}</Filters>")
    return lines


def node_xml(tag, indent, t, smooth, colour, fs):
    lines = [f'{indent}<{tag} timeFraction="{text(float(t))}" smoothness="{text(float(smooth))}" '
             f'duration="0.0" color="{colour}">']
    lines += filter_xml(indent + "  ", fs)
    lines.append(f"{indent}</{tag}>")
    return lines


def path_nodes(default, points):
    """Nodes at (time, smoothness, f1, f2); filters after the first two equal the default node's."""
    nodes = []
    for i, (t, smooth, f1, f2) in enumerate(points):
        fs = [(True, f1, bandwidth(f1)), (True, f2, bandwidth(f2))] + default[2:]
        nodes.append((t, smooth, NODE_COLOURS[i], fs))
    return nodes


def preset(name, category, description, values=None, version=None, overwrite_all=False, legacy_vibrato=None,
           default_node=None, nodes=(), noise=(), sines=(), gradients=()):
    v = dict(DEFAULTS)
    v.update(values or {})
    if default_node:
        v["applyFormantFilter"] = True
        v["numVisibleFilterParams"] = max(i + 1 for i, (on, _, _) in enumerate(default_node) if on)
    head = f'    <ToneGeneratorOptions name="{name}"'
    if version is not None:
        head += f' version="{version}"'
    head += f' readOnly="true" isDefault="true" description="{description}" category="{category}"'
    if overwrite_all:
        head += ' overwriteAll="true"'
    head += "".join(f' {k}="{text(v[k])}"' for k in ORDER)
    if legacy_vibrato:
        head += f' useVibrato="true" vibratoFrequency="{text(legacy_vibrato[0])}" vibratoAmplitude="{text(legacy_vibrato[1])}"'
    lines = [head + ">"]
    if default_node:
        lines += node_xml("DefaultNode", "      ", 0.0, 20.0, 0, default_node)
        if nodes:
            lines.append("      <Nodes>")
            for t, smooth, colour, fs in nodes:
                lines += node_xml("Node", "        ", t, smooth, colour, fs)
            lines.append("      </Nodes>")
    if noise:
        lines.append("      <NoiseParams>")
        for group, f, a in noise:
            lines.append(f'        <NoiseParam enabled="true" frequency="{text(f)}" amplitude="{text(a)}" numOvertones="1" '
                         f'lacunarity="2.0" dbDelta="-6.0" target="{group}"/>')
        lines.append("      </NoiseParams>")
    if sines:
        lines.append("      <SineWaveParams>")
        for group, f, a in sines:
            lines.append(f'        <SineWaveParam enabled="true" frequency="{text(f)}" amplitude="{text(a)}" target="{group}"/>')
        lines.append("      </SineWaveParams>")
    if gradients:
        lines.append("      <GradientParams>")
        for group, kind, log, lo, hi, step, unit in gradients:
            lines.append(f'        <GradientParam enabled="true" type="{kind}" returnToStart="false" isLog="{text(log)}" '
                         f'from="{text(lo)}" to="{text(hi)}" stepSize="{text(step)}" unit="{unit}" target="{group}"/>')
        lines.append("      </GradientParams>")
    lines.append("    </ToneGeneratorOptions>")
    return "\n".join(lines)



male_triad = filters([(772, 57), (1239, 69), (2613, 113), (2700, 117), (2900, 125), (3500, 150)], 5)
female_triad = filters([(772, 57), (1239, 69), (3079, 132), (4316, 190), (5249, 243), (5455, 255)], 5)
default_settings = filters([(800, 48), (1200, 96), (2500, 100), (2700, 100), (2900, 100), (3500, 100), (5000, 100),
                            (6000, 100), (7000, 100), (8000, 100), (9000, 100), (10000, 100)], 9)
steady = filters([(341, 48), (705, 56), (2500, 100), (2700, 100), (2900, 100), (3500, 100), (5000, 100), (6000, 100),
                  (7000, 100), (8000, 100), (9000, 100), (10000, 100)], 6)
you_oui = filters([(328, 48), (655, 55), (2613, 113), (2700, 117), (2900, 125), (3500, 150)], 5)
vowels = filters([(785, 57), (2347, 103), (2613, 113), (2700, 117), (2900, 125), (3500, 150)], 5)
ascending = filters([(573, 53), (2165, 97), (2500, 109), (2700, 117), (2900, 125), (3500, 150)], 5)

presets = [
    preset("Default Settings", "Presets", "Reset everything to standard settings", overwrite_all=True,
           values=dict(overtoneAmplitudeType=TILT_PER_OCTAVE, harmonicAmplitudeDelta=-6.0), default_node=default_settings),
    preset("01 Sine Wave", "Basic Waveforms", "Single sine wave with no harmonics",
           values=dict(fundamentalFrom=220.0, numHarmonics=1)),
    preset("02a Sawtooth Wave", "Basic Waveforms", "Infinite harmonics with half intensity per octave",
           values=dict(fundamentalFrom=220.0, overtoneNumberType=ALL_PARTIALS, overtoneAmplitudeType=HALF_PER_OCTAVE)),
    preset("02b Smooth Sawtooth Wave", "Basic Waveforms", "Infinite harmonics with -6 dB per overtone",
           values=dict(fundamentalFrom=220.0, overtoneNumberType=ALL_PARTIALS, overtoneAmplitudeType=DB_PER_OVERTONE,
                       harmonicAmplitudeDelta=-6.02)),
    preset("03 Impulse Train", "Basic Waveforms", "All harmonics have same intensity, to simulate Vocal Fry",
           values=dict(fundamentalFrom=15.0, overtoneNumberType=ALL_PARTIALS, overtoneAmplitudeType=DB_PER_OVERTONE,
                       harmonicAmplitudeDelta=0.0)),
    preset("04 Square Wave", "Basic Waveforms", "",
           values=dict(fundamentalFrom=220.0, overtoneNumberType=ALL_PARTIALS, overtoneSpacingType=3, addFactor=2.0,
                       overtoneAmplitudeType=HALF_PER_OCTAVE)),
    preset("05 Stepped Intensity Scale", "Basic Waveforms", "Scale with 6 dB of intensity increase per step", version=2,
           values=dict(fundamentalType=MAJOR_SCALE, duration=10.0, overtoneNumberType=ALL_PARTIALS,
                       overtoneAmplitudeType=DB_PER_OVERTONE, harmonicAmplitudeDelta=-6.02, selectedModifier=12),
           gradients=[(VOLUME, 2, True, -42.0, 0.0, 6.0, 1)]),
    preset("Major triad", "Singing", "singing major triad",
           values=dict(fundamentalType=MAJOR_TRIAD, duration=6.0, returnToStart=True),
           legacy_vibrato=(6.5, 100.0), default_node=male_triad),
    preset("Steady tone", "Singing", "Continuous tone with slight vibrato", version=2,
           values=dict(fundamentalFrom=110.0, overtoneNumberType=UP_TO_FREQUENCY, maxHarmonicFrequency=8000),
           default_node=steady, noise=[(PITCH, 5.0, 1.0)], sines=[(PITCH, 5.0, 20.0)]),
    preset("Minor triad (male)", "Singing", "singing minor triad with a male voice",
           values=dict(fundamentalType=MINOR_TRIAD, duration=6.0),
           legacy_vibrato=(6.5, 100.0), default_node=male_triad, noise=[(PITCH, 5.0, 2.0)]),
    preset("Minor triad (female)", "Singing", "singing minor triad with a female voice",
           values=dict(fundamentalType=MINOR_TRIAD, duration=6.0, fundamentalFrom=440.0, fundamentalTo=880.0),
           legacy_vibrato=(6.5, 100.0), default_node=female_triad, noise=[(PITCH, 5.0, 2.0)]),
    preset("You - Oui", "Singing", "Moving second resonance across harmonic scale",
           values=dict(fundamentalFrom=220.0, duration=20.0, breathiness=15.0),
           default_node=you_oui,
           nodes=path_nodes(you_oui, [(0.0, 20.0, 311, 2138), (0.098434004474273, 100.0, 309, 2135),
                                      (0.543624161073825, 100.0, 328, 655), (1.0, 20.0, 311, 2138)]),
           noise=[(PITCH, 5.0, 2.0)]),
    preset("Vowel Sequence", "Singing", "singing vowels with vibrato",
           values=dict(fundamentalFrom=220.0, duration=6.0, breathiness=5.0),
           legacy_vibrato=(5.5, 50.0), default_node=vowels,
           nodes=path_nodes(vowels, [(0.0, 20.0, 779, 1237), (0.25, 20.0, 406, 2000), (0.5, 20.0, 303, 2149),
                                     (0.75, 20.0, 451, 775), (1.0, 20.0, 326, 710)])),
    preset("Slow ascending pitch", "Singing", "ascending scale with continuous pitch",
           values=dict(fundamentalType=MAJOR_TRIAD, duration=7.0, transitionFraction=90.0, breathiness=10.0,
                       overtoneNumberType=ALL_PARTIALS),
           default_node=ascending, sines=[(PITCH, 5.0, 50.0)],
           gradients=[(PITCH_SINE_FREQUENCY, 0, False, 100.0, 70.0, 10.0, 0),
                      (PITCH_SINE_AMPLITUDE, 1, False, 50.0, 100.0, 10.0, 0)]),
]

header = '''  <!-- The tone generator's factory presets (authoring/tone_generator_presets.py). "current" is
       empty, so the first preset in name order becomes current when the table is read. -->
  <ToneGeneratorOptionsTable current="">
    <CategoryOrder w0="Presets" w1="Basic Waveforms" w2="Singing"/>
'''
# The engine's generator profile at first start: the "Default Settings" preset as a profile of
# its own (not read-only, no factory flag), directly under the root.
current = preset("Default Settings", "Presets", "Reset everything to standard settings",
                 values=dict(overtoneAmplitudeType=TILT_PER_OCTAVE, harmonicAmplitudeDelta=-6.0),
                 default_node=default_settings)
current = current.replace(' name="Default Settings"', "").replace('readOnly="true" isDefault="true"',
                                                                   'readOnly="false" isDefault="false"')
current = "\n".join(line[2:] for line in current.split("\n"))
footer = '''
  <!-- The tone generator's profile in force at first start: the "Default Settings" preset. -->
'''
out = pathlib.Path(__file__).resolve().parent / "../defaults/85-ToneGeneratorOptionsTable.xml"
out.write_text(header + "\n".join(presets) + "\n  </ToneGeneratorOptionsTable>" + footer + current + "\n",
               encoding="utf-8")
