#include "render/GuiController.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QWheelEvent>

#include <string>
#include <vector>

namespace {

class RecordingState : public GuiState
{
public:
    RecordingState(std::vector<std::string>& log, std::string name, bool fine = false)
        : log_(log), name_(std::move(name)), fine_(fine) {}
    void enter() override { log_.push_back(name_ + ".enter"); }
    void exit(int next) override { log_.push_back(name_ + ".exit" + std::to_string(next)); }
    bool leftButtonPressed(int, const QPoint& p) override { return note("press", p); }
    bool leftButtonReleased(int, const QPoint& p) override { return note("release", p); }
    bool mouseMoved(int, const QPoint& p) override { return note("move", p); }
    bool wheelTurned(int, int delta, const QPoint& p) override
    {
        return note("wheel" + std::to_string(delta), p);
    }
    bool keyEvent(int key, int count, int) override
    {
        log_.push_back(name_ + ".key" + std::to_string(key) + "x" + std::to_string(count));
        return true;
    }
    bool wantsFineMove() override { return fine_; }

private:
    bool note(const std::string& what, const QPoint& p)
    {
        log_.push_back(name_ + "." + what + "(" + std::to_string(p.x()) + "," + std::to_string(p.y()) + ")");
        return true;
    }
    std::vector<std::string>& log_;
    std::string name_;
    bool fine_;
};

bool sendMouse(GuiControllerQt& c, QObject& watched, QEvent::Type type, QPoint pos, Qt::KeyboardModifiers mods = {})
{
    QMouseEvent e(type, QPointF(pos), QPointF(pos), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, mods,
                  QPointingDevice::primaryPointingDevice());
    return c.eventFilter(&watched, &e);
}

// Ids as a view family numbers its states; the gaps stay empty.
enum class GuiControllerTestStateId : int
{
    First = 0,
    Gap = 1,
    Last = 3,
    Beyond = 9,
};

} // namespace

TEST(GuiController, RegisterAndSwitchStates)
{
    std::vector<std::string> log;
    GuiControllerQt controller(false);
    auto* a = new RecordingState(log, "a");
    auto* b = new RecordingState(log, "b");
    EXPECT_TRUE(controller.registerState(GuiControllerTestStateId::Last, a));
    EXPECT_EQ(controller.stateCount(), 4);
    for (int i : {0, 1, 2})
        EXPECT_EQ(controller.stateAt(static_cast<GuiControllerTestStateId>(i)), nullptr);
    RecordingState refused(log, "refused");
    EXPECT_FALSE(controller.registerState(GuiControllerTestStateId::Last, &refused)) << "the caller keeps a refused state";
    EXPECT_TRUE(controller.registerState(GuiControllerTestStateId::First, b));

    EXPECT_TRUE(controller.setState(GuiControllerTestStateId::Last));
    EXPECT_FALSE(controller.setState(GuiControllerTestStateId::Last)) << "no exit or enter for the current state";
    EXPECT_FALSE(controller.setState(GuiControllerTestStateId::Gap));
    EXPECT_FALSE(controller.setState(GuiControllerTestStateId::Beyond));
    EXPECT_TRUE(controller.setState(GuiControllerTestStateId::First));
    EXPECT_EQ(log, (std::vector<std::string>{"a.enter", "a.exit0", "b.enter"}));
}

TEST(GuiController, EventsReachTheCurrentStateOnly)
{
    std::vector<std::string> log;
    QObject watched;
    GuiControllerQt controller(false);
    EXPECT_FALSE(sendMouse(controller, watched, QEvent::MouseButtonPress, QPoint(1, 1))) << "no state: not consumed";
    controller.registerState(GuiControllerTestStateId::First, new RecordingState(log, "s"));
    controller.setState(GuiControllerTestStateId::First);
    log.clear();

    EXPECT_TRUE(sendMouse(controller, watched, QEvent::MouseButtonPress, QPoint(5, 6)));
    EXPECT_TRUE(sendMouse(controller, watched, QEvent::MouseMove, QPoint(5, 6))) << "same position: consumed";
    EXPECT_TRUE(sendMouse(controller, watched, QEvent::MouseMove, QPoint(7, 6)));
    QWheelEvent wheel(QPointF(2.5, 3.4), QPointF(2.5, 3.4), QPoint(), QPoint(120, -240), Qt::NoButton, Qt::AltModifier,
                      Qt::NoScrollPhase, false);
    EXPECT_TRUE(controller.eventFilter(&watched, &wheel));
    QWheelEvent plainWheel(QPointF(1, 1), QPointF(1, 1), QPoint(), QPoint(120, -240), Qt::NoButton, Qt::NoModifier,
                           Qt::NoScrollPhase, false);
    controller.eventFilter(&watched, &plainWheel);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString(), false, 0x8003);
    controller.eventFilter(&watched, &key);
    EXPECT_EQ(log, (std::vector<std::string>{"s.press(5,6)", "s.move(7,6)", "s.wheel120(3,3)", "s.wheel-240(1,1)",
                                             "s.key" + std::to_string(Qt::Key_A) + "x3"}));
}

TEST(GuiController, ShiftDampsMovesOfAFineMovingState)
{
    std::vector<std::string> log;
    QObject watched;
    GuiControllerQt controller(false);
    controller.registerState(GuiControllerTestStateId::First, new RecordingState(log, "f", true));
    controller.setState(GuiControllerTestStateId::First);
    log.clear();

    sendMouse(controller, watched, QEvent::MouseButtonPress, QPoint(100, 100));
    sendMouse(controller, watched, QEvent::MouseMove, QPoint(100, 100), Qt::ShiftModifier);  // consumed, same spot
    sendMouse(controller, watched, QEvent::MouseMove, QPoint(101, 100), Qt::ShiftModifier);  // anchor here
    sendMouse(controller, watched, QEvent::MouseMove, QPoint(151, 90), Qt::ShiftModifier);
    sendMouse(controller, watched, QEvent::MouseButtonRelease, QPoint(151, 90), Qt::ShiftModifier);
    // Without Shift the anchor is dropped; pressing it again anchors at that event.
    sendMouse(controller, watched, QEvent::MouseMove, QPoint(200, 200));
    sendMouse(controller, watched, QEvent::MouseMove, QPoint(210, 200), Qt::ShiftModifier);
    sendMouse(controller, watched, QEvent::MouseMove, QPoint(260, 200), Qt::ShiftModifier);
    EXPECT_EQ(log, (std::vector<std::string>{"f.press(100,100)", "f.move(101,100)", "f.move(105,99)",
                                             "f.release(105,99)", "f.move(200,200)", "f.move(210,200)",
                                             "f.move(214,200)"}));
}
