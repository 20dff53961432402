// The "Overtone Sliders" and "Frequency Scale" pages over a real engine with a current recording,
// and the whole settings window opened and closed without an edit.
#include "fakes/SettingsFixture.h"

#include "dialogs/settings/OptionsSheet.h"
#include "dialogs/settings/ScaleOptionsDialog.h"
#include "dialogs/settings/SliderOptionsDialog.h"
#include "engine/control/facade/AppEngine.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlWriter.h"
#include "options/AnalyzerDisplayType.h"
#include "options/FrequencyConverter.h"
#include "options/LinLogConverter.h"
#include "options/SliderData.h"
#include "widgets/FontStyleComboBox.h"
#include "widgets/NumericEdit.h"

#include <QPushButton>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>

#include <memory>

namespace SliderAndScalePagesTestDetail {

using SettingsFakes::fire;
using SettingsFakes::SettingsFixture;

// Enters a value through the spin box, so the page reacts to its change signal as it would to the
// user. Entering the value already shown signals nothing.
void type(NumericEditWidget* edit, double value)
{
    edit->spinBox()->setValue(value);
}

class SliderPage : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        ASSERT_NE(openEmptySession(), nullptr);
    }
    void TearDown() override
    {
        page.reset();
        SettingsFixture::TearDown();
    }
    // Kept out of SetUp so that a test can prepare the options and slider data before the page
    // reads them. No sheet hosts this page, so the test turns change tracking on itself, and only
    // after construction, so that the first filling of the controls does not count as an edit.
    void makePage()
    {
        page = std::make_unique<SliderOptionsDialog>(nullptr);
        page->setChangeTracking(true);
    }
    // Looks up the current recording on each call, so the result changes when another session is
    // opened. A test that needs the earlier recording has to keep its reference.
    SliderData& sliders() { return engine->currentSliderData(); }

    std::unique_ptr<SliderOptionsDialog> page;
};

// Modes 0 and 3 both show as no snapping; 3 also remembers that mode 1 was on. Choosing no
// snapping therefore turns 1 into 3 and keeps 3, while 2 becomes 0 and 0 stays.
TEST_F(SliderPage, NoSnappingRemembersWhetherTemperedSnappingWasOn)
{
    const struct
    {
        uint32_t stored;
        uint32_t afterNoSnapping;
    } cases[] = {{1, 3}, {3, 3}, {2, 0}, {0, 0}};
    for (const auto& c : cases) {
        options().snapMode = c.stored;
        makePage();
        EXPECT_EQ(page->m_snapModeNone->isChecked(), c.stored == 0 || c.stored == 3) << c.stored;
        page->m_snapModeNone->click();
        fire(page->applyTimer);
        EXPECT_EQ(options().snapMode, c.afterNoSnapping) << c.stored;
    }
}

// The edit ends at 90, so a stored 95 shows as 90. OnOK then writes the 90 back although the user
// touched nothing.
TEST_F(SliderPage, TransparencyOutsideTheEditIsWrittenBackClamped)
{
    options().sliderTransparencyValue = 95;
    makePage();
    EXPECT_EQ(page->m_editSpinSliderTransparency->value(), 90.0);
    page->OnOK();
    EXPECT_EQ(options().sliderTransparencyValue, 90);
}

// The count can be edited while the sliders are fixed on the screen, or while it is 0. Raising it
// from 0 to 3 ticks the spatial box at once, but the recording changes only with the apply.
// Unticking the box with the count at 3 then locks the edit.
TEST_F(SliderPage, ACountAboveZeroFixesTheSlidersOnTheScreen)
{
    sliders().setTemporal(true);
    sliders().numSliders = 0;
    makePage();
    EXPECT_FALSE(page->m_slidersSpatial->isChecked());
    EXPECT_TRUE(page->m_editSpinNumSliders->isEnabled()) << "a count of 0 may be raised";
    type(page->m_editSpinNumSliders, 3);
    EXPECT_TRUE(page->m_slidersSpatial->isChecked());
    fire(page->applyTimer);
    EXPECT_FALSE(sliders().temporal);
    EXPECT_EQ(sliders().numSliders, 3);

    page->m_slidersSpatial->click();
    EXPECT_FALSE(page->m_editSpinNumSliders->isEnabled()) << "sliders of the recording have their own count";
    fire(page->applyTimer);
    EXPECT_TRUE(sliders().temporal);
}

