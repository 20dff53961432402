// The "Vowel Chart" dock with the factory vowel sets: choosing sets and the editing entry, storing
// dragged vowels (in a copy for a read-only set), deleting a set and the read-only switch, each
// reaching the program's sets and the engine.
#include "tests/dialogs/vowelchart/VowelChartFixture.h"

#include "dialogs/vowelchart/IPAChartViewFrame.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlWriter.h"
#include "widgets/Prompter.h"
#include "widgets/VowelChartPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

namespace VowelChartFrameTestDetail {

// Agrees to whatever is asked and keeps the text, so that a deletion runs through without a modal
// box and the test can check both the wording and how often the question came.
class YesPrompter : public Prompter
{
public:
    QString getSaveFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    void information(QWidget*, const QString&, const QString&) override {}
    void warning(QWidget*, const QString&, const QString&) override {}
    bool question(QWidget*, const QString&, const QString& text) override
    {
        asked.push_back(text);
        return true;
    }
    QStringList asked;
};

class ChartFrame : public VowelChartFixture
{
protected:
    void SetUp() override
    {
        VowelChartFixture::SetUp();
        // Installed before the frame exists, so a question raised from here on reaches the
        // recording prompter.
        setPrompter(&prompts);
        // The frame receives plain pointers to the engine, the host and the program's sets, all
        // owned by the fixture. TearDown therefore destroys the frame before it calls the base
        // class.
        frame = std::make_unique<IPAChartViewFrame>(nullptr, engine.get(), &host, &objects.ipaChartProfiles);
        frame->resize(400, 560);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    }
    void TearDown() override
    {
        frame.reset();
        // The prompter is a member of this fixture, so the global pointer to it must be withdrawn
        // before the fixture dies.
        setPrompter(nullptr);
        VowelChartFixture::TearDown();
    }
    QComboBox* combo() const { return frame->panel()->m_schemeList; }
    void choose(int row)
    {
        // Changing the index in code does not emit activated, which Qt keeps for a user's choice,
        // so the signal is sent by hand after the index is set.
        combo()->setCurrentIndex(row);
        emit combo()->activated(row);
    }
    int rowOf(const QString& name) const
    {
        // Names are compared without surrounding spaces, since an entry's text may be padded. A
        // missing name gives -1, which callers check where the row matters.
        for (int i = 0; i < combo()->count(); ++i)
            if (combo()->itemText(i).trimmed() == name)
                return i;
        return -1;
    }
    // Drags a vowel node by a few pixels through the chart's viewport.
    void dragVowel(size_t index, QPointF by)
    {
        IPAChartView* view = frame->view();
        // Node positions are in scene coordinates and pointer events in viewport coordinates,
        // hence the mapping. The start is read before the press, because the node moves with the
        // drag.
        const QPointF from = view->mapFromScene(view->vowelNodeItems().at(index)->pos());
        press(view->viewport(), from);
        drag(view->viewport(), from + by);
        release(view->viewport(), from + by);
    }

    YesPrompter prompts;
    std::unique_ptr<IPAChartViewFrame> frame;
};

} // namespace VowelChartFrameTestDetail

using VowelChartFrameTestDetail::ChartFrame;

TEST_F(ChartFrame, TheComboListsTheSetsAndEndsWithTheEditingEntryWhichTogglesTheMode)
{
    const int last = combo()->count() - 1;
    EXPECT_EQ(combo()->itemText(last), QStringLiteral("Edit Vowel Chart"));
    // The editing entry is a command placed among the sets, so choosing it must not remain as the
    // selection; the row noted here has to come back.
    const int current = combo()->currentIndex();
    choose(last);
    EXPECT_TRUE(frame->view()->isEditingVowelPositions());
    EXPECT_FALSE(frame->panel()->m_profileWidget->isHidden());
    EXPECT_EQ(combo()->currentIndex(), current) << "the combo shows the current set again";
    choose(combo()->count() - 1);
    EXPECT_FALSE(frame->view()->isEditingVowelPositions());
    EXPECT_TRUE(frame->panel()->m_profileWidget->isHidden());
}

TEST_F(ChartFrame, ChoosingAnotherSetWhileEditingShowsItsVowelsAsNodes)
{
    // Editing starts before the set changes, so the nodes of the former set exist and must give
    // way to the five of the new one.
    frame->toggleEditMode();
    const int row = rowOf(QStringLiteral("ja - female"));
    ASSERT_GE(row, 0);
    choose(row);
    EXPECT_EQ(objects.ipaChartProfiles.currentName, L"ja - female");
    EXPECT_EQ(engine->ipaChartData().vowels.size(), 5u);
    EXPECT_TRUE(frame->view()->isEditingVowelPositions());
    EXPECT_EQ(frame->view()->vowelNodeItems().size(), 5u);
}

