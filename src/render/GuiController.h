#pragma once
// Mouse, keyboard, focus, wheel and timer handling of the views as small state machines: a
// controller installed as event filter keeps a table of states and hands each event to the
// current one. GUI thread only.

#include <QObject>
#include <QPoint>

#include <type_traits>
#include <vector>

class QEvent;
class QTimerEvent;
class GuiControllerQt;

class GuiState
{
public:
    virtual ~GuiState() = default;
    virtual void enter() = 0;
    virtual void exit(int nextIndex) = 0;
    virtual bool leftButtonPressed(int, const QPoint&) { return false; }
    virtual bool leftButtonReleased(int, const QPoint&) { return false; }
    virtual bool leftButtonDoubleClicked(int, const QPoint&) { return false; }
    virtual bool rightButtonPressed(int, const QPoint&) { return false; }
    virtual bool rightButtonReleased(int, const QPoint&) { return false; }
    virtual bool rightButtonDoubleClicked(int, const QPoint&) { return false; }
    virtual bool middleButtonPressed(int, const QPoint&) { return false; }
    virtual bool middleButtonReleased(int, const QPoint&) { return false; }
    virtual bool middleButtonDoubleClicked(int, const QPoint&) { return false; }
    virtual bool mouseMoved(int, const QPoint&) { return false; }
    virtual bool wheelTurned(int, int, const QPoint&) { return false; }
    virtual bool keyEvent(int, int, int) { return false; }
    virtual bool spare() { return false; }
    virtual bool focusIn(QObject*) { return false; }
    virtual bool focusOut(QObject*) { return false; }
    virtual bool mouseLeft(QObject*, QEvent*) { return false; }
    virtual bool timerFired(int) { return false; }
    virtual bool wantsFineMove() { return false; }

    GuiControllerQt* controller = nullptr;  // not owned
};

class GuiControllerQt : public QObject
{
    Q_OBJECT
public:
    explicit GuiControllerQt(bool timerToWatchedFirst);
    ~GuiControllerQt() override;

    // Each view family names its states with an enum class of its own, whose values are the
    // indices of the table. Takes ownership on success; false (caller keeps the state) when the
    // id is taken.
    template <typename StateId>
        requires std::is_enum_v<StateId>
    bool registerState(StateId id, GuiState* state)
    {
        return registerStateAt(static_cast<int>(id), state);
    }
    template <typename StateId>
        requires std::is_enum_v<StateId>
    bool setState(StateId id)
    {
        return setStateAt(static_cast<int>(id));
    }
    template <typename StateId>
        requires std::is_enum_v<StateId>
    GuiState* stateAt(StateId id) const
    {
        return stateAt(static_cast<int>(id));
    }
    // The id of the current state; -1 as StateId while there is none.
    template <typename StateId>
        requires std::is_enum_v<StateId>
    StateId currentStateId() const
    {
        return static_cast<StateId>(currentStateIndex());
    }
    void resetMousePosition(const QPoint& position);
    void forwardTimerEvent(QTimerEvent* event);
    bool eventFilter(QObject* watched, QEvent* event) override;

    GuiState* currentState() const { return currentState_; }
    int stateCount() const { return static_cast<int>(states_.size()); }
    QEvent* currentEvent() const { return currentEvent_; }
    QPoint anchorPosition() const { return anchorPosition_; }
    QPoint lastPosition() const { return lastPosition_; }

private:
    // States are reached by their family's id only, so that no number stands for one.
    GuiState* stateAt(int index) const;
    int currentStateIndex() const;
    bool registerStateAt(int index, GuiState* state);
    bool setStateAt(int index);
    QPoint fineMoved(const QPoint& position, bool shift);

    bool timerToWatchedFirst_;
    std::vector<GuiState*> states_;
    GuiState* currentState_ = nullptr;
    QPoint anchorPosition_;
    QPoint lastPosition_;
    QEvent* currentEvent_ = nullptr;
    bool fineMoveActive_ = false;
};