TEST_F(SliderPage, AnotherCurrentRecordingIsReadBeforeItCanBeWritten)
{
    SliderData& first = sliders();
    first.hideMiddleLabels = true;
    makePage();
    ASSERT_TRUE(page->m_hideMiddleLabels->isChecked());
    // Leaves an edit pending, so that the recording changes under a modified page.
    page->m_playStereo->click();

    FileSession* second = openEmptySession();
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(&sliders(), &second->sliderData());
    // Set opposite to the first recording: if the page kept its old tick, the next apply would
    // carry it over into this one.
    second->sliderData().hideMiddleLabels = false;
    page->onSlidersChanged();
    EXPECT_FALSE(page->m_hideMiddleLabels->isChecked());
    page->m_highlightNoteBoundaries->click();
    fire(page->applyTimer);
    EXPECT_TRUE(second->sliderData().highlightNoteBoundaries);
    EXPECT_FALSE(second->sliderData().hideMiddleLabels);
    EXPECT_TRUE(first.hideMiddleLabels) << "the first recording's layout is left alone";
    EXPECT_FALSE(first.highlightNoteBoundaries);
}

// Keeps the process-wide note converter as it was.
class NoteConverterGuard
{
public:
    NoteConverterGuard()
        : a1(FrequencyConverter::instance().a1Freq()), notation(FrequencyConverter::instance().notation()),
          sharp(FrequencyConverter::instance().useSharpAccidental())
    {
    }
    // The tables are rebuilt after the three setters so that they match the restored values again.
    ~NoteConverterGuard()
    {
        FrequencyConverter& c = FrequencyConverter::instance();
        c.setA1Freq(a1);
        c.setNotation(notation);
        c.setUseSharpAccidental(sharp);
        c.rebuildTables();
    }

private:
    double a1;
    int notation;
    bool sharp;
};

class ScalePage : public SettingsFixture
{
protected:
    // The converter and the range get known values before the page is built, because the page
    // fills its lists and its own copy of the scale from them.
    void SetUp() override
    {
        SettingsFixture::SetUp();
        ASSERT_NE(openEmptySession(), nullptr);
        FrequencyConverter& c = FrequencyConverter::instance();
        c.setUseSharpAccidental(true);
        c.setNotation(1);
        c.setA1Freq(440.0);
        c.rebuildTables();
        scale().setRange(100.0, 1000.0, false);
        page = std::make_unique<ScaleOptionsDialog>(nullptr);
        page->setChangeTracking(true);
    }
    void TearDown() override
    {
        page.reset();
        SettingsFixture::TearDown();
    }
    LinLogConverter& scale() { return engine->linLogConverter(); }
    static QStringList texts(const QComboBox* combo)
    {
        QStringList list;
        for (int i = 0; i < combo->count(); ++i)
            list << combo->itemText(i);
        return list;
    }

    // Being a member, the guard reads the converter before SetUp changes it and restores it after
    // TearDown has destroyed the page.
    NoteConverterGuard guard;
    std::unique_ptr<ScaleOptionsDialog> page;
};

// The click alone changes neither the lists nor the converter; the apply changes both. The notes
// stay the same and only their spelling differs, so the count must not change.
TEST_F(ScalePage, TheFlatAccidentalReachesTheNoteListsWithTheApply)
{
    const QStringList sharpNames = texts(page->m_minNoteCombo);
    const QChar sharp(0x266F), flat(0x266D);
    ASSERT_TRUE(sharpNames.join(QString()).contains(sharp));
    page->m_flatButton->click();
    EXPECT_EQ(texts(page->m_minNoteCombo), sharpNames);
    EXPECT_TRUE(FrequencyConverter::instance().useSharpAccidental());
    fire(page->applyTimer);
    EXPECT_FALSE(FrequencyConverter::instance().useSharpAccidental());
    EXPECT_TRUE(texts(page->m_minNoteCombo).join(QString()).contains(flat));
    EXPECT_FALSE(texts(page->m_minNoteCombo).join(QString()).contains(sharp));
    EXPECT_EQ(page->m_minNoteCombo->count(), sharpNames.size());
}

