/*
 * Turns a colour gradient, given as a list of positioned stops or as a generated rainbow, into a
 * packed lookup table, and supports editing the stops and keeping them as XML. Colours are packed
 * with red in the lowest byte, then green, then blue, with alpha on top. fillTable drives the
 * fill: it sorts the stops, and stopFill turns neighbouring pairs into segments that colorAt reads
 * for each entry. Editing methods change only the stops, so colorAt follows an edit after the next
 * stop-based fillTable. selectedStop points into the stop list, so whatever empties or replaces
 * the list must reset it.
 */
#include "options-gui/ColorGradient.h"

#include "foundation/Log.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlWriter.h"
#include "options/XmlFieldTable.h"

#include <QString>

#include <algorithm>
#include <cmath>

namespace ColorGradientMath {

constexpr double Pi = 3.14159265358979323846;

// Integer nearest to v, halves away from zero.
int nearest(double v)
{
    return static_cast<int>(std::lround(v));
}

// A channel fraction as a byte: the whole part of value x 255 + 0.5, kept inside 0..255 so that
// an out-of-range stop colour cannot spill into the neighbouring channel.
uint32_t channelByte(double value)
{
    const double v = value * 255.0 + 0.5;
    // Written as a negated comparison so that NaN also ends at 0; converting NaN to an integer
    // would be undefined. A value of 0.5 gives 128.0 and so the byte 128.
    if (!(v > 0.0))
        return 0;
    if (v >= 255.0)
        return 255;
    return static_cast<uint32_t>(v);
}

uint32_t byteOf(uint32_t packed, int shift)
{
    return (packed >> shift) & 0xFF;
}

// Blends from one packed colour to another at t (each channel as a fraction of 255).
uint32_t blend(uint32_t from, uint32_t to, double t)
{
    // The three passes handle red, green and blue; the top byte stays 0 and callers add the alpha.
    // From 0 to 255 at t = 0.25 a channel gives 63.75 + 0.5, so 64.
    uint32_t result = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const double a = byteOf(from, shift) / 255.0;
        const double b = byteOf(to, shift) / 255.0;
        result |= channelByte(a + (b - a) * t) << shift;
    }
    return result;
}

uint32_t withAlpha(uint32_t rgb, uint32_t alpha)
{
    // Clears the old alpha first, because OR-ing onto it would mix both values. Only the low eight
    // bits of alpha survive the shift, so callers keep it within 0..255.
    return (rgb & 0x00FFFFFFu) | (alpha << 24);
}

} // namespace ColorGradientMath

// Takes three squared sine waves a third of a period apart, one for each channel, so brightness
// moves smoothly from one channel to the next. The colour repeats whenever x grows by 1. At x = 0
// the fractions are 1, 0.25 and 0.25, a light red; at x = 0.5 they are 0, 0.75 and 0.75.
QColor sinebowColor(double x)
{
    const double y = -(x + 0.5);
    auto channel = [](double v) {
        const double s = std::sin(ColorGradientMath::Pi * v);
        return std::clamp(s * s, 0.0, 1.0);
    };
    return QColor::fromRgbF(float(channel(y)), float(channel(y + 1.0 / 3.0)), float(channel(y + 2.0 / 3.0)), 1.0f);
}

// ---- ColorGradientTable

ColorGradientTable::ColorGradientTable(int tableEntries, int fadeoutEntries)
    : numTableEntries(tableEntries)
    , numFadeoutEntries(fadeoutEntries)
{
}

