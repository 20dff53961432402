// Listeners of one document window's cursor read-outs: the window's view data keeps the lists
// and calls every listener except the one that raised the change. GUI thread.
#pragma once

class UICursorListener
{
public:
    virtual ~UICursorListener() = default;
    virtual void cursorChanged(int frame, double value, int a, int b) = 0;
};

class UICursorListener2
{
public:
    virtual ~UICursorListener2() = default;
    virtual void vibratoRateCursorChanged(double value) = 0;
    virtual void vibratoExtentCursorChanged(double value) = 0;
    virtual void eggCycleCursorChanged(double value) = 0;
};
