#include "options/FrequencyConverter.h"

#include "foundation/Log.h"
#include "options/LinLogConverter.h"
#include "options/XmlFieldTable.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

namespace FrequencyConverterTables {

// 2^(1/12), 2^(1/28), 2^(57/12) and 12 / ln 2 as the tables and the note search use them.
constexpr double SemitoneRatio = 1.0594630943592953;
constexpr double GridUnitRatio = 1.0250642119658746;
constexpr double ReferenceOffsetFactor = 26.908685288118864;
constexpr double SemitonesPerNatLog = 17.312340490667562;

// Lower edge of each pitch class's key zone on the 28-units-per-octave grid.
constexpr int GridOffset[12] = {-1, 2, 3, 6, 7, 11, 14, 15, 18, 19, 22, 23};
constexpr bool IsNatural[12] = {true, false, true, false, true, true, false, true, false, true, false, true};

const wchar_t* const GermanSharpUpper[12] = {L"C", L"Cis", L"D", L"Dis", L"E", L"F", L"Fis", L"G", L"Gis", L"A", L"Ais", L"H"};
const wchar_t* const GermanSharpLower[12] = {L"c", L"cis", L"d", L"dis", L"e", L"f", L"fis", L"g", L"gis", L"a", L"ais", L"h"};
const wchar_t* const GermanFlatUpper[12] = {L"C", L"Des", L"D", L"Es", L"E", L"F", L"Ges", L"G", L"As", L"A", L"B", L"H"};
const wchar_t* const GermanFlatLower[12] = {L"c", L"des", L"d", L"es", L"e", L"f", L"ges", L"g", L"as", L"a", L"b", L"h"};
const wchar_t* const EnglishNaturals[12] = {L"C", L"C", L"D", L"D", L"E", L"F", L"F", L"G", L"G", L"A", L"A", L"B"};
const wchar_t* const PianoSharp[12] = {L"C", L"C#", L"D", L"D#", L"E", L"F", L"F#", L"G", L"G#", L"A", L"A#", L"B"};
const wchar_t* const PianoFlat[12] = {L"C", L"Db", L"D", L"Eb", L"E", L"F", L"Gb", L"G", L"Ab", L"A", L"Bb", L"B"};
const wchar_t* const SolfegeNaturals[12] = {L"do", L"do", L"re", L"re", L"mi", L"fa", L"fa", L"sol", L"sol", L"la", L"la", L"si"};

constexpr wchar_t SharpSign = L'\u266F';
constexpr wchar_t FlatSign = L'\u266D';

// Letter part for notations 1 and 3: a black key is the natural below with a sharp sign, or
// the natural above with a flat sign.
std::wstring signedLetter(const wchar_t* const naturals[12], int pc, bool sharp)
{
    if (IsNatural[pc])
        return naturals[pc];
    return sharp ? std::wstring(naturals[pc - 1]) + SharpSign : std::wstring(naturals[pc + 1]) + FlatSign;
}

std::wstring letterPart(int notation, int n, bool sharp)
{
    const int pc = n % 12;
    const int octave = n / 12;
    switch (notation) {
    case 0:
        if (octave <= 2)
            return sharp ? GermanSharpUpper[pc] : GermanFlatUpper[pc];
        return sharp ? GermanSharpLower[pc] : GermanFlatLower[pc];
    case 2:
        return sharp ? PianoSharp[pc] : PianoFlat[pc];
    case 3:
        return signedLetter(SolfegeNaturals, pc, sharp);
    default:
        return signedLetter(EnglishNaturals, pc, sharp);
    }
}

std::wstring octavePart(int notation, int n)
{
    const int octave = n / 12;
    switch (notation) {
    case 0:
        if (octave == 0)
            return L"2";
        if (octave == 1)
            return L"1";
        if (octave <= 3)
            return std::wstring();
        return std::to_wstring(octave - 3);
    case 2:
        return n >= 9 ? std::to_wstring(n - 8) : std::wstring();
    case 3:
        return std::to_wstring(octave - 1);
    default:
        return std::to_wstring(octave);
    }
}

// Rounds half away from zero, as the tables and cents texts expect.
long roundHalfAway(double v)
{
    return std::lround(v);
}

} // namespace FrequencyConverterTables