// Afterwards 0 <= numFadeoutEntries <= numTableEntries <= MaxEntries holds, which the fill loops
// rely on for their indices. The table count is corrected first because the fade count is checked
// against it: (-5, 10) ends as (0, 0) and (100, 150) as (100, 100). The colors vector is not
// resized here; the next fill does that.
void ColorGradientTable::setNumEntries(int tableEntries, int fadeoutEntries)
{
    if (tableEntries < 0) {
        logError(QStringLiteral("ColorGradientTable::setNumEntries: Invalid numTableEntries (%1), setting to 0").arg(tableEntries));
        tableEntries = 0;
    } else if (tableEntries > MaxEntries) {
        logError(QStringLiteral("ColorGradientTable::setNumEntries: numTableEntries too large (%1), clamping to 100000").arg(tableEntries));
        tableEntries = MaxEntries;
    }
    if (fadeoutEntries < 0) {
        logError(QStringLiteral("ColorGradientTable::setNumEntries: Invalid numFadeoutEntries (%1), setting to 0").arg(fadeoutEntries));
        fadeoutEntries = 0;
    } else if (fadeoutEntries > tableEntries) {
        logError(QStringLiteral("ColorGradientTable::setNumEntries: numFadeoutEntries (%1) > numTableEntries (%2), clamping")
                     .arg(fadeoutEntries)
                     .arg(tableEntries));
        fadeoutEntries = tableEntries;
    }
    numTableEntries = tableEntries;
    numFadeoutEntries = fadeoutEntries;
}

// Raises each channel fraction to the given power. With a positive power 0 and 255 stay put, while
// a power above 1 darkens the values between: 128 at power 2 becomes 64. The fade region is
// included.
void ColorGradientTable::applyGamma(double power)
{
    // The counts can change without a refill, so the loop stops at whichever of the count and the
    // vector is shorter.
    const int n = std::min<int>(numTableEntries, static_cast<int>(colors.size()));
    for (int i = 0; i < n; ++i) {
        const uint32_t c = colors[i];
        QColor q;
        q.setRedF(float(std::pow(ColorGradientMath::byteOf(c, 0) / 255.0, power)));
        q.setGreenF(float(std::pow(ColorGradientMath::byteOf(c, 8) / 255.0, power)));
        q.setBlueF(float(std::pow(ColorGradientMath::byteOf(c, 16) / 255.0, power)));
        colors[i] = uint32_t(q.red()) | (uint32_t(q.green()) << 8) | (uint32_t(q.blue()) << 16);
    }
}

// ---- stops

void GradientStop::setColor(uint32_t packed)
{
    // Bits above the blue byte are ignored. 65535 sets red and green to 1 and blue to 0, which is
    // yellow.
    r = float(ColorGradientMath::byteOf(packed, 0) / 255.0);
    g = float(ColorGradientMath::byteOf(packed, 8) / 255.0);
    b = float(ColorGradientMath::byteOf(packed, 16) / 255.0);
}

uint32_t packColor(float r, float g, float b)
{
    // Reverses GradientStop::setColor: a byte turned into a fraction there comes back as the same
    // byte here. The alpha byte is 0.
    return ColorGradientMath::channelByte(r) | (ColorGradientMath::channelByte(g) << 8) | (ColorGradientMath::channelByte(b) << 16);
}

// ---- ColorGradientModel

ColorGradientModel::ColorGradientModel(bool withDefault)
{
    if (withDefault)
        loadDefault();
}

ColorGradientModel::ColorGradientModel(const ColorGradientModel& other)
    : LoadableFromXML(other)
{
    *this = other;
}

ColorGradientModel& ColorGradientModel::operator=(const ColorGradientModel& other)
{
    if (this == &other)
        return *this;
    stops = other.stops;
    segments = other.segments;
    readOnly = other.readOnly;
    isDefault = other.isDefault;
    interpolation = other.interpolation;
    linkedColors = other.linkedColors;
    useGenerator = other.useGenerator;
    generator = other.generator;
    gamma = other.gamma;
    offset = other.offset;
    range = other.range;
    // The other model's pointer refers to a stop in its own list, so copying it would let edits
    // here reach into that model. The saved end colour belongs to a drag in progress and is
    // dropped with the selection.
    selectedStop = nullptr;
    hasSavedEndColor = false;
    return *this;
}

ColorGradientModel::~ColorGradientModel() = default;

