#pragma once
// The drop-down list of the 128 General MIDI instruments under 16 coloured group headers, with an
// optional first entry for a pure sine wave. While the list is open, resting on an instrument for
// 300 ms plays a short preview through the owning page. GUI thread only.

#include "widgets/FontStyleComboBox.h"

#include <QBasicTimer>

// What the page that owns the combo does for it.
class MidiInstrumentComboParent
{
public:
    virtual ~MidiInstrumentComboParent() = default;
    // The combo's current instrument changed.
    virtual void instrumentChanged() = 0;
    // Stop any preview note (the combo passes false).
    virtual void stopPreview(bool hard) = 0;
    // Prepare the preview sound: a MIDI program, or the pure sine when isInstrument is false.
    virtual void setPreviewProgram(bool isInstrument, int program) = 0;
    virtual void playPreviewNote(float frequency) = 0;
    virtual float previewFrequency() = 0;
};

class MidiInstrumentCombo : public FontStyleComboBox
{
    Q_OBJECT
public:
    // The program number of an item (-1 for the sine entry); group headers carry
    // FontStyleRoles::Header and the number of their group's first program.
    static constexpr int ProgramRole = Qt::UserRole + 105;
    static constexpr int PreviewDelayMs = 300;

    explicit MidiInstrumentCombo(QWidget* parent = nullptr);

    // Fills the list and selects the item of the program (else the first item), with the combo's
    // signals blocked throughout. Set withSineEntry and parentListener first.
    void fillInstruments(int selectedProgram);
    // The program of the current item; the current index where the item has none.
    int currentProgram() const;

    void showPopup() override;
    void hidePopup() override;
    void itemHighlighted(int row) override;

    bool withSineEntry = false;
    bool popupOpen = false;
    int highlightedIndex = 0;
    int previewProgram = 0;
    MidiInstrumentComboParent* parentListener = nullptr;
    bool popupWasOpened = false;

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    // A header never stays current: the choice moves on to its group's first instrument.
    void skipHeader(int index);
    int programAt(int index) const;

    QBasicTimer previewTimer;
};
