// The command layer: one action per numbered command, handlers reached only after the actions
// are connected, and the update pass in command order.
#include "AppTestSupport.h"

#include "../../views/commands/fakes/FakeViewCommandContext.h"
#include "app/core/MainWindowBase.h"
#include "options/CommandIds.h"
#include "options/CommandRoutes.h"
#include "views/commands/TQViewBase.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <map>
#include <set>

namespace CommandLayerTestDetail {

// Records the update operations the window asks of its active document view.
class RecordingView : public TQViewBase
{
public:
    explicit RecordingView(ViewCommandContext& context) : TQViewBase(context) {}

#define QD_RECORD_VIEW_UPDATE(index, Name, identifier)                                                                 \
    void OnUpdate##Name(QAction*) override { updated.push_back(index); }
    QD_VIEW_UPDATES(QD_RECORD_VIEW_UPDATE)
#undef QD_RECORD_VIEW_UPDATE

    std::vector<int> updated;
};

// Records every handler and update handler of the commands the window carries out itself.
class RecordingWindow : public MainWindowBase
{
public:
    TQViewBase* activeView() override { return view; }
    TQViewBase* view = nullptr;

#define QD_RECORD_HANDLER(index, Name, identifier) void On##Name() override { handled.push_back(index); }
#define QD_RECORD_HANDLER_WITH_UPDATE(index, Name, identifier)                                                         \
    void On##Name() override { handled.push_back(index); }                                                            \
    void OnUpdate##Name(QAction* action) override                                                                     \
    {                                                                                                                 \
        updated.push_back(index);                                                                                     \
        updateActionsSeen[index] = action;                                                                            \
    }
    QD_WINDOW_COMMANDS_WITH_UPDATE(QD_RECORD_HANDLER_WITH_UPDATE)
    QD_WINDOW_COMMANDS(QD_RECORD_HANDLER)
#undef QD_RECORD_HANDLER
#undef QD_RECORD_HANDLER_WITH_UPDATE

    std::vector<int> handled;
    std::vector<int> updated;
    std::map<int, QAction*> updateActionsSeen;
};

struct Entry
{
    int index;
    const wchar_t* identifier;
};

#define QD_ENTRY(index, Name, identifier) Entry{index, L## #identifier},
const std::vector<Entry> windowWithUpdate = {QD_WINDOW_COMMANDS_WITH_UPDATE(QD_ENTRY)};
const std::vector<Entry> windowOnly = {QD_WINDOW_COMMANDS(QD_ENTRY)};
const std::vector<Entry> viewWithUpdate = {QD_VIEW_COMMANDS_WITH_UPDATE(QD_ENTRY)};
const std::vector<Entry> viewOnly = {QD_VIEW_COMMANDS(QD_ENTRY)};
#undef QD_ENTRY
#define QD_RENAMED_ENTRY(index, Name, identifier, ViewName) Entry{index, L## #identifier},
const std::vector<Entry> viewOtherName = {QD_VIEW_COMMANDS_OTHER_NAME(QD_RENAMED_ENTRY)};
#undef QD_RENAMED_ENTRY

} // namespace CommandLayerTestDetail

using namespace CommandLayerTestDetail;

TEST(CommandLayer, EveryRoutedCommandNumberNamesItsIdentifierAndIsRoutedOnce)
{
    std::set<int> seen;
    for (const auto* table : {&windowWithUpdate, &windowOnly, &viewWithUpdate, &viewOnly, &viewOtherName}) {
        for (const Entry& entry : *table) {
            EXPECT_EQ(commandIdName(entry.index), std::wstring(entry.identifier)) << entry.index;
            EXPECT_TRUE(seen.insert(entry.index).second) << "routed twice: " << entry.index;
            EXPECT_LE(entry.index, MainWindowBase::LastActionCommand);
        }
    }
    // The commands the main window connects itself, or gives behaviour elsewhere, are not routed.
    for (const wchar_t* own : {L"ID_FILE_SAVE", L"ID_FILE_CLOSE", L"ID_APP_EXIT", L"ID_VIEW_MARKERLIST_TWO",
                               L"ID_TOOLS_SAVEPROFILES", L"IDC_SPECTRUM_POINTS", L"ID_PROFILES_PROFILE00"})
        EXPECT_EQ(seen.count(commandIndexOf(own)), 0u) << QString::fromWCharArray(own).toStdString();
}