int FrequencyConverter::Tables::noteIndexOf(double f, bool naturalOnly) const
{
    if (!(f > 0.0))
        return 0;
    const double c = std::log(f * FrequencyConverterTables::ReferenceOffsetFactor / a1Freq) * FrequencyConverterTables::SemitonesPerNatLog;
    int d = 0;
    if (c >= 0.0) // a NaN fails this test as well and stays at note 0
        d = c >= NoteCount - 1 ? NoteCount - 1 : static_cast<int>(FrequencyConverterTables::roundHalfAway(c));
    if (naturalOnly && naturalIndex[d] == -1) {
        if (d == NoteCount - 1)
            d = NoteCount - 2;
        else if (std::fabs(f - noteFrequency(d + 1)) > std::fabs(f - noteFrequency(d - 1)))
            d = d - 1;
        else
            d = d + 1;
    }
    return std::max(d, 0);
}

double FrequencyConverter::Tables::noteFrequency(int n) const
{
    if (n >= 0 && n < NoteCount)
        return temperedFrequencies[n];
    return std::pow(2.0, (n - ReferenceNote) / 12.0) * a1Freq;
}

const std::wstring& FrequencyConverter::Tables::nameWide(int n) const
{
    n = std::clamp(n, 0, NoteCount - 1);
    return useSharpAccidental ? sharpNames[n] : flatNames[n];
}

const QString& FrequencyConverter::Tables::name(int n) const
{
    n = std::clamp(n, 0, NoteCount - 1);
    return useSharpAccidental ? sharpDisplayNames[n] : flatDisplayNames[n];
}

std::shared_ptr<const FrequencyConverter::Tables> FrequencyConverter::buildTables(double a1Freq, int notation, bool useSharpAccidental)
{
    auto t = std::make_shared<Tables>();
    t->a1Freq = a1Freq;
    t->notation = notation;
    t->useSharpAccidental = useSharpAccidental;

    // (1) frequencies and the keyboard grid
    for (int n = 0; n < NoteCount; ++n)
        t->temperedFrequencies[n] = std::pow(FrequencyConverterTables::SemitoneRatio, n - ReferenceNote) * a1Freq;
    t->lowestNoteFrequency = std::pow(FrequencyConverterTables::SemitoneRatio, -ReferenceNote) * a1Freq;
    for (int n = 0; n < NoteCount; ++n)
        t->keyGridPosition[n] = 28 * (n / 12) + FrequencyConverterTables::GridOffset[n % 12];
    for (int k = 0; k < KeyBoundaryCount - 1; ++k)
        t->keyBoundaryFrequency[k] = std::pow(FrequencyConverterTables::GridUnitRatio, k - 1) * t->lowestNoteFrequency;
    t->keyBoundaryFrequency[KeyBoundaryCount - 1] = 0.0;

    // (2) names, natural numbering and white-key centres
    int naturalCount = 0;
    for (int n = 0; n < NoteCount; ++n) {
        const std::wstring octave = FrequencyConverterTables::octavePart(notation, n);
        t->sharpNames[n] = FrequencyConverterTables::letterPart(notation, n, true) + octave;
        t->flatNames[n] = FrequencyConverterTables::letterPart(notation, n, false) + octave;
        if (FrequencyConverterTables::IsNatural[n % 12]) {
            t->naturalIndex[n] = naturalCount;
            t->whiteKeyCentre[naturalCount] = t->keyGridPosition[n] + 2;
            ++naturalCount;
        } else {
            t->naturalIndex[n] = -1;
        }
    }
    for (int n = 0; n < NoteCount; ++n) {
        t->sharpDisplayNames[n] = QString::fromStdWString(t->sharpNames[n]);
        t->flatDisplayNames[n] = QString::fromStdWString(t->flatNames[n]);
    }

    // (3) the note selector lists, highest note first
    t->noteList.reserve(NoteListTop + 1);
    for (int i = NoteListTop; i >= 0; --i) {
        t->noteList.push_back(i);
        if (t->naturalIndex[i] != -1)
            t->naturalNoteList.push_back(i);
    }
    return t;
}

FrequencyConverter::FrequencyConverter(double a1Freq)
    : a1Freq_(a1Freq)
{
    rebuildTables();
}

