// The small editing dialogs over real sessions: combining to stereo refuses different sampling
// rates, insert silence stores and shows its duration and inserts it, normalise offers its
// targets and its channel check box per channel format, and the slider-frequency dialog keeps
// fundamental and line consistent.
#include "fakes/FilesDialogFixture.h"

#include "dialogs/files/CombineMonoToStereoDialog.h"
#include "dialogs/files/InsertSilenceDialog.h"
#include "dialogs/files/NormalizeDialog.h"
#include "dialogs/files/SetSliderFrequencyDialog.h"
#include "engine/store/storage/FileManager.h"
#include "foundation/FrameNumberFormatter.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/FrequencyConverter.h"
#include "widgets/FontStyleComboBox.h"
#include "widgets/NumericEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cmath>

namespace FilesDialogTests {

using EditDialogs = FilesDialogFixture;

// findText matches the whole text, case included, and gives -1 when no row has it. Passing that -1
// on to setCurrentIndex would clear the selection, so a misspelt name shows up later as a missing
// choice and not as a failure here.
int rowOf(const QComboBox* combo, const QString& text)
{
    return combo->findText(text);
}

TEST_F(EditDialogs, CombineListsSessionsAlphabeticallyWithTheirRates)
{
    // Opened in reverse alphabetical order, so a list that kept the order of opening would fail
    // the checks below.
    ASSERT_NE(openSession(QStringLiteral("b.wav"), 44100, 1, 4410, 440.0, SF_FORMAT_PCM_16), nullptr);
    ASSERT_NE(openSession(QStringLiteral("a.wav"), 48000, 1, 4800, 440.0, SF_FORMAT_PCM_16), nullptr);
    CombineMonoToStereoDialog dialog(nullptr, engine.get());
    ASSERT_EQ(dialog.m_leftFile->count(), 2);
    EXPECT_EQ(dialog.m_leftFile->itemText(0), QStringLiteral("a.wav"));
    EXPECT_EQ(dialog.m_leftFile->itemText(1), QStringLiteral("b.wav"));
    // The rate sits in a role of its own and not in the item text, which is why the other tests
    // can find a row by the bare file name.
    EXPECT_EQ(dialog.m_leftFile->itemData(0, FontStyleRoles::SecondaryText).toString(), QStringLiteral("48000 Hz"));
    EXPECT_EQ(dialog.m_rightFile->itemData(1, FontStyleRoles::SecondaryText).toString(), QStringLiteral("44100 Hz"));
}

TEST_F(EditDialogs, CombineListsAFurtherWindowOfAFileAsAnEntryOfItsOwn)
{
    FileSession* first = openSession(QStringLiteral("a.wav"), 44100, 1, 4410, 440.0, SF_FORMAT_PCM_16);
    ASSERT_NE(first, nullptr);
    // A second window on the file that is already open. Both entries now carry a number, while a
    // file with a single window is listed under its bare name, as the other tests rely on.
    FileSession* second = engine->createFileSession(true, first, nullptr);
    ASSERT_NE(second, nullptr);
    CombineMonoToStereoDialog dialog(nullptr, engine.get());
    ASSERT_EQ(dialog.m_leftFile->count(), 2);
    EXPECT_EQ(dialog.m_leftFile->itemText(0), QStringLiteral("a.wav:1"));
    EXPECT_EQ(dialog.m_leftFile->itemText(1), QStringLiteral("a.wav:2"));
    dialog.m_leftFile->setCurrentIndex(0);
    dialog.m_rightFile->setCurrentIndex(1);
    dialog.accept();
    // The choice comes back as a window serial number. A file name could not tell these two
    // entries apart.
    EXPECT_EQ(dialog.leftSession, first->windowSerialNumber());
    EXPECT_EQ(dialog.rightSession, second->windowSerialNumber());
}

TEST_F(EditDialogs, CombineRefusesDifferentRatesAndAcceptsEqualOnes)
{
    FileSession* a = openSession(QStringLiteral("a.wav"), 44100, 1, 4410, 440.0, SF_FORMAT_PCM_16);
    FileSession* b = openSession(QStringLiteral("b.wav"), 48000, 1, 4800, 440.0, SF_FORMAT_PCM_16);
    FileSession* c = openSession(QStringLiteral("c.wav"), 44100, 1, 4410, 220.0, SF_FORMAT_PCM_16);
    ASSERT_TRUE(a && b && c);
    CombineMonoToStereoDialog dialog(nullptr, engine.get());
    dialog.m_leftFile->setCurrentIndex(rowOf(dialog.m_leftFile, QStringLiteral("a.wav")));
    dialog.m_rightFile->setCurrentIndex(rowOf(dialog.m_rightFile, QStringLiteral("b.wav")));
    // Goes through the button, so the wiring from OK to the rate check is tested along with the
    // check: 44100 against 48000 must be refused.
    dialog.buttonBox->button(QDialogButtonBox::Ok)->click();
    ASSERT_EQ(prompts.warnings.size(), 1);
    EXPECT_EQ(prompts.warnings[0], QStringLiteral("Quorindel|Please select files with the same sampling rate."));
    EXPECT_EQ(dialog.result(), QDialog::Rejected) << "stays open";
    // Still 0 after the refusal: the rates have to be compared before the chosen sessions are
    // stored, or a caller could read a pair that was turned down.
    EXPECT_EQ(dialog.leftSession, 0);

    // The same dialog is used again, as after a refusal the user just picks another file. Only the
    // right side changes, and 44100 now meets 44100.
    dialog.m_rightFile->setCurrentIndex(rowOf(dialog.m_rightFile, QStringLiteral("c.wav")));
    dialog.buttonBox->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.leftSession, a->windowSerialNumber());
    EXPECT_EQ(dialog.rightSession, c->windowSerialNumber());
    // The one warning is that of the first attempt; the accepted pair adds none.
    EXPECT_EQ(prompts.warnings.size(), 1);
}