TEST_F(ScalePage, ConcertPitchActsAtOnceAndIsStoredInSinglePrecision)
{
    type(page->m_editSpinConcertPitch, 442.3);
    // 442.3 has no exact binary form, and in single precision it is about 442.29999. The exact
    // comparison therefore passes only if the value went through a float. No timer is fired, so
    // the pitch acted at once.
    EXPECT_EQ(FrequencyConverter::instance().a1Freq(), static_cast<double>(442.3f));
    EXPECT_TRUE(page->isModified());
    page->m_resetConcertPitch->click();
    EXPECT_EQ(FrequencyConverter::instance().a1Freq(), 440.0);
}

TEST_F(ScalePage, ARangeEditIsAppliedAndAZoomElsewhereIsOnlyShown)
{
    type(page->m_editSpinScaleMax, 3000);
    EXPECT_EQ(scale().requiredMax(), 1000.0) << "the page works on its own copy";
    fire(page->applyTimer);
    EXPECT_EQ(scale().requiredMax(), 3000.0);

    // Stands for a zoom made outside the page. The page has to show it without becoming modified,
    // or a later apply would count it as the user's edit.
    scale().setRange(200.0, 800.0, false);
    page->onFrequencyRangeChanged();
    EXPECT_EQ(page->m_editSpinScaleMin->value(), 200.0);
    EXPECT_EQ(page->m_editSpinScaleMax->value(), 800.0);
    EXPECT_FALSE(page->isModified());
}

TEST_F(ScalePage, AnApplyAfterAProfileKeepsTheProfilesNoteAndColourSettings)
{
    FrequencyConverter& c = FrequencyConverter::instance();
    // 450 Hz and notation 0 differ from the 440 Hz and notation 1 the page was built with, so an
    // apply that wrote old values would be noticed.
    c.setA1Freq(450.0);
    c.setNotation(0);
    c.rebuildTables();
    Options::AnalyzerDisplayType& type = options().analyzerDisplayType();
    type.colorPitchByFrequency = !type.colorPitchByFrequency;
    // type is a reference to the live options, so the expected value has to be copied before OnOK
    // can write to it.
    const bool colour = type.colorPitchByFrequency;
    // Tracking is off while the controls are refilled, so the new values do not count as edits.
    page->setChangeTracking(false);
    page->updateFromSettings();
    page->setChangeTracking(true);
    page->OnOK();
    EXPECT_EQ(c.a1Freq(), 450.0);
    EXPECT_EQ(c.notation(), 0);
    EXPECT_EQ(type.colorPitchByFrequency, colour);
    EXPECT_EQ(page->m_pitchNotationList->currentIndex(), 0);
}

using WholeSheet = SettingsFixture;

// Turns the options into one XML string, so that two states can be compared as a whole without
// naming each setting.
std::wstring written(Options::BrisantoGraphOptions& options)
{
    AdvXMLParser::Document document(options.elementName());
    options.writeToNode(document.getRootElement());
    return AdvXMLParser::writeToString(*document.getRootElement(), nullptr, AdvXMLParser::XmlWriter::NoLineBreaks);
}

TEST_F(WholeSheet, OpeningAndClosingWithoutAnEditChangesNoSetting)
{
    NoteConverterGuard guard;
    ASSERT_NE(openEmptySession(), nullptr);
    const double a1 = FrequencyConverter::instance().a1Freq();
    // The page the sheet remembers may change, and the sheet takes over the log level first.
    options().lastOptionsPage = 0;
    engine->syncOptions();
    const std::wstring before = written(options());
    {
        // Start id 0 opens the remembered page, which is page 0 here, so the sheet stores the same
        // index again. The block destroys the sheet before the second snapshot, which then also
        // covers what its destructor writes.
        auto sheet = std::make_unique<OptionsSheet>(QStringLiteral("Settings"), nullptr, 0);
        sheet->show();
        sheet->close();
    }
    EXPECT_EQ(written(options()), before);
    EXPECT_EQ(FrequencyConverter::instance().a1Freq(), a1);
}

} // namespace SliderAndScalePagesTestDetail