// Colours are decimal packed values with red lowest, so 16711680 is blue, 65280 green, 65535
// yellow, 33023 orange and 255 red. From 0.03125 on, each position is twice the one before, which
// gives the low end of the range the finest colour steps.
const wchar_t* ColorGradientModel::defaultGradientText()
{
    return L"<ColorGradient readOnly=\"true\" isDefault=\"true\">"
           L"<Sliders>"
           L"<Slider pos=\"0.0\" color=\"0\"/>"
           L"<Slider pos=\"0.03125\" color=\"0\"/>"
           L"<Slider pos=\"0.0625\" color=\"16711680\"/>"
           L"<Slider pos=\"0.125\" color=\"65280\"/>"
           L"<Slider pos=\"0.25\" color=\"65535\"/>"
           L"<Slider pos=\"0.5\" color=\"33023\"/>"
           L"<Slider pos=\"1.0\" color=\"255\"/>"
           L"</Sliders>"
           L"</ColorGradient>";
}

void ColorGradientModel::loadDefault()
{
    try {
        loadFromString(defaultGradientText(), nullptr, 0);
    } catch (const std::exception& error) {
        // The text is ours; a failure here means a broken build, and the model stays empty.
        logError(QStringLiteral("ColorGradientModel: the built-in gradient could not be read: %1").arg(QString::fromUtf8(error.what())));
    }
}

// Assigning a fresh model resets gamma, the generator settings and the linked colours along with
// the stops, and drops the selection.
void ColorGradientModel::setDefaults()
{
    *this = ColorGradientModel(true);
}

// Resets the stops and what depends on them, plus the interpolation. Gamma, the flags, the
// generator settings and the linked colours keep their values.
void ColorGradientModel::clear()
{
    stops.clear();
    segments.clear();
    selectedStop = nullptr;
    hasSavedEndColor = false;
    interpolation = Linear;
}

void ColorGradientModel::sortStops()
{
    // Sorting a list relinks its nodes without moving them, so selectedStop and other pointers to
    // stops stay valid. Stability keeps two stops at one position in their order, which decides
    // the colour on each side of a hard edge.
    stops.sort([](const GradientStop& a, const GradientStop& b) { return a.pos < b.pos; }); // stable
}

void ColorGradientModel::setInterpolation(int mode)
{
    // A mode outside the range is ignored and the current one stays.
    if (mode >= NearestStop && mode <= Cosine)
        interpolation = mode;
}

// Reads the segments of the last stop-based fill, not the stops, and returns 0 when there are none
// or x lies before the first. With the default gradient, x = 0.1875 is halfway between green at
// 0.125 and yellow at 0.25, so red becomes 128 and green stays 255.
uint32_t ColorGradientModel::colorAt(double x) const
{
    const GradientSegment* segment = nullptr;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const GradientSegment& s = segments[i];
        // An x exactly on a shared stop belongs to the segment on its left, with t = 1. The last
        // segment has no upper limit; beyond its end t exceeds 1 and channelByte limits the
        // result.
        if (x >= s.start && (i + 1 == segments.size() || x <= segments[i + 1].start)) {
            segment = &s;
            break;
        }
    }
    if (!segment)
        return 0;
    // A segment of zero width (two stops at one position) has no inside: take its start colour.
    const double t = std::isfinite(segment->invWidth) ? (x - segment->start) * segment->invWidth : 0.0;
    double r, g, b;
    if (interpolation == NearestStop) {
        const bool first = t < 0.5;
        r = first ? segment->r0 : segment->r1;
        g = first ? segment->g0 : segment->g1;
        b = first ? segment->b0 : segment->b1;
    } else if (interpolation == Cosine) {
        // In single precision like the channels: the midpoint then lands on 0.5 or just above,
        // so it rounds to 128 as the linear rule does.
        const float u = (1.0f - std::cos(float(t) * float(ColorGradientMath::Pi))) / 2.0f;
        r = segment->r0 * (1.0 - u) + segment->r1 * u;
        g = segment->g0 * (1.0 - u) + segment->g1 * u;
        b = segment->b0 * (1.0 - u) + segment->b1 * u;
    } else {
        r = segment->r0 + segment->dr * t;
        g = segment->g0 + segment->dg * t;
        b = segment->b0 + segment->db * t;
    }
    return ColorGradientMath::channelByte(r) | (ColorGradientMath::channelByte(g) << 8) | (ColorGradientMath::channelByte(b) << 16);
}

