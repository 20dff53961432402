#include "foundation/FrameNumberFormatter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

// Numbers are formatted without the C library's locale: time texts are shown while other threads
// may run under any locale, and the decimal separator must stay a point.
namespace FrameNumberText {

// Sign-less values beyond this many seconds (about 68 years) are shown as this value.
constexpr double MaxSeconds = 2147483647.0;
// More decimals than this add nothing a double can hold.
constexpr int MaxDecimals = 9;

int writeOut(wchar_t* buffer, int capacity, const std::string& text)
{
    if (!buffer || capacity <= 0)
        return 0;
    const int n = std::min<int>(static_cast<int>(text.size()), capacity - 1);
    for (int i = 0; i < n; ++i)
        buffer[i] = static_cast<wchar_t>(text[static_cast<size_t>(i)]);
    buffer[n] = L'\0';
    return n;
}

std::string fixed(double value, int decimals)
{
    char digits[64];
    const auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals);
    return std::string(digits, result.ptr);
}

std::string integer(int64_t value)
{
    char digits[32];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    return std::string(digits, result.ptr);
}

std::string padded(std::string text, size_t width, char fill)
{
    if (text.size() < width)
        text.insert(0, width - text.size(), fill);
    return text;
}

// Magnitude and sign of a time; NaN counts as 0, the magnitude is capped.
double magnitude(double seconds, bool& negative)
{
    if (std::isnan(seconds))
        seconds = 0.0;
    negative = seconds < 0.0;
    return std::min(std::fabs(seconds), MaxSeconds);
}

// Whole minutes and the seconds text of a magnitude, the seconds padded with zeros to d + 3
// characters. A seconds part whose text would read 60 carries into the minutes.
void splitMinutes(double s, int decimals, int64_t& minutes, std::string& secondsText)
{
    minutes = static_cast<int64_t>(std::floor(s / 60.0));
    double part = std::fmod(s, 60.0);
    secondsText = fixed(part, decimals);
    // fmod keeps the part below 60, so only rounding can make the text read 60.
    if (secondsText.compare(0, 2, "60") == 0) {
        ++minutes;
        part = 0.0;
        secondsText = fixed(part, decimals);
    }
    secondsText = padded(secondsText, static_cast<size_t>(decimals + 3), '0');
}

class SecondsKind final : public FrameNumberFormatter::Type
{
public:
    int formatFractional(wchar_t* buffer, int capacity, int decimals, double seconds, bool withUnit,
                         bool) const override
    {
        if (std::isnan(seconds))
            seconds = 0.0;
        seconds = std::clamp(seconds, -MaxSeconds, MaxSeconds);
        std::string text = padded(fixed(seconds, decimals), static_cast<size_t>(decimals + 3), ' ');
        if (withUnit)
            text += 's';
        return writeOut(buffer, capacity, text);
    }
    int formatWhole(wchar_t* buffer, int capacity, int32_t seconds, bool) const override
    {
        return writeOut(buffer, capacity, integer(seconds));
    }
};

class MinutesKind final : public FrameNumberFormatter::Type
{
public:
    int formatFractional(wchar_t* buffer, int capacity, int decimals, double seconds, bool withUnit,
                         bool colonStyle) const override
    {
        bool negative = false;
        const double s = magnitude(seconds, negative);
        int64_t minutes = 0;
        std::string secondsText;
        splitMinutes(s, decimals, minutes, secondsText);
        std::string text = negative ? "-" : "";
        text += integer(minutes);
        text += colonStyle ? ":" : "m";
        text += secondsText;
        if (withUnit)
            text += colonStyle ? 'm' : 's';
        return writeOut(buffer, capacity, text);
    }
    int formatWhole(wchar_t* buffer, int capacity, int32_t seconds, bool withUnit) const override
    {
        const int64_t n = std::llabs(static_cast<int64_t>(seconds));
        std::string text = seconds < 0 ? "-" : "";
        text += integer(n / 60) + ":" + padded(integer(n % 60), 2, '0');
        if (withUnit)
            text += 'm';
        return writeOut(buffer, capacity, text);
    }
};

class HoursKind final : public FrameNumberFormatter::Type
{
public:
    int formatFractional(wchar_t* buffer, int capacity, int decimals, double seconds, bool withUnit,
                         bool colonStyle) const override
    {
        bool negative = false;
        const double s = magnitude(seconds, negative);
        int64_t totalMinutes = 0;
        std::string secondsText;
        splitMinutes(s, decimals, totalMinutes, secondsText);
        std::string text = negative ? "-" : "";
        text += integer(totalMinutes / 60);
        text += colonStyle ? ":" : "h";
        text += padded(integer(totalMinutes % 60), 2, '0');
        text += colonStyle ? ":" : "m";
        text += secondsText;
        if (withUnit)
            text += colonStyle ? 'h' : 's';
        return writeOut(buffer, capacity, text);
    }
    int formatWhole(wchar_t* buffer, int capacity, int32_t seconds, bool) const override
    {
        const int64_t n = std::llabs(static_cast<int64_t>(seconds));
        std::string text = seconds < 0 ? "-" : "";
        text += integer(n / 3600) + ":" + padded(integer(n / 60 % 60), 2, '0') + ":" + padded(integer(n % 60), 2, '0');
        return writeOut(buffer, capacity, text);
    }
};

} // namespace FrameNumberText

const FrameNumberFormatter::Type& FrameNumberFormatter::secondsType()
{
    static const FrameNumberText::SecondsKind instance;
    return instance;
}

const FrameNumberFormatter::Type& FrameNumberFormatter::minutesType()
{
    static const FrameNumberText::MinutesKind instance;
    return instance;
}

const FrameNumberFormatter::Type& FrameNumberFormatter::hoursType()
{
    static const FrameNumberText::HoursKind instance;
    return instance;
}

FrameNumberFormatter::FrameNumberFormatter(double rangeSeconds, bool allowSeconds, bool colon)
    : colonStyle(colon), current(&minutesType())
{
    chooseType(rangeSeconds, allowSeconds);
}

void FrameNumberFormatter::chooseType(double rangeSeconds, bool allowSeconds)
{
    if (allowSeconds && rangeSeconds < 60.0)
        setType(Seconds);
    else if (std::trunc(rangeSeconds / 60.0) >= 60.0)
        setType(Hours);
    else
        setType(Minutes);
}

void FrameNumberFormatter::setType(int newIndex)
{
    switch (newIndex) {
    case Seconds: current = &secondsType(); break;
    case Minutes: current = &minutesType(); break;
    case Hours: current = &hoursType(); break;
    default: return;
    }
    index = newIndex;
}

std::wstring FrameNumberFormatter::format(double seconds, int decimals, bool withUnit) const
{
    wchar_t buffer[128];
    formatTo(buffer, 128, decimals, seconds, withUnit);
    return buffer;
}

void FrameNumberFormatter::formatTo(wchar_t* buffer, int capacity, int decimals, double seconds, bool withUnit) const
{
    decimals = std::clamp(decimals, 0, FrameNumberText::MaxDecimals);
    if (decimals == 0) {
        double whole = std::isnan(seconds) ? 0.0 : std::round(seconds);
        whole = std::clamp(whole, -FrameNumberText::MaxSeconds, FrameNumberText::MaxSeconds);
        current->formatWhole(buffer, capacity, static_cast<int32_t>(whole), withUnit);
    } else {
        current->formatFractional(buffer, capacity, decimals, seconds, withUnit, colonStyle);
    }
}
