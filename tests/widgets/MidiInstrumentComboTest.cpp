// The instrument list: which item a program selects, group headers that pass the choice on, and
// the preview after resting 300 ms on an instrument of the open list.
#include "widgets/MidiInstrumentCombo.h"

#include "foundation/StringTable.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QTest>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Page : MidiInstrumentComboParent
{
    std::vector<std::string> calls;
    void instrumentChanged() override { calls.push_back("changed"); }
    void stopPreview(bool) override { calls.push_back("stop"); }
    void setPreviewProgram(bool isInstrument, int program) override
    {
        calls.push_back(isInstrument ? "program " + std::to_string(program) : "sine");
    }
    void playPreviewNote(float frequency) override { calls.push_back("play " + std::to_string(int(frequency))); }
    float previewFrequency() override { return 262.0f; }
    int plays() const { return int(std::count_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("play", 0) == 0; })); }
};

struct ComboFixture : ::testing::Test
{
    void SetUp() override
    {
        if (!StringTable::instance())
            table = std::make_unique<StringTableQt>();
        combo.parentListener = &page;
    }
    int indexOf(const char* text) const { return combo.findText(QString::fromLatin1(text)); }

    static inline std::unique_ptr<StringTableQt> table;
    Page page;
    MidiInstrumentCombo combo;
};

TEST_F(ComboFixture, AProgramSelectsItsInstrumentNeverItsHeader)
{
    struct Case
    {
        bool sine;
        int program;
        int index;
        const char* text;
    };
    for (const Case& c : {Case{false, 0, 1, "Acoustic Grand Piano"}, Case{true, 0, 2, "Acoustic Grand Piano"},
                          Case{true, -1, 0, "Pure Sine Wave"}, Case{false, -1, 0, "Piano"}, Case{false, 127, 143, "Gunshot"},
                          Case{false, 64, 73, "Soprano Sax"}, Case{true, 500, 0, "Pure Sine Wave"}}) {
        combo.withSineEntry = c.sine;
        combo.fillInstruments(c.program);
        EXPECT_EQ(combo.count(), c.sine ? 145 : 144);
        EXPECT_EQ(combo.currentIndex(), c.index) << c.program;
        EXPECT_EQ(combo.currentText().toStdString(), c.text);
    }
    EXPECT_TRUE(page.calls.empty());  // filling announces nothing

    combo.withSineEntry = true;
    combo.fillInstruments(-1);
    EXPECT_EQ(combo.currentProgram(), -1);
    EXPECT_TRUE(combo.itemData(0, Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(combo.itemData(0, Qt::BackgroundRole).value<QColor>(), QColor(0, 204, 0));
    // Every ninth item heads a group, bold, with the number of the group's first program; groups
    // 9 .. 16 take the colours of 1 .. 8.
    for (int group = 0; group < 16; ++group) {
        const int header = 1 + 9 * group;
        EXPECT_TRUE(combo.itemData(header, FontStyleRoles::Header).toBool());
        EXPECT_TRUE(combo.itemData(header, Qt::FontRole).value<QFont>().bold());
        EXPECT_EQ(combo.itemData(header, MidiInstrumentCombo::ProgramRole).toInt(), 8 * group);
        EXPECT_EQ(combo.itemData(header + 8, MidiInstrumentCombo::ProgramRole).toInt(), 8 * group + 7);
        EXPECT_FALSE(combo.itemData(header + 1, FontStyleRoles::Header).toBool());
        EXPECT_EQ(combo.itemData(header + 4, Qt::BackgroundRole), combo.itemData(header, Qt::BackgroundRole));
        EXPECT_EQ(combo.itemData(header, Qt::BackgroundRole), combo.itemData(1 + 9 * (group % 8), Qt::BackgroundRole));
    }
    EXPECT_EQ(combo.itemData(indexOf("Strings"), Qt::BackgroundRole).value<QColor>(), QColor(204, 255, 204));
    EXPECT_EQ(combo.itemData(indexOf("Ensemble"), Qt::ForegroundRole).value<QColor>(), QColor(Qt::black));
}

TEST_F(ComboFixture, ChoosingAHeaderChoosesItsFirstInstrumentAndAnnouncesTwice)
{
    combo.fillInstruments(0);
    combo.setCurrentIndex(indexOf("Brass"));
    EXPECT_EQ(combo.currentText(), QStringLiteral("Trumpet"));
    EXPECT_EQ(combo.currentProgram(), 56);
    EXPECT_EQ(page.calls, (std::vector<std::string>{"changed", "changed"}));
    combo.setCurrentIndex(indexOf("Tuba"));
    EXPECT_EQ(combo.currentProgram(), 58);
    EXPECT_EQ(page.calls.size(), 3u);
}

TEST_F(ComboFixture, RestingOnAnInstrumentPreviewsIt)
{
    QWidget window;
    auto* list = new MidiInstrumentCombo(&window);
    list->parentListener = &page;
    list->withSineEntry = true;
    list->fillInstruments(0);
    window.resize(300, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    list->showPopup();
    EXPECT_TRUE(list->popupWasOpened);
    EXPECT_TRUE(list->popupOpen);
    // The open list draws the item under the pointer highlighted, which reports it.
    auto rest = [&](const char* text) {
        const int index = list->findText(QString::fromLatin1(text));
        list->view()->setCurrentIndex(list->model()->index(index, 0));
        list->view()->grab();
        EXPECT_EQ(list->highlightedIndex, index) << text;
    };
    page.calls.clear();

    rest("Violin");
    QTest::qWait(200);
    EXPECT_EQ(page.plays(), 0);
    QTest::qWait(250);
    EXPECT_EQ(page.calls, (std::vector<std::string>{"stop", "stop", "program 40", "play 262"}));
    EXPECT_EQ(list->previewProgram, 40);

    // Moving on before 300 ms plays nothing for the item left behind.
    page.calls.clear();
    rest("Viola");
    QTest::qWait(200);
    rest("Pure Sine Wave");
    QTest::qWait(400);
    EXPECT_EQ(page.calls, (std::vector<std::string>{"stop", "stop", "stop", "sine", "play 262"}));

    // Closing the list stops a pending preview.
    page.calls.clear();
    rest("Cello");
    list->hidePopup();
    QTest::qWait(400);
    EXPECT_FALSE(list->popupOpen);
    EXPECT_EQ(page.plays(), 0);
}

} // namespace
