#include "foundation/StringTable.h"

#include "foundation/Log.h"
#include "foundation/StringUtils.h"
#include "foundation/XmlWriter.h"

#include <QCoreApplication>

#include <atomic>

namespace StringTableDetail
{
std::atomic<StringTable*> current{nullptr};

// The English source texts, by id.
const char* const kSourceTexts[StringTableQt::kCount] = {
    QT_TRANSLATE_NOOP("StringTableQt", "Mono"), // 0
    QT_TRANSLATE_NOOP("StringTableQt", "Stereo"), // 1
    QT_TRANSLATE_NOOP("StringTableQt", "%i channels"), // 2
    QT_TRANSLATE_NOOP("StringTableQt", "Seconds"), // 3
    QT_TRANSLATE_NOOP("StringTableQt", "Minutes"), // 4
    QT_TRANSLATE_NOOP("StringTableQt", "Hours"), // 5
    QT_TRANSLATE_NOOP("StringTableQt", "%.1f %s remaining (%s)"), // 6
    QT_TRANSLATE_NOOP("StringTableQt", "MB"), // 7
    QT_TRANSLATE_NOOP("StringTableQt", "GB"), // 8
    QT_TRANSLATE_NOOP("StringTableQt", "%d hours and %d minutes"), // 9
    QT_TRANSLATE_NOOP("StringTableQt", "1 hour and %d minutes"), // 10
    QT_TRANSLATE_NOOP("StringTableQt", "%d minutes"), // 11
    QT_TRANSLATE_NOOP("StringTableQt", "16 Bit"), // 12
    QT_TRANSLATE_NOOP("StringTableQt", "24 Bit"), // 13
    QT_TRANSLATE_NOOP("StringTableQt", "32 Bit Integer"), // 14
    QT_TRANSLATE_NOOP("StringTableQt", "32 Bit Float"), // 15
    QT_TRANSLATE_NOOP("StringTableQt", "Delete %s - %s"), // 16
    QT_TRANSLATE_NOOP("StringTableQt", "Crop to %s - %s"), // 17
    QT_TRANSLATE_NOOP("StringTableQt", "Crop segments to initial %s"), // 18
    QT_TRANSLATE_NOOP("StringTableQt", "Cut %s - %s"), // 19
    QT_TRANSLATE_NOOP("StringTableQt", "Copy %s - %s"), // 20
    QT_TRANSLATE_NOOP("StringTableQt", "Paste at %s"), // 21
    QT_TRANSLATE_NOOP("StringTableQt", "Paste over %s - %s"), // 22
    QT_TRANSLATE_NOOP("StringTableQt", "Record %s - %s"), // 23
    QT_TRANSLATE_NOOP("StringTableQt", "take %d"), // 24
    QT_TRANSLATE_NOOP("StringTableQt", "Silence %s - %s"), // 25
    QT_TRANSLATE_NOOP("StringTableQt", "Normalize %s - %s"), // 26
    QT_TRANSLATE_NOOP("StringTableQt", "Apply spectral filter %s - %s"), // 27
    QT_TRANSLATE_NOOP("StringTableQt", "Fade in %s - %s"), // 28
    QT_TRANSLATE_NOOP("StringTableQt", "Fade out %s - %s"), // 29
    QT_TRANSLATE_NOOP("StringTableQt", "Insert silence at %s"), // 30
    QT_TRANSLATE_NOOP("StringTableQt", "Insert generated sound at %s"), // 31
    QT_TRANSLATE_NOOP("StringTableQt", "Insert generated sound"), // 32
    QT_TRANSLATE_NOOP("StringTableQt", "Sound %d"), // 33
    QT_TRANSLATE_NOOP("StringTableQt", "Normalize sound"), // 34
    QT_TRANSLATE_NOOP("StringTableQt", "Change marker text"), // 35
    QT_TRANSLATE_NOOP("StringTableQt", "Add new marker"), // 36
    QT_TRANSLATE_NOOP("StringTableQt", "Delete selected marker(s)"), // 37
    QT_TRANSLATE_NOOP("StringTableQt", "Merge selected markers"), // 38
    QT_TRANSLATE_NOOP("StringTableQt", "Add markers from selected sliders"), // 39
    QT_TRANSLATE_NOOP("StringTableQt", "Insert overtone slider"), // 40
    QT_TRANSLATE_NOOP("StringTableQt", "Delete overtone slider"), // 41
    QT_TRANSLATE_NOOP("StringTableQt", "Delete selected overtone sliders"), // 42
    QT_TRANSLATE_NOOP("StringTableQt", "Change overtone slider pitch"), // 43
    QT_TRANSLATE_NOOP("StringTableQt", "Move overtone slider"), // 44
    QT_TRANSLATE_NOOP("StringTableQt", "Resize overtone slider"), // 45
    QT_TRANSLATE_NOOP("StringTableQt", "Space overtone sliders evenly"), // 46
    QT_TRANSLATE_NOOP("StringTableQt", "Change number of overtones"), // 47
    QT_TRANSLATE_NOOP("StringTableQt", "Change number of undertones"), // 48
    QT_TRANSLATE_NOOP("StringTableQt", "Create Sliders from Analysis"), // 49
    QT_TRANSLATE_NOOP("StringTableQt", "Load slider layout"), // 50
    QT_TRANSLATE_NOOP("StringTableQt", "Import MIDI file as slider layout"), // 51
    QT_TRANSLATE_NOOP("StringTableQt", "Error"), // 52
    QT_TRANSLATE_NOOP("StringTableQt", "The source file and the target file have different channel numbers or sampling rates;\nand pasting across those files is not yet supported.\nFor example; you cannot paste from a stereo to a mono file and vice versa."), // 53
    QT_TRANSLATE_NOOP("StringTableQt", "There is not enough display memory to create a window of this size.\nClose other applications or lower your screen resolution.\n\nYes; this beta version uses a lot of display memory.\nThis will be still be improved."), // 54
    QT_TRANSLATE_NOOP("StringTableQt", "The target file '%1' could not be created."), // 55
    QT_TRANSLATE_NOOP("StringTableQt", "Access to microphone denied."), // 56
    QT_TRANSLATE_NOOP("StringTableQt", "Cannot open file because it is too large."), // 57
    QT_TRANSLATE_NOOP("StringTableQt", "Cannot open file with more than 2 channels. Supported formats are currently only mono and stereo."), // 58
    QT_TRANSLATE_NOOP("StringTableQt", "The file hxMetaData.db is from an old version of this software and is incompatible with this version."), // 59
    QT_TRANSLATE_NOOP("StringTableQt", "File does not exist."), // 60
    QT_TRANSLATE_NOOP("StringTableQt", "Loading file into memory"), // 61
    QT_TRANSLATE_NOOP("StringTableQt", "Encoding compressed file"), // 62
    QT_TRANSLATE_NOOP("StringTableQt", "Cannot start playback because there is no playback device."), // 63
    QT_TRANSLATE_NOOP("StringTableQt", "Cannot record because there are no recording devices present."), // 64
    QT_TRANSLATE_NOOP("StringTableQt", "Downloading video"), // 65
    QT_TRANSLATE_NOOP("StringTableQt", "Writing file contents to disk"), // 66
    QT_TRANSLATE_NOOP("StringTableQt", "Decoding compressed file"), // 67
    QT_TRANSLATE_NOOP("StringTableQt", "Loading peak data"), // 68
    QT_TRANSLATE_NOOP("StringTableQt", "Build pitch cache"), // 69
    QT_TRANSLATE_NOOP("StringTableQt", "%s-%s / %i-%i Hz; %s"), // 70
    QT_TRANSLATE_NOOP("StringTableQt", "Imported Profile"), // 71
    QT_TRANSLATE_NOOP("StringTableQt", "many components"), // 72
    QT_TRANSLATE_NOOP("StringTableQt", "Frequency Scale"), // 73
    QT_TRANSLATE_NOOP("StringTableQt", "Time Zoom"), // 74
    QT_TRANSLATE_NOOP("StringTableQt", "Analyzer View"), // 75
    QT_TRANSLATE_NOOP("StringTableQt", "Inner Window Layout"), // 76
    QT_TRANSLATE_NOOP("StringTableQt", "Toolbars"), // 77
    QT_TRANSLATE_NOOP("StringTableQt", "All user settings"), // 78
    QT_TRANSLATE_NOOP("StringTableQt", "Spectrum Colormap"), // 79
    QT_TRANSLATE_NOOP("StringTableQt", "Fonts and Colors"), // 80
    QT_TRANSLATE_NOOP("StringTableQt", "Keyboard Shortcuts"), // 81
    QT_TRANSLATE_NOOP("StringTableQt", "Slider Settings"), // 82
    QT_TRANSLATE_NOOP("StringTableQt", "Slider Layout"), // 83
    QT_TRANSLATE_NOOP("StringTableQt", "Rulers and Filters"), // 84
    QT_TRANSLATE_NOOP("StringTableQt", "Analyzer Settings"), // 85
    QT_TRANSLATE_NOOP("StringTableQt", "Fundamental Ranges"), // 86
    QT_TRANSLATE_NOOP("StringTableQt", "Statistics Panel"), // 87
    QT_TRANSLATE_NOOP("StringTableQt", "Outer Window Layout"), // 88
    QT_TRANSLATE_NOOP("StringTableQt", "Pointer & Selection"), // 89
    QT_TRANSLATE_NOOP("StringTableQt", "Frequency"), // 90
    QT_TRANSLATE_NOOP("StringTableQt", "Intensity"), // 91
    QT_TRANSLATE_NOOP("StringTableQt", "Note"), // 92
    QT_TRANSLATE_NOOP("StringTableQt", "no MIDI input"), // 93
    QT_TRANSLATE_NOOP("StringTableQt", "no MIDI output"), // 94
    QT_TRANSLATE_NOOP("StringTableQt", "Pitch:"), // 95
    QT_TRANSLATE_NOOP("StringTableQt", "Cursor:"), // 96
    QT_TRANSLATE_NOOP("StringTableQt", "Spectrum:"), // 97
    QT_TRANSLATE_NOOP("StringTableQt", "Spectrum (smoothed):"), // 98
    QT_TRANSLATE_NOOP("StringTableQt", "LTAS:"), // 99
    QT_TRANSLATE_NOOP("StringTableQt", "LTAS (smoothed):"), // 100
    QT_TRANSLATE_NOOP("StringTableQt", "Marker '%1':"), // 101
    QT_TRANSLATE_NOOP("StringTableQt", "Marker '%1' (smoothed):"), // 102
    QT_TRANSLATE_NOOP("StringTableQt", "Spectral Peaks"), // 103
    QT_TRANSLATE_NOOP("StringTableQt", "Harmonics"), // 104
    QT_TRANSLATE_NOOP("StringTableQt", "Time Position:"), // 105
    QT_TRANSLATE_NOOP("StringTableQt", "<strong>Selection:</strong>"), // 106
    QT_TRANSLATE_NOOP("StringTableQt", "<strong>Length:</strong> %.3fs"), // 107
    QT_TRANSLATE_NOOP("StringTableQt", "<strong>Period:</strong> %.3fs (<strong>Frequency:</strong> %.2f Hz)"), // 108
    QT_TRANSLATE_NOOP("StringTableQt", "Long-Term Average Spectrum of<br/><strong>Marker</strong>"), // 109
    QT_TRANSLATE_NOOP("StringTableQt", "<p>Please ensure that the selection is in the visible range. Use <b>Edit / Select visible range</b> if necessary.</p>"), // 110
    QT_TRANSLATE_NOOP("StringTableQt", "Planetary Tone"), // 111
    QT_TRANSLATE_NOOP("StringTableQt", "mono"), // 112
    QT_TRANSLATE_NOOP("StringTableQt", "stereo"), // 113
    QT_TRANSLATE_NOOP("StringTableQt", "mixed stereo"), // 114
    QT_TRANSLATE_NOOP("StringTableQt", "left stereo channel"), // 115
    QT_TRANSLATE_NOOP("StringTableQt", "right stereo channel"), // 116
    QT_TRANSLATE_NOOP("StringTableQt", "Audio left; EGG right"), // 117
    QT_TRANSLATE_NOOP("StringTableQt", "EGG left; Audio right"), // 118
    QT_TRANSLATE_NOOP("StringTableQt", "Display %1"), // 119
    QT_TRANSLATE_NOOP("StringTableQt", "Record %1"), // 120
    QT_TRANSLATE_NOOP("StringTableQt", "Select temp folder"), // 121
    QT_TRANSLATE_NOOP("StringTableQt", "The selected temp folder '%s' does not exist.\nWould you like to create it?"), // 122
    QT_TRANSLATE_NOOP("StringTableQt", "Could not create the folder '%s'. Please select another folder."), // 123
    QT_TRANSLATE_NOOP("StringTableQt", "The selected recording format is not supported by your soundcard.\nPlease select a different format."), // 124
    QT_TRANSLATE_NOOP("StringTableQt", "Pure Sine Wave"), // 125
    QT_TRANSLATE_NOOP("StringTableQt", "Rectangle"), // 126
    QT_TRANSLATE_NOOP("StringTableQt", "Hamming"), // 127
    QT_TRANSLATE_NOOP("StringTableQt", "Hann"), // 128
    QT_TRANSLATE_NOOP("StringTableQt", "Blackman"), // 129
    QT_TRANSLATE_NOOP("StringTableQt", "Nuttal"), // 130
    QT_TRANSLATE_NOOP("StringTableQt", "Blackman-Nuttall"), // 131
    QT_TRANSLATE_NOOP("StringTableQt", "Blackman-Harris"), // 132
    QT_TRANSLATE_NOOP("StringTableQt", "Bartlett"), // 133
    QT_TRANSLATE_NOOP("StringTableQt", "Dolph-Chebyshev"), // 134
    QT_TRANSLATE_NOOP("StringTableQt", "Flat-Top"), // 135
    QT_TRANSLATE_NOOP("StringTableQt", "Hann-Poisson"), // 136
    QT_TRANSLATE_NOOP("StringTableQt", "(%i points per transform)"), // 137
    QT_TRANSLATE_NOOP("StringTableQt", "%.1f ms, %i samples"), // 138
    QT_TRANSLATE_NOOP("StringTableQt", "Helmholtz   (C2-C,c-c5, Concert A = a1)"), // 139
    QT_TRANSLATE_NOOP("StringTableQt", "Scientific     (C0-C7, Concert A = A4)"), // 140
    QT_TRANSLATE_NOOP("StringTableQt", "Piano with 88 Keys (A1-C88, Concert A = A49)"), // 141
    QT_TRANSLATE_NOOP("StringTableQt", "Solfège - do re mi fa sol la si"), // 142
    QT_TRANSLATE_NOOP("StringTableQt", "Display"), // 143
    QT_TRANSLATE_NOOP("StringTableQt", "Waveform"), // 144
    QT_TRANSLATE_NOOP("StringTableQt", "Waveform uses Decibel"), // 145
    QT_TRANSLATE_NOOP("StringTableQt", "Use symmetric waveform"), // 146
    QT_TRANSLATE_NOOP("StringTableQt", "Scales"), // 147
    QT_TRANSLATE_NOOP("StringTableQt", "Use vertical scale labels"), // 148
    QT_TRANSLATE_NOOP("StringTableQt", "Show only scale units (such as Hz or dB)"), // 149
    QT_TRANSLATE_NOOP("StringTableQt", "Markers"), // 150
    QT_TRANSLATE_NOOP("StringTableQt", "Draw marker heads on timeline"), // 151
    QT_TRANSLATE_NOOP("StringTableQt", "Show markers above spectrogram."), // 152
    QT_TRANSLATE_NOOP("StringTableQt", "Initial Time Range (in seconds)"), // 153
    QT_TRANSLATE_NOOP("StringTableQt", "Fixed Timeline Range (in minutes)"), // 154
    QT_TRANSLATE_NOOP("StringTableQt", "Initial number of Overtone Sliders"), // 155
    QT_TRANSLATE_NOOP("StringTableQt", "Show Timeline on top"), // 156
    QT_TRANSLATE_NOOP("StringTableQt", "Decibel distance for background lines on spectrum"), // 157
    QT_TRANSLATE_NOOP("StringTableQt", "Decibel range of normalized spectrum"), // 158
    QT_TRANSLATE_NOOP("StringTableQt", "Recording"), // 159
    QT_TRANSLATE_NOOP("StringTableQt", "Insert silence after each take (in seconds)"), // 160
    QT_TRANSLATE_NOOP("StringTableQt", "Automatically start recording when program starts"), // 161
    QT_TRANSLATE_NOOP("StringTableQt", "Clear recording after this many minutes and start over"), // 162
    QT_TRANSLATE_NOOP("StringTableQt", "Signal Generator"), // 163
    QT_TRANSLATE_NOOP("StringTableQt", "Play signal while recording"), // 164
    QT_TRANSLATE_NOOP("StringTableQt", "Wave Output Device"), // 165
    QT_TRANSLATE_NOOP("StringTableQt", "Frequency (Hz)"), // 166
    QT_TRANSLATE_NOOP("StringTableQt", "Signal Phase Ratio"), // 167
    QT_TRANSLATE_NOOP("StringTableQt", "Cursor Lines"), // 168
    QT_TRANSLATE_NOOP("StringTableQt", "Show Time Cursor Line"), // 169
    QT_TRANSLATE_NOOP("StringTableQt", "Show Playback Cursor Line"), // 170
    QT_TRANSLATE_NOOP("StringTableQt", "Show Frequency Cursor Line"), // 171
    QT_TRANSLATE_NOOP("StringTableQt", "Show Intensity Cursor Line"), // 172
    QT_TRANSLATE_NOOP("StringTableQt", "Show time range on crosshair"), // 173
    QT_TRANSLATE_NOOP("StringTableQt", "Vowel Chart"), // 174
    QT_TRANSLATE_NOOP("StringTableQt", "fR1 Min (Hz)"), // 175
    QT_TRANSLATE_NOOP("StringTableQt", "fR1 Max (Hz)"), // 176
    QT_TRANSLATE_NOOP("StringTableQt", "fR2 Min (Hz)"), // 177
    QT_TRANSLATE_NOOP("StringTableQt", "fR2 Max (Hz)"), // 178
    QT_TRANSLATE_NOOP("StringTableQt", "Show harmonic vowels"), // 179
    QT_TRANSLATE_NOOP("StringTableQt", "Audio Performance"), // 180
    QT_TRANSLATE_NOOP("StringTableQt", "Enable WASAPI Audio API"), // 181
    QT_TRANSLATE_NOOP("StringTableQt", "Recording Latency (ms)"), // 182
    QT_TRANSLATE_NOOP("StringTableQt", "File Playback Latency (ms)"), // 183
    QT_TRANSLATE_NOOP("StringTableQt", "Fade-In/Out Duration (ms)"), // 184
    QT_TRANSLATE_NOOP("StringTableQt", "Tone Generator"), // 185
    QT_TRANSLATE_NOOP("StringTableQt", "Playback Latency (ms)"), // 186
    QT_TRANSLATE_NOOP("StringTableQt", "System"), // 187
    QT_TRANSLATE_NOOP("StringTableQt", "Reopen last session at startup"), // 188
    QT_TRANSLATE_NOOP("StringTableQt", "Number of uncompressed files to cache"), // 189
    QT_TRANSLATE_NOOP("StringTableQt", "Automatically check for updates"), // 190
    QT_TRANSLATE_NOOP("StringTableQt", "Input Level Meter"), // 191
    QT_TRANSLATE_NOOP("StringTableQt", "Enable monitoring"), // 192
    QT_TRANSLATE_NOOP("StringTableQt", "Displayed range (in dB)"), // 193
    QT_TRANSLATE_NOOP("StringTableQt", "Max. updates per second"), // 194
    QT_TRANSLATE_NOOP("StringTableQt", "Peak History (seconds)"), // 195
    QT_TRANSLATE_NOOP("StringTableQt", "Fonts"), // 196
    QT_TRANSLATE_NOOP("StringTableQt", "Colors"), // 197
    QT_TRANSLATE_NOOP("StringTableQt", "Category"), // 198
    QT_TRANSLATE_NOOP("StringTableQt", "Display Singing Voice Ranges"), // 199
    QT_TRANSLATE_NOOP("StringTableQt", "Display staff lines and clef"), // 200
    QT_TRANSLATE_NOOP("StringTableQt", "Cent Radius"), // 201
    QT_TRANSLATE_NOOP("StringTableQt", "Repeat all octaves"), // 202
    QT_TRANSLATE_NOOP("StringTableQt", "Show cent distance on Slider labels"), // 203
    QT_TRANSLATE_NOOP("StringTableQt", "Color"), // 204
    QT_TRANSLATE_NOOP("StringTableQt", "Period plus octave"), // 205
    QT_TRANSLATE_NOOP("StringTableQt", "Octave"), // 206
    QT_TRANSLATE_NOOP("StringTableQt", "Description"), // 207
    QT_TRANSLATE_NOOP("StringTableQt", "The hotkey '%s' is already used by the action '%s'.\nDo you want to reassign the hotkey to the action '%s'?"), // 208
    QT_TRANSLATE_NOOP("StringTableQt", "Saving file"), // 209
    QT_TRANSLATE_NOOP("StringTableQt", "Opening file"), // 210
    QT_TRANSLATE_NOOP("StringTableQt", "No Spectral Peaks found."), // 211
    QT_TRANSLATE_NOOP("StringTableQt", "%.1f updates / second (%.1f ms, %i samples)"), // 212
    QT_TRANSLATE_NOOP("StringTableQt", "Internal software synthesizer"), // 213
    QT_TRANSLATE_NOOP("StringTableQt", "File is empty."), // 214
    QT_TRANSLATE_NOOP("StringTableQt", "Please change the channel display to \"L:Audio R:EGG\" or \"L:EGG R:Audio\" to view EGG content."), // 215
    QT_TRANSLATE_NOOP("StringTableQt", "n/a"), // 216
    QT_TRANSLATE_NOOP("StringTableQt", "None"), // 217
    QT_TRANSLATE_NOOP("StringTableQt", "Gaussian"), // 218
    QT_TRANSLATE_NOOP("StringTableQt", "Pitch:"), // 219
    QT_TRANSLATE_NOOP("StringTableQt", "Mean Pitch:"), // 220
    QT_TRANSLATE_NOOP("StringTableQt", "Mean Pitch at pos:"), // 221
    QT_TRANSLATE_NOOP("StringTableQt", "Mean Vibrato Rate:"), // 222
    QT_TRANSLATE_NOOP("StringTableQt", "Mean Vibrato Extent:"), // 223
    QT_TRANSLATE_NOOP("StringTableQt", "Vibrato Rate:"), // 224
    QT_TRANSLATE_NOOP("StringTableQt", "Vibrato Extent:"), // 225
    QT_TRANSLATE_NOOP("StringTableQt", "Vibrato Jitter:"), // 226
    QT_TRANSLATE_NOOP("StringTableQt", "Vibrato Shimmer"), // 227
};

bool isPrintfFlag(QChar c)
{
    return c == u'-' || c == u'+' || c == u' ' || c == u'#' || c == u'0' || c == u'\'' || c == u'I';
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Skips digits and an optional "$" of a positional star argument; answers the text for it.
std::string starArgument(const QString& f, qsizetype& i)
{
    std::string sig = "*";
    const qsizetype start = i;
    while (i < f.size() && isAsciiDigit(f[i]))
        ++i;
    if (i < f.size() && f[i] == u'$' && i > start) {
        sig += f.mid(start, i - start).toStdString() + "$";
        ++i;
    } else {
        i = start;
    }
    return sig;
}
} // namespace StringTableDetail

std::string printfArgumentSignature(const QString& f)
{
    using namespace StringTableDetail;
    std::string signature;
    qsizetype i = 0;
    while (i < f.size()) {
        if (f[i] != u'%') {
            ++i;
            continue;
        }
        ++i;
        if (i < f.size() && f[i] == u'%') {
            ++i;
            continue;
        }
        std::string position;
        qsizetype j = i;
        while (j < f.size() && isAsciiDigit(f[j]))
            ++j;
        if (j > i && j < f.size() && f[j] == u'$') {
            position = f.mid(i, j - i).toStdString() + "$";
            i = j + 1;
        }
        while (i < f.size() && isPrintfFlag(f[i]))
            ++i;
        std::string stars;
        if (i < f.size() && f[i] == u'*') {
            ++i;
            stars += starArgument(f, i) + " ";
        } else {
            while (i < f.size() && isAsciiDigit(f[i]))
                ++i;
        }
        if (i < f.size() && f[i] == u'.') {
            ++i;
            if (i < f.size() && f[i] == u'*') {
                ++i;
                stars += starArgument(f, i) + " ";
            } else {
                while (i < f.size() && isAsciiDigit(f[i]))
                    ++i;
            }
        }
        std::string length;
        while (i < f.size() && QStringLiteral("hlLqjztw").contains(f[i]))
            length += static_cast<char>(f[i++].unicode());
        if (i >= f.size())
            break;  // an unfinished directive consumes nothing
        const char16_t conversion = f[i].unicode();
        ++i;
        std::string kind;
        switch (conversion) {
        case u'd': case u'i': case u'o': case u'u': case u'x': case u'X':
            kind = "i" + length;
            break;
        case u'e': case u'E': case u'f': case u'F': case u'g': case u'G': case u'a': case u'A':
            kind = "f" + length;
            break;
        case u'c':
            kind = "c" + length;
            break;
        case u'C':
            kind = "cl";
            break;
        case u's':
            kind = "s" + length;
            break;
        case u'S':
            kind = "sS";
            break;
        case u'p':
            kind = "p";
            break;
        case u'n':
            kind = "n";
            break;
        default:
            continue;  // not a conversion: printed as it stands, no argument taken
        }
        signature += stars + position + kind + " ";
    }
    return signature;
}

// --- StringTable -------------------------------------------------------------------------------

StringTable* StringTable::instance()
{
    return StringTableDetail::current.load();
}

void StringTable::setInstance(StringTable* table)
{
    StringTableDetail::current.store(table);
}

void StringTable::formatQStringArgs(unsigned id, QString* out, ...)
{
    va_list args;
    va_start(args, out);
    vformat(id, *out, args);
    va_end(args);
}

void StringTable::formatWStringArgs(unsigned id, std::wstring* out, ...)
{
    va_list args;
    va_start(args, out);
    vformat(id, *out, args);
    va_end(args);
}

QString uiString(unsigned id)
{
    StringTable* table = StringTable::instance();
    return table ? table->text(id) : QString();
}

// --- StringTableQt -----------------------------------------------------------------------------

StringTableQt::StringTableQt() : QObject(nullptr)
{
    setInstance(this);
    loadStrings();
}

StringTableQt::~StringTableQt()
{
    if (instance() == this)
        setInstance(nullptr);
}

const char* StringTableQt::sourceText(unsigned id)
{
    return id < kCount ? StringTableDetail::kSourceTexts[id] : "";
}

QString StringTableQt::text(unsigned id)
{
    return id < static_cast<unsigned>(texts.size()) ? texts[id] : QString();
}

QString& StringTableQt::text(unsigned id, QString& out)
{
    out = text(id);
    return out;
}

void StringTableQt::text(unsigned id, std::wstring& out)
{
    out = text(id).toStdWString();
}

void StringTableQt::vformat(unsigned id, QString& out, va_list args)
{
    const QString templateText = text(id);
    if (printfArgumentSignature(templateText).find('n') != std::string::npos) {
        out = templateText;  // "%n" is never honoured
        return;
    }
    out = QString::vasprintf(templateText.toUtf8().constData(), args);
}

void StringTableQt::vformat(unsigned id, std::wstring& out, va_list args)
{
    const std::wstring templateText = text(id).toStdWString();
    out = vformatWide(templateText.c_str(), args);
}

std::wstring StringTableQt::translateUserContent(const std::wstring& name)
{
    if (userSettingsOverlay.load())
        return name;
    return translator.translate(name);
}

void StringTableQt::loadStrings()
{
    texts.resize(kCount);
    for (unsigned id = 0; id < kCount; ++id) {
        const char* source = StringTableDetail::kSourceTexts[id];
        const QString sourceString = QString::fromUtf8(source);
        QString translation = QCoreApplication::translate("StringTableQt", source);
        refused.erase(id);
        if (translation != sourceString
            && printfArgumentSignature(translation) != printfArgumentSignature(sourceString)) {
            refused.insert(id);
            if (mismatchLogged.insert(id).second)
                logPrintf(LogWarning, "UI string %u: the translation takes other printf arguments than the source text and is not used", id);
            translation = sourceString;
        }
        texts[id] = translation;
    }
    translator.clear();
    translator.fill();
}