// Expects sorted stops and an empty segment list, which fillTable sees to. The seven default stops
// give six segments; a single stop gives none, so colorAt then answers 0.
void ColorGradientModel::stopFill(ColorGradientTable& table, uint32_t fadeColor)
{
    for (auto it = stops.begin(); it != stops.end(); ++it) {
        const auto next = std::next(it);
        if (next == stops.end())
            break;
        GradientSegment s;
        s.start = it->pos;
        s.end = next->pos;
        // Two stops at one position make this infinite; colorAt tests for that before it
        // multiplies.
        s.invWidth = 1.0 / (s.end - s.start);
        s.r0 = it->r;
        s.g0 = it->g;
        s.b0 = it->b;
        s.r1 = next->r;
        s.g1 = next->g;
        s.b1 = next->b;
        s.dr = s.r1 - s.r0;
        s.dg = s.g1 - s.g0;
        s.db = s.b1 - s.b0;
        segments.push_back(s);
    }

    const int n = table.numTableEntries;
    const int f = table.numFadeoutEntries;
    table.colors.assign(std::size_t(std::max(n, 0)), 0u);
    // The colour region follows the fade region. Dividing by count means position 1 itself is not
    // sampled: with 256 entries and 56 for fading, the last of the 200 positions is 199 / 200 =
    // 0.995.
    const int count = n - f;
    for (int i = 0; i < count; ++i)
        table.colors[f + i] = ColorGradientMath::withAlpha(colorAt(double(i) / count), 0xFF);

    // In the blending modes the fade region is the plain opaque fade colour. Only NearestStop goes
    // on to the ramp below.
    if (interpolation != NearestStop) {
        for (int i = 0; i < f; ++i)
            table.colors[i] = ColorGradientMath::withAlpha(fadeColor, 0xFF);
        return;
    }
    // Without stops there is nothing to blend towards; the fade region keeps the fade colour.
    const uint32_t target = stops.empty() ? fadeColor : packColor(stops.front().r, stops.front().g, stops.front().b);
    // Colour and alpha rise together from the fade colour towards the first stop. With f = 4, t is
    // 0, 0.25, 0.5 and 0.75 and alpha is 0, 64, 128 and 191; full opacity is left to the entry
    // after the region.
    for (int i = 0; i < f; ++i) {
        const double t = double(i) / f;
        table.colors[i] = ColorGradientMath::withAlpha(ColorGradientMath::blend(fadeColor, target, t),
                                                       uint32_t(ColorGradientMath::nearest(t * 255.0)));
    }
}

void ColorGradientModel::generatorFill(ColorGradientTable& table, uint32_t fadeColor)
{
    const int n = table.numTableEntries;
    const int f = table.numFadeoutEntries;
    table.colors.assign(std::size_t(std::max(n, 0)), 0u);
    const int count = n - f;
    if (generator == 0) {
        // Spreads the hues so that the first entry gets offset and the last offset + range. With
        // five entries, offset 0 and range 1, h is 0, 0.25, 0.5, 0.75 and 1, which wraps to 0. A
        // single entry has no spacing and takes the centre, 0.5 here.
        const double step = count - 1 != 0 ? ((offset + range) - offset) / (count - 1) : 0.0;
        const double centre = (offset + range + offset) * 0.5;
        for (int i = 0; i < count; ++i) {
            double h = (i - (count - 1) * 0.5) * step + centre;
            // fmod keeps the sign of its argument, so a negative hue is raised by one turn first.
            if (h < 0.0)
                h += 1.0;
            h = std::fmod(h, 1.0);
            const QColor c = sinebowColor(h);
            table.colors[f + i] = uint32_t(c.red()) | (uint32_t(c.green()) << 8) | (uint32_t(c.blue()) << 16);
        }
    }
    // When the fade region is the whole table there is no colour F to blend to: keep the fade colour.
    const uint32_t target = f < n ? table.colors[f] : fadeColor;
    for (int i = 0; i < f; ++i) {
        const double t = double(i) / f;
        table.colors[i] = ColorGradientMath::withAlpha(ColorGradientMath::blend(fadeColor, target, t),
                                                       uint32_t(ColorGradientMath::nearest(t * 255.0)));
    }
}

