#include "options/LinLogConverter.h"

#include "foundation/Saturate.h"
#include "foundation/StringTable.h"
#include "foundation/StringUtils.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlWriter.h"
#include "options/FrequencyConverter.h"
#include "options/XmlFieldTable.h"

#include <cmath>

namespace LinLogLimits {
// Scrolling and zooming never leave these bounds.
constexpr double LogUpperLimit = 200000.0;
constexpr double LinearUpperLimit = 20000.0;
// Zooming in is refused once the range is this many cents or fewer.
constexpr double MinimumZoomCents = 5.0;
// Piano-key snapping applies to range ends inside this band.
constexpr double SnapLow = 16.0;
constexpr double SnapHigh = 18000.0;
} // namespace LinLogLimits

LinLogConverter::LinLogConverter()
{
    setRange(16.0, 4186.0, false);
    changed_ = true;
}

LinLogConverter::LinLogConverter(const LinLogConverter& other) = default;
LinLogConverter& LinLogConverter::operator=(const LinLogConverter& other) = default;
LinLogConverter::~LinLogConverter() = default;

double LinLogConverter::scaled(double value) const
{
    if (scaleMode_ == 0)
        return value;
    return value > 0.0 ? std::log2(value * inverseReference_) : 0.0;
}

double LinLogConverter::unscaled(double s) const
{
    return scaleMode_ == 0 ? s : reference_ * std::exp2(s);
}

double LinLogConverter::valueAtUnflipped(double pixel, double centrePixel) const
{
    return unscaled((pixel - centrePixel) * unitsPerPixel_ + scaledCentre_);
}

int LinLogConverter::toPixel(double value) const
{
    const double p = (scaled(value) - scaledCentre_) * pixelsPerUnit_ + pixelCentre_;
    return saturatingRound<int>(p);
}

double LinLogConverter::toPixelExact(double value) const
{
    const double p = (scaled(value) - scaledCentre_) * pixelsPerUnit_ + pixelCentre_;
    return flipped_ ? pixelEnd_ - p + pixelStart_ : p;
}

double LinLogConverter::toPixelFlipped(double value) const
{
    const double p = (scaled(value) - scaledCentre_) * pixelsPerUnit_ + pixelCentre_;
    return pixelEnd_ - p + pixelStart_;
}

double LinLogConverter::toValue(double pixel) const
{
    return valueAtUnflipped(pixel, pixelCentre_);
}

double LinLogConverter::fromPixel(double pixel) const
{
    if (flipped_)
        return unscaled((pixelEnd_ - std::trunc(pixel) + pixelStart_ - pixelCentre_) * unitsPerPixel_ + scaledCentre_);
    return valueAtUnflipped(pixel, pixelCentre_);
}

double LinLogConverter::fromFlippedPixel(int pixel) const
{
    return unscaled((pixelEnd_ - pixel + pixelStart_ - pixelCentre_) * unitsPerPixel_ + scaledCentre_);
}

void LinLogConverter::recomputeDerived()
{
    scaledCentre_ = (scaledMin_ + scaledMax_) * 0.5;
    scaledSpan_ = scaledMax_ - scaledMin_;
    pixelsPerUnit_ = pixelExtent_ / scaledSpan_;
    unitsPerPixel_ = scaledSpan_ / pixelExtent_;
}

void LinLogConverter::setRange(double min, double max, bool adjust)
{
    if (!std::isfinite(min))
        min = 0.0;
    if (!std::isfinite(max))
        max = 0.0;
    if (scaleMode_ != 0) {
        if (min < 1.0)
            min = 1.0;
        if (max < 1.0)
            max = 1.0;
    }
    if (orderRange_ && min > max)
        std::swap(min, max);
    if (std::fabs(max - min) < 1.0)
        max = min + 1.0;
    requiredMin_ = min;
    requiredMax_ = max;
    adjustPianoKeys_ = adjust;

    if (adjust) {
        const auto t = FrequencyConverter::instance().tables();
        if (min >= LinLogLimits::SnapLow && min <= LinLogLimits::SnapHigh) {
            const int g = t->keyGridPosition[t->noteIndexOf(min, false)];
            min = t->keyBoundaryFrequency[g + 1];
        }
        if (max >= LinLogLimits::SnapLow && max <= LinLogLimits::SnapHigh) {
            const int g = t->keyGridPosition[t->noteIndexOf(max, false)];
            if (g < FrequencyConverter::KeyBoundaryCount - 4)
                max = t->keyBoundaryFrequency[g + 4 + 1];
        }
    }

    reference_ = min;
    inverseReference_ = 1.0 / min;
    if (scaleMode_ != 0) {
        scaledMin_ = min > 0.0 ? std::log2(min * inverseReference_) : 0.0;
        scaledMax_ = max > 0.0 ? std::log2(max * inverseReference_) : 0.0;
    } else {
        scaledMin_ = min;
        scaledMax_ = max;
    }
    changed_ = true;
    recomputeDerived();
}

void LinLogConverter::setScaleMode(int mode, bool reapply)
{
    if (mode == scaleMode_)
        return;
    scaleMode_ = mode;
    changed_ = true;
    if (reapply)
        setRange(requiredMin_, requiredMax_, true);
}

void LinLogConverter::setViewExtent(int pixels)
{
    if (scaledSpan_ <= 0.0)
        scaledSpan_ = 1.0;
    pixelExtent_ = pixels > 1 ? pixels : 1;
    pixelStart_ = 0.0;
    pixelEnd_ = pixelExtent_;
    pixelCentre_ = pixelExtent_ / 2.0;
    unitsPerPixel_ = scaledSpan_ / pixelExtent_;
    pixelsPerUnit_ = pixelExtent_ / scaledSpan_;
}