FrequencyConverter::~FrequencyConverter() = default;

FrequencyConverter& FrequencyConverter::instance()
{
    static FrequencyConverter converter(440.0);
    return converter;
}

FrequencyConverter& FrequencyConverter::defaultInstance()
{
    static FrequencyConverter converter(440.0);
    return converter;
}

std::shared_ptr<const FrequencyConverter::Tables> FrequencyConverter::tables() const
{
    std::lock_guard<std::mutex> lock(tablesMutex_);
    return tables_;
}

void FrequencyConverter::publish(std::shared_ptr<const Tables> next)
{
    std::shared_ptr<const Tables> previous;
    {
        std::lock_guard<std::mutex> lock(tablesMutex_);
        previous = std::move(tables_);
        tables_ = std::move(next);
    }
    // `previous` is released outside the lock; readers still holding it keep it alive.
}

void FrequencyConverter::setNotation(int n)
{
    if (n >= 0 && n <= 3)
        notation_.store(n, std::memory_order_relaxed);
}

void FrequencyConverter::rebuildTables()
{
    publish(buildTables(a1Freq(), notation(), useSharpAccidental()));
}

int FrequencyConverter::noteIndexOf(double frequency, bool naturalOnly) const
{
    return tables()->noteIndexOf(frequency, naturalOnly);
}

double FrequencyConverter::temperedFrequency(double frequency) const
{
    const auto t = tables();
    return t->temperedFrequencies[t->noteIndexOf(frequency, false)];
}

double FrequencyConverter::noteFrequency(int n) const
{
    return tables()->noteFrequency(n);
}

QString FrequencyConverter::noteName(int n) const
{
    return tables()->name(n);
}

std::wstring FrequencyConverter::noteNameWide(int n) const
{
    return tables()->nameWide(n);
}

double FrequencyConverter::lowestNoteFrequency() const
{
    return tables()->lowestNoteFrequency;
}

int FrequencyConverter::keyGridPosition(int n) const
{
    return tables()->keyGridPosition[std::clamp(n, 0, NoteCount - 1)];
}

double FrequencyConverter::keyBoundaryFrequency(int k) const
{
    return tables()->keyBoundaryFrequency[std::clamp(k, 0, KeyBoundaryCount - 1)];
}

int FrequencyConverter::whiteKeyCentre(int k) const
{
    return tables()->whiteKeyCentre[std::clamp(k, 0, NoteCount - 1)];
}

int FrequencyConverter::naturalIndex(int n) const
{
    return tables()->naturalIndex[std::clamp(n, 0, NoteCount - 1)];
}

std::vector<int> FrequencyConverter::noteList() const
{
    return tables()->noteList;
}

std::vector<int> FrequencyConverter::naturalNoteList() const
{
    return tables()->naturalNoteList;
}

std::wstring FrequencyConverter::formatNoteWithCents(double frequency) const
{
    const auto t = tables();
    const int n = t->noteIndexOf(frequency, false);
    int cents = 0;
    // Callers pass positive frequencies; anything else reads as the lowest note without a
    // deviation rather than an undefined rounding of -infinity.
    if (frequency > 0.0 && std::isfinite(frequency)) {
        const float c = static_cast<float>(1200.0 * std::log2(frequency / t->temperedFrequencies[n]));
        cents = static_cast<int>(std::lround(c));
    }
    wchar_t number[16];
    std::swprintf(number, 16, L"%2i", std::abs(cents));
    std::wstring text = t->nameWide(n);
    text += cents < 0 ? L"-" : L"+";
    text += number;
    text += L"ct ";
    return text;
}

void FrequencyConverter::formatNoteWithCents(double frequency, wchar_t* buffer, std::size_t capacity) const
{
    if (!buffer || capacity == 0)
        return;
    const std::wstring text = formatNoteWithCents(frequency);
    const std::size_t count = std::min(text.size(), capacity - 1);
    std::wmemcpy(buffer, text.data(), count);
    buffer[count] = L'\0';
}

int FrequencyConverter::noteListPosition(double frequency) const
{
    const auto t = tables();
    const int n = t->noteIndexOf(frequency, false);
    const auto it = std::find(t->noteList.begin(), t->noteList.end(), n);
    return it == t->noteList.end() ? -1 : static_cast<int>(it - t->noteList.begin());
}