void ColorGradientModel::fillTable(ColorGradientTable& table, uint32_t fadeColor, double alphaFraction)
{
    // The counts are public fields: bring them into range before they size and index the table.
    table.setNumEntries(table.numTableEntries, table.numFadeoutEntries);
    // NaN fails the comparison and becomes 0, so it gives no ramp.
    alphaFraction = alphaFraction > 0.0 ? std::min(alphaFraction, 1.0) : 0.0;
    if (useGenerator) {
        generatorFill(table, fadeColor);
    } else {
        // The segments are appended to, so old ones must go first, and the stops must be in order
        // before they are paired.
        segments.clear();
        sortStops();
        stopFill(table, fadeColor);
    }
    if (gamma != 1.0)
        table.applyGamma(gamma);
    // Comes after the gamma step because applyGamma repacks the colour bytes alone and would
    // discard this alpha. It replaces any alpha set by the fill: 200 entries at a fraction of 0.1
    // give a ramp of 20, with alpha 0 at entry 0, 128 at entry 10 and 242 at entry 19. A ramp of 0
    // skips the loop and with it the division.
    const int ramp = ColorGradientMath::nearest(double(table.colors.size()) * alphaFraction);
    for (int i = 0; i < ramp && i < int(table.colors.size()); ++i)
        table.colors[i] = ColorGradientMath::withAlpha(table.colors[i], uint32_t(ColorGradientMath::nearest(double(i) / ramp * 255.0)));
}

void ColorGradientModel::distributeStopsEvenly()
{
    const std::size_t n = stops.size();
    if (n < 2)
        return;
    sortStops();
    std::size_t k = 0;
    for (GradientStop& s : stops) {
        // Stops exactly at 0 or 1 are pinned, but they still count in k. Five stops with pinned
        // ends therefore land on 0, 0.25, 0.5, 0.75 and 1.
        if (s.pos != 0.0f && s.pos != 1.0f)
            s.pos = float(double(k) / double(n - 1));
        ++k;
    }
}

void ColorGradientModel::reverseColors()
{
    // Works from a copy because past the middle the loop needs colours it has already overwritten.
    // Positions and the selection stay where they are; only the colours swap, in list order.
    std::vector<GradientStop> colours(stops.begin(), stops.end());
    auto source = colours.rbegin();
    for (GradientStop& s : stops) {
        s.r = source->r;
        s.g = source->g;
        s.b = source->b;
        ++source;
    }
}

void ColorGradientModel::setStopsFromTable(const ColorGradientTable& table, int count)
{
    stops.clear();
    selectedStop = nullptr;
    if (count <= 0)
        return;
    const int w = table.numTableEntries - table.numFadeoutEntries;
    const double step = double(w) / count;
    const int last = int(table.colors.size()) - 1;
    for (int i = 0; i < count; ++i) {
        GradientStop s;
        // One stop alone has no spacing; it goes to the start.
        s.pos = count > 1 ? float(double(i) / (count - 1)) : 0.0f;
        if (last >= 0) {
            // The clamp keeps the index inside the vector even when its size does not match the
            // counts. With 256 entries, no fade region and four stops, the entries read are 0, 64,
            // 128 and 192.
            const int entry = std::clamp(ColorGradientMath::nearest((i - count / 2.0) * step + w / 2.0), 0, last);
            s.setColor(table.colors[std::size_t(entry)]);
        }
        stops.push_back(s);
    }
}