void LinLogConverter::assignKeepingView(const LinLogConverter& other)
{
    if (other.pixelExtent_ == pixelExtent_ && other.flipped_ == flipped_) {
        *this = other;
        return;
    }
    const int formerExtent = static_cast<int>(pixelExtent_);
    const bool formerFlipped = flipped_;
    *this = other;
    setViewExtent(formerExtent);
    flipped_ = formerFlipped;
}

bool LinLogConverter::scrollByPixels(double dx)
{
    const double shiftedCentre = pixelCentre_ + dx;
    double lo = valueAtUnflipped(0.0, shiftedCentre);
    double hi = valueAtUnflipped(pixelExtent_, shiftedCentre);
    if (scaleMode_ != 0) {
        if (lo < 1.0) {
            lo = 1.0;
            hi = std::exp2(scaledSpan_);
        } else if (hi > LinLogLimits::LogUpperLimit) {
            hi = LinLogLimits::LogUpperLimit;
            lo = LinLogLimits::LogUpperLimit / std::exp2(scaledSpan_);
        }
    } else {
        if (lo < 1.0) {
            lo = 1.0;
            hi = std::min(scaledSpan_ + 1.0, LinLogLimits::LinearUpperLimit);
        } else if (hi > LinLogLimits::LinearUpperLimit) {
            hi = LinLogLimits::LinearUpperLimit;
            lo = std::max(LinLogLimits::LinearUpperLimit - scaledSpan_, 1.0);
        }
    }
    setRange(lo, hi, false);
    return true;
}

bool LinLogConverter::zoomAt(double a, double anchorValue, double c, bool allowClamp)
{
    const double e = pixelExtent_;
    double lo = valueAtUnflipped(a - a / c, pixelCentre_);
    double hi = valueAtUnflipped(a + (e - a) / c, pixelCentre_);
    if (lo < 1.0) {
        hi = hi + (1.0 - lo);
        lo = 1.0;
    }
    if (hi > LinLogLimits::LogUpperLimit) {
        if (!allowClamp)
            return false;
        hi = LinLogLimits::LogUpperLimit;
    }
    if (!(lo < hi))
        return false;
    if (c >= 1.0 && lo > 0.0 && hi > 0.0 && 1200.0 * std::log2(hi / lo) <= LinLogLimits::MinimumZoomCents)
        return false;
    setRange(lo, hi, false);
    if (anchorValue != 0.0) {
        const double d = std::trunc(toPixel(anchorValue) - a);
        if (d != 0.0)
            pixelCentre_ -= d;
    }
    return true;
}

int LinLogConverter::naturalListPositionOfMin() const
{
    return FrequencyConverter::instance().naturalNoteListPosition(requiredMin_);
}

int LinLogConverter::naturalListPositionOfMax() const
{
    return FrequencyConverter::instance().naturalNoteListPosition(requiredMax_);
}

std::wstring LinLogConverter::contentDescription() const
{
    FrequencyConverter& notes = FrequencyConverter::instance();
    const std::wstring low = notes.noteNameWide(notes.noteIndexOf(requiredMin_, false));
    const std::wstring high = notes.noteNameWide(notes.noteIndexOf(requiredMax_, false));
    const int lowHz = saturatingCast<int>(requiredMin_ + 0.5);
    const int highHz = saturatingCast<int>(requiredMax_ + 0.5);
    const wchar_t* mode = scaleMode_ == 0 ? L"lin" : L"log";
    std::wstring text;
    if (StringTable* table = StringTable::instance())
        table->format(70, text, low.c_str(), high.c_str(), lowHz, highHz, mode);
    else
        text = formatWide(L"%s-%s / %i-%i Hz; %s", low.c_str(), high.c_str(), lowHz, highHz, mode);
    return text;
}

namespace LinLogConverterXml {

using XmlFieldTable::Field;
using XmlFieldTable::Read;

// What the element holds; the converter applies it as a whole through setRange.
struct Stored
{
    int32_t scaleMode = 1;
    double requiredMin = 0.0;
    double requiredMax = 0.0;
    bool adjustPianoKeys = false;
};

// adjustPianoKeys has its own reader: only "true" is true, an empty value too is false.
const Field<Stored> Fields[] = {
    {L"scaleMode", &Stored::scaleMode, Read::IfValue},
    {L"requiredMin", &Stored::requiredMin},
    {L"requiredMax", &Stored::requiredMax},
    {L"adjustPianoKeys", &Stored::adjustPianoKeys, Read::WriteOnly},
};

} // namespace LinLogConverterXml

void LinLogConverter::readFromNode(AdvXMLParser::Element* node)
{
    LinLogConverterXml::Stored stored{scaleMode_, requiredMin_, requiredMax_, adjustPianoKeys_};
    XmlFieldTable::readFields(node, stored, LinLogConverterXml::Fields);
    // Any number but 0 is the logarithmic scale.
    const int mode = stored.scaleMode != 0 ? 1 : 0;
    if (stored.scaleMode != scaleMode_ && mode != scaleMode_) {
        scaleMode_ = mode;
        changed_ = true;
    }
    requiredMin_ = stored.requiredMin;
    requiredMax_ = stored.requiredMax;
    std::wstring text;
    if (XmlFieldRules::attributeText(node, L"adjustPianoKeys", text))
        adjustPianoKeys_ = text == L"true";
    setRange(requiredMin_, requiredMax_, adjustPianoKeys_);
}

void LinLogConverter::writeToNode(AdvXMLParser::Element* node)
{
    const LinLogConverterXml::Stored stored{scaleMode_, requiredMin_, requiredMax_, adjustPianoKeys_};
    XmlFieldTable::writeFields(node, stored, LinLogConverterXml::Fields);
}
