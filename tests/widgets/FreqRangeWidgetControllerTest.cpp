// The frequency controller. Single form: the edit's range and value, the nearest note selected,
// a picked note or a typed value reported once, and quiet updates that report nothing. Range form:
// the octaves-only rule in both directions, swapping, keeping the ratio, and the octave bands of
// the note lists.
#include "widgets/FreqRangeWidgetController.h"

#include "options/ColorTable.h"
#include "options-gui/QColorForms.h"
#include "options/FrequencyConverter.h"
#include "widgets/NumericEdit.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

namespace FreqRangeWidgetControllerTestDetail {

struct SingleRig
{
    SingleRig() : controller(nullptr, &notes, &edit)
    {
        QObject::connect(&controller, &FreqRangeWidgetController::hasChanged, [this] { ++changes; });
    }
    QComboBox notes;
    NumericEditWidget edit;
    FreqRangeWidgetController controller;
    int changes = 0;
};

TEST(FreqRangeWidgetController, InitSingleSetsRangeValueAndNearestNoteQuietly)
{
    SingleRig rig;
    rig.controller.initSingle(445.0, 20000.0, 3);
    const FrequencyConverter& converter = FrequencyConverter::instance();
    EXPECT_EQ(rig.notes.count(), static_cast<int>(converter.noteList().size()));
    EXPECT_EQ(rig.notes.currentIndex(), converter.noteListPosition(440.0)) << "445 Hz is nearest to a1";
    EXPECT_DOUBLE_EQ(rig.edit.value(), 445.0);
    EXPECT_DOUBLE_EQ(rig.edit.spinBox()->minimum(), 0.1);
    EXPECT_DOUBLE_EQ(rig.edit.spinBox()->maximum(), 20000.0);
    EXPECT_EQ(rig.edit.spinBox()->decimals(), 3);
    EXPECT_EQ(rig.changes, 0);
}

TEST(FreqRangeWidgetController, TypingSelectsTheNearestNoteAndPickingANoteSetsItsFrequency)
{
    SingleRig rig;
    rig.controller.initSingle(440.0, 20000.0, 1);
    rig.edit.spinBox()->setValue(262.0);
    EXPECT_EQ(rig.changes, 1);
    EXPECT_DOUBLE_EQ(rig.controller.value(), 262.0);
    const FrequencyConverter& converter = FrequencyConverter::instance();
    EXPECT_EQ(rig.notes.currentIndex(), converter.noteListPosition(261.63));

    const int row = converter.noteListPosition(880.0);
    rig.notes.setCurrentIndex(row);
    EXPECT_EQ(rig.changes, 2);
    const double a2 = converter.noteFrequency(converter.noteIndexOf(880.0));
    EXPECT_DOUBLE_EQ(rig.controller.value(), a2);
    EXPECT_NEAR(rig.edit.value(), a2, 0.05);
    EXPECT_EQ(rig.changes, 2) << "showing the note's frequency in the edit reports nothing more";

    rig.controller.setSingleFrequency(110.0);
    EXPECT_EQ(rig.changes, 2);
    EXPECT_DOUBLE_EQ(rig.edit.value(), 110.0);
    EXPECT_EQ(rig.notes.currentIndex(), converter.noteListPosition(110.0));
}

struct RangeRig
{
    RangeRig(double from, double to, bool octaves)
        : controller(nullptr, &minNotes, &maxNotes, &minEdit, &maxEdit, &octavesOnly, &swap)
    {
        octavesOnly.setChecked(octaves);
        controller.initRange(from, to, 20000.0, 20000.0);
        QObject::connect(&controller, &FreqRangeWidgetController::hasChanged, [this] { ++changes; });
    }
    // The controls show what the controller holds.
    void expectShown() const
    {
        const FrequencyConverter& converter = FrequencyConverter::instance();
        EXPECT_NEAR(minEdit.value(), controller.fromFrequency(), 0.05);
        EXPECT_NEAR(maxEdit.value(), controller.toFrequency(), 0.05);
        EXPECT_EQ(minNotes.currentIndex(), converter.noteListPosition(controller.fromFrequency()));
        EXPECT_EQ(maxNotes.currentIndex(), converter.noteListPosition(controller.toFrequency()));
    }
    QComboBox minNotes, maxNotes;
    NumericEditWidget minEdit, maxEdit;
    QCheckBox octavesOnly;
    QPushButton swap;
    FreqRangeWidgetController controller;
    int changes = 0;
};

TEST(FreqRangeWidgetController, OctavesOnlyPutsTheOtherEndAnOctaveAwayInTheRangesDirection)
{
    const struct Case
    {
        double from, to;
        bool octaves;
        bool start;
        double value;
        double expectFrom, expectTo;
    } cases[] = {
        {200, 300, true, true, 220, 220, 440},
        {300, 200, true, true, 220, 220, 110},
        {200, 300, true, false, 500, 250, 500},
        {200, 300, true, false, 100, 200, 100},
        {200, 300, false, true, 220, 220, 300},
        {200, 300, false, false, 500, 200, 500},
    };
    for (const Case& c : cases) {
        RangeRig rig(c.from, c.to, c.octaves);
        EXPECT_EQ(rig.changes, 0) << "initialising reports nothing";
        if (c.start)
            rig.minEdit.spinBox()->setValue(c.value);
        else
            rig.maxEdit.spinBox()->setValue(c.value);
        EXPECT_DOUBLE_EQ(rig.controller.fromFrequency(), c.expectFrom) << c.from << "->" << c.to << " set " << c.value;
        EXPECT_DOUBLE_EQ(rig.controller.toFrequency(), c.expectTo) << c.from << "->" << c.to << " set " << c.value;
        EXPECT_EQ(rig.changes, 1);
        rig.expectShown();
    }
}

TEST(FreqRangeWidgetController, CheckingOctavesOnlyMovesTheEndAndUncheckingMovesNothing)
{
    RangeRig rig(200, 350, false);
    rig.octavesOnly.click();
    EXPECT_DOUBLE_EQ(rig.controller.toFrequency(), 400.0);
    EXPECT_EQ(rig.changes, 1);
    rig.octavesOnly.click();
    EXPECT_DOUBLE_EQ(rig.controller.fromFrequency(), 200.0);
    EXPECT_DOUBLE_EQ(rig.controller.toFrequency(), 400.0);
    EXPECT_EQ(rig.changes, 1);
}

TEST(FreqRangeWidgetController, SwapExchangesTheEndsAndWithOctavesReportsTwice)
{
    RangeRig plain(200, 300, false);
    plain.swap.click();
    EXPECT_DOUBLE_EQ(plain.controller.fromFrequency(), 300.0);
    EXPECT_DOUBLE_EQ(plain.controller.toFrequency(), 200.0);
    EXPECT_EQ(plain.changes, 1);
    plain.expectShown();

    RangeRig octaves(200, 300, true);
    octaves.swap.click();
    EXPECT_DOUBLE_EQ(octaves.controller.fromFrequency(), 300.0);
    EXPECT_DOUBLE_EQ(octaves.controller.toFrequency(), 150.0);
    EXPECT_EQ(octaves.changes, 2);
    octaves.expectShown();
}

TEST(FreqRangeWidgetController, KeepingTheRatioSnapsOnlyTheEndToANote)
{
    RangeRig rig(220, 440, false);
    rig.controller.setFromKeepingRatio(330.0);
    EXPECT_DOUBLE_EQ(rig.controller.fromFrequency(), 330.0);
    EXPECT_NEAR(rig.controller.toFrequency(), 659.255, 0.01);
    EXPECT_EQ(rig.changes, 1);
    rig.expectShown();

    RangeRig noEnd(220, 0, false);
    noEnd.controller.setFromKeepingRatio(330.0);
    EXPECT_DOUBLE_EQ(noEnd.controller.toFrequency(), 0.0) << "without an end there is no ratio";
}

TEST(FreqRangeWidgetController, PickedNotesSetTheirEndAndProgrammaticUpdatesReportNothing)
{
    RangeRig rig(200, 300, true);
    const FrequencyConverter& converter = FrequencyConverter::instance();
    rig.maxNotes.setCurrentIndex(converter.noteListPosition(880.0));
    EXPECT_NEAR(rig.controller.toFrequency(), 880.0, 1e-6);
    EXPECT_NEAR(rig.controller.fromFrequency(), 440.0, 1e-6);
    EXPECT_EQ(rig.changes, 1);
    rig.controller.setFromTo(100.0, 150.0, false);
    EXPECT_EQ(rig.changes, 1);
    rig.expectShown();
    rig.controller.setFromTo(100.0, 150.0, true);
    EXPECT_DOUBLE_EQ(rig.controller.toFrequency(), 200.0) << "applying the octaves";
    EXPECT_EQ(rig.changes, 2);
}

TEST(FreqRangeWidgetController, NoteListsAreBandedByOctaveWithEachCBold)
{
    QComboBox combo;
    FreqRangeWidgetController::fillNoteCombo(&combo, 3);
    EXPECT_EQ(combo.currentIndex(), 3);
    const FrequencyConverter& converter = FrequencyConverter::instance();
    const std::vector<int> notes = converter.noteList();
    ASSERT_EQ(combo.count(), static_cast<int>(notes.size()));
    const std::uint32_t high = ColorTable::color(ColorTable::entryOfXmlName(L"Note Combo High"));
    auto background = [&combo](int row) { return combo.itemData(row, Qt::BackgroundRole).value<QColor>(); };
    int band = 0;
    for (int row = 0; row < combo.count(); ++row) {
        const int n = notes[size_t(row)];
        const QColor colour = background(row);
        if (band % 2)
            EXPECT_EQ(colour, QColor(Qt::white)) << row;
        else if (band == 0)
            EXPECT_EQ(colour, fromColorRef(high)) << row;
        else
            EXPECT_NE(colour, QColor(Qt::white)) << row;
        EXPECT_EQ(combo.itemData(row, Qt::FontRole).isValid(), n % 12 == 0) << row;
        EXPECT_FALSE(combo.itemText(row).contains(QLatin1Char('#')));
        if (n % 12 == 0)
            band = std::min(band + 1, 10);
    }
    // The list runs from the top note down: the first C closes band 0, the note after it opens
    // band 1 (white), the next C closes it and band 2 has a ramp colour of its own.
    const auto firstC = std::find_if(notes.begin(), notes.end(), [](int n) { return n % 12 == 0; });
    ASSERT_NE(firstC, notes.end());
    const int c = static_cast<int>(firstC - notes.begin());
    ASSERT_GT(combo.count(), c + 13);
    EXPECT_EQ(background(c), fromColorRef(high));
    EXPECT_EQ(background(c + 1), QColor(Qt::white));
    EXPECT_EQ(background(c + 12), QColor(Qt::white));
    EXPECT_NE(background(c + 13), QColor(Qt::white));
    EXPECT_NE(background(c + 13), background(c));
}

} // namespace FreqRangeWidgetControllerTestDetail