GradientStop* ColorGradientModel::stopAt(const QPoint& point)
{
    if (useGenerator)
        return nullptr;
    GradientStop* best = nullptr;
    int bestDistance = 1000;
    for (GradientStop& s : stops) {
        if (!s.handleRect.contains(point))
            continue;
        // Where handles overlap, the one whose centre is vertically nearest wins; on a tie the
        // earlier stop in the list is kept.
        const int distance = std::abs(point.y() - s.handleCenterY);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = &s;
        }
    }
    return best;
}

// A hit is returned without selecting it, whereas a new stop becomes the selection. The new stop
// takes the colour the gradient has at that position, as of the last stop-based fill, and stands
// at the end of the list until the next sort.
GradientStop* ColorGradientModel::pickOrInsertStop(double position, const QPoint& point)
{
    if (useGenerator)
        return nullptr;
    if (GradientStop* hit = stopAt(point))
        return hit;
    GradientStop s;
    s.pos = float(position);
    s.setColor(colorAt(position));
    stops.push_back(s);
    selectedStop = &stops.back();
    return selectedStop;
}

void ColorGradientModel::removeSelectedStop()
{
    // Stops at exactly 0 and 1 anchor the gradient and cannot be removed.
    if (!selectedStop || selectedStop->pos == 0.0f || selectedStop->pos == 1.0f)
        return;
    for (auto it = stops.begin(); it != stops.end(); ++it) {
        if (&*it == selectedStop) {
            const auto next = stops.erase(it);
            selectedStop = next == stops.end() ? nullptr : &*next;
            return;
        }
    }
    selectedStop = nullptr;
}

// Moves the selected stop, merging it into an end stop when it leaves the range and splitting it
// off again when it returns. Dragging a stop from 0.4 to -0.1 gives the front stop its colour and
// removes it; moving on to 0.2 creates a stop there with the dragged colour, and the front gets
// its old colour back.
void ColorGradientModel::dragSelectedStop(double x)
{
    if (!selectedStop)
        return;
    GradientStop* dragged = selectedStop;
    if (dragged->pos == 0.0f || dragged->pos == 1.0f) {
        if (x <= 0.0 || x >= 1.0)
            return;
        // Copied before the end colour is restored, so the copy carries the dragged colour away
        // while the end stop stays in place.
        GradientStop copy = *dragged;
        copy.pos = float(x);
        if (hasSavedEndColor) {
            dragged->r = savedEndColor[0];
            dragged->g = savedEndColor[1];
            dragged->b = savedEndColor[2];
            hasSavedEndColor = false;
        }
        stops.push_back(copy);
        selectedStop = &stops.back();
        return;
    }
    if (x <= 0.0 || x >= 1.0) {
        // New stops are appended at the back, so front and back are the end stops only after
        // sorting.
        sortStops();
        GradientStop& end = x <= 0.0 ? stops.front() : stops.back();
        if (&end == dragged)
            return; // the only stop on that side; nothing to merge into
        if (!hasSavedEndColor) {
            savedEndColor[0] = end.r;
            savedEndColor[1] = end.g;
            savedEndColor[2] = end.b;
            hasSavedEndColor = true;
        }
        end.r = dragged->r;
        end.g = dragged->g;
        end.b = dragged->b;
        // Matches by address, since another stop may have the same position and colour. The colour
        // must be copied out before this, as dragged is dangling afterwards.
        stops.remove_if([dragged](const GradientStop& s) { return &s == dragged; });
        selectedStop = &end;
        return;
    }
    dragged->pos = float(x);
}

void ColorGradientModel::endDrag()
{
    // Makes a merge into an end stop final. If the saved colour survived, a later drag of an end
    // stop would bring it back.
    hasSavedEndColor = false;
}

// ---- XML form

