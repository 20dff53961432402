// The frequency-scale widget controller: notes picked in either order, one note picked twice,
// frequencies typed out of order or too close, piano-key snapping, rounding of note frequencies,
// and a refresh that shows the scale without changing it.
#include "dialogs/scale/ScaleWidgetController.h"

#include "options/FrequencyConverter.h"
#include "options/LinLogConverter.h"
#include "widgets/NumericEdit.h"

#include <QComboBox>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

namespace ScaleWidgetControllerTestDetail {

class ScaleFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        converter.setScaleMode(1, false);
        converter.setRange(100.0, 1000.0, false);
        controller.setConverter(&converter);
        controller.initialize();
    }
    int positionOf(double frequency) const { return namedNotePosition(frequency); }

    QComboBox minNote;
    QComboBox maxNote;
    NumericEditWidget minFrequency;
    NumericEditWidget maxFrequency;
    LinLogConverter converter;
    ScaleWidgetController controller{nullptr, &minNote, &maxNote, &minFrequency, &maxFrequency};
};

} // namespace ScaleWidgetControllerTestDetail

using ScaleControl = ScaleWidgetControllerTestDetail::ScaleFixture;

TEST_F(ScaleControl, InitializeFillsTheNotesAndShowsTheRange)
{
    const std::size_t notes = FrequencyConverter::instance().noteList().size();
    ASSERT_GT(notes, 24u);
    EXPECT_EQ(std::size_t(minNote.count()), notes);
    EXPECT_EQ(minNote.currentIndex(), positionOf(100.0));
    EXPECT_EQ(maxNote.currentIndex(), positionOf(1000.0));
    EXPECT_DOUBLE_EQ(minFrequency.value(), 100.0);
    EXPECT_DOUBLE_EQ(maxFrequency.value(), 1000.0);
}

TEST_F(ScaleControl, NotesPickedInEitherOrderGiveTheSameRangeAndSnapToTheKeys)
{
    QSignalSpy commits(&controller, &ScaleWidgetController::commitScaleChange);
    const int low = positionOf(220.0);
    const int high = positionOf(880.0);
    maxNote.setCurrentIndex(low);
    minNote.setCurrentIndex(high);
    EXPECT_GE(commits.count(), 1);
    const double min = converter.requiredMin();
    const double max = converter.requiredMax();
    EXPECT_DOUBLE_EQ(min, std::round(namedNoteFrequency(low)));
    EXPECT_DOUBLE_EQ(max, std::round(namedNoteFrequency(high)));
    EXPECT_EQ(minNote.currentIndex(), low);
    EXPECT_EQ(maxNote.currentIndex(), high);
    EXPECT_TRUE(converter.adjustPianoKeys());

    converter.setRange(100.0, 1000.0, false);
    controller.refresh(false, false);
    minNote.setCurrentIndex(low);
    maxNote.setCurrentIndex(high);
    EXPECT_DOUBLE_EQ(converter.requiredMin(), min);
    EXPECT_DOUBLE_EQ(converter.requiredMax(), max);
}

TEST_F(ScaleControl, OneNotePickedTwiceTakesItsLowerNeighbourOrAtTheBottomItsUpper)
{
    const int a = positionOf(440.0);
    const double semitoneBelow = 440.0 / std::pow(2.0, 1.0 / 12.0);
    minNote.setCurrentIndex(a);
    maxNote.setCurrentIndex(a);
    EXPECT_DOUBLE_EQ(converter.requiredMin(), std::round(semitoneBelow));
    EXPECT_DOUBLE_EQ(converter.requiredMax(), 440.0);

    // The lowest note of the list has no lower neighbour: it takes the one above.
    const int bottom = minNote.count() - 1;
    const double lowest = namedNoteFrequency(bottom);
    ASSERT_LT(lowest, namedNoteFrequency(bottom - 1));
    minNote.setCurrentIndex(bottom);
    maxNote.setCurrentIndex(bottom);
    EXPECT_DOUBLE_EQ(converter.requiredMin(), std::max(1.0, std::round(lowest)));
    EXPECT_DOUBLE_EQ(converter.requiredMax(), std::round(namedNoteFrequency(bottom - 1)));
}

TEST_F(ScaleControl, TypedFrequenciesAreOrderedKeptApartAndSwitchSnappingOff)
{
    minNote.setCurrentIndex(positionOf(300.0));
    ASSERT_TRUE(converter.adjustPianoKeys());
    QSignalSpy commits(&controller, &ScaleWidgetController::commitScaleChange);

    minFrequency.setValueQuietly(900.0);
    maxFrequency.setValueQuietly(200.0);
    controller.onFrequencyEdited();
    EXPECT_EQ(commits.count(), 1);
    EXPECT_DOUBLE_EQ(minFrequency.value(), 200.0);
    EXPECT_DOUBLE_EQ(maxFrequency.value(), 900.0);
    EXPECT_FALSE(converter.adjustPianoKeys());

    minFrequency.setValueQuietly(500.0);
    maxFrequency.setValueQuietly(500.0);
    controller.onFrequencyEdited();
    EXPECT_DOUBLE_EQ(converter.requiredMin(), 500.0);
    EXPECT_DOUBLE_EQ(converter.requiredMax(), 501.0);
    EXPECT_DOUBLE_EQ(maxFrequency.value(), 501.0);
}

TEST_F(ScaleControl, ARefreshShowsTheScaleWithoutChangingIt)
{
    minNote.setCurrentIndex(positionOf(250.0));
    ASSERT_TRUE(converter.adjustPianoKeys());
    const double min = converter.requiredMin();
    const double max = converter.requiredMax();
    minFrequency.setValueQuietly(123.0);
    QSignalSpy commits(&controller, &ScaleWidgetController::commitScaleChange);
    controller.refresh(false, false);
    EXPECT_EQ(commits.count(), 0);
    EXPECT_TRUE(converter.adjustPianoKeys());
    EXPECT_DOUBLE_EQ(converter.requiredMin(), min);
    EXPECT_DOUBLE_EQ(converter.requiredMax(), max);
    EXPECT_DOUBLE_EQ(minFrequency.value(), min);
}

TEST(NoteCombo, BandsOfColourFromCToCWithTheCsBold)
{
    QComboBox combo;
    fillNoteCombo(&combo, 3);
    EXPECT_EQ(combo.currentIndex(), 3);
    const std::vector<int> notes = FrequencyConverter::instance().noteList();
    ASSERT_EQ(std::size_t(combo.count()), notes.size());
    int cs = 0;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const bool isC = notes[i] % 12 == 0;
        EXPECT_EQ(combo.itemData(int(i), Qt::FontRole).value<QFont>().bold(), isC) << i;
        const QColor background = combo.itemData(int(i), Qt::BackgroundRole).value<QColor>();
        const bool whiteBand = std::min(cs, 10) % 2 == 1;
        EXPECT_EQ(background == QColor(Qt::white), whiteBand) << i;
        if (isC)
            ++cs;
    }
}
