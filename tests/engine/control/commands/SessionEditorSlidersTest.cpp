// The session's slider operations that turn a series over, lock a slider's label format and read
// slider layout files: the numbers of a turned series, undo and redo, the lock kept in a layout
// file, and layout files that are broken or hostile changing nothing.
#include "engine/control/commands/SessionEditor.h"
#include "engine/control/commands/SliderCommands.h"
#include "fakes/FakeCommandSession.h"

#include <gtest/gtest.h>

#include <QFile>

#include <string>
#include <vector>

namespace SessionEditorSlidersTestDetail {

using namespace FileManagerCommands;

class SessionEditorSliders : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(session.valid); }

    // n sliders from 100 Hz up by 100 Hz, each with the given overtones and undertones, lines built.
    void makeSliders(int n, int overtones, int undertones)
    {
        SliderData& sliders = session.sliders;
        sliders.setNumSliders(n, true);
        for (int i = 0; i < n; ++i) {
            OvertoneSlider* s = sliders.slider(i);
            ASSERT_NE(s, nullptr);
            sliders.setSliderFundamental(*s, 100.0f * float(i + 1), false);
            s->setNumOvertones(overtones);
            s->setNumUndertones(undertones);
            sliders.refreshSliderLines(*s);
        }
    }

    SliderSnapshot snapshot()
    {
        SliderSnapshot s;
        session.sliders.takeSnapshot(s);
        return s;
    }

    // Every line frequency of the slider, from the lowest undertone to the top overtone.
    static std::vector<float> lineFrequencies(const OvertoneSlider& s)
    {
        std::vector<float> f;
        for (auto it = s.undertoneLines.rbegin(); it != s.undertoneLines.rend(); ++it)
            f.push_back(it->frequency);
        for (const Line& line : s.overtoneLines)
            f.push_back(line.frequency);
        return f;
    }

    QString writeFile(const char* name, const QByteArray& content)
    {
        const QString path = session.dir.path() + QStringLiteral("/") + QString::fromLatin1(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            ADD_FAILURE() << "could not write " << name;
        return path;
    }

    FakeCommandSession session{1, std::vector<float>(2000, 0.25f)};
    SessionEditor editor{session};
};

void expectFrequencies(const std::vector<float>& actual, const std::vector<float>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 0.01f) << "line " << i;
}