namespace ColorGradientXml {

using XmlFieldTable::Field;
using XmlFieldTable::Read;

bool gammaSet(const ColorGradientModel& model)
{
    // 1 is the neutral power, at which fillTable skips the gamma step as well.
    return model.gamma != 1.0;
}

bool generated(const ColorGradientModel& model)
{
    return model.useGenerator;
}

// interpolateColors and generator have their own readers below.
const Field<ColorGradientModel> Fields[] = {
    {L"readOnly", &ColorGradientModel::readOnly},
    {L"isDefault", &ColorGradientModel::isDefault},
    {L"interpolateColors", &ColorGradientModel::interpolation, Read::WriteOnly},
    {L"gamma", &ColorGradientModel::gamma, Read::Plain, 0, 0, 0, 0, gammaSet},
    {L"useGenerator", &ColorGradientModel::useGenerator, Read::Plain, 0, 0, 0, 0, generated},
    {L"generator", &ColorGradientModel::generator, Read::WriteOnly, 0, 0, 0, 0, generated},
    {L"offset", &ColorGradientModel::offset, Read::Plain, 0, 0, 0, 0, generated},
    {L"range", &ColorGradientModel::range, Read::Plain, 0, 0, 0, 0, generated},
};

// Element "Slider" in the child "Sliders". A packed "color" read in place of r, g and b is
// never written.
const Field<GradientStop> StopFields[] = {
    {L"pos", &GradientStop::pos},
    {L"r", &GradientStop::r},
    {L"g", &GradientStop::g},
    {L"b", &GradientStop::b},
};

} // namespace ColorGradientXml

// A null node leaves the model untouched. Otherwise the old stops go first, so that reading twice
// does not add them up, and gaps at either end are filled, so at least two stops remain.
void ColorGradientModel::readFromNode(AdvXMLParser::Element* node)
{
    using namespace XmlFieldRules;
    if (!node || node->isNull())
        return;
    clear();

    XmlFieldTable::readItems<GradientStop>(node->findChildElement(L"Sliders"), L"Slider", ColorGradientXml::StopFields,
                                           [this](AdvXMLParser::Element* element, GradientStop& stop) {
                                               std::wstring packed;
                                               // A packed colour sets all three channels, replacing
                                               // whatever the stop held for r, g and b.
                                               if (attributeText(element, L"color", packed))
                                                   stop.setColor(uint32_t(parseInt(packed)));
                                               stops.push_back(stop);
                                           });

    XmlFieldTable::readFields(node, *this, ColorGradientXml::Fields);

    std::wstring text;
    if (attributeText(node, L"interpolateColors", text)) {
        if (text == L"true") {
            interpolation = Linear;
        } else {
            const int32_t value = parseInt(text);
            // A negative number means Linear. A number that is neither NearestStop nor Cosine is
            // kept as it is, and colorAt draws it with the linear rule.
            interpolation = value < 0 ? Linear : value;
        }
    } else if (!overlayActive()) {
        interpolation = Linear;
    }

    // clear leaves the generator alone, so while an overlay is active a missing attribute keeps
    // the current one; otherwise it falls back to 0. Negative numbers also become 0.
    if (attributeText(node, L"generator", text))
        generator = std::max(parseInt(text), 0);
    else if (!overlayActive())
        generator = 0;

    sortStops();
    // Supplies the missing ends: one stop at 0.5 ends up between black at 0 and white at 1, and no
    // stops at all give a plain ramp from black to white. The front is filled first, so the list
    // has a stop when back() is called.
    if (stops.empty() || stops.front().pos != 0.0f) {
        GradientStop black;
        stops.push_front(black);
    }
    if (stops.back().pos != 1.0f) {
        GradientStop white;
        white.pos = 1.0f;
        white.r = white.g = white.b = 1.0f;
        stops.push_back(white);
    }

    linkedColors.readFromNode(node->findChildElement(L"LinkedColors"));
}

void ColorGradientModel::writeToNode(AdvXMLParser::Element* node)
{
    if (!node)
        return;
    // A model without stops gets no Sliders element; reading it back yields the ramp from black to
    // white.
    if (!stops.empty())
        XmlFieldTable::writeItems(node->addElement(L"Sliders"), L"Slider", stops, ColorGradientXml::StopFields);
    XmlFieldTable::writeFields(node, *this, ColorGradientXml::Fields);
    linkedColors.writeToNode(node->getOrAddElement(L"LinkedColors"));
}