TEST(CommandLayer, ActionByIdAnswersOnlyCommandsWithAnAction)
{
    RecordingWindow window;
    window.createActions();
    struct Case
    {
        int command;
        const wchar_t* identifier;  // null: no action
    } cases[] = {
        {0, L"ID_FILE_NEW"},
        {9, L"ID_FILE_SAVESCREENSHOT"},
        {10, nullptr},
        {11, L"ID_APP_EXIT"},
        {MainWindowBase::LastActionCommand, L"ID_VIEW_HIDE_MARKERS_TIMELINE"},
        {MainWindowBase::LastActionCommand + 1, nullptr},
        {CommandCount - 1, nullptr},
        {CommandCount + 2, nullptr},
        {-1, nullptr},
        {-2147483647, nullptr},
    };
    for (const Case& c : cases) {
        QAction* action = window.actionById(c.command);
        if (!c.identifier) {
            EXPECT_EQ(action, nullptr) << c.command;
            continue;
        }
        ASSERT_NE(action, nullptr) << c.command;
        EXPECT_EQ(action->objectName(), QString::fromWCharArray(c.identifier));
        EXPECT_EQ(action->parent(), &window);
    }
    std::set<QAction*> distinct;
    for (int command = 0; command <= MainWindowBase::LastActionCommand; ++command)
        if (QAction* action = window.actionById(command))
            distinct.insert(action);
    EXPECT_EQ(distinct.size(), std::size_t(MainWindowBase::LastActionCommand));
    EXPECT_EQ(window.contextMenu(0), nullptr);
    EXPECT_EQ(window.contextMenu(24), nullptr);
}

TEST(CommandLayer, ActionsTriggerNothingUntilConnectedAndThenTheirOwnHandlerOnce)
{
    RecordingWindow window;
    window.createActions();
    const int paste = commandIndexOf(L"ID_EDIT_PASTE");
    const int open = commandIndexOf(L"ID_FILE_OPEN");
    window.actionById(paste)->trigger();
    window.actionById(open)->trigger();
    EXPECT_TRUE(window.handled.empty());

    window.connectActions();
    window.connectActions();
    window.actionById(paste)->trigger();
    window.actionById(open)->trigger();
    EXPECT_EQ(window.handled, (std::vector<int>{paste, open}));
}

TEST(CommandLayer, UpdatePassWithoutViewCallsTheWindowUpdateHandlersInCommandOrder)
{
    RecordingWindow window;
    window.createActions();
    window.updateActions();
    std::vector<int> expected;
    for (const Entry& entry : windowWithUpdate)
        expected.push_back(entry.index);
    ASSERT_TRUE(std::is_sorted(expected.begin(), expected.end()));
    EXPECT_EQ(window.updated, expected);
    for (const auto& [index, action] : window.updateActionsSeen)
        EXPECT_EQ(action, window.actionById(index)) << index;
    EXPECT_TRUE(window.handled.empty()) << "an update pass carries out no command";
}

TEST(CommandLayer, UpdatePassAsksTheActiveViewForItsUpdatesInCommandOrder)
{
    FakeViewCommandContext context;
    RecordingView view(context);
    RecordingWindow window;
    window.view = &view;
    window.createActions();
    window.updateActions();
    std::vector<int> expected;
#define QD_EXPECTED_VIEW_UPDATE(index, Name, identifier) expected.push_back(index);
    QD_VIEW_UPDATES(QD_EXPECTED_VIEW_UPDATE)
#undef QD_EXPECTED_VIEW_UPDATE
    ASSERT_FALSE(expected.empty());
    ASSERT_TRUE(std::is_sorted(expected.begin(), expected.end()));
    EXPECT_EQ(view.updated, expected);
    EXPECT_EQ(window.updated.size(), windowWithUpdate.size()) << "the window's own updates run as well";

    // Without an active view only the window's own updates run.
    window.view = nullptr;
    view.updated.clear();
    window.updateActions();
    EXPECT_TRUE(view.updated.empty());
}

TEST(CommandLayer, MainWindowConnectsItsActionsOnlyAfterThePostStartEvent)
{
    MainWindow window;
    window.initAfterConstruction();
    EXPECT_FALSE(window.actionsConnected());
    EXPECT_NE(window.actionById(commandIndexOf(L"ID_APP_EXIT")), nullptr);
    window.show();
    QElapsedTimer clock;
    clock.start();
    while (!window.postStartHandled() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(window.firstShowHandled());
    EXPECT_TRUE(window.postStartHandled());
    EXPECT_TRUE(window.actionsConnected());
    window.hide();
}