// The lowest undertone becomes the fundamental and the series reaches up to the former one; a
// series of overtones only turns the other way, onto its top overtone.
TEST_F(SessionEditorSliders, TheSeriesTurnsOverOntoItsLowestUndertoneOrItsTopOvertone)
{
    const struct
    {
        const char* name;
        int overtones, undertones;
        float fundamental;
        int overtonesAfter, undertonesAfter;
        std::vector<float> lines;
        size_t steps;
    } cases[] = {
        {"three overtones", 3, 0, 400.0f, 0, 3, {100.0f, 133.333f, 200.0f, 400.0f}, 1},
        {"three undertones", 0, 3, 25.0f, 3, 0, {25.0f, 50.0f, 75.0f, 100.0f}, 1},
        {"one undertone", 0, 1, 50.0f, 1, 0, {50.0f, 100.0f}, 1},
        {"a single overtone stays", 1, 0, 100.0f, 1, 0, {100.0f, 200.0f}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        session.commands.reset();
        makeSliders(1, c.overtones, c.undertones);
        editor.useLowestUndertoneAsFundamental(0);
        const OvertoneSlider* s = session.sliders.slider(0);
        ASSERT_NE(s, nullptr);
        EXPECT_FLOAT_EQ(s->fundamental, c.fundamental);
        EXPECT_EQ(s->numOvertones, c.overtonesAfter);
        EXPECT_EQ(s->numUndertones, c.undertonesAfter);
        expectFrequencies(lineFrequencies(*s), c.lines);
        EXPECT_EQ(session.commands.undoNames().size(), c.steps);
    }
}

TEST_F(SessionEditorSliders, TurningTwiceGivesBackTheSeriesAndEachTurnIsUndone)
{
    makeSliders(1, 3, 0);
    const SliderSnapshot original = snapshot();
    const int changes = session.changes;
    editor.useLowestUndertoneAsFundamental(0);
    const SliderSnapshot turned = snapshot();
    editor.useLowestUndertoneAsFundamental(0);
    EXPECT_EQ(snapshot().entries, original.entries);
    EXPECT_EQ(session.changes, changes + 2);
    EXPECT_EQ(session.commands.undoNames(), (std::vector<std::wstring>{L"ui43", L"ui43"}));

    session.commands.undo();
    EXPECT_EQ(snapshot().entries, turned.entries);
    session.commands.undo();
    EXPECT_EQ(snapshot().entries, original.entries);
    session.commands.redo();
    EXPECT_EQ(snapshot().entries, turned.entries);
}

// Counts changed since the lines were last built: the turn goes by the counts, not by old lines.
TEST_F(SessionEditorSliders, ASliderWhoseCountsChangedTurnsOnItsCurrentSeries)
{
    makeSliders(1, 5, 0);
    session.sliders.slider(0)->setNumOvertones(3);
    editor.useLowestUndertoneAsFundamental(0);
    EXPECT_FLOAT_EQ(session.sliders.slider(0)->fundamental, 400.0f);
    EXPECT_EQ(session.sliders.slider(0)->numUndertones, 3);
}

// Without a slider the selected ones turn; the others and an index without a slider are left.
TEST_F(SessionEditorSliders, WithoutASliderTheSelectedSlidersTurn)
{
    makeSliders(3, 3, 0);
    session.sliders.slider(0)->selected = true;
    session.sliders.slider(2)->selected = true;
    session.sliders.updateSelection();
    editor.useLowestUndertoneAsFundamental(-1);
    EXPECT_FLOAT_EQ(session.sliders.slider(0)->fundamental, 400.0f);
    EXPECT_FLOAT_EQ(session.sliders.slider(1)->fundamental, 200.0f);
    EXPECT_FLOAT_EQ(session.sliders.slider(2)->fundamental, 1200.0f);
    EXPECT_EQ(session.commands.undoNames().size(), 1u);

    const SliderSnapshot before = snapshot();
    editor.useLowestUndertoneAsFundamental(7);
    session.sliders.slider(0)->selected = false;
    session.sliders.slider(2)->selected = false;
    session.sliders.updateSelection();
    const SliderSnapshot unselected = snapshot();
    editor.useLowestUndertoneAsFundamental(-1);
    EXPECT_EQ(snapshot().entries, unselected.entries);
    EXPECT_EQ(before.entries, unselected.entries);
    EXPECT_EQ(session.commands.undoNames().size(), 1u);
}

// The lock holds the layout's label settings as they were; it is kept in a layout file and read
// back from it, and unlocking lets the slider follow the layout again.
TEST_F(SessionEditorSliders, TheLabelFormatLockIsStoredAndReadBack)
{
    makeSliders(3, 2, 0);
    SliderData& sliders = session.sliders;
    sliders.showNoteName = true;
    sliders.showFrequency = false;
    EXPECT_FALSE(editor.sliderLabelFormatLocked(1));
    const int changes = session.changes;
    const int notices = session.sliderViewNotifications;
    editor.setSliderLabelFormatLocked(1, true);
    EXPECT_TRUE(editor.sliderLabelFormatLocked(1));
    EXPECT_FALSE(editor.sliderLabelFormatLocked(0));
    EXPECT_FALSE(editor.sliderLabelFormatLocked(2));
    EXPECT_FALSE(editor.sliderLabelFormatLocked(9));
    EXPECT_EQ(session.changes, changes + 1);
    EXPECT_EQ(session.sliderViewNotifications, notices + 1);
    const std::uint32_t locked = sliders.slider(1)->labelFlags;
    EXPECT_NE(locked & OvertoneSlider::NoteNameShown, 0u);
    EXPECT_EQ(locked & OvertoneSlider::FrequencyShown, 0u);

    // The layout changes later; the locked slider keeps what it had.
    const std::wstring path = StorageTest::wide(session.dir.path() + QStringLiteral("/locked.hx"));
    editor.saveLayoutFile(path);
    editor.setSliderLabelFormatLocked(1, false);
    EXPECT_FALSE(editor.sliderLabelFormatLocked(1));
    sliders.showNoteName = false;
    editor.loadLayoutFile(path);
    EXPECT_TRUE(editor.sliderLabelFormatLocked(1));
    EXPECT_EQ(sliders.slider(1)->labelFlags, locked);
    EXPECT_FALSE(editor.sliderLabelFormatLocked(0));

    // Nothing happens for an index without a slider, nor when the lock stays as it was.
    const int before = session.changes;
    editor.setSliderLabelFormatLocked(9, true);
    editor.setSliderLabelFormatLocked(-1, true);
    editor.setSliderLabelFormatLocked(0, false);
    editor.setSliderLabelFormatLocked(1, true);
    EXPECT_EQ(session.changes, before);
    EXPECT_EQ(sliders.slider(1)->labelFlags, locked);
}

// Saved, changed and loaded again: the file's sliders come back as one step that undo takes back
// and redo brings again.
TEST_F(SessionEditorSliders, ALoadedLayoutFileIsOneUndoableStep)
{
    makeSliders(3, 2, 1);
    const SliderSnapshot saved = snapshot();
    const std::wstring path = StorageTest::wide(session.dir.path() + QStringLiteral("/three.hx"));
    editor.saveLayoutFile(path);

    makeSliders(5, 0, 0);
    session.sliders.setSliderFundamental(*session.sliders.slider(0), 70.0f, false);
    session.commands.reset();
    const SliderSnapshot current = snapshot();
    const int changes = session.changes;
    editor.loadLayoutFile(path);
    EXPECT_EQ(snapshot().entries, saved.entries);
    EXPECT_EQ(session.commands.undoNames(), std::vector<std::wstring>{L"ui50"});
    EXPECT_EQ(session.changes, changes + 1);

    session.commands.undo();
    EXPECT_EQ(snapshot().entries, current.entries);
    EXPECT_EQ(session.sliders.numSliders, 5);
    session.commands.redo();
    EXPECT_EQ(snapshot().entries, saved.entries);
}

// Whatever a layout file holds instead of a layout, it is refused with an error and neither the
// sliders, the scale nor the history change.
TEST_F(SessionEditorSliders, ABrokenOrHostileLayoutFileChangesNothing)
{
    makeSliders(2, 1, 0);
    session.scale.setRange(80.0, 4000.0, false);
    QByteArray deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    // Bytes of a sound file's header with zeros inside, without the literal's terminating zero.
    static constexpr char binary[] = "RIFF\x00\x01\x02\xff\xfe garbage";
    const struct
    {
        const char* name;
        QByteArray content;
        bool write;
    } files[] = {
        {"missing.hx", QByteArray(), false},
        {"empty.hx", QByteArray(), true},
        {"truncated.hx", "<Harmexa releaseVersion=\"7\"><SliderData><Note f=\"300\"", true},
        {"no sliders.hx", "<Harmexa releaseVersion=\"7\"><LinLog requiredMin=\"20\" requiredMax=\"20000\"/></Harmexa>", true},
        {"binary.hx", QByteArray(binary, sizeof(binary) - 1), true},
        {"deeply nested.hx", "<Harmexa>" + deep, true},
        {"oversized.hx", "<Harmexa><SliderData><Note f=\"300\"/></SliderData>" + QByteArray(17 * 1024 * 1024, ' ') + "</Harmexa>", true},
    };
    const SliderSnapshot before = snapshot();
    const int changes = session.changes;
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        const QString path = f.write ? writeFile(f.name, f.content) : session.dir.path() + QStringLiteral("/") + f.name;
        bool refused = false;
        try {
            editor.loadLayoutFile(StorageTest::wide(path));
        } catch (const std::exception& e) {
            refused = true;
            EXPECT_STRNE(e.what(), "");
        }
        EXPECT_TRUE(refused);
        EXPECT_EQ(snapshot(), before);
        EXPECT_DOUBLE_EQ(session.scale.requiredMin(), 80.0);
        EXPECT_DOUBLE_EQ(session.scale.requiredMax(), 4000.0);
        EXPECT_EQ(session.commands.undoNames().size(), 0u);
        EXPECT_EQ(session.changes, changes);
    }
}

} // namespace SessionEditorSlidersTestDetail
