#pragma once
// Short texts of time positions for rulers, cursors, read-outs, marker lists and file names:
// seconds (12.35s), minutes (2:05.3m) or hours (1:02:05.5h), the type chosen from the length of
// the range on show. A formatter is a small value owned by one user; the three types are
// stateless and shared by all threads.

#include <cstdint>
#include <string>

class FrameNumberFormatter
{
public:
    // One display type. Both operations write at most capacity - 1 characters and a terminating
    // zero, and answer the number of characters written (the text is cut when it does not fit).
    class Type
    {
    public:
        virtual ~Type() = default;
        virtual int formatFractional(wchar_t* buffer, int capacity, int decimals, double seconds, bool withUnit,
                                     bool colonStyle) const = 0;
        virtual int formatWhole(wchar_t* buffer, int capacity, int32_t seconds, bool withUnit) const = 0;
    };

    enum TypeIndex : int32_t
    {
        Seconds = 0,
        Minutes = 1,
        Hours = 2,
    };

    FrameNumberFormatter(double rangeSeconds = 0.0, bool allowSeconds = true, bool colonStyle = true);

    // Seconds when allowed and the range is below a minute, hours from 60 whole minutes on,
    // minutes otherwise. colonStyle stays.
    void chooseType(double rangeSeconds, bool allowSeconds);
    // Index 0..2; other values are ignored.
    void setType(int index);
    int typeIndex() const { return index; }
    const Type& type() const { return *current; }

    // decimals 0 gives whole seconds (rounded half away from zero), otherwise the fractional form.
    std::wstring format(double seconds, int decimals, bool withUnit) const;
    void formatTo(wchar_t* buffer, int capacity, int decimals, double seconds, bool withUnit) const;

    static const Type& secondsType();
    static const Type& minutesType();
    static const Type& hoursType();

    bool colonStyle = true;

private:
    int32_t index = Minutes;
    const Type* current;
};