TEST_F(ChartFrame, DraggingAFactoryVowelStoresACopyAndTheNextDragChangesTheCopy)
{
    const int row = rowOf(QStringLiteral("de - male"));
    ASSERT_GE(row, 0);
    choose(row);
    // A copy by value, so the comparison below still has the original numbers whatever the drag
    // does to the program's sets.
    const std::vector<Vowel> factory = objects.ipaChartProfiles.profiles.at(L"de - male").vowels;
    frame->toggleEditMode();
    // Right by 12 raises F1 and down by 9 lowers F2, which is why the checks below expect one
    // greater and the other smaller.
    dragVowel(0, QPointF(12, 9));

    auto& sets = objects.ipaChartProfiles;
    ASSERT_TRUE(sets.profiles.count(L"de - male1"));
    EXPECT_EQ(sets.currentName, L"de - male1");
    const IPAChartData& copy = sets.profiles.at(L"de - male1");
    EXPECT_FALSE(copy.readOnly);
    EXPECT_FALSE(copy.isDefault);
    ASSERT_EQ(copy.vowels.size(), factory.size());
    EXPECT_GT(copy.vowels[0].f1, factory[0].f1);
    EXPECT_LT(copy.vowels[0].f2, factory[0].f2);
    // The neighbouring vowel keeps its value: the drag touches the one node it started on.
    EXPECT_EQ(copy.vowels[1].f1, factory[1].f1);
    EXPECT_EQ(sets.profiles.at(L"de - male").vowels[0].f1, factory[0].f1) << "the factory set is unchanged";
    EXPECT_EQ(engine->ipaChartData().vowels[0].f1, copy.vowels[0].f1);
    EXPECT_EQ(combo()->itemText(combo()->currentIndex()).trimmed(), QStringLiteral("de - male1"));

    // Taken as a number, because copy refers to the stored set itself, which the next drag
    // changes.
    const float firstMove = copy.vowels[0].f1;
    dragVowel(0, QPointF(10, 0));
    EXPECT_FALSE(sets.profiles.count(L"de - male2")) << "the second drag changes the copy";
    EXPECT_GT(sets.profiles.at(L"de - male1").vowels[0].f1, firstMove);
}

TEST_F(ChartFrame, DeletingASetReachesTheProgramAndStaysDeletedAfterARestart)
{
    // A set of the user's own, made by dragging a factory vowel.
    choose(rowOf(QStringLiteral("de - male")));
    frame->toggleEditMode();
    dragVowel(0, QPointF(8, 0));
    // Deleting needs a set that is not a factory one; this confirms that the drag made it and
    // selected it.
    ASSERT_EQ(objects.ipaChartProfiles.currentName, L"de - male1");

    frame->panel()->m_deleteSchemeButton->click();
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0], QStringLiteral("Delete 'de - male1'?"));
    EXPECT_FALSE(objects.ipaChartProfiles.profiles.count(L"de - male1"));
    // Which set follows a deletion is left open here. The test reads the name and requires that
    // the engine holds as many vowels as that set.
    const std::wstring now = objects.ipaChartProfiles.currentName;
    EXPECT_EQ(engine->ipaChartData().vowels.size(), objects.ipaChartProfiles.profiles.at(now).vowels.size());

    // Written as at the exit and read back over the defaults, the set does not come back.
    AdvXMLParser::Document document(L"Harmexa");
    AdvXMLParser::Element* table = document.getRootElement()->addElement(L"IPAChartTable");
    objects.ipaChartProfiles.writeToNode(table);
    IPAChartSchemaManager restarted;
    // The defaults are loaded first and the saved table is laid over them, so a deleted set could
    // only return from one of these two sources.
    ASSERT_TRUE(restarted.loadFromFile(ProgramObjects::defaultSettingsPath().toStdWString().c_str(),
                                       restarted.elementName().c_str()));
    // A global flag, raised just for this read and lowered again so that later tests in the same
    // process are not affected.
    userSettingsOverlay = true;
    restarted.readFromNode(table);
    userSettingsOverlay = false;
    EXPECT_FALSE(restarted.profiles.count(L"de - male1"));
    EXPECT_EQ(restarted.currentName, now);
}

TEST_F(ChartFrame, FactorySetsCannotBeDeletedAndTheReadOnlySwitchReachesTheProgram)
{
    choose(rowOf(QStringLiteral("de - male")));
    frame->panel()->m_deleteSchemeButton->click();
    // No question was asked, so the refusal comes before the prompt and not from an answer to it.
    EXPECT_TRUE(prompts.asked.empty());
    EXPECT_TRUE(objects.ipaChartProfiles.profiles.count(L"de - male"));

    frame->toggleEditMode();
    // The drag on a factory set yields a writable copy, so the switch below really changes state
    // and its signal is sent.
    dragVowel(0, QPointF(8, 0));
    ASSERT_EQ(objects.ipaChartProfiles.currentName, L"de - male1");
    QCheckBox* readOnly = frame->panel()->m_isReadOnlyCheckBox;
    readOnly->setChecked(true);
    EXPECT_TRUE(objects.ipaChartProfiles.profiles.at(L"de - male1").readOnly);
    EXPECT_TRUE(engine->ipaChartData().readOnly);
    // Being the user's own does not make a set deletable while it is read-only.
    EXPECT_FALSE(frame->panel()->m_deleteSchemeButton->isEnabled());
}