TEST_F(EditDialogs, CombineAcceptsTheSameRecordingTwice)
{
    FileSession* a = openSession(QStringLiteral("a.wav"), 44100, 1, 4410, 440.0, SF_FORMAT_PCM_16);
    ASSERT_NE(a, nullptr);
    CombineMonoToStereoDialog dialog(nullptr, engine.get());
    const int row = rowOf(dialog.m_leftFile, QStringLiteral("a.wav"));
    dialog.m_leftFile->setCurrentIndex(row);
    // Left and right point at the same row. Equal sessions trivially have equal rates, so the rate
    // check is no obstacle and both results name the same window.
    dialog.m_rightFile->setCurrentIndex(row);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.leftSession, a->windowSerialNumber());
    EXPECT_EQ(dialog.rightSession, a->windowSerialNumber());
    EXPECT_TRUE(prompts.warnings.isEmpty());
}

TEST_F(EditDialogs, CombineWithoutOpenSessionsCannotBeAccepted)
{
    CombineMonoToStereoDialog dialog(nullptr, engine.get());
    EXPECT_EQ(dialog.m_leftFile->count(), 0);
    EXPECT_FALSE(dialog.buttonBox->button(QDialogButtonBox::Ok)->isEnabled());
    // Calling accept() directly goes past the disabled button, so the dialog itself has to refuse
    // when there is no row to take a session from, and it does so without a message.
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(prompts.warnings.isEmpty());
}

