// The single form of the frequency controller: the edit's range and value, the nearest note
// selected, a picked note or a typed value reported once, and quiet updates that report nothing.
#include "widgets/FreqRangeWidgetController.h"

#include "options/FrequencyConverter.h"
#include "widgets/NumericEdit.h"

#include <gtest/gtest.h>

#include <QComboBox>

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

} // namespace FreqRangeWidgetControllerTestDetail