int FrequencyConverter::naturalNoteListPosition(double frequency) const
{
    const auto t = tables();
    const int n = t->noteIndexOf(frequency, true);
    const auto it = std::find(t->naturalNoteList.begin(), t->naturalNoteList.end(), n);
    return it == t->naturalNoteList.end() ? -1 : static_cast<int>(it - t->naturalNoteList.begin());
}

namespace FrequencyConverterTables {
double boundaryFrequency(const FrequencyConverter& fc, int g)
{
    return fc.keyBoundaryFrequency(g + 1);
}
} // namespace FrequencyConverterTables

int FrequencyConverter::noteBoundaryPixelUnflipped(int g, const LinLogConverter& scale) const
{
    return scale.toPixel(FrequencyConverterTables::boundaryFrequency(*this, g));
}

int FrequencyConverter::noteBoundaryPixel(int g, const LinLogConverter& scale) const
{
    return static_cast<int>(scale.pixelEnd() - noteBoundaryPixelUnflipped(g, scale) + scale.pixelStart());
}

double FrequencyConverter::noteBoundaryPosition(int g, const LinLogConverter& scale) const
{
    return scale.pixelEnd() + scale.pixelStart() - noteBoundaryPositionFlipped(g, scale);
}

double FrequencyConverter::noteBoundaryPositionFlipped(int g, const LinLogConverter& scale) const
{
    return scale.toPixelFlipped(FrequencyConverterTables::boundaryFrequency(*this, g));
}

QString FrequencyConverter::sampleNoteText() const
{
    return notation() == 3 ? QStringLiteral("mi0") : QStringLiteral("C0");
}

namespace FrequencyConverterXml {

using XmlFieldTable::Accessor;
using XmlFieldTable::Field;
using XmlFieldTable::Read;

// a1Freq has its own reader: the pitch it keeps is checked against the plausible range.
const Field<FrequencyConverter> Fields[] = {
    {L"a1Freq", Accessor<FrequencyConverter, double>{[](const FrequencyConverter& c) { return c.a1Freq(); },
                                                      [](FrequencyConverter& c, double hz) { c.setA1Freq(hz); }},
     Read::WriteOnly},
    {L"notation",
     Accessor<FrequencyConverter, int32_t>{[](const FrequencyConverter& c) { return int32_t(c.notation()); },
                                           [](FrequencyConverter& c, int32_t n) { c.setNotation(n); }},
     Read::Choice, 0, 3, 1, 1},
    {L"useSharpAccidental",
     Accessor<FrequencyConverter, bool>{[](const FrequencyConverter& c) { return c.useSharpAccidental(); },
                                        [](FrequencyConverter& c, bool sharp) { c.setUseSharpAccidental(sharp); }},
     Read::IfValue},
};

} // namespace FrequencyConverterXml

void FrequencyConverter::readFromNode(AdvXMLParser::Element* node)
{
    using namespace XmlFieldRules;
    std::wstring text;
    if (attributeText(node, L"a1Freq", text)) {
        const double value = parseDouble(text);
        // The tables divide by the reference pitch: a stored zero, negative or non-numeric value
        // would turn every note name and boundary into garbage, so it keeps the previous pitch.
        // A positive value far from any tuning (1e-300, 1e308) makes the tables overflow or
        // collapse: it is brought into the range of plausible reference pitches.
        constexpr double lowest = 100.0;
        constexpr double highest = 1000.0;
        if (value > 0.0 && std::isfinite(value)) {
            const double bounded = std::clamp(value, lowest, highest);
            if (bounded != value)
                logPrintf(LogWarning, L"Freq: the reference pitch %g Hz is outside %g to %g Hz; using %g Hz", value,
                          lowest, highest, bounded);
            setA1Freq(bounded);
        } else
            logPrintf(LogWarning, L"Freq: ignoring the reference pitch \"%s\"; keeping %f Hz", text.c_str(), a1Freq());
    }
    XmlFieldTable::readFields(node, *this, FrequencyConverterXml::Fields);
    rebuildTables();
}

void FrequencyConverter::writeToNode(AdvXMLParser::Element* node)
{
    XmlFieldTable::writeFields(node, *this, FrequencyConverterXml::Fields);
}
