#include "widgets/MidiInstrumentCombo.h"

#include "foundation/StringTable.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QTimerEvent>

#include <array>

namespace MidiInstrumentComboDetail {

// The General MIDI Level 1 instrument map: 16 groups, each a header and its 8 programs.
constexpr std::array<const char*, 144> instrumentTexts = {
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Piano"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Acoustic Grand Piano"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Bright Acoustic Piano"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Electric Grand Piano"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Honky-Tonk Piano"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Electric Piano 1"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Electric Piano 2"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Harpsichord"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Clavi"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Chromatic Percussion"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Celesta"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Glockenspiel"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Music Box"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Vibraphone"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Marimba"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Xylophone"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Tubular Bells"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Dulcimer"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Organs"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Drawbar Organ"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Percussive Organ"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Rock Organ"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Church Organ"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Reed Organ"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Accordion"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Harmonica"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Tango Accordion"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Guitars"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Acoustic Guitar (nylon)"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Acoustic Guitar (steel)"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Electric Guitar (jazz)"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Electric Guitar (clean)"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Electric Guitar (muted)"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Overdriven Guitar"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Distortion Guitar"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Guitar Harmonics"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Basses"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Acoustic Bass"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Electric Bass (finger)"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Electric Bass (pick)"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Fretless Bass"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Slap Bass 1"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Slap Bass 2"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Synth Bass 1"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Synth Bass 2"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Strings"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Violin"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Viola"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Cello"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Contrabass"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Tremolo Strings"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Pizzicato Strings"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Orchestral Harp"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Timpani"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Ensemble"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "String Ensemble 1"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "String Ensemble 2"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "SynthStrings 1"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "SynthStrings 2"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Choir Aahs"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Voice Oohs"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Synth Voice"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Orchestra Hit"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Brass"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Trumpet"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Trombone"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Tuba"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Muted Trumpet"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "French Horn"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Brass Section"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "SynthBrass 1"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "SynthBrass 2"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Reed"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Soprano Sax"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Alto Sax"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Tenor Sax"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Baritone Sax"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Oboe"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "English Horn"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Bassoon"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Clarinet"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Pipe"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Piccolo"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Flute"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Recorder"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Pan Flute"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Blown Bottle"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Skakuhachi"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Whistle"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Ocarina"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Synth Lead"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Lead 1 (square)"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Lead 2 (sawtooth)"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Lead 3 (calliope)"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Lead 4 (chiff)"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Lead 5 (charang)"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Lead 6 (voice)"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Lead 7 (fifths)"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Lead 8 (bass+lead)"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Synth Pad"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Pad 1 (new age)"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Pad 2 (warm)"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Pad 3 (polysynth)"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Pad 4 (choir)"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Pad 5 (bowed)"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Pad 6 (metallic)"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Pad 7 (halo)"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Pad 8 (sweep)"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Synth Effects"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "FX 1 (rain)"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "FX 2 (soundtrack)"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "FX 3 (crystal)"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "FX 4 (atmosphere)"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "FX 5 (brightness)"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "FX 6 (goblins)"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "FX 7 (echoes)"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "FX 8 (sci-fi)"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Ethnic"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Sitar"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Banjo"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Shamisen"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Koto"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Kalimba"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Bagpipe"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Fiddle"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Shanai"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Percussive"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Tinkle Bell"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Agogo"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Steel Drums"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Woodblock"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Taiko Drum"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Melodic Tom"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Synth Drum"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Reverse Cymbal"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Sound Effects"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Guitar Fret Noise"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Breath Noise"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Seashore"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Bird Tweet"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Telephone Ring"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Helicopter"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Applause"),
    QT_TRANSLATE_NOOP("MidiInstrumentCombo", "Gunshot"),
};

// Background of groups 1 .. 8 (groups 9 .. 16 repeat them).
constexpr std::array<QRgb, 8> groupColours = {qRgb(255, 255, 255), qRgb(204, 255, 255), qRgb(255, 204, 255),
                                              qRgb(204, 204, 255), qRgb(255, 255, 204), qRgb(204, 255, 204),
                                              qRgb(255, 204, 204), qRgb(204, 204, 204)};

constexpr int ItemsPerGroup = 9;

} // namespace MidiInstrumentComboDetail

