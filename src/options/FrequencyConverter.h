#pragma once
// Equal-temperament note converter: nearest note of a frequency, note names in four notations,
// cents, and the keyboard grid tables the piano views draw from. Stored as the element "Freq".

#include "foundation/LoadableFromXML.h"

#include <QString>

#include <array>
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class LinLogConverter;

class FrequencyConverter : public LoadableFromXML
{
public:
    static constexpr int NoteCount = 157;
    static constexpr int ReferenceNote = 57;        // A4
    static constexpr int KeyBoundaryCount = 393;    // ceil(157 / 12) * 28 + 1
    static constexpr int NoteListTop = 120;         // note selectors list 120 down to 0

    // Everything derived from the reference pitch, notation and spelling. A rebuild makes a new
    // one and publishes it whole, so a reader on another thread sees either the old or the new
    // tables, never a mix.
    struct Tables
    {
        double a1Freq = 440.0;
        int notation = 1;
        bool useSharpAccidental = true;
        double lowestNoteFrequency = 0.0;
        std::array<double, NoteCount> temperedFrequencies{};
        std::array<std::wstring, NoteCount> sharpNames;
        std::array<std::wstring, NoteCount> flatNames;
        std::array<QString, NoteCount> sharpDisplayNames;
        std::array<QString, NoteCount> flatDisplayNames;
        std::array<int, NoteCount> keyGridPosition{};
        std::array<double, KeyBoundaryCount> keyBoundaryFrequency{};
        std::array<int, NoteCount> whiteKeyCentre{};
        std::array<int, NoteCount> naturalIndex{};
        std::vector<int> naturalNoteList;
        std::vector<int> noteList;

        int noteIndexOf(double frequency, bool naturalOnly) const;
        double noteFrequency(int n) const;
        const std::wstring& nameWide(int n) const;
        const QString& name(int n) const;
    };

    explicit FrequencyConverter(double a1Freq = 440.0);
    ~FrequencyConverter() override;
    FrequencyConverter(const FrequencyConverter&) = delete;
    FrequencyConverter& operator=(const FrequencyConverter&) = delete;

    // The user's converter (loaded from "Freq") and the fixed 440 Hz / notation 1 converter.
    // Both are built on first use, safely against concurrent first use.
    static FrequencyConverter& instance();
    static FrequencyConverter& defaultInstance();

    // The current tables; keep the pointer for a batch of look-ups (a keyboard drawing pass).
    // Any thread.
    std::shared_ptr<const Tables> tables() const;

    // Settings. Changing them directly takes effect at the next rebuildTables().
    double a1Freq() const { return a1Freq_.load(std::memory_order_relaxed); }
    void setA1Freq(double hz) { a1Freq_.store(hz, std::memory_order_relaxed); }
    int notation() const { return notation_.load(std::memory_order_relaxed); }
    void setNotation(int n);
    bool useSharpAccidental() const { return useSharp_.load(std::memory_order_relaxed); }
    void setUseSharpAccidental(bool sharp) { useSharp_.store(sharp, std::memory_order_relaxed); }

    // GUI thread: rebuilds every table from the settings and publishes them.
    void rebuildTables();

    // Look-ups; any thread.
    int noteIndexOf(double frequency, bool naturalOnly = false) const;
    double temperedFrequency(double frequency) const;
    double noteFrequency(int n) const;
    QString noteName(int n) const;
    std::wstring noteNameWide(int n) const;
    double lowestNoteFrequency() const;
    int keyGridPosition(int n) const;
    double keyBoundaryFrequency(int k) const;
    int whiteKeyCentre(int k) const;
    int naturalIndex(int n) const;
    std::vector<int> noteList() const;
    std::vector<int> naturalNoteList() const;

    // Writes at most `capacity` wide characters, the terminating zero included.
    void formatNoteWithCents(double frequency, wchar_t* buffer, std::size_t capacity) const;
    std::wstring formatNoteWithCents(double frequency) const;

    int noteListPosition(double frequency) const;
    int naturalNoteListPosition(double frequency) const;

    int noteBoundaryPixelUnflipped(int g, const LinLogConverter& scale) const;
    int noteBoundaryPixel(int g, const LinLogConverter& scale) const;
    double noteBoundaryPosition(int g, const LinLogConverter& scale) const;
    double noteBoundaryPositionFlipped(int g, const LinLogConverter& scale) const;

    QString sampleNoteText() const;

    void readFromNode(AdvXMLParser::Element* node) override;
    void writeToNode(AdvXMLParser::Element* node) override;
    std::wstring elementName() const override { return L"Freq"; }

    // Builds the tables for the given settings (also used by tests to get reference tables).
    static std::shared_ptr<const Tables> buildTables(double a1Freq, int notation, bool useSharpAccidental);

private:
    void publish(std::shared_ptr<const Tables> next);

    std::atomic<double> a1Freq_;
    std::atomic<int> notation_{1};
    std::atomic<bool> useSharp_{true};

    mutable std::mutex tablesMutex_;
    std::shared_ptr<const Tables> tables_;
};