TEST_F(EditDialogs, InsertSilenceStoresTheDurationShowsItNextTimeAndInsertsIt)
{
    // 16000 frames at 16000 Hz make exactly one second, which keeps the frame arithmetic below
    // simple.
    FileSession* s = openSession(QStringLiteral("a.wav"), 16000, 1, 16000, 440.0, SF_FORMAT_PCM_16);
    ASSERT_NE(s, nullptr);
    // Pins the starting value, since the text 00h00m10s.000 expected from the first dialog is
    // derived from these 10.0 seconds.
    EXPECT_DOUBLE_EQ(engine->options().insertSilenceLength, 10.0);
    {
        // The first dialog lives in its own block and is destroyed before the second is built, so
        // the second has to start from the stored option.
        InsertSilenceDialog dialog(s, nullptr);
        EXPECT_EQ(dialog.m_durationCtrl->text(), QStringLiteral("00h00m10s.000"));
        dialog.m_durationCtrl->setTime(QTime(0, 0, 2, 500));
        dialog.buttonBox->button(QDialogButtonBox::Ok)->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_DOUBLE_EQ(engine->options().insertSilenceLength, 2.5);
    // 2.5 s * 16000 Hz = 40000 new frames on top of the 16000 already there, 56000 in total.
    // Accepting the dialog performs the insertion; the test issues no separate command.
    EXPECT_EQ(s->fileManager()->frameCount(), 16000 + 40000) << "2.5 s at 16 kHz inserted";
    InsertSilenceDialog again(s, nullptr);
    EXPECT_EQ(again.m_durationCtrl->text(), QStringLiteral("00h00m02s.500"));
}

TEST_F(EditDialogs, CancelledInsertSilenceChangesNothing)
{
    FileSession* s = openSession(QStringLiteral("a.wav"), 16000, 1, 16000, 440.0, SF_FORMAT_PCM_16);
    ASSERT_NE(s, nullptr);
    InsertSilenceDialog dialog(s, nullptr);
    // Edits the duration first, so that Cancel has something to discard. One second would add
    // 16000 frames and store 1.0 if it were applied.
    dialog.m_durationCtrl->setTime(QTime(0, 0, 1));
    dialog.buttonBox->button(QDialogButtonBox::Cancel)->click();
    EXPECT_DOUBLE_EQ(engine->options().insertSilenceLength, 10.0);
    EXPECT_EQ(s->fileManager()->frameCount(), 16000);
}

TEST_F(EditDialogs, NormaliseOffersTenTargetsFromLoudestAndStoresTheChosenOne)
{
    FileSession* s = openSession(QStringLiteral("a.wav"), 16000, 1, 16000, 440.0, SF_FORMAT_PCM_16);
    ASSERT_NE(s, nullptr);
    // A stored target that differs from the first entry, so that opening on row 0 cannot be
    // mistaken for restoring the option.
    s->options().normalizeToDB = -3.0;
    NormalizeDialog dialog(s, nullptr);
    ASSERT_EQ(dialog.m_newAmplitudeCtrl->count(), 10);
    EXPECT_EQ(dialog.m_newAmplitudeCtrl->currentIndex(), 0) << "opens on the first entry whatever was stored";
    EXPECT_EQ(dialog.m_newAmplitudeCtrl->itemText(0), QStringLiteral("0.0 dB (loudest)"));
    // Row and decibels are not interchangeable: row 6 is -6 dB, but row 9 is already -24 dB. Code
    // that needs the target must ask targetDb() and not compute it from the index.
    EXPECT_EQ(dialog.m_newAmplitudeCtrl->itemText(6), QStringLiteral("-6.0 dB"));
    EXPECT_EQ(dialog.m_newAmplitudeCtrl->itemText(9), QStringLiteral("-24.0 dB (quietest)"));
    // 20 * log10(0.5) is about -6.02, shown with one decimal as -6.0.
    EXPECT_EQ(dialog.m_currentAmplitudeCtrl->text(), QStringLiteral("-6.0 dB")) << "a sine at 0.5 peaks at -6 dB";
    dialog.m_newAmplitudeCtrl->setCurrentIndex(9);
    dialog.buttonBox->button(QDialogButtonBox::Ok)->click();
    EXPECT_DOUBLE_EQ(dialog.targetDb(), -24.0);
    // The target is stored in the options of the session, whereas the silence length above is kept
    // in those of the engine.
    EXPECT_DOUBLE_EQ(s->options().normalizeToDB, -24.0);
}

TEST_F(EditDialogs, NormaliseShowsTheRangeWithAndWithoutUnit)
{
    FileSession* s = openSession(QStringLiteral("a.wav"), 16000, 1, 64000, 440.0, SF_FORMAT_PCM_16);
    ASSERT_NE(s, nullptr);
    // At 16000 Hz frame 24000 lies at 1.5 s and frame 52000 at 3.25 s, both inside the four
    // seconds of the file.
    s->setSelection(FrameRange(24000, 52000));
    // Set before the dialog is built, because the label is read straight after construction.
    s->timeFormat().setType(0);
    NormalizeDialog dialog(s, nullptr);
    EXPECT_EQ(dialog.range(), FrameRange(24000, 52000));
    const QString text = dialog.m_timeRangeLabel->text();
    // The start time stands without a unit and the end time with one, so the two numbers have to
    // be formatted differently.
    EXPECT_EQ(text, QStringLiteral("Normalizing time range 1.500 to 3.250s."));
}

TEST_F(EditDialogs, NormaliseChannelBoxFollowsTheChannelFormat)
{
    // One row of the table: the file and option the dialog meets, then what it must make of them.
    struct Case
    {
        int channels;
        ChannelFormat format;
        // Value of the session's option before the dialog opens.
        bool stored;
        bool startsChecked;
        bool enabled;
        // Whether accepting writes the box back into the option. This is separate from enabled:
        // with an EGG channel the user may change the box, yet the choice counts for this run
        // alone.
        bool storesChoice;
    };
    // The mono row shows a fixed check mark, the stereo rows start from the stored option, and the
    // EGG rows start checked although false is stored.
    const Case cases[] = {
        {1, ChannelFormat::Mono, true, true, false, false},
        {2, ChannelFormat::Stereo, false, false, true, true},
        {2, ChannelFormat::Stereo, true, true, true, true},
        {2, ChannelFormat::AudioLeftEggRight, false, true, true, false},
        {2, ChannelFormat::AudioRightEggLeft, false, true, true, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The counter gives each case its own file name, f0.wav to f4.wav. It is already raised
        // when the checks print it, so a failure marked 1 belongs to the first row.
        FileSession* s = openSession(QStringLiteral("f%1.wav").arg(n++), 16000, c.channels, 8000, 440.0, SF_FORMAT_PCM_16);
        ASSERT_NE(s, nullptr);
        s->fileManager()->setChannelFormat(c.format);
        // Format and option must be in place before the dialog is constructed, as the state of the
        // box is checked right after that.
        s->options().normalizeStereoSeparately = c.stored;
        NormalizeDialog dialog(s, nullptr);
        QCheckBox* box = dialog.m_separateStereoChannelsCheckbox;
        EXPECT_EQ(box->isChecked(), c.startsChecked) << n;
        EXPECT_EQ(box->isEnabled(), c.enabled) << n;
        EXPECT_EQ(dialog.storesChannelChoice(), c.storesChoice) << n;
        // Flips the box just where a user could, so that the accepted choice differs from the
        // initial state.
        if (box->isEnabled())
            box->setChecked(!box->isChecked());
        dialog.accept();
        // For the second row: starts unchecked, is flipped, so true is expected and also stored.
        // For the mono row nothing is flipped and the stored true comes back.
        const bool expectedChoice = c.enabled ? !c.startsChecked : c.stored;
        EXPECT_EQ(dialog.separateChannels(), expectedChoice) << n;
        EXPECT_EQ(s->options().normalizeStereoSeparately, c.storesChoice ? expectedChoice : c.stored) << n;
    }
}

TEST_F(EditDialogs, NormaliseShowsBothChannelLevelsOfAStereoFile)
{
    FileSession* s = openSession(QStringLiteral("st.wav"), 16000, 2, 16000, 440.0, SF_FORMAT_PCM_16);
    ASSERT_NE(s, nullptr);
    s->fileManager()->setChannelFormat(ChannelFormat::Stereo);
    NormalizeDialog dialog(s, nullptr);
    // Left at 0.5 (-6.0 dB), right at 0.25 (-12.0 dB).
    const QLocale locale = QLocale::system();
    // The expected numbers are built with the system locale, so the test also holds where the
    // decimal separator is a comma.
    EXPECT_EQ(dialog.m_currentAmplitudeCtrl->text(), QStringLiteral("Left: %1 dB, Right: %2 dB")
                                                         .arg(locale.toString(-6.0, 'f', 1), locale.toString(-12.0, 'f', 1)));
}

// A slider line k of a slider with the fundamental.
struct SliderLine
{
    // k counts lines from the fundamental: 0 is the fundamental itself, 2 the third harmonic (220
    // * 3 = 660) and -1 the half (220 / 2 = 110).
    SliderLine(float fundamental, int k) : ref(0, &slider, k) { slider.setFundamental(fundamental, false); }
    // Must stay declared before ref: members are initialised in declaration order, and ref
    // receives the address of this slider.
    OvertoneSlider slider;
    SliderLineRef ref;
};

TEST(SetSliderFrequencyDialog, TheFundamentalLineShowsOnlyTheFundamentalRow)
{
    SliderLine line(220.0f, 0);
    SetSliderFrequencyDialog dialog(line.ref, nullptr);
    // isHidden() and not isVisible(), because the dialog is never shown here and isVisible() would
    // be false for every widget in it.
    EXPECT_TRUE(dialog.m_harmonicFrequency->isHidden());
    EXPECT_TRUE(dialog.m_subHarmonicFrequency->isHidden());
    EXPECT_TRUE(dialog.m_harmonicLabel->isHidden());
    EXPECT_FALSE(dialog.m_fundamentalFrequency->isHidden());
    EXPECT_DOUBLE_EQ(dialog.m_fundamentalFrequency->value(), 220.0);
}

TEST(SetSliderFrequencyDialog, AHarmonicRowFollowsTheFundamentalAndBack)
{
    SliderLine line(220.0f, 2);
    SetSliderFrequencyDialog dialog(line.ref, nullptr);
    EXPECT_EQ(dialog.m_harmonicLabel->text(), QStringLiteral("Harmonic 3:"));
    EXPECT_TRUE(dialog.m_subHarmonicFrequency->isHidden());
    EXPECT_DOUBLE_EQ(dialog.m_harmonicFrequency->value(), 660.0);
    // Set through the inner spin box, so its change signal drives the update of the other row: 230
    // * 3 = 690.
    dialog.m_fundamentalFrequency->spinBox()->setValue(230.0);
    EXPECT_DOUBLE_EQ(dialog.m_harmonicFrequency->value(), 690.0);
    // The opposite direction: 900 / 3 = 300. The two edits drive each other, so an update must
    // settle on one consistent pair and not bounce back and alter the typed value.
    dialog.m_harmonicFrequency->spinBox()->setValue(900.0);
    EXPECT_FLOAT_EQ(dialog.fundamental(), 300.0f);
    EXPECT_DOUBLE_EQ(dialog.m_fundamentalFrequency->value(), 300.0);
    EXPECT_FLOAT_EQ(line.slider.fundamental, 220.0f) << "the real slider is never touched";
}

TEST(SetSliderFrequencyDialog, ASubharmonicRowFollowsTheFundamentalAndBack)
{
    SliderLine line(220.0f, -1);
    SetSliderFrequencyDialog dialog(line.ref, nullptr);
    EXPECT_EQ(dialog.m_subHarmonicLabel->text(), QStringLiteral("Subharmonic 1/2:"));
    EXPECT_TRUE(dialog.m_harmonicFrequency->isHidden());
    EXPECT_DOUBLE_EQ(dialog.m_subHarmonicFrequency->value(), 110.0);
    // One half of the fundamental was entered, so the fundamental becomes 100 * 2 = 200.
    dialog.m_subHarmonicFrequency->spinBox()->setValue(100.0);
    EXPECT_FLOAT_EQ(dialog.fundamental(), 200.0f);
    EXPECT_DOUBLE_EQ(dialog.m_fundamentalFrequency->value(), 200.0);
}

TEST(SetSliderFrequencyDialog, AHarmonicAboveTheRecordedMaximumWidensItsEdit)
{
    SliderLine line(220.0f, 1);
    SetSliderFrequencyDialog dialog(line.ref, nullptr);
    dialog.m_fundamentalFrequency->spinBox()->setValue(12000.0);
    EXPECT_DOUBLE_EQ(dialog.m_harmonicFrequency->value(), 24000.0);
    // A spin box clamps values above its maximum, so the limit must be raised before the value is
    // set. The new limit leaves room: 36000 is one and a half times 24000.
    EXPECT_DOUBLE_EQ(dialog.m_harmonicFrequency->spinBox()->maximum(), 36000.0);
}

TEST(SetSliderFrequencyDialog, PickingANoteSetsTheFundamentalToItsFrequency)
{
    SliderLine line(220.0f, 1);
    SetSliderFrequencyDialog dialog(line.ref, nullptr);
    const FrequencyConverter& notes = FrequencyConverter::instance();
    EXPECT_EQ(dialog.m_fundamentalNote->currentIndex(), notes.noteListPosition(220.0)) << "the nearest note is selected";
    const int row = notes.noteListPosition(330.0);
    // A negative row would mean that no note was found, and selecting it would clear the combo box
    // and not pick a note.
    ASSERT_GE(row, 0);
    dialog.m_fundamentalNote->setCurrentIndex(row);
    // 330.0 merely leads to the nearest note. What the dialog must take over is the exact
    // frequency of that note, so the expectation comes from the converter and not from 330.0.
    const double e4 = notes.noteFrequency(notes.noteIndexOf(330.0));
    EXPECT_NEAR(dialog.fundamental(), e4, 1e-3);
    EXPECT_NEAR(dialog.m_fundamentalFrequency->value(), e4, 1e-3);
    // Doubling the fundamental doubles its rounding error as well, hence the wider tolerance.
    EXPECT_NEAR(dialog.m_harmonicFrequency->value(), 2 * e4, 1e-2);
}

} // namespace FilesDialogTests