MidiInstrumentCombo::MidiInstrumentCombo(QWidget* parent)
    : FontStyleComboBox(parent)
{
    connect(this, &QComboBox::currentIndexChanged, this, &MidiInstrumentCombo::skipHeader);
}

void MidiInstrumentCombo::fillInstruments(int selectedProgram)
{
    namespace D = MidiInstrumentComboDetail;
    const bool wereBlocked = blockSignals(true);
    clear();
    QFont bold = font();
    bold.setBold(true);
    if (withSineEntry) {
        addItem(uiString(125));
        setItemData(0, bold, Qt::FontRole);
        setItemData(0, -1, ProgramRole);
        setItemData(0, QColor(Qt::white), Qt::ForegroundRole);
        setItemData(0, QColor(0, 204, 0), Qt::BackgroundRole);
    }
    const int first = count();
    for (const char* text : D::instrumentTexts)
        addItem(QIcon(), QCoreApplication::translate("MidiInstrumentCombo", text));
    int program = 0;
    int group = -1;
    for (int i = 0; i < static_cast<int>(D::instrumentTexts.size()); ++i) {
        const int index = first + i;
        const bool header = i % D::ItemsPerGroup == 0;
        if (header) {
            setItemData(index, bold, Qt::FontRole);
            setItemData(index, true, FontStyleRoles::Header);
            group = (group + 1) % static_cast<int>(D::groupColours.size());
        }
        setItemData(index, QColor(Qt::black), Qt::ForegroundRole);
        setItemData(index, QColor(D::groupColours[static_cast<size_t>(group)]), Qt::BackgroundRole);
        setItemData(index, program, ProgramRole);
        if (!header)
            ++program;
    }
    int selected = 0;
    for (int i = 0; i < count(); ++i)
        if (itemData(i, ProgramRole).toInt() == selectedProgram)
            selected = i;
    view()->setMinimumSize(sizeHint().width(), 500);
    setCurrentIndex(selected);
    blockSignals(wereBlocked);
}

int MidiInstrumentCombo::programAt(int index) const
{
    const QVariant program = itemData(index, ProgramRole);
    return program.isValid() ? program.toInt() : index;
}

int MidiInstrumentCombo::currentProgram() const
{
    return programAt(currentIndex());
}

void MidiInstrumentCombo::skipHeader(int index)
{
    if (index >= 0 && index + 1 < count() && itemData(index, FontStyleRoles::Header).toBool())
        setCurrentIndex(index + 1);
    if (parentListener)
        parentListener->instrumentChanged();
}

void MidiInstrumentCombo::showPopup()
{
    popupWasOpened = true;
    popupOpen = true;
    highlightedIndex = currentIndex();
    if (parentListener)
        parentListener->stopPreview(false);
    FontStyleComboBox::showPopup();
}

void MidiInstrumentCombo::hidePopup()
{
    popupOpen = false;
    previewTimer.stop();
    if (parentListener)
        parentListener->stopPreview(false);
    FontStyleComboBox::hidePopup();
}

void MidiInstrumentCombo::itemHighlighted(int row)
{
    if (row == highlightedIndex)
        return;
    if (parentListener)
        parentListener->stopPreview(false);
    highlightedIndex = row;
    previewTimer.start(PreviewDelayMs, this);
}

void MidiInstrumentCombo::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != previewTimer.timerId()) {
        FontStyleComboBox::timerEvent(event);
        return;
    }
    previewTimer.stop();
    if (!parentListener)
        return;
    parentListener->stopPreview(false);
    previewProgram = programAt(highlightedIndex);
    parentListener->setPreviewProgram(previewProgram != -1, previewProgram);
    parentListener->playPreviewNote(parentListener->previewFrequency());
}
